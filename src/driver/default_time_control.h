// The clock the engine keeps itself, for a time control no interface sends
// a clock for.
//
// gnome-chess, for one, sends no "level", "time", "st" or "sd" over xboard
// and gives up on an engine that has not moved within 30 seconds; an
// engine that thinks without end would never move there. So in xboard
// mode, while no level, clock, "st" or "sd" is in force, each move is
// played as under xboard's own default control, 40 moves in 5 minutes.
// A GUI (or a person at the console) may also give a "level" and never a
// "time": its moves are then timed by that level. Either way the engine
// runs the control's clock itself, as if the interface had sent it with
// "time": its own thinking time comes off, the increment and each new
// control period's time go on. The console without a level keeps its
// endless thinking, and analysis is endless in every mode.
#pragma once

#include <string>

#include "board/types.h"

constexpr i32 DefaultControlMoves = 40;
constexpr i32 DefaultControlCs = 30000;  // 5 minutes
// A GUI that sends no clock may not wait long for a move (gnome-chess gives
// up after 30 s): no move of the default control takes longer than a third
// of that, however the search judges the position.
constexpr i32 DefaultControlLongestMoveCs = 1000;

// A "go" that put its own limits in place of those in force and was left
// with none by its refusals ("go movetime -5" over UCI) would search
// without end: its search, that one only, is timed by the default control,
// in any mode, and says so. Each "go" sets or clears the request.
void RequestDefaultControl(bool requested);

// True when the coming search of the engine's own move is timed by the
// engine's own clock: a level is in force with no clock and no "st" (not
// over UCI, which sends its clock with every "go"); over xboard, no level,
// clock, "st" or "sd" is in force (the default control); or a request for
// this one search.
bool OwnClockApplies();

// Sets TimeBudgetCs and TimeHardLimitCs of the coming search from the
// engine's own clock, as AllocateTime would for the control it runs (the
// level in force, else the default control, within
// DefaultControlLongestMoveCs) and a "time" of what is left on it. The
// clock starts at the control's base time with the first move it times,
// and again when the control in force has changed. A request is used up.
void AllocateOwnClockTime();

// A move found on the engine's own clock is about to be played: its own
// time for it comes off the clock and the increment goes on. The first
// such move of a clock is preceded by a comment line naming the control
// ("#" over xboard, which GUIs ignore; text at the console); a requested
// one every time, over UCI as an "info string".
void MoveOnOwnClock(i64 ownCs);

// The time control as "level" takes it: moves, minutes or minutes:seconds,
// increment in seconds ("40 5 0", "0 2:30 0.5"); "none" before any was
// given.
std::string LevelText();
