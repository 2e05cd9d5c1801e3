#include "driver/search_output.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/board.h"
#include "board/legal_moves.h"
#include "board/make_move.h"
#include "board/modes.h"
#include "board/move_text.h"
#include "search/root_moves.h"
#include "search/search_limits.h"
#include "search/time_control.h"
#include "search/trans_table.h"

u64 LastInfoNodes = 0;
u64 LastMultiPvNodes = 0;
Move PonderMove = NoMove;

namespace {

// Mate scores are told in moves from 32701: (32701 - score) / 2 moves to mate.
constexpr i32 MateNotationBase = MateScore + 1;
// xboard shows a mate in n plies as 32767 - n.
constexpr i32 XboardMateShift = 67;

// Throttles: nodes a search must reach before a line of each kind is worth
// printing, and the nodes between two unforced single UCI lines.
constexpr u64 XboardQuietNodes = 100000;
constexpr u64 UciInfoSpacing = 30000;
constexpr u64 MultiPvQuietNodes = 50000;
constexpr u64 NpsQuietNodes = 200000;
// A mate search's iterations are quick, most root moves failing on the mate
// bound in a few nodes: a block after each of them would flood the
// interface with thousands of lines a second. Its blocks come at most once
// in this many nodes.
constexpr u64 MateSearchBlockSpacing = MultiPvQuietNodes;

// A MultiPV block whose lines carry no bound mark.
constexpr i32 NoBoundLine = -1;

bool WithinQuietStart(u64 limit) { return NodeCount >= 1 && NodeCount <= limit; }

void ReloadNpsLineCountdown() { NpsLineCountdown = NpsLineNodes / std::max(TimeCheckInterval, 1); }

// The moves of the walk are made on the global board, so each must be a
// legal move of the position reached: a key collision can hand over the
// move of another position. The legality test builds its list high up in
// MoveStack, which must be free.
bool CanWalkMove(Move m) {
    return MoveStackTop <= LegalTestListIndex && GamePly + 1 < GameHistorySize &&
           IsLegalMove(m) == 1;
}

// A "go mate N" search looks for a mate in at most N moves: a mate it
// found within them is shown as that mate, anything else as 0 (no mate
// within N found): below the mate, its scores are no scores. UCI and
// xboard lines alike show this score.
i32 ShownScore(i32 score) {
    if (!MateSearchRunning()) return score;
    return IsMateWithinLimit(score) ? score : 0;
}

// "cp 25 ", "mate 3 " or "mate -2 ".
void PrintUciScore(i32 score) {
    if (score > MateBound)
        std::printf("mate %d ", (MateNotationBase - score) >> 1);
    else if (score < -MateBound)
        std::printf("mate -%d ", (score + MateNotationBase) >> 1);
    else
        std::printf("cp %d ", score);
}

void PrintBoundMark(i32 bound) {
    if (bound == i32(UpperBound)) std::printf("upperbound ");
    if (bound == i32(LowerBound)) std::printf("lowerbound ");
}

// The console's and xboard's lines have no mark for a bound: shown as it
// is, a bound beyond the mate threshold reads as a mate distance the search
// has not found (a fail high "mate within 10" as a mate in exactly 20
// plies). Bounds short of it are shown as they are: they tell how the
// search goes, and interfaces show them as every engine's.
bool BoundReadsAsMate(i32 score) {
    return RootLine.bound != ExactBound && std::abs(ShownScore(score)) > MateBound;
}

// The score and the depth a search's last line shows, with the bound mark
// it carries where lines have one (marked): the best move's score with the
// depth it was found at. Where a line has no mark, a bound that would read
// as a mate gives way to the best move's last exact score. A search that
// has no score of its own to show (one stopped by input in its first
// iteration) shows depth 0 and score 0.
struct LastLine {
    i32 depth, score, bound;
};
LastLine LastLineOfSearch(bool marked) {
    const LastLine none = {0, 0, i32(ExactBound)};
    if (RootLine.depth == 0) return none;
    if (!marked && BoundReadsAsMate(RootScore[0])) {
        if (RootLine.exactDepth == 0) return none;
        return {RootLine.exactDepth, RootLine.exactScore, i32(ExactBound)};
    }
    return {RootLine.depth, RootScore[0], i32(RootLine.bound)};
}

i64 NodesPerSecondOver(i64 elapsedCs) {
    return elapsedCs >= 1 ? i64(NodeCount * 100 / u64(elapsedCs)) : 0;
}

// "nodes N time MS hashfull H nps S tbhits T": one look at the clock, so
// time and nps agree.
void PrintSearchCounters() {
    const i64 elapsed = SearchTimeCs();
    std::printf("nodes %" PRIu64 " time %" PRId64 " hashfull %" PRId64 " nps %" PRId64
                " tbhits %d",
                NodeCount, elapsed * 10, HashFullPerMille(), NodesPerSecondOver(elapsed),
                TablebaseHits);
}

// Moves above the search root that a walk takes back and replays: the
// printers are called at the root or with one root move made.
constexpr i32 MaxMovesAboveRoot = 64;

// The line from the root: the root move, then the table's moves after it.
// The best line's reply is the move to ponder on.
void WalkLineFromRoot(Move rootMove, bool bestLine) {
    if (!CanWalkMove(rootMove)) return;
    MakeMove(rootMove, 1);
    i32 made = 1;
    while (made < MaxPvMoves) {
        Move m = NoMove;
        if (!ProbeHashMove(&m) || !CanWalkMove(m)) break;
        if (bestLine && GamePly == RootGamePly + 1) PonderMove = m;
        MakeMove(m, 1);
        made++;
        std::printf(" %s", MoveToText(m));
    }
    while (made-- > 0) UnmakeMove();
}

// One line per reported root move, with the depth its own move was searched
// to; line boundLine carries the bound mark. While the search runs, a move
// that no iteration has finished yet has no line; the final block shows
// every line. The move being searched is named on every line; once the
// list is done, the last root move stands for it.
void PrintMultiPvBlock(i32 boundLine, i32 bound, bool final) {
    const i32 lines = std::min({RootMoveCount, MultiPv, MaxRootMoves});
    const i32 current = std::max(0, std::min(RootBestIndex, RootMoveCount - 1));
    for (i32 line = 0; line < lines; line++) {
        if (!final && RootDepth[line] == 0) continue;
        std::printf("info multipv %d depth %d seldepth %d score ", line + 1, RootDepth[line],
                    SelDepth);
        // A move no iteration has finished has no score of this search.
        PrintUciScore(RootDepth[line] == 0 ? 0 : ShownScore(RootScore[line]));
        if (line == boundLine) PrintBoundMark(bound);
        PrintSearchCounters();
        std::printf(" currmove %s currmovenumber %d pv", MoveToText(MoveStack[current].move),
                    current + 1);
        PrintPvFromHash(line);
        std::printf("\n");
    }
    ReloadNpsLineCountdown();
    std::fflush(stdout);
}

// "depth score centiseconds nodes pv" for root move 0.
void PrintXboardLine(i32 depth, i32 score) {
    std::printf("%d %d %" PRId64 " %" PRIu64, depth, XboardScore(ShownScore(score)), SearchTimeCs(),
                NodeCount);
    PrintPvFromHash(0);
    std::printf("\n");
    std::fflush(stdout);
}

// "info depth ... score ... pv" (withPv 1) or "... currmove" (withPv 0) for
// root move 0.
void PrintUciInfoLine(i32 depth, i32 score, i32 bound, i32 withPv) {
    LastInfoNodes = NodeCount;
    std::printf("info depth %d seldepth %d score ", depth, SelDepth);
    PrintUciScore(ShownScore(score));
    PrintBoundMark(bound);
    PrintSearchCounters();
    if (withPv) {
        std::printf(" pv");
        PrintPvFromHash(0);
    } else {
        std::printf(" currmove %s currmovenumber %d", MoveToText(MoveStack[RootBestIndex].move),
                    RootBestIndex + 1);
    }
    std::printf("\n");
    ReloadNpsLineCountdown();
    std::fflush(stdout);
}

}  // namespace

