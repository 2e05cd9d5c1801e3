#include "search/move_time_account.h"

#include <algorithm>

#include "platform/platform.h"
#include "search/search_limits.h"
#include "search/time_control.h"

namespace {

i64 AccountStartMs = 0;
i64 AccountStartCpuMs = 0;
u64 AccountStartNodes = 0;
bool AccountFromPonderHit = false;
i64 LastLookMs = 0;
i64 LongestPauseMs = 0;
i64 LongPausesMs = 0;

// The hard limit counts from where the move's time does (the search's
// start, or the ponder hit): what was left of it at a moment; -1 for a
// search without a time limit.
i64 HardLimitLeftMs(i64 nowMs) {
    if (SearchDepthLimit != TimedSearchDepth || TimeHardLimitCs >= TimeUnlimitedCs) return -1;
    return std::max<i64>(0, (Limits.timedFromCs + TimeHardLimitCs) * 10 - nowMs);
}

}  // namespace

void StartMoveAccount(bool atPonderHit) {
    const i64 now = NowMs();
    AccountStartMs = LastLookMs = now;
    AccountStartCpuMs = ProcessCpuMs();
    // At "go" the search has not begun: its nodes and limits are set later.
    AccountStartNodes = atPonderHit ? NodeCount : 0;
    AccountFromPonderHit = atPonderHit;
    LongestPauseMs = 0;
    LongPausesMs = 0;
}

void NoteClockLook() {
    const i64 now = NowMs();
    const i64 pause = now - LastLookMs;
    LongestPauseMs = std::max(LongestPauseMs, pause);
    if (pause >= LongPauseMs) LongPausesMs += pause;
    LastLookMs = now;
}

MoveTimeAccount CloseMoveAccount() {
    NoteClockLook();
    return {LastLookMs - AccountStartMs, AccountFromPonderHit, HardLimitLeftMs(AccountStartMs),
            NodeCount - AccountStartNodes, ProcessCpuMs() - AccountStartCpuMs, LongestPauseMs, LongPausesMs};
}
