// How each search is timed: its limits (Limits, the one record of a
// search) made at its start from the words of its "go" or the standing
// control, the time allocated for them, and both made once more at a
// ponder hit, which turns a ponder search into the search for the engine's
// own move.
#pragma once

#include "board/types.h"
#include "driver/standing_control.h"

// How a search is timed.
enum class SearchTiming : u8 {
    Untimed,         // to its depth, node or mate limit, or until input ends it
    Clock,           // by its fixed time per move or its clock (AllocateTime)
    OwnClock,        // by the engine's own clock: the level in force with no
                     // clock, or over xboard the default control (the whole
                     // game in 5 minutes)
    DefaultControl,  // a "go" left with no limit: as under 40 moves in 5 minutes
};

// Nodes between two looks at the clock and input in an untimed search.
constexpr i32 CheckIntervalLong = 10000;

// Makes Limits, the one record of the search about to start (or of the
// search a ponder hit turns a ponder search into), from the go's words or
// the standing control as it stands now, for the game's move moveNumber
// (that of the position searched), its time counted from fromCs, and tells
// how it is timed. A search on the engine's own clock is given the clock's
// time left, the clock first wound on to this move (started, and credited
// with each control period reached); nothing else of the standing control
// changes.
SearchTiming MakeSearchLimits(const GoWords& go, i64 fromCs, i32 moveNumber);

// How the search run last was timed: a move found on the engine's own
// clock is charged to it.
extern SearchTiming LastSearchTiming;

// Makes the limits of the search about to start from its words (kept for
// a ponder hit), for the move moveNumber, its time counted from fromCs, and
// times it: DrawScore,
// TimeBudgetCs, TimeHardLimitCs and TimeCheckInterval, by its clock or
// fixed time, by the engine's own clock, as under the default control, or
// not at all (to its depth limit). Sets LastSearchTiming.
void TimeSearch(const GoWords& go, i64 fromCs, i32 moveNumber);

// A ponder hit (the expected reply played over xboard, or "ponderhit"):
// the ponder search goes on as the search for the engine's own move. Its
// limits are made again from the words it was started with, less
// "ponder": over xboard from the standing control as it stands now, with
// the clock the interface sent just before the reply; over UCI from the
// clocks of its "go ponder", sent for this position; for the move the
// ponder search was made for (the board stands somewhere in its tree). The
// move's time and its account run from now, as the interface's clock for
// the engine does.
void MakeRealSearchAtPonderHit();