i32 XboardScore(i32 score) {
    if (score > MateBound) return score + XboardMateShift;
    if (score < -MateBound) return score - XboardMateShift;
    return score;
}

i64 HashFullPerMille() {
    if (TransEntries == 0) return 0;
    return i64(TransFillCount) * 1000 / i64(TransEntries);
}

i64 NodesPerSecond() { return NodesPerSecondOver(SearchTimeCs()); }

void PrintPvFromHash(i32 rootIndex) {
    const Move rootMove = MoveStack[rootIndex].move;
    std::printf(" %s", MoveToText(rootMove));
    // A root move may still stand on the board (a re-search reports before
    // it is taken back), and it need not be this line's: the walk starts
    // from the root, and the moves above it are made again afterwards.
    const i32 above = GamePly - RootGamePly;
    if (above < 0 || above > MaxMovesAboveRoot) return;
    Move replay[MaxMovesAboveRoot];
    for (i32 i = 0; i < above; i++) {
        replay[i] = GameHistory[RootGamePly + i].Move;
        // A null move of the search cannot be taken back as a move.
        if (replay[i] == NoMove) return;
    }
    for (i32 i = 0; i < above; i++) UnmakeMove();
    WalkLineFromRoot(rootMove, rootIndex == 0);
    for (i32 i = 0; i < above; i++) MakeMove(replay[i], 1);
}

