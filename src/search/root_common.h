// What the two root drivers share: the single-line one (root_search.h) and
// the MultiPV one (multipv.h) prepare a search generation, bound their
// iterations, search root moves and wait out a finished ponder search alike.
#pragma once

#include "board/types.h"

// The best move of the last UCI search, kept for "ponderhit"; the root
// driver clears it at the start of every search.
extern Move LastBestMove;
// 1 when the last SearchRoot played a book move instead of searching.
extern u32 BookMovePlayed;

// Iterations stop before this one: the deepest searched is one less.
constexpr i32 IterationCap = 99;
// Window limit of the root searches that must see every score: one beyond
// the mate bound.
constexpr i32 FullWindowLimit = MateScore + 1;
// From this iteration on, the first node looks at the clock and the input.
constexpr i32 FirstCheckedIteration = 4;

// Child depth of a root move in 1/60 ply at iteration d: d plies and half a
// ply more, a ply and a half more for a checking move (the root extends
// its checks).
constexpr i32 RootChildDepth(i32 iteration, i32 givesCheck) {
    return OnePly * iteration + (givesCheck ? 90 : 30);
}

// The shared preparation of a search generation for depthLimit: the table
// generation, the engine's side (clearing the evaluation cache when it was
// filled for the other side), the root ply, the counters of the running
// search and an empty move stack.
void StartSearchGeneration(i32 depthLimit);

// A new search keeps a fading memory of the last one's history (every
// entry divided by 256, rounding down); with keep 0 it starts without.
void AgeHistory(bool keep);

// The deepest iteration bound a root driver honours for depthLimit: a timed
// search also stops at its depth limit ("sd", UCI "depth").
i32 IterationLimit(i32 depthLimit);

// The first iteration a root driver searches. Iteration d is reported as
// depth d + 1, and a limit of d + 1 stops after it; a limit below 2 (UCI
// "depth 1") still gets one iteration, of a single ply: iteration 0.
constexpr i32 FirstIteration(i32 iterationLimit) { return iterationLimit < 2 ? 0 : 1; }

// A single legal move is played at once, whatever the limits; a short
// search of it only finds the score it is reported with (a tablebase value
// comes through the probe below the root). It stops after the iteration
// that reaches this depth limit or after the one that ends past this many
// milliseconds, whichever comes first.
constexpr i32 ForcedMoveDepthLimit = 5;
constexpr i64 ForcedMoveSearchMs = 20;

// True when root moves == 1 is a forced move: the position's only legal
// move. A "searchmoves" list that leaves one move (one move given, or
// others illegal or repeated) asked for a search of that move, and gets
// one to the search's limits.
bool IsForcedMove(i32 rootMoves);

// After a forced move's short search (not aborted) while pondering: the
// result is held as a finished search is, until the ponder phase ends.
void HoldForcedMoveWhilePondering();

// Search() of the position after a root move, one ply from the root
// (SearchPly is 0 at the root and raised around the call), with the window
// within +-32701. In a mate search ("go mate N") the scores of the side
// that must escape the mate are clamped to the mate bound: every score
// above a mate within N moves is the one answer "escaped" (the bound plus
// one), and a window wholly above it returns that answer without a search.
// A window across the bound is first searched as the null window on the
// bound; a mate found there is then searched in the caller's window for
// its distance, so that what the caller reads as exact is exact and the
// mate shown is the one found. depth in 1/60 ply; a null window searches
// as a null-window node.
i32 SearchWithMateBounds(i32 alpha, i32 beta, i32 depth);

// The bound of a finished iteration's root score in the transposition
// table: exact, except in a mate search, where a score short of a mate
// within the limit says no more than "no such mate": an upper bound.
u32 RootScoreBound(i32 score);

// At the end of a mate search, every root score short of a mate within the
// limit becomes 0, as it is shown: it was only the answer "no mate", and
// whatever reads the scores later (the next search's starting score and
// clock, learning, the resign rule) must not take it for a mate.
void SettleMateSearchScores();

// Searches one root move (already made on the board) at child depth
// `depth` with the window (alpha, beta) of the root's view.
inline i32 SearchRootChild(i32 alpha, i32 beta, i32 depth) {
    return -SearchWithMateBounds(-beta, -alpha, depth);
}

// A root move's score as the drivers take it for exact, from the result of
// a search of the move in the window (alpha, beta) that follows a fail
// high or low. A result strictly inside the window is exact. One on an
// edge or beyond is only a bound: a node that prunes its moves answers
// with its alpha, and a search of the same move in another window (other
// table entries, other pruning) can fail where the last one held, so that
// a re-search after a fail high may fail low. Shown as a mate, such a
// bound is a distance no line has: a null window lies one point from the
// exact mate it tests, one ply off, a mate in an even number of plies for
// the side to move or its being mated in an odd one. A mate distance is
// then searched again with the full window, where every score is exact.
// Any other score stands: on the edge, the two searches that failed there
// from either side pin it. The result stands as it is when the search was
// aborted.
i32 SettleRootScore(i32 result, i32 alpha, i32 beta, i32 depth);

// SearchRootChild whose result is settled as above.
inline i32 SearchRootChildExact(i32 alpha, i32 beta, i32 depth) {
    return SettleRootScore(SearchRootChild(alpha, beta, depth), alpha, beta, depth);
}

// True when iterative deepening has its answer after iteration d, with the
// first `lines` root entries the lines it reports (1 for the single-line
// search), best first:
// - a mate search ("go mate N") asks whether there is a mate within N
//   moves, and the first line holding one answers it. Deeper iterations
//   could only find a shorter mate, and no count of plies searched tells
//   when none is left: the defender's pass is verified by a shallower
//   search, so a mate that rests on zugzwang shows iterations later. The
//   mate shown is the first found within N, with its own distance.
// - any other search: every line is a mate found within the plies of
//   iteration d, fewer than d - 1 plies from the root (a mate in p plies
//   scores MateScore - p, for either side); the ordinary search has no
//   pass for the side being mated, and no deeper iteration finds a shorter
//   mate.
bool DeepeningAnswered(i32 d, i32 lines);

// Exchanges two root entries with everything that runs parallel to them.
void SwapRootEntries(i32 a, i32 b);

// Orders the root entries from first to MoveStackTop - 1 by the nodes spent
// on them, most first (an exchange sort: each position takes every later
// entry with strictly more nodes); the entries before first keep their
// places: the best move of the single-line search (first = 1), the
// reported lines of the MultiPV search (first = MultiPv).
void SortRootMovesByNodes(i32 first);

// While a ponder search (xboard pondering or UCI "go ponder") has finished
// before the ponder phase ended, waits for the input that ends it: a ponder
// hit, "stop" or the opponent's move. Nothing happens otherwise, nor when
// no input hook is installed (nothing could end the wait).
void PonderWait();
