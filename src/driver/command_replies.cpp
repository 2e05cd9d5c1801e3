#include "driver/command_replies.h"

#include <cstdio>
#include <cstdint>
#include <cstring>

#include "board/modes.h"
#include "board/position_check.h"
#include "driver/command_tokens.h"
#include "platform/platform.h"
#include "search/search_limits.h"

i32 ConsoleMode = 1;

namespace {

bool IsFileLetter(char c) { return c >= 'a' && c <= 'h'; }
bool IsRankDigit(char c) { return c >= '1' && c <= '8'; }

// Text a person may have meant as a move in a notation the engine does not
// take: a short algebraic move ("Nf6", "exd5", "e8=Q+"), a long one with a
// hyphen or a cross ("Ng1-f3") or castling ("O-O"). Check and comment
// marks at the end do not count.
bool ReadsAsMove(std::string text) {
    while (!text.empty() && std::strchr(" +#!?", text.back())) text.pop_back();
    if (text == "O-O" || text == "O-O-O" || text == "0-0" || text == "0-0-0") return true;
    // A promotion piece after the destination, with or without "=".
    const size_t n = text.size();
    if (n >= 3 && std::strchr("QRBNqrbn", text[n - 1]) &&
        (text[n - 2] == '=' || IsRankDigit(text[n - 2])))
        text.erase(text[n - 2] == '=' ? n - 2 : n - 1);
    size_t at = 0;
    if (at < text.size() && std::strchr("KQRBN", text[at])) at++;
    // The destination square ends the move; before it at most a file, a
    // rank and a hyphen or cross.
    if (text.size() < at + 2) return false;
    const size_t destination = text.size() - 2;
    if (!IsFileLetter(text[destination]) || !IsRankDigit(text[destination + 1])) return false;
    if (at < destination && IsFileLetter(text[at])) at++;
    if (at < destination && IsRankDigit(text[at])) at++;
    if (at < destination && (text[at] == '-' || text[at] == 'x')) at++;
    return at == destination;
}

// The line as a protocol error names it: without the blanks around it.
std::string LineNamed(const char* line) { return TrimTrailingBlanks(line + std::strspn(line, " \t")); }

}  // namespace

void RefuseCommand(const char* errorType, const char* line, const std::string& text) {
    if (ConsoleMode)
        std::printf("%s\n", text.c_str());
    else if (UciMode)
        std::printf("info string %s\n", text.c_str());
    else
        std::printf("Error (%s): %s\n", errorType, LineNamed(line).c_str());
    std::fflush(stdout);
}

void TellNotUnderstood(const char* line) {
    const std::string named = LineNamed(line);
    if (named.empty() || UciMode) return;
    if (ConsoleMode)
        std::printf(ReadsAsMove(named) ? "Illegal move: %s\n" : "Unknown command: %s\n", line);
    else
        std::printf("Error (unknown command): %s\n", named.c_str());
    std::fflush(stdout);
}

void TellPositionRefused(const char* problem, const std::string& fen, bool forAnalysis) {
    if (ConsoleMode) {
        ReportIllegalPosition(problem);
        return;
    }
    const std::string named = TrimTrailingBlanks(fen.c_str());
    // In an analysis session the position came from the interface, not
    // from a user to be shown a dialog: a GUI that follows a game sends
    // each position as it comes, one with the side not to move in check
    // too, and pychess sends it after its "exit", before "analyze".
    // xboard acts on lines that begin "Illegal move" and logs others;
    // pychess logs lines that begin "Illegal" and shows tellusererror
    // lines in a dialog.
    const char* prefix = UciMode ? "info string " : forAnalysis ? "" : "tellusererror ";
    if (named.empty())
        std::printf("%sIllegal position\n", prefix);
    else
        std::printf("%sIllegal position: %s\n", prefix, named.c_str());
    std::fflush(stdout);
}

void RefuseIllegalPosition(const char* line, const char* problem) {
    RefuseCommand("illegal position", line, std::string("Illegal position: ") + problem);
}

void PrintComment(const std::string& text) {
    std::printf("%s%s\n", UciMode ? "info string " : ConsoleMode ? "" : "# ", text.c_str());
    std::fflush(stdout);
}

void AnswerPing(const char* line) {
    const std::string number = TrimTrailingBlanks(ArgumentsOf(line));
    std::printf(number.empty() ? "pong\n" : "pong %s\n", number.c_str());
    std::fflush(stdout);
}

bool ReadSettingNumber(const char* line, i64 min, i64 max, const char* kept, i64* value,
                       i32 decimals) {
    const char* text = ArgumentsOf(line);
    const NumberReading reading = ReadNumber(text, min, max, value, decimals);
    if (reading == NumberReading::Ok) return true;
    // The value as typed, without the blanks around it, for the answer.
    const std::string typed = TrimTrailingBlanks(text);
    const char* errorType = reading == NumberReading::NotANumber ? "not a number" : "out of range";
    std::string answer = FirstWordOf(line) + ": " + NumberRefusal(reading, typed, min, max, decimals);
    if (kept) answer += std::string("; kept ") + kept;
    RefuseCommand(errorType, line, answer);
    return false;
}

bool ReadClockSetting(const char* line, i32* clock, i32 none) {
    const std::string kept = *clock == none ? "none" : std::to_string(*clock);
    i64 value = 0;
    if (!ReadSettingNumber(line, INT32_MIN, INT32_MAX, kept.c_str(), &value)) return false;
    *clock = i32(value);
    return true;
}
