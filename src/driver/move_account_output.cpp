#include "driver/move_account_output.h"

#include <cinttypes>
#include <cstdio>

#include "search/move_time_account.h"

void PrintMoveAccount() {
    const MoveTimeAccount account = CloseMoveAccount();
    std::printf("info string time %" PRId64 " ms since %s", account.ownMs,
                account.fromPonderHit ? "ponderhit" : "go");
    if (account.hardLimitLeftMs >= 0)
        std::printf(", hard limit left %" PRId64 " ms", account.hardLimitLeftMs);
    else
        std::printf(", no time limit");
    std::printf(", nodes %" PRIu64 ", cpu %" PRId64 " ms, longest pause between clock looks %" PRId64
                " ms, pauses of %" PRId64 " ms or more %" PRId64 " ms in all\n",
                account.nodes, account.cpuMs, account.longestPauseMs, LongPauseMs, account.longPausesMs);
}
