// The game's standing time control, and the words of a "go" from which,
// with it, each search's limits are made (driver/search_timing.h).
//
// Two states, each in one place: the standing control is what "level",
// "st", "sd", "time" and "otim" set, and only they change it (with the
// clock the engine keeps itself for a level no interface sends a clock
// for); the limits of one search (Limits, read by the time allocation and
// the search) are made at the start of each search from the standing
// control, or from the words of the "go" that started it, which hold for
// that search alone, at the console, over xboard and over UCI alike.
#pragma once

#include <string>

#include "board/types.h"
#include "search/search_limits.h"

// A time control as "level" gives it: moves per control period (0 = the
// whole game on one clock), the base time of each period and the increment
// per move. All 0 = none given.
struct LevelRecord {
    i32 moves = 0;
    i32 baseCs = 0;
    i32 incrementCs = 0;
};

// The clock the engine keeps itself when it plays under a control no
// interface sends a clock for (a "level" with no "time", xboard's default
// control): the control it runs for, the time left on it, the control
// period it has been credited up to, and whether the engine has said which
// control it keeps. It starts with the first move it times.
struct OwnClockRecord {
    bool running = false;
    LevelRecord control;
    i64 leftCs = 0;
    i32 period = 0;
    bool announced = false;
};

// The two time controls, "st" and "level", are alternatives: each given
// takes over from the other, so that at most one of them is set. "sd"
// holds beside either.
struct StandingControlRecord {
    i32 moveTimeCs = 0;             // "st": fixed time per move, 0 = none
    i32 depthLimit = NoDepthLimit;  // "sd"
    LevelRecord level;              // "level"
    i32 engineTimeCs = NoClock;     // "time": the engine's clock, NoClock = none received
    i32 opponentTimeCs = 0;         // "otim": the opponent's clock, 0 = none received
    OwnClockRecord ownClock;
};
extern StandingControlRecord Control;

// The resets, the second keeping more:
// - ResetStandingControl: no control of any kind. "xboard" starts here.
// - ResetControlKeepingLevel: no "st", "sd" or clock of either side, the
//   engine's own clock stopped; the level stays, as xboard keeps a level
//   across "new" (it may send "level" first) and sends the clocks before
//   each move. "new" starts here.
void ResetStandingControl();
void ResetControlKeepingLevel();

// A time control with time in it is in force ("level" refuses one with
// neither base time nor increment).
inline bool LevelInForce() { return Control.level.baseCs > 0 || Control.level.incrementCs > 0; }

// The level in force as "level" takes it: moves, minutes or
// minutes:seconds, increment in seconds ("40 5 0", "0 2:30 0.5"); "none"
// before any was given.
std::string LevelText();

// What one "go" line says of its search. Its limit words (a clock, an
// increment, "movestogo", "movetime", "depth", "nodes", "mate",
// "infinite") make `limits`; once it has taken one, they alone bound the
// search and the standing control has no part in it. The words that say
// what the search is ("ponder", "searchmoves": limits.ponder and
// limits.searchMoves) hold for it whatever bounds it; with no limit word
// (a bare "go" too) the search is bounded by the standing control. A word
// refused, or clocks without the side to move's, may leave the search with
// no limit at all: it is then timed as under the default control.
struct GoWords {
    SearchLimitsRecord limits;
    bool namesLimits = false;
    bool refused = false;
    bool clockWordTaken = false;
};
// The words of the engine's own searches after the first of a "go": the
// standing control alone.
extern const GoWords NoGoWords;
// The words of a search in the opponent's time after the engine's move (on
// the reply it expects, or the silent search that finds one): the standing
// control, pondering.
extern const GoWords PonderWords;

// The GUI speaks xboard: not a person at the console, not UCI, which sends
// its clock with every "go". Only there does the default control apply,
// and a GUI that sends no clock may give up on a slow engine.
bool InXboardMode();
