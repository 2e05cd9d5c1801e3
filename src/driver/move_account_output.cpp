/*
 * Builds the debug account of one move's time as a single line in a 400-byte buffer, adding each
 * part in turn, and hands it to PrintComment.
 */
#include "driver/move_account_output.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "driver/command_replies.h"

void PrintMoveAccount(const MoveTimeAccount& account, i64 ownClockLeftMs) {
    char text[400];
    i32 length = std::snprintf(text, sizeof text, "time %" PRId64 " ms since %s", account.ownMs,
                               account.fromPonderHit ? "ponderhit" : "go");
    // A part is added only while the text so far fits. Once snprintf reports a cut, length is at
    // least the buffer size, so every later part is skipped and the line ends truncated without
    // overflowing.
    const auto append = [&](const char* format, auto... values) {
        if (length >= 0 && length < i32(sizeof text))
            length += std::snprintf(text + length, sizeof text - size_t(length), format, values...);
    };
    // A negative hard limit stands for a search with no time limit.
    if (account.hardLimitLeftMs >= 0)
        append(", hard limit left %" PRId64 " ms", account.hardLimitLeftMs);
    else
        append("%s", ", no time limit");
    append(", nodes %" PRIu64 ", cpu %" PRId64 " ms, longest pause between clock looks %" PRId64
           " ms, pauses of %" PRId64 " ms or more %" PRId64 " ms in all",
           account.nodes, account.cpuMs, account.longestPauseMs, LongPauseMs, account.longPausesMs);
    if (ownClockLeftMs >= 0) append(", own clock left %" PRId64 " ms", ownClockLeftMs);
    PrintComment(text);
}
