#include "search/root_common.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "board/board.h"
#include "board/make_move.h"
#include "eval/evaluate.h"
#include "search/history.h"
#include "search/root_moves.h"
#include "search/search.h"
#include "search/search_control.h"
#include "search/search_hooks.h"
#include "search/search_limits.h"
#include "search/time_control.h"
#include "search/trans_table.h"

Move LastBestMove = NoMove;
u32 BookMovePlayed = 0;

void StartSearchGeneration(i32 depthLimit) {
    TransAge += 1;
    EngineSide = board.SideToMove;
    ClearEvalCacheIfSideChanged();
    RootGamePly = GamePly;
    SearchDepthLimit = depthLimit;
    TimeCheckInterval = std::max(TimeCheckInterval, 1);
    TimeCheckCountdown = TimeCheckInterval;
    SearchEndTime = -1;
    LaterRootMove = 0;
    FirstIterationDone = false;
    TransFillCount = 0;
    TablebaseHits = 0;
    NodeCount = 0;
    NpsLineCountdown = NpsLineNodes / TimeCheckInterval;
    MoveStackTop = 0;
    BookMovePlayed = 0;
}

void AgeHistory(bool keep) {
    if (!keep) {
        std::memset(HistoryScore, 0, sizeof HistoryScore);
        return;
    }
    // An arithmetic shift: negative entries stay negative (-1 stays -1).
    for (i32& entry : HistoryScore) entry >>= 8;
}

i32 IterationLimit(i32 depthLimit) {
    return depthLimit == TimedSearchDepth ? std::min(depthLimit, Limits.depthLimit) : depthLimit;
}

bool IsForcedMove(i32 rootMoves) { return rootMoves == 1 && !RootListRestricted; }

void HoldForcedMoveWhilePondering() {
    if (board.SearchAbort || !Limits.ponder) return;
    PonderInterrupted = 1;
    PendingMove = NoMove;
    PonderWait();
}

namespace {

// Search() one ply from the root; nodeKind -1 for a null window, else 0.
i32 SearchRootPly(i32 alpha, i32 beta, i32 depth) {
    // Not through SearchChild: at the first iteration a root move is
    // searched by Search even below one ply.
    SearchPly += 1;
    const i32 score = Search(alpha, beta, depth, 1, beta == alpha + 1 ? -1 : 0);
    SearchPly -= 1;
    return score;
}

}  // namespace

i32 SearchWithMateBounds(i32 alpha, i32 beta, i32 depth) {
    alpha = std::clamp(alpha, -FullWindowLimit, FullWindowLimit);
    beta = std::clamp(beta, -FullWindowLimit, FullWindowLimit);
    if (!MateSearchRunning()) return alpha >= beta ? alpha : SearchRootPly(alpha, beta, depth);

    // A mate search, seen from the side that must escape the mate: scores up
    // to mated are mates within the limit, each with its distance; every
    // score from escaped up is the one answer "not mated within the limit",
    // and counts as escaped itself.
    const i32 mated = -MateSearchBound(), escaped = mated + 1;
    // A window wholly above the limit has that one answer.
    if (alpha >= escaped) return escaped;
    beta = std::min(beta, escaped);
    // A window wholly within the mates, or the null window on the limit, is
    // searched as it is.
    if (beta <= mated || alpha == mated) {
        const i32 score = SearchRootPly(alpha, beta, depth);
        return std::min(score, escaped);
    }
    // A window across the limit: first whether there is a mate at all, with
    // the null window on the limit; only a mate found is then measured, in
    // the caller's window. The shorter mate the second search may find
    // stands; a longer one, or none, cannot undo the first search's proof.
    const i32 found = SearchRootPly(mated, escaped, depth);
    if (found >= escaped || board.SearchAbort) return std::min(found, escaped);
    const i32 score = SearchRootPly(alpha, escaped, depth);
    return std::min(score, found);
}

i32 SettleRootScore(i32 result, i32 alpha, i32 beta, i32 depth) {
    if (board.SearchAbort || (result > alpha && result < beta)) return result;
    // A score shown without a mate distance stands: on the edge, the two
    // searches that failed there from either side pin it; beyond the edge,
    // the later search, in the wider window, is taken over the earlier.
    const bool shownAsMate =
        MateSearchRunning() ? IsMateWithinLimit(result) : std::abs(result) > MateBound;
    if (!shownAsMate) return result;
    return SearchRootChild(-FullWindowLimit, FullWindowLimit, depth);
}

u32 RootScoreBound(i32 score) {
    return MateSearchRunning() && !IsMateWithinLimit(score) ? UpperBound : ExactBound;
}

void SettleMateSearchScores() {
    if (!MateSearchRunning()) return;
    for (i32 i = 0; i < RootMoveCount && i < MaxRootMoves; i++)
        if (!IsMateWithinLimit(RootScore[i])) RootScore[i] = 0;
}

bool DeepeningAnswered(i32 d, i32 lines) {
    if (MateSearchRunning()) return IsMateWithinLimit(RootScore[0]);
    for (i32 i = 0; i < lines; i++) {
        const i32 matePlies = MateScore - std::abs(RootScore[i]);
        if (matePlies >= d - 1) return false;
    }
    return true;
}

void SwapRootEntries(i32 a, i32 b) {
    std::swap(MoveStack[a], MoveStack[b]);
    std::swap(RootScore[a], RootScore[b]);
    std::swap(RootNodes[a], RootNodes[b]);
    std::swap(RootFlags[a], RootFlags[b]);
    std::swap(RootDepth[a], RootDepth[b]);
}

void SortRootMovesByNodes(i32 first) {
    const i32 n = MoveStackTop;
    for (i32 i = first; i < n; i++)
        for (i32 j = i + 1; j < n; j++)
            if (RootNodes[j] > RootNodes[i]) SwapRootEntries(i, j);
}

void PonderWait() {
    if (Limits.ponder && !board.SearchAbort) MarkSearchEnd();
    while (Limits.ponder && !board.SearchAbort)
        if (!WaitForSearchInput()) return;
}
