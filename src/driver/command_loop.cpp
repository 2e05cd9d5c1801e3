#include "driver/command_loop.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/legal_moves.h"
#include "board/modes.h"
#include "board/move_text.h"
#include "board/position_check.h"
#include "book/book.h"
#include "driver/command_replies.h"
#include "driver/default_time_control.h"
#include "driver/edit_mode.h"
#include "driver/exit.h"
#include "driver/game_driver.h"
#include "driver/game_file_tools.h"
#include "driver/new_game.h"
#include "driver/search_input.h"
#include "driver/uci.h"
#include "eval/eval_dump.h"
#include "eval/eval_params.h"
#include "eval/material_table.h"
#include "platform/input_reader.h"
#include "platform/platform.h"
#include "search/hash_tables.h"
#include "search/root_moves.h"
#include "search/search_limits.h"
#include "tablebase/tablebase_settings.h"

namespace {

i32 TokensInLine = 0;

// A new position is set up: the refusal of an earlier one and the end of
// the game before are forgotten.
void ReopenPlay() {
    PositionRefused = 0;
    GameOverAnnounced = 0;
}

// A new search starts from a clean slate of UCI restrictions.
void ThinkAfterMove() {
    PonderSearch = 0;
    SearchMovesCount = 0;
    ThinkAndMove();
}

// ---------------------------------------------------------------------------
// The commands, in the order their keywords are tried.

void CommandWriteValues() { WriteValues(); }

void CommandQuit() { ExitProgram(0); }

void CommandClean() { ResetGameTables(); }

// New parameters: nothing scored with the old ones may survive in the caches.
void CommandReload() { ReloadEvalParams(); }

// A move typed on the console or sent by xboard.
void CommandMove() {
    const Move move = ParseMoveText(InputLine);
    if (!IsLegalMove(move) || !GameHistoryHasRoom()) {
        std::printf("Illegal move: %s\n", InputLine);
        std::fflush(stdout);
        return;
    }
    MakeMove(move, 1);
    // The opponent has moved: the engine answers unless it only records moves.
    if (!ForceMode) ThinkAfterMove();
}

// The console's help, three pages with a pause between them at a terminal.
constexpr const char* HelpPage1[] = {
    "Korvalent commands:",
    "------------------------------------------------------------------------------",
    "",
    "analyze ................... Enters analyze mode",
    "black ..................... Sets black to move and engine side to white",
    "brd ....................... Prints a board",
    "bkm ....................... Prints book moves for current position",
    "easy ...................... Toggles pondering off",
    "edit ...................... Edit board position",
    "egtbstat .................. Displays current EGTB status",
    "epdevl <f> ................ Produces static evaluations for EPD-file <f>",
    "evl ....................... Shows static evaluation for current position",
    "force ..................... Toggles autoplay off",
    "go ........................ Starts search",
    "hard ...................... Toggles pondering on",
    "help ...................... Displays this help",
    "level <m> <t> <i> ......... Sets ICS time controls",
    "loadfen <e> ............... Sets FEN-position <e>",
    "moves ..................... Displays all legal moves with ranking priorities",
    "mvd ....................... Shows position flags",
    "new ....................... Starts a new game",
    "nopost .................... Toggles silent mode on",
};
constexpr const char* HelpPage2[] = {
    "perft <d> ................. Tests the move generator/make_move with depth <d>",
    "post ...................... Toggles silent mode off",
    "q[uit] .................... Exits Korvalent",
    "remove .................... Un-makes last moves of each side",
    "sd <d> .................... Sets max search depth to <d>",
    "st <t> .................... Sets max search time to <t>",
    "time <t> .................. Sets remaining game time in centiseconds to <t>",
    "uci ....................... UCI mode",
    "undo ...................... Un-makes last move of one side",
    "white ..................... Sets white to move and engine side to black",
    "",
};

// The words of interfaces, tools and running searches.
constexpr const char* HelpPage3[] = {
    "? ......................... Moves now (during a search)",
    ". ......................... Shows the search status (during analysis)",
    "bk ........................ Prints book moves for current position",
    "c1 c2 c3 m1 m2 m3 <v> ..... Sets the futility tuning values",
    "clean ..................... Clears the hash tables and the move history",
    "debug on|off .............. UCI: shows the time account of each move",
    "demo ...................... Plays a game against itself",
    "exit ...................... Leaves analyze mode",
    "fritz ..................... Leaves the learning state of new games alone",
    "isready ................... Answers readyok",
    "otim <t> .................. Sets opponent's time in centiseconds to <t>",
    "pgneval ................... Writes evaluation terms of c:\\work\\source.pgn",
    "ponderhit ................. UCI: the expected move was played",
    "position <p> .............. UCI: sets position <p> (startpos or fen, moves)",
    "protover <n> .............. Lists the engine's features for xboard",
    "reload .................... Reloads values.txt",
    "reset ..................... Starts the learning state of a new game",
    "setboard <e> .............. Sets FEN-position <e> (xboard)",
    "setoption <o> ............. UCI: sets option <o> (name, value)",
    "stop ...................... Stops the search",
    "ucinewgame ................ UCI: a new game",
    "writevalues ............... Writes the evaluation values to values.txt",
    "xboard .................... xboard mode",
    "",
};

void PrintHelpPage(const char* const* lines, size_t count) {
    for (size_t i = 0; i < count; i++) std::printf("%s\n", lines[i]);
}

// Only a person at a terminal reads a page before the next scrolls it
// away. Lines from a pipe or a file are commands written beforehand, and the
// next one must run, not turn a page.
void TurnHelpPage() {
    if (!IsTerminal(stdin)) return;
    std::printf("\nPress <enter> to continue....");
    std::fflush(stdout);
    // Any line goes on to the next page; so does the end of input.
    static char ignored[InputLineSize];
    ReadInputLine(1, ignored);
    std::printf("\n");
}

void CommandHelp() {
    PrintHelpPage(HelpPage1, std::size(HelpPage1));
    TurnHelpPage();
    PrintHelpPage(HelpPage2, std::size(HelpPage2));
    TurnHelpPage();
    PrintHelpPage(HelpPage3, std::size(HelpPage3));
    std::fflush(stdout);
}

void CommandNew() { NewGame(); }

void CommandPost() { PostFlag = 1; }

void CommandNoPost() { PostFlag = 0; }

// A fresh start of the learning state of a game, the position kept: an
// unfinished game the engine has not yet learnt from teaches the book as a
// draw when no search has scored it.
void CommandReset() {
    if (RootScore[0] == 0) LearnUnfinishedGameAsDraw();
    ForgetGameBefore();
}

// What a setting stays at, in the unit its command takes.
std::string SecondsText(i64 cs) {
    char text[32];
    if (cs % 100 == 0)
        std::snprintf(text, sizeof text, "%" PRId64, cs / 100);
    else
        std::snprintf(text, sizeof text, "%" PRId64 ".%02" PRId64, cs / 100, std::abs(cs % 100));
    return text;
}

// The time control as "level" takes it: moves, minutes or minutes:seconds,
// increment in seconds.
std::string LevelText() {
    const i64 seconds = LevelTimeCs / 100;
    std::string base = std::to_string(seconds / 60);
    if (seconds % 60) base += (seconds % 60 < 10 ? ":0" : ":") + std::to_string(seconds % 60);
    return std::to_string(MovesToGo) + " " + base + " " + SecondsText(EngineIncrementCs);
}

// The blank-separated words of a text.
std::vector<std::string> WordsOf(const char* text) {
    std::vector<std::string> words;
    std::string word;
    for (const char* c = text;; c++) {
        if (*c && *c != ' ' && *c != '\t') {
            word += *c;
            continue;
        }
        if (!word.empty()) words.push_back(word);
        word.clear();
        if (!*c) return words;
    }
}

// A whole number from min to max, the whole of the text; false otherwise.
bool ReadPart(const std::string& text, i64 min, i64 max, i64* value) {
    i32 number = 0;
    if (!ReadWholeNumber(text.c_str(), &number) || number < min || number > max) return false;
    *value = number;
    return true;
}

// The largest number of seconds (or minutes) a 32-bit count of
// centiseconds holds.
constexpr i64 MaxSeconds = INT32_MAX / 100;
constexpr i64 MaxMinutes = INT32_MAX / 6000;

// An increment in seconds as xboard writes it, whole ("2") or with a
// decimal part ("0.2", "1.25"), in centiseconds; digits past the hundredths
// are dropped.
bool ReadIncrementCs(const std::string& text, i64* cs) {
    const size_t point = text.find('.');
    i64 seconds = 0;
    if (!ReadPart(text.substr(0, point), 0, MaxSeconds, &seconds)) return false;
    i64 hundredths = 0;
    if (point != std::string::npos) {
        const std::string fraction = text.substr(point + 1);
        if (fraction.empty()) return false;
        for (size_t i = 0; i < fraction.size(); i++) {
            if (fraction[i] < '0' || fraction[i] > '9') return false;
            if (i < 2) hundredths += (fraction[i] - '0') * (i == 0 ? 10 : 1);
        }
    }
    if (seconds * 100 + hundredths > INT32_MAX) return false;
    *cs = seconds * 100 + hundredths;
    return true;
}

// "level MOVES MINUTES INCREMENT" or "level MOVES MINUTES:SECONDS
// INCREMENT", the increment in seconds (xboard sends "0.2" for a fifth of
// a second); MOVES 0 is the whole game on the clock. All three are needed:
// a part missing or no number keeps the control in force and says so.
void CommandLevel() {
    const char* arguments = ArgumentsOf(InputLine);
    const std::vector<std::string> words = WordsOf(arguments);
    i64 moves = 0, minutes = 0, seconds = 0, incrementCs = 0;
    bool valid = words.size() == 3 && ReadPart(words[0], 0, INT32_MAX, &moves) &&
                 ReadIncrementCs(words[2], &incrementCs);
    if (valid) {
        const std::string& base = words[1];
        const size_t colon = base.find(':');
        valid = ReadPart(base.substr(0, colon), 0, MaxMinutes, &minutes) &&
                (colon == std::string::npos || ReadPart(base.substr(colon + 1), 0, 59, &seconds)) &&
                minutes * 6000 + seconds * 100 <= INT32_MAX;
    }
    if (!valid) {
        const std::string typed = TrimTrailingBlanks(arguments);
        std::printf("level: \"%s\" is not <moves> <minutes>[:<seconds>] <increment>; kept %s\n",
                    typed.c_str(), LevelText().c_str());
        std::fflush(stdout);
        return;
    }
    MovesToGo = i32(moves);
    LevelTimeCs = i32(minutes * 6000 + seconds * 100);
    EngineIncrementCs = i32(incrementCs);
    NoteTimeControlGiven();
}

void CommandMoves() { ListRootMoves(); }

void CommandSearchDepth() {
    const std::string kept = DepthLimit >= NoDepthLimit ? "none" : std::to_string(DepthLimit);
    if (ReadSettingNumber("sd", ArgumentsOf(InputLine), 1, NoDepthLimit, kept.c_str(), &DepthLimit))
        NoteTimeControlGiven();
}

// The six tuning values of the shallow futility margins, kept in the range
// the search's arithmetic is sized for.
template <i32* Setting>
void CommandTune() {
    if (TokensInLine > 1)
        *Setting = std::clamp(ReadClampedNumber(TokenBuffers[1]), TuneValueMin, TuneValueMax);
}

// Seconds per move; 0 in force stands for no limit.
void CommandSearchTime() {
    const std::string kept = MoveTimeCs == 0 ? "none" : SecondsText(MoveTimeCs);
    i32 seconds = 0;
    if (ReadSettingNumber("st", ArgumentsOf(InputLine), 1, MaxSeconds, kept.c_str(), &seconds)) {
        MoveTimeCs = seconds * 100;
        NoteTimeControlGiven();
    }
}

// xboard's and the console's bare "go" keeps every limit; a UCI "go" with
// arguments sets the limits of this one search.
void CommandGo() {
    ReadGoLimits(TokensInLine);
    GameOverAnnounced = 0;
    ThinkAndMove();
}

void CommandPonderHit() { UciPonderHit(); }

void CommandAnalyze() { AnalyzeLoop(); }

void CommandForce() { ForceMode = 1; }

// Clocks in centiseconds, as xboard sends them.
void CommandTime() {
    if (ReadClockSetting(InputLine, &EngineTimeCs)) NoteTimeControlGiven();
}

void CommandOpponentTime() { ReadClockSetting(InputLine, &OpponentTimeCs); }

void CommandEasy() { PonderEnabled = 0; }

void CommandHard() {
    if (PonderingAllowed) PonderEnabled = 1;
}

void CommandFritz() { FritzMode = 1; }

// xboard drives the engine with its own clock: the limits of UCI and console
// searches go, pondering is back to the setting, output is xboard's.
void CommandXboard() {
    ConsoleMode = 0;
    NodeLimit = 0;
    DepthLimit = NoDepthLimit;
    MovesToGo = 0;
    MoveTimeCs = 0;
    MateLimit = 0;
    PonderEnabled = PonderingAllowed;
    UciMode = 0;
    ForgetTimeControl();
}

// The engine plays a game against itself from the start position until a
// search makes no move (the game is over).
void CommandDemo() {
    const i32 savedPonder = PonderEnabled;
    PonderEnabled = 0;
    NewGame();
    for (;;) {
        const i32 plyBefore = GamePly;
        ThinkAfterMove();
        if (GamePly == plyBefore) break;
    }
    PonderEnabled = savedPonder;
}

void CommandEdit() {
    if (EditBoardMode(ReadInputChar)) ReopenPlay();
}

void CommandPgnEvaluation() { ProcessPgnFile(); }

void CommandEpdEvaluation() {
    if (TokensInLine > 1) EvaluateEpdFile(TokenBuffers[1]);
}

// xboard sets a position with "setboard FEN" (the feature is announced).
// A text that is no playable position is refused, the position before
// kept.
void CommandSetBoard() {
    const char* fen = ArgumentsOf(InputLine);
    if (const char* problem = SetFenPosition(fen))
        TellPositionRefused(problem, fen);
    else
        ReopenPlay();
}

void CommandLoadFen() {
    // The position text starts after "loadfen" and one blank.
    if (std::strlen(InputLine) < 8) return;
    if (ParseFen(InputLine + 8)) ReopenPlay();
}

void CommandPerft() {
    if (TokensInLine < 2) return;
    const char* text = TokenBuffers[1];
    char* end = nullptr;
    const i64 depth = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || depth < 1 || depth > 20) {
        std::printf("perft: depth must be a number from 1 to 20\n");
        std::fflush(stdout);
        return;
    }
    MoveStackTop = 0;
    // Start timing on a clock tick.
    const i64 previous = NowMs();
    i64 start = NowMs();
    while (start == previous) start = NowMs();
    PerftNodes = 0;
    PerftCount(i32(depth));
    const i64 elapsed = NowMs() - start;
    std::printf("total moves = %" PRIu64 " time = %.2f\n", PerftNodes, double(elapsed) * 0.001);
    std::fflush(stdout);
}

