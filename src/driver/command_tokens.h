// The command line's tokens and the number and keyword tests every
// protocol reads its words with.
#pragma once

#include "board/game_record.h"
#include "board/types.h"

// Token store: the first tokens hold long texts (a FEN, a path), the rest
// one move each, enough for the move list of the longest game the game
// record holds.
constexpr i32 LongTokenCount = 64;
constexpr i32 LongTokenSize = 512;
constexpr i32 ShortTokenSize = 16;
constexpr i32 TokenCount = MaxGamePly + 128;

extern char* TokenBuffers[TokenCount];
extern u32 TokenOffsets[TokenCount];

void AllocTokenBuffers();
void FreeTokenBuffers();

// 1 when, after leading blanks, the keyword begins the text or the text
// begins the keyword (case-insensitive); 0 when either is empty. Values of
// the settings file and of UCI words are read with it; command words are
// not (IsCommandWord).
i32 MatchKeyword(const char* keyword, const char* text);

// True when the line's first word (after leading blanks, up to a blank, a
// tab or the end) is the word, case-insensitively: "quit" and "Quit now"
// are "quit", but "q" is not, nor are "quitx" or "Qh5" "q". A command runs
// only on its whole word, so a typo or a move in another notation cannot
// quit, switch sides or start a mode.
bool IsCommandWord(const char* word, const char* line);

// The text after the line's first word and the blanks that follow it.
const char* ArgumentsOf(const char* line);

// Splits the line at any of the separator characters into TokenBuffers;
// returns the number of tokens, counting an empty last one.
i32 SplitTokens(const char* line, const char* separators);

// The number at the start of a text, read as the runtime's atoi reads it
// (blanks, a sign, digits; no number gives 0) but clamped to 32 bits
// instead of overflowing.
i32 ReadClampedNumber(const char* text);

// True when the text is a whole number: an optional sign and at least one
// decimal digit, with nothing but white space before or after ("12abc",
// "1.5" and "" are not). *value gets it clamped to 32 bits, as
// ReadClampedNumber reads it.
bool ReadWholeNumber(const char* text, i32* value);

// Reads the number of a command that sets something ("st 5", "time 3000"):
// text must be a whole number from min to max. Otherwise one line says why
// and what the setting stays at, as `word: "abc" is not a number; kept 5`
// or `word: "0" is out of range 1 to 998; kept 5`, and the result is false.
bool ReadSettingNumber(const char* word, const char* text, i64 min, i64 max, const char* kept,
                       i32* value);

// "time" and "otim" lines (the command word first): the clock in
// centiseconds, any 32-bit number (below zero once a flag has fallen), read
// as ReadSettingNumber reads it.
bool ReadClockSetting(const char* line, i32* clock);
