#include "driver/search_timing.h"

#include "driver/default_time_control.h"
#include "search/move_time_account.h"
#include "search/search_limits.h"
#include "search/time_control.h"

SearchTiming LastSearchTiming = SearchTiming::Untimed;

namespace {

// Nodes between two looks at the clock and input: the shorter the budget,
// the more often. At about 1.5 million nodes a second the longest is under
// 7 ms, and some 35 ms when a busy machine leaves the engine a fifth of
// that speed: a search ends close to its hard limit and answers input
// within 50 ms. A look costs about a microsecond.
constexpr i32 CheckIntervalShort = 2000;
constexpr i32 CheckIntervalMedium = 5000;
constexpr i32 ShortBudgetCs = 100;
constexpr i32 MediumBudgetCs = 300;

// The words the running search was made from: a ponder hit makes its
// limits again from them.
GoWords SearchWords;

// The standing control as the limits of one search: "st", "sd", the
// clocks received and the level's increment and moves per period.
SearchLimitsRecord StandingLimits() {
    SearchLimitsRecord limits;
    limits.depthLimit = Control.depthLimit;
    limits.moveTimeCs = Control.moveTimeCs;
    limits.clockCs = Control.engineTimeCs;
    limits.opponentClockCs = Control.opponentTimeCs;
    limits.incrementCs = Control.level.incrementCs;
    limits.movesToGo = Control.level.moves;
    limits.movesPerControl = true;
    limits.controlBaseCs = Control.level.baseCs;
    return limits;
}

// How a search with these limits is timed: by its fixed time or clock,
// else (with no limit word of its go) by the engine's own clock for the
// level in force or, over xboard, the default control; a go left with
// nothing to end it as under the default control.
SearchTiming TimingOf(const SearchLimitsRecord& limits, const GoWords& go) {
    // A fixed time per move wins over any clock; a depth limit holds beside
    // either.
    if (limits.moveTimeCs != 0 || limits.clockCs != NoClock) return SearchTiming::Clock;
    if (!go.namesLimits) {
        // A level and no clock: the engine runs the level's clock itself.
        if (LevelInForce()) return SearchTiming::OwnClock;
        // Over xboard with nothing in force (gnome-chess sends nothing):
        // the default control, on the engine's own clock.
        if (InXboardMode() && limits.depthLimit >= NoDepthLimit) return SearchTiming::OwnClock;
    }
    // A go whose refusals, or clocks without the side to move's, left its
    // search with nothing to end it must still end.
    const bool unbounded = limits.depthLimit >= NoDepthLimit && limits.nodeLimit == 0 && limits.mateMoves == 0 &&
                           !limits.infinite && !limits.ponder;
    if ((go.refused || go.clockWordTaken) && unbounded) return SearchTiming::DefaultControl;
    return SearchTiming::Untimed;
}

// Looks at the clock and input the more often the shorter the budget.
void SetTimeCheckInterval() {
    TimeCheckInterval = TimeBudgetCs <= ShortBudgetCs    ? CheckIntervalShort
                        : TimeBudgetCs <= MediumBudgetCs ? CheckIntervalMedium
                                                         : CheckIntervalLong;
}

}  // namespace

SearchTiming MakeSearchLimits(const GoWords& go, i64 fromCs, i32 moveNumber) {
    SearchLimitsRecord limits = go.namesLimits ? go.limits : StandingLimits();
    // Pondering and the searchmoves list are the go's, whatever bounds it.
    limits.ponder = go.limits.ponder;
    limits.searchMoves = go.limits.searchMoves;
    limits.timedFromCs = fromCs;
    limits.moveNumber = moveNumber;
    const SearchTiming timing = TimingOf(limits, go);
    if (timing == SearchTiming::OwnClock)
        limits = OwnClockLimits(limits);
    else if (timing == SearchTiming::DefaultControl)
        limits = LeftWithoutLimitLimits(limits);
    Limits = limits;
    return timing;
}

void TimeSearch(const GoWords& go, i64 fromCs, i32 moveNumber) {
    SearchWords = go;
    DrawScore = 0;
    LastSearchTiming = MakeSearchLimits(go, fromCs, moveNumber);
    if (LastSearchTiming == SearchTiming::Untimed) {
        TimeBudgetCs = TimeUnlimitedCs;
        TimeHardLimitCs = TimeUnlimitedCs;
        TimeCheckInterval = CheckIntervalLong;
        return;
    }
    AllocateTime();
    SetTimeCheckInterval();
}

void MakeRealSearchAtPonderHit() {
    // The interface's clock for the engine runs from here.
    StartMoveAccount(true);
    GoWords words = SearchWords;
    words.limits.ponder = false;
    // The board stands somewhere in the search's tree: the move is the one
    // the search was made for.
    TimeSearch(words, ClockCs(), Limits.moveNumber);
    // A ponder search begun with no clock to go by watches the one it has
    // now.
    if (LastSearchTiming != SearchTiming::Untimed) SearchDepthLimit = TimedSearchDepth;
}
