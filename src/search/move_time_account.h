// The engine's own account of the time one move took, kept so that an
// interface or a test can tell where a slow move's time went: the engine's
// clock from the "go" (or from the "ponderhit" that turned a ponder search
// into the real one) to the bestmove, what was left of the hard limit
// then, the nodes, the processor time, and the longest pause between two
// looks at the clock with all the long pauses added up. A look comes every
// few thousand nodes; a long pause is time in which the engine did not
// look at its clock, for whatever reason (the account cannot tell which).
// The driver prints it before the bestmove in UCI's debug mode.
#pragma once

#include "board/types.h"

// A pause between two looks at the clock this long or longer is counted
// among the long pauses: a look comes every few thousand nodes, some
// milliseconds even on a busy machine.
constexpr i64 LongPauseMs = 50;

struct MoveTimeAccount {
    i64 ownMs;            // from the go or the ponderhit to now
    bool fromPonderHit;
    i64 hardLimitLeftMs;  // at the go or the ponderhit; -1 without a time limit
    u64 nodes;
    i64 cpuMs;            // processor time of the process
    i64 longestPauseMs;
    i64 longPausesMs;     // the pauses of LongPauseMs or more added up
};

// Starts the account: at "go", and again at "ponderhit", from which the
// interface's clock runs.
void StartMoveAccount(bool atPonderHit);

// One look at the clock during the search.
void NoteClockLook();

// The account up to now (a last look at the clock included).
MoveTimeAccount CloseMoveAccount();
