// The state through which the program steers the running search: the
// ponder and silent-search flags, the move typed during a search and the
// countdown to the next "info nps" line. The search reads and clears them;
// the command handlers and the game driver set them.
#pragma once

#include "board/types.h"

// Search-control flags (board.SearchAbort, the "stop now" flag, lives in the
// board record; whether the search is a ponder search is part of its
// limits, Limits.ponder).
extern i32 PonderingNow;       // the expected reply is made on the board and searched (xboard pondering)
extern i32 PonderInterrupted;  // input ended a ponder search
extern Move PendingMove;       // move typed during the search, 0 for a command

// What board.SearchAbort holds once the search is told to stop: input
// stopped it (a command or a move), or its own node or time limit did. A
// search whose result waits for "stop" ("go infinite", a ponder search)
// still waits after its own limit.
constexpr i32 StoppedByInput = 1;
constexpr i32 StoppedByLimit = 2;

// A short search run only to find a move to ponder on; it ends itself
// after one second.
extern i32 SilentSearch;

// Clock checks of the search left before the next "info nps" line.
extern i32 NpsLineCountdown;
// An nps line follows about every this many nodes.
constexpr i32 NpsLineNodes = 100000;
