#include "driver/command_tokens.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "platform/platform.h"

char* TokenBuffers[TokenCount];
u32 TokenOffsets[TokenCount];

namespace {

char LongTokens[LongTokenCount][LongTokenSize];
char ShortTokens[TokenCount - LongTokenCount][ShortTokenSize];

i32 TokenCapacity(i32 index) { return index < LongTokenCount ? LongTokenSize : ShortTokenSize; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsWordEnd(char c) { return c == '\0' || IsBlank(c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// White space around a number is no part of it: a line end may stay in a
// token, which is cut at blanks only.
constexpr const char* WhiteSpace = " \t\r\n";

// A digit string far beyond any range read stays there.
constexpr i64 Saturation = i64(1) << 56;

i64 Power10(i32 exponent) {
    i64 power = 1;
    while (exponent-- > 0) power *= 10;
    return power;
}

}  // namespace

NumberReading ReadNumber(const char* text, i64 min, i64 max, i64* value, i32 decimals) {
    const char* at = text + std::strspn(text, WhiteSpace);
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+') at++;
    if (!IsDigit(*at)) return NumberReading::NotANumber;
    i64 number = 0;
    for (; IsDigit(*at); at++)
        if (number < Saturation) number = number * 10 + (*at - '0');
    i64 fraction = 0;
    if (decimals > 0 && *at == '.') {
        at++;
        if (!IsDigit(*at)) return NumberReading::NotANumber;
        for (i32 place = 0; IsDigit(*at); at++, place++)
            if (place < decimals) fraction += (*at - '0') * Power10(decimals - 1 - place);
    }
    if (at[std::strspn(at, WhiteSpace)] != '\0') return NumberReading::NotANumber;
    if (number < Saturation) number = number * Power10(decimals) + fraction;
    if (negative) number = -number;
    if (number < min || number > max) return NumberReading::OutOfRange;
    *value = number;
    return NumberReading::Ok;
}

std::string DecimalText(i64 value, i32 decimals) {
    if (decimals <= 0) return std::to_string(value);
    const i64 unit = Power10(decimals);
    std::string text = value < 0 ? "-" : "";
    const u64 magnitude = value < 0 ? u64(0) - u64(value) : u64(value);
    text += std::to_string(magnitude / u64(unit));
    std::string fraction = std::to_string(magnitude % u64(unit));
    fraction.insert(0, size_t(decimals) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

std::string NumberRefusal(NumberReading reading, const std::string& typed, i64 min, i64 max,
                          i32 decimals) {
    if (reading == NumberReading::NotANumber) return "\"" + typed + "\" is not a number";
    return "\"" + typed + "\" is out of range " + DecimalText(min, decimals) + " to " +
           DecimalText(max, decimals);
}

void AllocTokenBuffers() {
    for (i32 i = 0; i < TokenCount; i++)
        TokenBuffers[i] = i < LongTokenCount ? LongTokens[i] : ShortTokens[i - LongTokenCount];
}

void FreeTokenBuffers() {}

i32 MatchKeyword(const char* keyword, const char* text) {
    while (*keyword == ' ') keyword++;
    while (*text == ' ') text++;
    if (!*keyword || !*text) return 0;
    for (; *keyword && *text; keyword++, text++)
        if (FoldChar(*keyword) != FoldChar(*text)) return 0;
    return 1;
}

bool IsCommandWord(const char* word, const char* text) {
    while (IsBlank(*text)) text++;
    for (; *word; word++, text++)
        if (FoldChar(*word) != FoldChar(*text)) return false;
    return IsWordEnd(*text);
}

bool IsWholeText(const char* word, const char* text) {
    while (IsBlank(*text)) text++;
    for (; *word; word++, text++)
        if (FoldChar(*word) != FoldChar(*text)) return false;
    return text[std::strspn(text, WhiteSpace)] == '\0';
}

const char* ArgumentsOf(const char* line) {
    while (IsBlank(*line)) line++;
    while (!IsWordEnd(*line)) line++;
    while (IsBlank(*line)) line++;
    return line;
}

std::string FirstWordOf(const char* line) {
    while (IsBlank(*line)) line++;
    const char* end = line;
    while (!IsWordEnd(*end)) end++;
    return std::string(line, end);
}

i32 SplitTokens(const char* line, const char* separators) {
    if (!TokenBuffers[0]) AllocTokenBuffers();
    for (i32 i = 0; i < TokenCount; i++) TokenBuffers[i][0] = '\0';
    const u32 lineLength = u32(std::strlen(line));
    for (u32& offset : TokenOffsets) offset = lineLength;
    if (lineLength == 0) return 1;

    i32 token = 0, length = 0;
    for (u32 i = 0; i < lineLength; i++) {
        if (std::strchr(separators, line[i])) {
            if (length > 0) {
                TokenBuffers[token][length] = '\0';
                // Tokens beyond the store are dropped; the count stays at its end.
                if (token + 1 < TokenCount) token += 1;
                length = 0;
                TokenBuffers[token][0] = '\0';
            }
            continue;
        }
        if (length == 0) TokenOffsets[token] = i;
        // An over-long token is cut at its buffer.
        if (length < TokenCapacity(token) - 1) TokenBuffers[token][length++] = line[i];
    }
    TokenBuffers[token][length] = '\0';
    return token + 1;
}