// "white" and "black": a new side to move starts the game record anew, so a
// later take-back cannot unmake a move for the wrong side.
void SetSideToMove(Side side) {
    if (board.SideToMove == side) return;
    Placement placement = CurrentPlacement();
    placement.sideToMove = side;
    if (const char* problem = PlacementProblem(placement)) {
        ReportIllegalPosition(problem);
        return;
    }
    board.SideToMove = side;
    GamePly = 0;
    GameBasePly = 0;
}
void CommandWhite() { SetSideToMove(WHITE); }
void CommandBlack() { SetSideToMove(BLACK); }

void CommandRemove() {
    if (TakeBackGameMove()) GameOverAnnounced = 0;
    TakeBackGameMove();
}

void CommandBoard() { PrintBoard(); }

void CommandEvaluationDump() { PrintEvaluationDump(); }

// A position before a move of the game has that move: play goes on.
void CommandUndo() {
    if (TakeBackGameMove()) GameOverAnnounced = 0;
}

void CommandCastlingFlags() {
    std::printf("castling flags = %d\n", board.CastlingFlags);
    std::fflush(stdout);
}

// The position's key halves as the learning file stores them, then the
// book's moves.
void CommandBookMoves() {
    std::printf("Current nhash1 = %d, nhash2 = %d\n", i32(u32(board.HashKey)),
                i32(u32(board.HashKey >> 16)));
    if (BookLoaded)
        PrintBookMoves();
    else
        std::printf("No book loaded...\n");
    std::fflush(stdout);
}

