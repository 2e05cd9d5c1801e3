#include "driver/default_time_control.h"

#include <algorithm>

#include "driver/command_replies.h"
#include "driver/standing_control.h"
#include "search/search_limits.h"
#include "search/time_control.h"

namespace {

// The control period of a move by its number in the game (from the game's
// first move, also after a set-up position): under "level 40 ..." moves 1
// to 40 are period 0, 41 to 80 period 1. A control for the whole game has
// one period.
i32 PeriodOfMove(i32 moveNumber, i32 moves) { return moves > 0 ? (moveNumber - 1) / moves : 0; }

bool SameControl(const LevelRecord& a, const LevelRecord& b) {
    return a.moves == b.moves && a.baseCs == b.baseCs && a.incrementCs == b.incrementCs;
}

// Starts the clock for this control unless it already runs for it, and
// credits each control period reached since, up to the move moveNumber,
// with the control's time, as a real clock does.
void WindOwnClock(const LevelRecord& control, i32 moveNumber) {
    OwnClockRecord& clock = Control.ownClock;
    const i32 period = PeriodOfMove(moveNumber, control.moves);
    if (!clock.running || !SameControl(clock.control, control)) {
        // Running, the control, its base time left, from this period on,
        // not yet said.
        clock = {true, control, control.baseCs, period, false};
    }
    if (period > clock.period) {
        clock.leftCs += i64(period - clock.period) * control.baseCs;
        clock.period = period;
    }
}

// The limits timed as the move of a game under this control with that much
// left on the engine's clock, and no move longer than longestCs.
SearchLimitsRecord UnderControl(SearchLimitsRecord limits, const LevelRecord& control, i64 leftCs,
                                i32 longestCs) {
    limits.moveTimeCs = 0;
    limits.clockCs = i32(std::clamp<i64>(leftCs, INT32_MIN, INT32_MAX));
    limits.incrementCs = control.incrementCs;
    limits.movesToGo = control.moves;
    limits.movesPerControl = true;
    limits.controlBaseCs = control.baseCs;
    limits.longestMoveCs = longestCs;
    return limits;
}

std::string MinutesText(i32 cs) { return std::to_string(cs / 6000) + " minutes"; }

}  // namespace

SearchLimitsRecord OwnClockLimits(SearchLimitsRecord standing) {
    const bool level = LevelInForce();
    const LevelRecord defaultControl{0, DefaultControlCs, 0};
    WindOwnClock(level ? Control.level : defaultControl, standing.moveNumber);
    const OwnClockRecord& clock = Control.ownClock;
    // The console's level keeps its whole plan: nobody there gives up.
    const i32 longest = !level ? DefaultControlLongestMoveCs : InXboardMode() ? OwnClockLongestMoveCs : 0;
    return UnderControl(standing, clock.control, clock.leftCs, longest);
}

SearchLimitsRecord LeftWithoutLimitLimits(SearchLimitsRecord limits) {
    return UnderControl(limits, {LeftWithoutLimitMoves, DefaultControlCs, 0}, DefaultControlCs,
                        DefaultControlLongestMoveCs);
}

void SayLeftWithoutLimit() {
    PrintComment("no limit left: this move is played as under " + std::to_string(LeftWithoutLimitMoves) +
                 " moves in " + MinutesText(DefaultControlCs));
}

void MoveOnOwnClock(i64 ownMs) {
    OwnClockRecord& clock = Control.ownClock;
    if (!clock.running) return;
    // The interface's clock loses the move's delay in the interface and
    // the pipes too: the move costs its Move Overhead on top of its time.
    // A part of a centisecond spent is still spent.
    const i64 ownCs = (ownMs + 9) / 10;
    clock.leftCs += clock.control.incrementCs - ownCs - MoveOverheadCs();
    if (clock.announced) return;
    clock.announced = true;
    if (LevelInForce())
        PrintComment("no time given: playing level " + LevelText() + " on the engine's own clock");
    else
        PrintComment("no level, time, st or sd given: playing the whole game in " + MinutesText(DefaultControlCs));
}
