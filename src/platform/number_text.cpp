/*
 * Turns decimal text into an i64 counted in units of 10^-decimals, and turns such values back into
 * text. ReadNumber checks that nothing but white space follows the number, and checks the range
 * last, so *value is written only on success. NumberRefusal formats the range with DecimalText, so
 * it shows in the same unit as the typed text.
 */
#include "platform/number_text.h"

#include <cstring>
#include <string>

namespace {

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
    // Scales the whole part and adds the fraction, as in 1*100 + 25 = 125; a saturated value is
    // left unscaled.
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
    // The negation is done in unsigned arithmetic, so even the most negative i64 gets its
    // magnitude.
    const u64 magnitude = value < 0 ? u64(0) - u64(value) : u64(value);
    text += std::to_string(magnitude / u64(unit));
    std::string fraction = std::to_string(magnitude % u64(unit));
    // With decimals 2, 5 gives fraction "5", padded to "05", so "0.05"; 120 gives "20", trimmed to
    // "1.2".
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
