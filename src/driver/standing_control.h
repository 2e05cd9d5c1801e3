// The game's standing time control and the making of each search's limits.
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
// search and the standing control has no part in it. Words that are no
// limits ("ponder", "searchmoves") and a "go" without words leave the
// search to the standing control. A word refused, or clocks without the
// side to move's, may leave the search with no limit at all: it is then
// timed as under the default control.
struct GoWords {
    SearchLimitsRecord limits;
    bool namesLimits = false;
    bool ponder = false;
    bool refused = false;
    bool clockWordTaken = false;
};
// The words of every search but the first of a "go": the standing control
// alone.
extern const GoWords NoGoWords;

// The GUI speaks xboard: not a person at the console, not UCI, which sends
// its clock with every "go". Only there does the default control apply,
// and a GUI that sends no clock may give up on a slow engine.
bool InXboardMode();

// How a search is timed.
enum class SearchTiming : u8 {
    Untimed,         // to its depth, node or mate limit, or until input ends it
    Clock,           // by its fixed time per move or its clock (AllocateTime)
    OwnClock,        // by the engine's own clock: the level in force with no
                     // clock, or over xboard the default control (the whole
                     // game in 5 minutes)
    DefaultControl,  // a "go" left with no limit: as under 40 moves in 5 minutes
};

// Makes Limits for the search about to start, from the standing control or
// the go's own limit words, and tells how it is timed. Changes nothing of
// the standing control.
SearchTiming MakeSearchLimits(const GoWords& go);
