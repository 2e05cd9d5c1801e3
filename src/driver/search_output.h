// Progress lines of a search: xboard thinking lines (also the console's)
// and UCI "info" lines, each with its own throttle, and the principal
// variation walked out of the transposition table. Every printer flushes.
#pragma once

#include "board/types.h"
#include "search/search_control.h"  // NpsLineCountdown

// NodeCount at the last single-line UCI information line.
extern u64 LastInfoNodes;
// NodeCount at the last MultiPV block printed while a search ran.
extern u64 LastMultiPvNodes;
// Second move of the last principal variation walked: the move to ponder on.
extern Move PonderMove;

// Moves a principal variation shows at most.
constexpr i32 MaxPvMoves = 20;

// The score an xboard line shows: mates beyond MateBound move out to
// 32767 - plies (or its negative), so interfaces recognise them.
i32 XboardScore(i32 score);

// The value of the "hashfull" field: per mille of the transposition table
// claimed by this search, 0 with the table off.
i64 HashFullPerMille();

// Nodes per second of the running search, 0 before a centisecond passed.
i64 NodesPerSecond();

// " move" for root move rootIndex and then the table's moves after it, at
// most MaxPvMoves in all; each table move is made only when it is legal, and
// the walk ends at the first position without one. The line starts from the
// search root whatever root move stands on the board when it is called.
// The best line (rootIndex 0) stores PonderMove. The board is left as found.
void PrintPvFromHash(i32 rootIndex);

// The thinking line "depth score centiseconds nodes pv" of the search under
// way, when post is on; below 100001 nodes only when forced. The line has
// no mark for a bound: one that would read as a mate distance (a fail high
// or low of an aspiration or of a mate bound) shows the best move's last
// exact score instead, and the line is left out while the search has none.
void PrintXboardThinking(i32 force);

// The thinking line that ends a search, when post is on: the best move's
// score with the depth it was found at, under the same rule for bounds; a
// search stopped before it found a score shows depth 0 and score 0.
void PrintFinalXboardThinking();

// One UCI information line for the best root move. bound: 1 upper, 2 lower,
// 3 exact. withPv 1 adds the principal variation, 0 the move being searched.
// At least 30001 nodes must lie between two unforced lines.
void PrintUciInfo(i32 force, i32 bound, i32 withPv);

// The information line that ends a search: the best move's score with the
// depth it was found at and its bound mark; a search stopped before it
// found a score shows depth 0 and "score cp 0".
void PrintFinalUciInfo();

// The MultiPV block: one line per reported root move that an iteration has
// finished, each with that iteration's depth; boundLine carries the bound
// mark. Nothing from 1 to 50000 nodes; in a mate search ("go mate"), also
// nothing within 50000 nodes of the last block.
void PrintUciMultiPvInfo(i32 boundLine, i32 bound);

// The MultiPV block that ends a search: every reported line, whatever the
// node count, none with a bound mark; a move never finished shows depth 0
// and "score cp 0".
void PrintFinalUciMultiPvInfo();

// The "info nps" line, about every 100000 nodes after the first 200000.
void PrintUciInfoNps();
