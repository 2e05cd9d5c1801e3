#include "driver/default_time_control.h"

#include <algorithm>
#include <cstdio>

#include "board/board.h"
#include "board/game_record.h"
#include "board/modes.h"
#include "driver/command_replies.h"
#include "search/search_limits.h"
#include "search/time_control.h"

namespace {

bool ControlGiven = false;
bool Requested = false;
// The default control's clock once its first move has been timed, and the
// control period (40 moves each, by the game's move number) it has been
// credited up to.
bool ControlClockRunning = false;
i64 ControlClockCs = 0;
i32 ControlClockPeriod = 0;
// The control has been named, with the first move made under it.
bool ControlAnnounced = false;
// The search timed by a request: its move names the control.
bool RequestedSearch = false;

i32 PeriodOfThisMove() { return (GamePly / 2) / DefaultControlMoves; }

}  // namespace

void ForgetTimeControl() {
    ControlGiven = false;
    ControlClockRunning = false;
    ControlAnnounced = false;
}

void NoteTimeControlGiven() { ControlGiven = true; }

void RequestDefaultControl(bool requested) { Requested = requested; }

bool DefaultControlApplies() { return Requested || (!ControlGiven && !ConsoleMode && !UciMode); }

void AllocateDefaultControlTime() {
    const i32 period = PeriodOfThisMove();
    RequestedSearch = Requested;
    Requested = false;
    if (!ControlClockRunning) {
        ControlClockRunning = true;
        ControlClockCs = DefaultControlCs;
        ControlClockPeriod = period;
    }
    // Each control reached adds its time to what is left, as on a real clock.
    if (period > ControlClockPeriod) {
        ControlClockCs += i64(period - ControlClockPeriod) * DefaultControlCs;
        ControlClockPeriod = period;
    }

    // The time control the allocation reads, for this one allocation.
    const i32 savedClock = EngineTimeCs, savedMoves = MovesToGo, savedLevel = LevelTimeCs;
    const i32 savedIncrement = EngineIncrementCs, savedMoveTime = MoveTimeCs;
    EngineTimeCs = i32(std::clamp<i64>(ControlClockCs, INT32_MIN, INT32_MAX));
    MovesToGo = DefaultControlMoves;
    LevelTimeCs = DefaultControlCs;
    EngineIncrementCs = 0;
    MoveTimeCs = 0;
    AllocateTime();
    EngineTimeCs = savedClock;
    MovesToGo = savedMoves;
    LevelTimeCs = savedLevel;
    EngineIncrementCs = savedIncrement;
    MoveTimeCs = savedMoveTime;

    TimeHardLimitCs = std::min(TimeHardLimitCs, DefaultControlLongestMoveCs);
    TimeBudgetCs = std::min(TimeBudgetCs, TimeHardLimitCs);
}

void MoveUnderDefaultControl(i64 ownCs) {
    if (ControlClockRunning) ControlClockCs -= ownCs;
    if (RequestedSearch) {
        RequestedSearch = false;
        std::printf("%sno limit left: this move is played as under %d moves in %d minutes\n",
                    UciMode ? "info string " : ConsoleMode ? "" : "# ", DefaultControlMoves,
                    DefaultControlCs / 6000);
        std::fflush(stdout);
        return;
    }
    if (ControlAnnounced) return;
    ControlAnnounced = true;
    std::printf("# no level, time, st or sd given: playing %d moves in %d minutes\n", DefaultControlMoves,
                DefaultControlCs / 6000);
    std::fflush(stdout);
}
