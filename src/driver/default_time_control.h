// The time control the engine plays under when an xboard interface gives it
// none. gnome-chess, for one, sends no "level", "time", "st" or "sd" and
// gives up on an engine that has not moved within 30 seconds; an engine
// that thinks without end would never move there. So in xboard mode, until
// the interface sets a limit, each move is played as under xboard's own
// default control, 40 moves in 5 minutes, on a clock the engine keeps
// itself. The console keeps its endless thinking, and analysis is endless
// in every mode.
#pragma once

#include "board/types.h"

constexpr i32 DefaultControlMoves = 40;
constexpr i32 DefaultControlCs = 30000;  // 5 minutes
// A GUI that sends no clock may not wait long for a move (gnome-chess gives
// up after 30 s): no move of the default control takes longer than a third
// of that, however the search judges the position.
constexpr i32 DefaultControlLongestMoveCs = 1000;

// "xboard" and "new": no limit is known any more; the default control's
// clock starts afresh with the next move it times.
void ForgetTimeControl();
// A "level", "time", "st" or "sd" was taken: the interface times the
// engine from now on.
void NoteTimeControlGiven();

// A "go" whose every limit was refused ("go movetime -5") would search
// without end: its search, that one only, is timed by the default control,
// in any mode, and says so. Each "go" sets or clears the request.
void RequestDefaultControl(bool requested);

// True when the coming search of the engine's own move is timed by the
// default control: xboard mode with no limit given since "xboard" or
// "new", or a request for this one search.
bool DefaultControlApplies();

// Sets TimeBudgetCs and TimeHardLimitCs of the coming search from the
// default control's clock, as AllocateTime would for "level 40 5 0" and
// that clock, within DefaultControlLongestMoveCs. A request is used up.
void AllocateDefaultControlTime();

// A move found under the default control is about to be played: the
// engine's own time for it comes off the control's clock, and the first
// such move since the control was forgotten is preceded by a "#" comment
// line naming the control, which GUIs ignore (a requested one every time,
// over UCI as an "info string").
void MoveUnderDefaultControl(i64 ownCs);