void CommandUciNewGame() { UciNewGame(); }

void CommandUci() {
    ConsoleMode = 0;
    UciIdentify();
}

void CommandSetOption() { UciSetOption(TokensInLine); }

void CommandIsReady() {
    std::printf("readyok\n");
    std::fflush(stdout);
}

void CommandEgtbStatus() {
    std::printf("UseEGTB = %s\ntb_path = %s\n", UseEgtb ? "TRUE" : "FALSE", EgtbPath);
    PrintTablebasesFound();
}

// xboard waits for the feature list after "protover" before it sends anything
// else; every feature left unnamed keeps xboard's default.
void CommandProtover() {
    std::printf("feature myname=\"Korvalent 1.50\" setboard=1 done=1\n");
    std::fflush(stdout);
}

void CommandPosition() { UciPosition(TokensInLine); }

void CommandDebug() { UciDebug(TokensInLine); }

// A word the engine knows that needs nothing of it when no search runs:
// "?", "." and "exit" act on a running search or analysis, and "stop"
// ends a UCI search; one that comes after the search ended by itself has
// nothing left to do.
void CommandAfterSearch() {}

struct Command {
    const char* keyword;  // null: the line is a coordinate move
    void (*action)();
};

// A line runs the command whose word is its first word. The order is the
// one the words were always tried in; no two words are equal, so it decides
// nothing but the place of the move test.
const Command Commands[] = {
    {"pgneval", CommandPgnEvaluation},
    {"writevalues", CommandWriteValues},
    {"q", CommandQuit},
    {"quit", CommandQuit},
    {"clean", CommandClean},
    {"reload", CommandReload},
    {nullptr, CommandMove},
    {"help", CommandHelp},
    {"new", CommandNew},
    {"post", CommandPost},
    {"reset", CommandReset},
    {"level", CommandLevel},
    {"moves", CommandMoves},
    {"edit", CommandEdit},
    {"loadfen", CommandLoadFen},
    {"setboard", CommandSetBoard},
    {"epdevl", CommandEpdEvaluation},
    {"nopost", CommandNoPost},
    {"perft", CommandPerft},
    {"sd", CommandSearchDepth},
    {"c3", CommandTune<&TuneC3>},
    {"m3", CommandTune<&TuneM3>},
    {"c2", CommandTune<&TuneC2>},
    {"m2", CommandTune<&TuneM2>},
    {"c1", CommandTune<&TuneC1>},
    {"m1", CommandTune<&TuneM1>},
    {"st", CommandSearchTime},
    {"go", CommandGo},
    {"ponderhit", CommandPonderHit},
    {"white", CommandWhite},
    {"remove", CommandRemove},
    {"analyze", CommandAnalyze},
    {"black", CommandBlack},
    {"force", CommandForce},
    {"brd", CommandBoard},
    {"time", CommandTime},
    {"otim", CommandOpponentTime},
    {"easy", CommandEasy},
    {"hard", CommandHard},
    {"evl", CommandEvaluationDump},
    {"undo", CommandUndo},
    {"fritz", CommandFritz},
    {"xboard", CommandXboard},
    {"protover", CommandProtover},
    {"mvd", CommandCastlingFlags},
    {"demo", CommandDemo},
    {"bkm", CommandBookMoves},
    {"bk", CommandBookMoves},
    {"ucinewgame", CommandUciNewGame},
    {"uci", CommandUci},
    {"setoption", CommandSetOption},
    {"isready", CommandIsReady},
    {"egtbstat", CommandEgtbStatus},
    {"position", CommandPosition},
    {"debug", CommandDebug},
    {"?", CommandAfterSearch},
    {".", CommandAfterSearch},
    {"exit", CommandAfterSearch},
    {"stop", CommandAfterSearch},
};

