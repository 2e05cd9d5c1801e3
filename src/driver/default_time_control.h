// The clock the engine keeps itself, for a time control no interface sends
// a clock for, and the default control.
//
// gnome-chess, for one, sends no "level", "time", "st" or "sd" over xboard
// and gives up on an engine that has not moved within 30 seconds; an
// engine that thinks without end would never move there. So in xboard
// mode, while no level, clock, "st" or "sd" is in force, the engine plays
// the game in 5 minutes, no move longer than DefaultControlLongestMoveCs:
// a GUI that sends no clock (gnome-chess's clock, when it is on, is one
// budget for the game) gets no new period after move 40. A GUI (or a person at the
// console) may also give a "level" and never a "time": its moves are then
// timed by that level. Either way the engine runs the control's clock
// itself, as if the interface had sent it with "time": each move costs its
// own thinking time and the Move Overhead the interface and the pipes take
// (so that the time the engine plans with is what a GUI's clock would
// show), the increment and each new control period's time go on. The
// console without a level keeps its endless thinking, and analysis is
// endless in every mode.
#pragma once

#include <string>

#include "board/types.h"
#include "search/search_limits.h"

// The default control: the whole game in 5 minutes.
constexpr i32 DefaultControlCs = 30000;
// A "go" left with no limit has its one search timed as the moves under
// this many moves in DefaultControlCs.
constexpr i32 LeftWithoutLimitMoves = 40;
// A GUI that sends no clock may not wait long for a move (gnome-chess gives
// up after 30 s): no move of the default control takes longer than a third
// of that, however the search judges the position.
constexpr i32 DefaultControlLongestMoveCs = 1000;
// Over xboard a level that comes without a clock (gnome-chess's option
// lines) is timed on the engine's own clock by a GUI as impatient: no such
// move takes longer than this, safely inside gnome-chess's 30 s. The
// console's level keeps its whole plan: nobody there gives up.
constexpr i32 OwnClockLongestMoveCs = 2500;

// The limits of a search timed on the engine's own clock, made from the
// standing limits: the control it runs (the level in force, else the
// default control) with what is left on the clock as the clock, and no
// move longer than the patience of a GUI that sends no clock (over xboard
// OwnClockLongestMoveCs for a level, DefaultControlLongestMoveCs for the
// default control). The clock starts at the control's base time with the
// first move it times, and again when the control in force has changed;
// it is first wound on to this move, each control period reached credited
// with the control's time.
SearchLimitsRecord OwnClockLimits(SearchLimitsRecord standing);

// The limits of a search that a "go" left with no limit: the move as under
// LeftWithoutLimitMoves moves in DefaultControlCs, within
// DefaultControlLongestMoveCs. The engine's own clock has no part in it.
SearchLimitsRecord LeftWithoutLimitLimits(SearchLimitsRecord limits);

// Says, as such a search starts, that it is timed so.
void SayLeftWithoutLimit();

// A move found on the engine's own clock is about to be played: its own
// time for it (ownMs, in whole centiseconds begun) and the Move Overhead
// come off the clock, the increment goes on. The first such
// move of a clock is preceded by a comment line naming the control ("#"
// over xboard, which GUIs ignore; "info string" over UCI; the text alone at
// the console).
void MoveOnOwnClock(i64 ownMs);
