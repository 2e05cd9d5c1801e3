#include "support/driver_state.h"

#include "board/board.h"
#include "board/modes.h"
#include "driver/command_replies.h"
#include "driver/standing_control.h"
#include "driver/score_history.h"
#include "search/time_control.h"
#include "search/search_control.h"
#include "search/search_limits.h"

void ResetSearchRunState() {
    ResetStandingControl();
    Limits = SearchLimitsRecord();
    PonderingNow = 0;
    SilentSearch = 0;
    TimeBudgetCs = TimeUnlimitedCs;
    TimeHardLimitCs = TimeUnlimitedCs;
    TimeCheckInterval = 50000;
    SearchesOutOfBook = 0;
    SearchStartTime = ClockCs();
    Limits.timedFromCs = SearchStartTime;
    board.SearchAbort = 0;
}

void ResetGameDriverState() {
    UciMode = 0;
    // The console, where no default time control applies, and none given
    // (ResetSearchRunState).
    ConsoleMode = 1;
    PostFlag = 0;
    ForceMode = 0;
    MultiPv = 1;
    ResetSearchRunState();
    // The in-process tests look at one search: no pondering after it.
    PonderEnabled = 0;
    ResignValue = 800;
    ResignTimes = 3;
    LastSearchScore = 0;
    LastSearchSide = WHITE;
}
