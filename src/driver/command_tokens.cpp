/*
 * Splits a command line into tokens held in static buffers, and tests a line's first word
 * case-insensitively. SplitTokens points TokenBuffers at the static storage on first use, then
 * fills the buffers and TokenOffsets, so one line's tokens last until the next split. The word
 * tests, ArgumentsOf and FirstWordOf read the line in place and skip only spaces and tabs in
 * front.
 */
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

// The first LongTokenCount slots get LongTokenSize bytes and all later ones ShortTokenSize; each
// capacity includes the closing zero.
i32 TokenCapacity(i32 index) { return index < LongTokenCount ? LongTokenSize : ShortTokenSize; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsWordEnd(char c) { return c == '\0' || IsBlank(c); }

// A line end may stay in a token, which is cut at blanks only.
constexpr const char* WhiteSpace = " \t\r\n";

}  // namespace

void AllocTokenBuffers() {
    for (i32 i = 0; i < TokenCount; i++)
        TokenBuffers[i] = i < LongTokenCount ? LongTokens[i] : ShortTokens[i - LongTokenCount];
}

void FreeTokenBuffers() {}

i32 MatchKeyword(const char* keyword, const char* text) {
    while (*keyword == ' ') keyword++;
    while (*text == ' ') text++;
    // The loop stops at the end of the shorter text, so "hash" matches "hashsize" and the reverse;
    // only an empty side fails.
    if (!*keyword || !*text) return 0;
    for (; *keyword && *text; keyword++, text++)
        if (FoldChar(*keyword) != FoldChar(*text)) return 0;
    return 1;
}

bool IsCommandWord(const char* word, const char* text) {
    while (IsBlank(*text)) text++;
    for (; *word; word++, text++)
        if (FoldChar(*word) != FoldChar(*text)) return false;
    // The text's word must end where the word ends: "quitx" fails here, since 'x' is no blank.
    return IsWordEnd(*text);
}

bool IsWholeText(const char* word, const char* text) {
    while (IsBlank(*text)) text++;
    for (; *word; word++, text++)
        if (FoldChar(*word) != FoldChar(*text)) return false;
    // Only blanks and line ends may follow the word.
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
    // Every token is emptied and its offset set to the line's length, so a token the line does not
    // reach reads as empty, at the line's end.
    for (i32 i = 0; i < TokenCount; i++) TokenBuffers[i][0] = '\0';
    const u32 lineLength = u32(std::strlen(line));
    for (u32& offset : TokenOffsets) offset = lineLength;
    // An empty line still counts one empty token.
    if (lineLength == 0) return 1;

    i32 token = 0, length = 0;
    for (u32 i = 0; i < lineLength; i++) {
        if (std::strchr(separators, line[i])) {
            // A run of separators makes no empty tokens; only a separator at the end leaves an
            // empty last one: "a b " gives "a", "b", "" and returns 3.
            if (length > 0) {
                TokenBuffers[token][length] = '\0';
                // Tokens beyond the store are dropped; the count stays at its end.
                if (token + 1 < TokenCount) token += 1;
                length = 0;
                // Once the store is full the index stays, so each later token overwrites the last
                // slot.
                TokenBuffers[token][0] = '\0';
            }
            continue;
        }
        if (length == 0) TokenOffsets[token] = i;
        // An over-long token is cut at its buffer.
        if (length < TokenCapacity(token) - 1) TokenBuffers[token][length++] = line[i];
    }
    // The last token is closed here, as no separator follows it.
    TokenBuffers[token][length] = '\0';
    return token + 1;
}
