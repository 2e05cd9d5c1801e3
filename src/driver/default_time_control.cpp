#include "driver/default_time_control.h"

#include <algorithm>
#include <cstdio>

#include "board/board.h"
#include "board/game_record.h"
#include "board/modes.h"
#include "driver/command_replies.h"
#include "driver/command_tokens.h"
#include "search/search_limits.h"
#include "search/time_control.h"

namespace {

bool Requested = false;
// What the search last timed on the engine's own clock ran under: a
// request (its move names the default control), or the level in force.
bool RequestedSearch = false;
bool LevelSearch = false;

// The control period of the coming move by the game's move number: under
// "level 40 ..." moves 1 to 40 are period 0, 41 to 80 period 1. A control
// for the whole game has one period.
i32 PeriodOfThisMove(i32 moves) { return moves > 0 ? (GamePly / 2) / moves : 0; }

// Starts the clock for this control unless it already runs for it, and
// credits each control period reached since with the control's time, as
// a real clock does.
void WindOwnClock(i32 moves, i32 baseCs, i32 incrementCs) {
    const i32 period = PeriodOfThisMove(moves);
    const bool sameControl =
        OwnClock.moves == moves && OwnClock.baseCs == baseCs && OwnClock.incrementCs == incrementCs;
    if (!OwnClock.running || !sameControl) {
        // Running, the control, its base time left, from this period on,
        // not yet said.
        OwnClock = {true, moves, baseCs, incrementCs, baseCs, period, false};
    }
    if (period > OwnClock.period) {
        OwnClock.leftCs += i64(period - OwnClock.period) * baseCs;
        OwnClock.period = period;
    }
}

// The comment lines of the engine's own clock: "#" over xboard, "info
// string" over UCI, the text alone at the console.
void PrintClockComment(const std::string& text) {
    std::printf("%s%s\n", UciMode ? "info string " : ConsoleMode ? "" : "# ", text.c_str());
    std::fflush(stdout);
}

}  // namespace

void RequestDefaultControl(bool requested) { Requested = requested; }

bool OwnClockApplies() {
    if (Requested) return true;
    if (UciMode || EngineTimeCs != NoClock || MoveTimeCs != 0) return false;
    if (LevelInForce()) return true;
    return !ConsoleMode && DepthLimit >= NoDepthLimit;
}

void AllocateOwnClockTime() {
    LevelSearch = !Requested && LevelInForce();
    RequestedSearch = Requested;
    Requested = false;
    if (LevelSearch)
        WindOwnClock(MovesToGo, LevelTimeCs, EngineIncrementCs);
    else
        WindOwnClock(DefaultControlMoves, DefaultControlCs, 0);

    // The time control the allocation reads, for this one allocation.
    const i32 savedClock = EngineTimeCs, savedMoves = MovesToGo, savedLevel = LevelTimeCs;
    const i32 savedIncrement = EngineIncrementCs, savedMoveTime = MoveTimeCs;
    EngineTimeCs = i32(std::clamp<i64>(OwnClock.leftCs, INT32_MIN, INT32_MAX));
    MovesToGo = OwnClock.moves;
    LevelTimeCs = OwnClock.baseCs;
    EngineIncrementCs = OwnClock.incrementCs;
    MoveTimeCs = 0;
    AllocateTime();
    EngineTimeCs = savedClock;
    MovesToGo = savedMoves;
    LevelTimeCs = savedLevel;
    EngineIncrementCs = savedIncrement;
    MoveTimeCs = savedMoveTime;

    if (LevelSearch) return;
    TimeHardLimitCs = std::min(TimeHardLimitCs, DefaultControlLongestMoveCs);
    TimeBudgetCs = std::min(TimeBudgetCs, TimeHardLimitCs);
}

void MoveOnOwnClock(i64 ownCs) {
    if (OwnClock.running) OwnClock.leftCs += OwnClock.incrementCs - ownCs;
    if (RequestedSearch) {
        RequestedSearch = false;
        PrintClockComment("no limit left: this move is played as under " + std::to_string(DefaultControlMoves) +
                          " moves in " + std::to_string(DefaultControlCs / 6000) + " minutes");
        return;
    }
    if (OwnClock.announced) return;
    OwnClock.announced = true;
    if (LevelSearch)
        PrintClockComment("no time given: playing level " + LevelText() + " on the engine's own clock");
    else
        PrintClockComment("no level, time, st or sd given: playing " + std::to_string(DefaultControlMoves) +
                          " moves in " + std::to_string(DefaultControlCs / 6000) + " minutes");
}

std::string LevelText() {
    if (MovesToGo == 0 && LevelTimeCs == 0 && EngineIncrementCs == 0) return "none";
    const i64 seconds = LevelTimeCs / 100;
    std::string base = std::to_string(seconds / 60);
    if (seconds % 60) base += (seconds % 60 < 10 ? ":0" : ":") + std::to_string(seconds % 60);
    return std::to_string(MovesToGo) + " " + base + " " + DecimalText(EngineIncrementCs, 2);
}
