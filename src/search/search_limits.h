// Search limits, the clock, and the counters and tuning values of the
// running search.
#pragma once

#include "board/search_state.h"
#include "board/types.h"

// The depth limit that stands for none.
constexpr i32 NoDepthLimit = 998;

// The engine's clock when none is known.
constexpr i32 NoClock = -1;

// Moves the root list holds at most; a searchmoves list holds no more.
constexpr i32 MaxRootMoves = 256;

// The moves a "searchmoves" list restricts the root to, each once; an
// empty list restricts nothing.
struct SearchMoveList {
    i32 count = 0;
    Move moves[MaxRootMoves] = {};
};

// The limits of one search and what it is, made at its start by the driver
// from the game's standing control (the "level", "st", "sd" and clocks in
// force) or from the words of the "go" that started it, which then hold for
// that search alone; and made once more at a ponder hit, which turns a
// ponder search into the search for the engine's own move. The time
// allocation and the search read them; nothing else changes them while the
// search runs, and nothing of them outlives it.
struct SearchLimitsRecord {
    i32 depthLimit = NoDepthLimit;  // plies
    u64 nodeLimit = 0;              // stop after this many nodes, 0 = none
    i32 mateMoves = 0;              // "go mate N": a mate within N moves, 0 = none
    i32 moveTimeCs = 0;             // fixed time for the move, 0 = none
    i32 clockCs = NoClock;          // the engine's clock the move is timed by
    i32 opponentClockCs = 0;        // the opponent's clock, 0 = none received
    i32 incrementCs = 0;            // the engine's increment per move
    // Moves to the next control, 0 or less = the clock is for the whole
    // game: per control period when movesPerControl (a level: the control
    // falls at each multiple of it, counted from the game's move number),
    // else the moves left (a UCI "movestogo").
    i32 movesToGo = 0;
    bool movesPerControl = false;
    i32 controlBaseCs = 0;  // base time of the control: what a draw's worth is measured against
    // The game's move number of the position searched (the root), from the
    // game's first move: a level's control falls by it.
    i32 moveNumber = 1;
    // No move takes longer than this, whatever the clock allows: the
    // patience of an interface that sends no clock. 0 = none.
    i32 longestMoveCs = 0;
    // The clock (centiseconds) the move's time counts from: the start of
    // the search, or the ponder hit that made it the search for the
    // engine's own move, from which the interface's clock runs.
    i64 timedFromCs = 0;
    // "go infinite": its result waits for "stop", and no book move is
    // played; it ends by its own limits only when it has some.
    bool infinite = false;
    // A ponder search: it runs in the opponent's time (a "go ponder", or
    // the search on the expected reply after the engine's own move), no
    // limit of its own ends it, and its result waits for the ponder hit or
    // for input that ends it.
    bool ponder = false;
    // "searchmoves": the root keeps only these moves.
    SearchMoveList searchMoves;
};
extern SearchLimitsRecord Limits;

extern i32 SearchesOutOfBook;
extern i32 MultiPv;  // principal variations to report, 1 = best move only

// A "go mate N" search asks one question: does the engine mate within N
// moves? A mate in N moves (2N - 1 plies) scores MateScore - 2N + 1 at the
// root, so every root score from MateScore - 2N up is such a mate, and all
// the scores below it are one answer, "no mate within N", whatever their
// value. The longest mate a score can tell lies just beyond MateBound: a
// larger N asks for mates within MaxMateMoves.
constexpr i32 MaxMateMoves = (MateScore - MateBound - 1) / 2;
// True while the limits ask a mate search ("go mate N") of the search.
inline bool MateSearchRunning() { return Limits.mateMoves > 0; }
// The least root score of a mate within the mate limit; a mate search runs.
i32 MateSearchBound();
// True when a mate search runs and the root score is a mate within its
// limit.
bool IsMateWithinLimit(i32 rootScore);

// Time a move costs that the engine's own clock never sees (the interface,
// the pipes, the operating system), in milliseconds: the "Move Overhead"
// option and the MoveOverhead setting.
constexpr i32 MinMoveOverheadMs = 0;
constexpr i32 MaxMoveOverheadMs = 5000;
constexpr i32 DefaultMoveOverheadMs = 100;
extern i32 MoveOverheadMs;

// Limits of the running search, set before it starts. A budget of
// TimeUnlimitedCs means no limit.
constexpr i32 TimeUnlimitedCs = 9999999;
extern i32 TimeBudgetCs;       // normal time for this move
extern i32 TimeHardLimitCs;    // never search past this
extern i32 TimeCheckInterval;  // nodes between two looks at the clock and input
extern i64 SearchStartTime;    // clock in centiseconds when the search began
// Clock in centiseconds when the search ended and began to wait for the
// ponder phase or a UCI "stop" to end ("go ponder", "go infinite", xboard
// pondering); -1 while it runs. The wait is no part of its time.
extern i64 SearchEndTime;
// The depth limit the root was given: 999 marks a timed search, the only
// kind that looks at the clock.
extern i32 SearchDepthLimit;
constexpr i32 TimedSearchDepth = 999;

// Largest SearchPly reached in the running search.
extern i32 SelDepth;
// Nodes visited in the running search (both searches count).
extern u64 NodeCount;
// Successful tablebase probes of the running search.
extern i32 TablebaseHits;
// Nodes left until the search next looks at the clock and the input; the
// look happens when it falls below zero.
extern i32 TimeCheckCountdown;
// The iteration of the root driver now running (1 = one ply).
extern i32 IterationDepth;
// False until the running search has finished its first iteration: until
// then neither its node limit nor the clock ends it, so that every search
// plays a move with a score and a depth of its own. (Input still does:
// "stop", "quit", "new", a move while pondering.)
extern bool FirstIterationDone;
// 0 while the first root move of an iteration is searched, 1 for the
// others: a later move may overrun the normal budget a little.
extern i32 LaterRootMove;

// Tuning values of the futility margins of the three shallowest depths
// (below 2, 3 and 4 plies): the margin is TuneM x 100 / 256 centipawns and
// the side's optimism counts TuneC / 8 times. Set by the console words
// c1..c3 and m1..m3, each clamped to TuneValueMin..TuneValueMax: with any
// evaluation the margin sums, widened to 64 bits, cannot overflow.
extern i32 TuneC1, TuneC2, TuneC3;
extern i32 TuneM1, TuneM2, TuneM3;
constexpr i32 TuneValueMin = -32768;
constexpr i32 TuneValueMax = 32767;

// Scores of the root moves, parallel to the root list at the bottom of
// MoveStack; entry 0 is the best move's score from the engine's view.
extern i32 RootScore[MaxRootMoves];
