// The root move list: the legal moves of the position being searched, at
// the bottom of MoveStack (entries 0 .. MoveStackTop - 1), with arrays that
// run parallel to it by index. RootScore, the fourth of them, lives with
// the search limits. The root drivers keep all of them in step whenever
// they reorder the list.
#pragma once

#include "board/types.h"
#include "search/search_limits.h"
#include "search/trans_table.h"

// Nodes spent on each root move: the sort key of the root ordering.
extern u64 RootNodes[MaxRootMoves];
// 1 when the root move gives check.
extern i32 RootFlags[MaxRootMoves];
// Depth a MultiPV search reports for each root move: that of the last
// iteration that finished searching it (iteration + 1), 0 while none has.
// A search stopped in mid-iteration leaves the moves it did not reach at
// the depth before. The single-line search never sets it.
extern i32 RootDepth[MaxRootMoves];

// Index of the root move being searched or best so far.
extern i32 RootBestIndex;
// Moves in the root list, copied for the input handling during a search.
extern i32 RootMoveCount;
// Game ply of the search root: the board stands at the root while GamePly
// equals it.
extern i32 RootGamePly;
// True when a searchmoves list chose the root moves (at least one of its
// moves is legal): the list then holds those moves, not every legal one.
extern bool RootListRestricted;
// The only legal root move that recaptures on the square of the opponent's
// last capture, else 0; the search spends less time on such a move.
extern Move EasyMove;

// The best root move's score, RootScore[0], as the lines of the running
// search may show it. Interfaces read every line as the engine's score of
// the position at its depth, and the console and xboard have no mark for a
// bound: what a score is and where it came from goes with it.
struct RootLineRecord {
    // ExactBound, or the LowerBound or UpperBound reported while an
    // aspiration or a mate bound that failed is searched again.
    u32 bound = ExactBound;
    // The depth the score was found at (iteration + 1; 1 for the table's
    // exact score, shown before the search), 0 while the search has none:
    // it starts from a score of the last search.
    i32 depth = 0;
    // The best move's last exact score and its depth (0 for none).
    i32 exactScore = 0;
    i32 exactDepth = 0;
};
extern RootLineRecord RootLine;

// RootScore[0] is a new result of this kind (a bound or exact), found at
// this depth.
void NoteRootScore(u32 bound, i32 depth);

// Start value of the node count of root move i: a first sort by nodes keeps
// the generation order.
constexpr u64 RootNodesStart = 512;

// Announces a game ended by rule (outside UCI mode), then builds the root
// list: legal moves in the picker's order at ply 0 (only those of the
// search's searchmoves list, Limits.searchMoves, when it names a legal one),
// the transposition table's move first, RootScore[0] from the table when its
// move leads the list, else from the last search (a mate of it as the largest
// score that is no mate), RootLine (the table's exact score at depth 1, else
// no score yet), and EasyMove. Prints one thinking line when the table had a
// move. Returns 1 when the game is over: the side to move has no legal move
// (mate or stalemate announced), or, outside UCI mode, a draw by rule was
// announced (the list is built all the same); else 0.
i32 PrepareRootMoves();

// The console's "moves" command: every root move with its ordering score.
void ListRootMoves();
