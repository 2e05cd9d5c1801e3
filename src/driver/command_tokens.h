// The command line's tokens and the keyword tests every protocol reads its
// words with; the number reader (platform/number_text.h) comes along.
#pragma once

#include <string>

#include "board/game_record.h"
#include "board/types.h"
#include "platform/number_text.h"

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
// begins the keyword (case-insensitive); 0 when either is empty. The keys
// of the settings file are read with it; protocol words and option names
// are not (IsCommandWord).
i32 MatchKeyword(const char* keyword, const char* text);

// The one test of protocol words, command words and option names: true
// when the text's first word (after leading blanks, up to a blank, a tab or
// the end) is the word, case-insensitively: "quit" and "Quit now" are
// "quit", but "q" is not, nor are "quitx" or "Qh5" "q". A word may hold a
// blank itself ("Clear Hash"). A command runs only on its whole word, so a
// typo or a move in another notation cannot quit, switch sides or start a
// mode.
bool IsCommandWord(const char* word, const char* text);

// The same test for a text that must be the word and nothing more, blanks
// around it aside: an option's whole name ("Hash" is not "HashSize" nor
// "Hash Size"), a value such as "true", a word of "go" or "position".
bool IsWholeText(const char* word, const char* text);

// The text after the line's first word and the blanks that follow it.
const char* ArgumentsOf(const char* line);

// The line's first word (after leading blanks).
std::string FirstWordOf(const char* line);

// Splits the line at any of the separator characters into TokenBuffers;
// returns the number of tokens, counting an empty last one.
i32 SplitTokens(const char* line, const char* separators);
