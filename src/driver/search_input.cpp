#include "driver/search_input.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/make_move.h"
#include "board/modes.h"
#include "board/move_text.h"
#include "driver/command_replies.h"
#include "driver/search_timing.h"
#include "driver/standing_control.h"
#include "platform/input_reader.h"
#include "platform/platform.h"
#include "search/root_moves.h"
#include "search/root_search.h"
#include "search/search_limits.h"
#include "search/time_control.h"

i32 NewGameRequested = 0;
Move ExpectedReply = NoMove;
i32 PonderReplyEnd = PonderReplyStart;
i32 AnalysisRunning = 0;
i32 InAnalyzeMode = 0;
i32 MoveWithdrawn = 0;

namespace {

// How much of a line that finds no room among the held lines is shown.
constexpr int IgnoredTextShown = 64;

// Input ended the ponder search on the expected reply: the game driver
// takes the reply back; no opponent move came with it.
void InterruptPondering() {
    if (!PonderingNow) return;
    PendingMove = NoMove;
    PonderInterrupted = 1;
}

}  // namespace

bool HoldSearchLine(const char* line) {
    if (HoldInputLine(line)) return true;
    std::printf("Too many commands during the search, ignored: %.*s\n", IgnoredTextShown, line);
    std::fflush(stdout);
    return false;
}

void PrintSearchStatus() {
    // Inside a root move the game record names it; at the root itself (a
    // finished search held back) the best move stands first in the list.
    const Move current = GamePly > RootGamePly ? GameHistory[RootGamePly].Move
                         : RootMoveCount > 0   ? MoveStack[0].move
                                               : NoMove;
    std::printf("stat01: %" PRId64 " %" PRIu64 " %d %d %d %s\n", SearchTimeCs(), NodeCount,
                IterationDepth + 1, RootMoveCount - RootBestIndex, RootMoveCount + 1,
                MoveToText(current));
    std::fflush(stdout);
}

void StopSearchNow(const char*) {
    InterruptPondering();
    board.SearchAbort = StoppedByInput;
}

void ReportSearchStatus(const char*) { PrintSearchStatus(); }

void PonderHitDuringSearch(const char*) {
    // The "go ponder" search goes on as the real search. Over xboard the
    // expected reply itself is the ponder hit.
    if (Limits.ponder && !PonderingNow) MakeRealSearchAtPonderHit();
}

void NewGameDuringSearch(const char*) {
    InterruptPondering();
    NewGameRequested = 1;
    board.SearchAbort = StoppedByInput;
}

void ResultDuringSearch(const char*) {
    InterruptPondering();
    if (!UciMode) MoveWithdrawn = 1;
    board.SearchAbort = StoppedByInput;
}

void ForceDuringSearch(const char*) {
    InterruptPondering();
    ForceMode = 1;
    if (!UciMode) MoveWithdrawn = 1;
    board.SearchAbort = StoppedByInput;
}

void HardDuringSearch(const char*) {
    board.SearchAbort = StoppedByInput;
    InterruptPondering();
    if (PonderingAllowed) PonderEnabled = 1;
}

void EasyDuringSearch(const char*) {
    PonderEnabled = 0;
    InterruptPondering();
    board.SearchAbort = StoppedByInput;
}

void TimeDuringSearch(const char* line) {
    if (!ReadClockSetting(line, &Control.engineTimeCs)) return;
    // A new clock during the engine's own search: move now. A ponder
    // search keeps it for the ponder hit.
    if (!Limits.ponder) board.SearchAbort = StoppedByInput;
}

void MoveDuringSearch(const char* line) {
    if (!PonderingNow) {
        // Thinking on its own move, the engine plays the best move found so
        // far. The typed move is the opponent's next one: it runs after the
        // engine's move, in the position it is meant for, played there or
        // refused as any typed move is.
        if (HoldSearchLine(line)) board.SearchAbort = StoppedByInput;
        return;
    }
    PendingMove = ParseMoveText(line + std::strspn(line, " \t"));
    PendingMove = FindPonderReply();
    if (PendingMove == NoMove) {
        std::printf("Illegal move: %s\n", line);
        std::fflush(stdout);
        PonderInterrupted = 1;
        board.SearchAbort = StoppedByInput;
        return;
    }
    if (PendingMove == ExpectedReply) {
        // Ponder hit: the search goes on as the real one, timed by the
        // clock sent with the reply.
        PonderingNow = 0;
        MakeRealSearchAtPonderHit();
        return;
    }
    PonderInterrupted = 1;
    board.SearchAbort = StoppedByInput;
}

namespace {

// The end of input, as "stop" ends a search; analysis ends (nobody is left
// to send "exit").
void StopAtEndOfInput() {
    if (AnalysisRunning) {
        board.SearchAbort = StoppedByInput;
        return;
    }
    StopSearchNow("");
}

}  // namespace

Move FindPonderReply() {
    if (PonderReplyEnd <= PonderReplyStart) return NoMove;
    // From, to and promotion decide; the piece fields of a typed move may
    // differ from the stored legal move's.
    constexpr Move Key = 63 | 63 << 6 | 7u << 18;
    for (i32 i = PonderReplyStart; i < PonderReplyEnd && i < MoveStackSize; i++)
        if ((MoveStack[i].move & Key) == (PendingMove & Key)) return MoveStack[i].move;
    return NoMove;
}

bool SearchEndsOnlyByInput(i32 depthLimit) {
    if (Limits.ponder || Limits.infinite || AnalysisRunning) return true;
    // A timed search ends by its time.
    if (depthLimit == TimedSearchDepth) return false;
    return Limits.nodeLimit == 0 && depthLimit >= IterationCap;
}

void StopSearchIfInputEnded(i32 depthLimit) {
    if (InputEnded() && SearchEndsOnlyByInput(depthLimit)) StopAtEndOfInput();
}
