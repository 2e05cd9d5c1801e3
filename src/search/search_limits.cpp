/*
 * Defines the limits, clock values, counters and tuning values of the running search, and answers
 * the mate-search questions from Limits.mateMoves.
 */
#include "search/search_limits.h"

#include <algorithm>

SearchLimitsRecord Limits;
i32 SearchesOutOfBook = 0;
i32 MultiPv = 1;
i32 MoveOverheadMs = DefaultMoveOverheadMs;
i32 TimeBudgetCs = TimeUnlimitedCs;
i32 TimeHardLimitCs = TimeUnlimitedCs;
i32 TimeCheckInterval = 50000;
i64 SearchStartTime = 0;
i64 SearchEndTime = -1;
i32 SearchDepthLimit = 0;
i32 SelDepth = 0;
u64 NodeCount = 0;
i32 TablebaseHits = 0;
i32 TimeCheckCountdown = 0;
i32 IterationDepth = 0;
bool FirstIterationDone = false;
i32 LaterRootMove = 0;
i32 TuneC1 = 1, TuneC2 = 0, TuneC3 = 0;
i32 TuneM1 = 81, TuneM2 = 323, TuneM3 = 484;
i32 RootScore[MaxRootMoves];

// "go mate 3" gives MateScore - 6; capping at MaxMateMoves keeps the bound above MateBound.
i32 MateSearchBound() { return MateScore - 2 * std::min(Limits.mateMoves, MaxMateMoves); }

bool IsMateWithinLimit(i32 rootScore) { return MateSearchRunning() && rootScore >= MateSearchBound(); }
