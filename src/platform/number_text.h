// Numbers that arrive as text (commands, settings, parameter files): the one
// reader every floor takes them with, and the words its refusals use.
#pragma once

#include <string>

#include "platform/int_types.h"

// How a number given as text reads.
enum class NumberReading : u8 { Ok, NotANumber, OutOfRange };

// The one reader of numbers that arrive as text. The whole text, white
// space around it aside, must be an optional sign and decimal digits
// ("12abc", "1 2" and "" are no number); with decimals above 0 a point and
// at least one more digit may follow ("0.2", "1.257"; not "1." or ".5"),
// and the number is read in units of 10^-decimals, digits past those
// dropped. Out of min..max (in the same units) it is out of range; only
// an Ok reading sets *value.
NumberReading ReadNumber(const char* text, i64 min, i64 max, i64* value, i32 decimals = 0);

// Why a number was refused, as the answers word it: "\"abc\" is not a
// number" or "\"0\" is out of range 1 to 998" (with decimals the range in
// the text's unit: "0.01 to 21474836.47"). typed is the text as given.
std::string NumberRefusal(NumberReading reading, const std::string& typed, i64 min, i64 max,
                          i32 decimals = 0);

// A value in units of 10^-decimals as text: "5", "0.2", "1.25".
std::string DecimalText(i64 value, i32 decimals);
