// The UCI words of the command loop: the identity and option block, the
// options the engine accepts, the position set-up, the search limits of
// "go", the idle ponder hit, the new-game reset and the debug switch. Each
// routine acts on the line now in InputLine, split into TokenBuffers with
// tokenCount tokens (token 0 is the command word).
#pragma once

#include "board/types.h"
#include "driver/standing_control.h"

// "uci": identity, options with their defaults, "uciok"; switches the output
// to UCI lines and leaves pondering to the interface ("go ponder").
void UciIdentify();

// "ucinewgame": an unfinished game teaches the book as a draw, then the
// move-ordering memory and the learning state of the game start afresh. The
// position is not set up here.
void UciNewGame();

// A line that answers a command without being part of the protocol (a
// refused value, a line too long to take): in UCI mode an "info string" line
// that the interface shows, else the text alone. Flushed.
void PrintCommandNotice(const char* text);

// "setoption name <option> [value <value>]". Whatever it refuses (no such
// option, a value that is not one of the option's, no value) it answers
// with a notice naming the option and the value kept.
void UciSetOption(i32 tokenCount);

// "position startpos|fen <fen> [moves <move> ...]".
void UciPosition(i32 tokenCount);

// Steps of "go" before the search: force mode off, a ponder search when
// "ponder" is among its words, its searchmoves list, and its words read
// into the limits of its one search (GoWords). A word it refuses is named
// and left out. The standing control is not touched: the same words at
// the console, over xboard and over UCI hold for this search alone.
GoWords ReadGoLimits(i32 tokenCount);

// "ponderhit" while no search runs. A UCI ponder search always ends with
// its bestmove line ("stop" or "ponderhit" during the search or its hold),
// so an idle ponder hit has nothing to play.
void UciPonderHit();

// "debug on|off".
void UciDebug(i32 tokenCount);
