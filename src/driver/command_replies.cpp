#include "driver/command_replies.h"

#include <cstdio>

#include "board/modes.h"
#include "board/position_check.h"
#include "platform/platform.h"

i32 ConsoleMode = 1;

void TellPositionRefused(const char* problem, const std::string& fen) {
    if (ConsoleMode) {
        ReportIllegalPosition(problem);
        return;
    }
    const std::string named = TrimTrailingBlanks(fen.c_str());
    const char* prefix = UciMode ? "info string" : "tellusererror";
    if (named.empty())
        std::printf("%s Illegal position\n", prefix);
    else
        std::printf("%s Illegal position: %s\n", prefix, named.c_str());
    std::fflush(stdout);
}