const Command* CommandOf(const char* line) {
    for (const Command& command : Commands) {
        const bool matches =
            command.keyword ? IsCommandWord(command.keyword, line) : IsCoordinateMove(line);
        if (matches) return &command;
    }
    return nullptr;
}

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

// Words xboard sends that the engine takes without acting on them: the
// answers to its features, news about the opponent and the game's result,
// offers and requests it may decline by silence.
constexpr const char* XboardWordsTaken[] = {
    "accepted", "rejected", "computer", "name", "rating", "ics", "random", "result", "draw", "hint",
};

// An xboard line no command took: the protocol's answer to a command the
// engine does not know, so that the interface does not wait for an effect.
void TellXboardUnknown(const char* line) {
    const char* text = line + std::strspn(line, " \t");
    if (!*text) return;
    for (const char* word : XboardWordsTaken)
        if (IsCommandWord(word, text)) return;
    std::printf("Error (unknown command): %s\n", text);
    std::fflush(stdout);
}

// A console line no command took: the person is told, unless it was blank.
void TellNotUnderstood(const char* line) {
    const char* text = line;
    while (*text == ' ') text++;
    if (!*text) return;
    std::printf(ReadsAsMove(text) ? "Illegal move: %s\n" : "Unknown command: %s\n", line);
    std::fflush(stdout);
}

}  // namespace

// xboard takes any engine line holding "not found" (and a few other
// phrases) for a failed start, so the empty case says "No EGTB files found".
void PrintTablebasesFound() {
    if (EgtbMaxPieces)
        std::printf("%d piece EGTB files found\n", EgtbMaxPieces);
    else
        std::printf("No EGTB files found\n");
    if (EgtbIndexBytes)
        std::printf("%" PRIu64 "kb of RAM used for TB indices and decompression tables\n",
                    (EgtbIndexBytes + 1023) / 1024);
    std::fflush(stdout);
}

void ExecuteCommand() {
    TokensInLine = SplitTokens(InputLine, " ");
    if (const Command* command = CommandOf(InputLine)) {
        command->action();
        return;
    }
    if (ConsoleMode)
        TellNotUnderstood(InputLine);
    else if (!UciMode)
        TellXboardUnknown(InputLine);
}

std::vector<std::string> CommandWords() {
    std::vector<std::string> words;
    for (const Command& command : Commands)
        if (command.keyword) words.push_back(command.keyword);
    return words;
}

std::string CommandsRunBy(const char* line) {
    const Command* command = CommandOf(line);
    if (!command) return "";
    return command->keyword ? command->keyword : "move";
}