void PrintXboardThinking(i32 force) {
    if (PostFlag == 0) return;
    if (force == 0 && WithinQuietStart(XboardQuietNodes)) return;
    // A bound that would read as a mate shows the last exact score; before
    // the search has one, the line is left out.
    i32 score = RootScore[0];
    if (BoundReadsAsMate(score)) {
        if (RootLine.exactDepth == 0) return;
        score = RootLine.exactScore;
    }
    PrintXboardLine(IterationDepth + 1, score);
}

void PrintFinalXboardThinking() {
    if (PostFlag == 0) return;
    const LastLine last = LastLineOfSearch(false);
    PrintXboardLine(last.depth, last.score);
}

void PrintUciInfo(i32 force, i32 bound, i32 withPv) {
    // Unsigned difference: after a longer earlier search the count is below
    // LastInfoNodes and the line is due.
    if (NodeCount != 0 && NodeCount - LastInfoNodes <= UciInfoSpacing && force == 0) return;
    PrintUciInfoLine(IterationDepth + 1, RootScore[0], bound, withPv);
}

void PrintFinalUciInfo() {
    const LastLine last = LastLineOfSearch(true);
    PrintUciInfoLine(last.depth, last.score, last.bound, 1);
}

void PrintUciMultiPvInfo(i32 boundLine, i32 bound) {
    if (WithinQuietStart(MultiPvQuietNodes)) return;
    // Unsigned difference, as for the single lines: after a longer earlier
    // search the count is below LastMultiPvNodes and the block is due.
    if (MateSearchRunning() && NodeCount != 0 &&
        NodeCount - LastMultiPvNodes <= MateSearchBlockSpacing)
        return;
    LastMultiPvNodes = NodeCount;
    PrintMultiPvBlock(boundLine, bound, false);
}

void PrintFinalUciMultiPvInfo() { PrintMultiPvBlock(NoBoundLine, i32(ExactBound), true); }

void PrintUciInfoNps() {
    if (!WithinQuietStart(NpsQuietNodes)) {
        std::printf("info nps %" PRId64 " nodes %" PRIu64 " tbhits %d hashfull %" PRId64 "\n",
                    NodesPerSecond(), NodeCount, TablebaseHits, HashFullPerMille());
        std::fflush(stdout);
    }
    ReloadNpsLineCountdown();
}
