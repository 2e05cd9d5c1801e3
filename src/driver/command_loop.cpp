#include "driver/command_loop.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/legal_moves.h"
#include "board/make_move.h"
#include "board/modes.h"
#include "board/move_text.h"
#include "board/position_check.h"
#include "book/book.h"
#include "book/learning.h"
#include "driver/edit_mode.h"
#include "driver/exit.h"
#include "driver/game_driver.h"
#include "driver/game_file_tools.h"
#include "driver/new_game.h"
#include "driver/search_input.h"
#include "driver/standing_control.h"
#include "driver/uci.h"
#include "eval/eval_dump.h"
#include "eval/eval_params.h"
#include "eval/material_table.h"
#include "platform/input_reader.h"
#include "platform/platform.h"
#include "search/root_moves.h"
#include "search/search_limits.h"
#include "tablebase/tablebase_settings.h"

namespace {

i32 TokensInLine = 0;

void RunLinesDueAfterMove();

// The engine answers a move, timed by the standing control.
void ThinkAfterMove() { ThinkAndMove(NoGoWords, RunLinesDueAfterMove); }

// ---------------------------------------------------------------------------
// The commands. Each is given the line it runs on; the words of UCI and of
// the tools read the line's tokens too.

void CommandWriteValues(const char*) { WriteValues(); }

void CommandQuit(const char*) { ExitProgram(0); }

void CommandClean(const char*) { ResetGameTables(); }

// New parameters: nothing scored with the old ones may survive in the caches.
void CommandReload(const char*) { ReloadEvalParams(); }

// A move typed on the console or sent by xboard: the opponent has moved,
// and the engine answers unless it only records moves or analyses.
void CommandMove(const char* line) {
    const Move move = ParseMoveText(line + std::strspn(line, " \t"));
    if (!IsLegalMove(move) || !GameHistoryHasRoom()) {
        std::printf("Illegal move: %s\n", line);
        std::fflush(stdout);
        return;
    }
    MakeMove(move, 1);
    if (!ForceMode && !InAnalyzeMode) ThinkAfterMove();
}

void CommandHelp(const char*);
bool RunLinesBetweenAnalysisSearches();

void CommandNew(const char*) { NewGame(); }

void CommandPost(const char*) { PostFlag = 1; }

void CommandNoPost(const char*) { PostFlag = 0; }

// A fresh start of the learning state of a game, the position kept: an
// unfinished game the engine has not yet learnt from teaches the book as a
// draw when no search of its own has scored it (a search on a guessed
// reply while pondering is none of the game's).
void CommandReset(const char*) {
    if (LastSearchScore == 0) LearnUnfinishedGameAsDraw();
    ForgetGameBefore();
}

// The largest number of seconds (or minutes) a 32-bit count of
// centiseconds holds.
constexpr i64 MaxMinutes = INT32_MAX / 6000;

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

bool ReadsInRange(const std::string& text, i64 min, i64 max, i64* value, i32 decimals = 0) {
    return ReadNumber(text.c_str(), min, max, value, decimals) == NumberReading::Ok;
}

// "level MOVES MINUTES INCREMENT" or "level MOVES MINUTES:SECONDS
// INCREMENT", the increment in seconds (xboard sends "0.2" for a fifth of
// a second; digits past the hundredths are dropped); MOVES 0 is the whole
// game on the clock. All three are needed, and some time in them: a part
// missing, no number or a control with neither base time nor increment
// keeps the control in force and says so. A level and "st" are the two
// kinds of time control: the one given last is in force.
void CommandLevel(const char* line) {
    const char* arguments = ArgumentsOf(line);
    const std::vector<std::string> words = WordsOf(arguments);
    i64 moves = 0, minutes = 0, seconds = 0, incrementCs = 0;
    bool valid = words.size() == 3 && ReadsInRange(words[0], 0, INT32_MAX, &moves) &&
                 ReadsInRange(words[2], 0, INT32_MAX, &incrementCs, 2);
    if (valid) {
        const std::string& base = words[1];
        const size_t colon = base.find(':');
        valid = ReadsInRange(base.substr(0, colon), 0, MaxMinutes, &minutes) &&
                (colon == std::string::npos || ReadsInRange(base.substr(colon + 1), 0, 59, &seconds)) &&
                minutes * 6000 + seconds * 100 <= INT32_MAX;
    }
    const bool givesTime = minutes + seconds + incrementCs > 0;
    if (!valid || !givesTime) {
        const std::string typed = TrimTrailingBlanks(arguments);
        const std::string why = valid ? "gives no time" : "is not <moves> <minutes>[:<seconds>] <increment>";
        RefuseCommand("bad parameters", line, "level: \"" + typed + "\" " + why + "; kept " + LevelText());
        return;
    }
    Control.level = {i32(moves), i32(minutes * 6000 + seconds * 100), i32(incrementCs)};
    Control.moveTimeCs = 0;
}

void CommandMoves(const char*) { ListRootMoves(); }

void CommandSearchDepth(const char* line) {
    const std::string kept = Control.depthLimit >= NoDepthLimit ? "none" : std::to_string(Control.depthLimit);
    i64 depth = 0;
    if (!ReadSettingNumber(line, 1, NoDepthLimit, kept.c_str(), &depth)) return;
    Control.depthLimit = i32(depth);
}

// The six tuning values of the shallow futility margins, in the range the
// search's arithmetic is sized for.
template <i32* Setting>
void CommandTune(const char* line) {
    const std::string kept = std::to_string(*Setting);
    i64 value = 0;
    if (ReadSettingNumber(line, TuneValueMin, TuneValueMax, kept.c_str(), &value)) *Setting = i32(value);
}

// Seconds per move, to the hundredth ("st 1.0", as python-chess sends
// it); 0 in force stands for no limit. It takes over from a level given
// before it, as a level given after it takes over from it.
void CommandSearchTime(const char* line) {
    const std::string kept = Control.moveTimeCs == 0 ? "none" : DecimalText(Control.moveTimeCs, 2);
    i64 cs = 0;
    if (!ReadSettingNumber(line, 1, INT32_MAX, kept.c_str(), &cs, 2)) return;
    Control.moveTimeCs = i32(cs);
    Control.level = LevelRecord();
}

// "go" and its words, which hold for its one search: a bare "go" is timed
// by the standing control, in every protocol.
void CommandGo(const char*) {
    const GoWords go = ReadGoLimits(TokensInLine);
    GameOverAnnounced = 0;
    ThinkAndMove(go, RunLinesDueAfterMove);
}

void CommandPonderHit(const char*) { UciPonderHit(); }

void CommandAnalyze(const char*) { AnalyzeLoop(RunLinesBetweenAnalysisSearches); }

void CommandForce(const char*) { ForceMode = 1; }

// Clocks in centiseconds, as xboard sends them.
void CommandTime(const char* line) { ReadClockSetting(line, &Control.engineTimeCs); }

// The opponent's clock is none while it reads 0.
void CommandOpponentTime(const char* line) { ReadClockSetting(line, &Control.opponentTimeCs, 0); }

void CommandEasy(const char*) { PonderEnabled = 0; }

void CommandHard(const char*) {
    if (PonderingAllowed) PonderEnabled = 1;
}

void CommandFritz(const char*) { FritzMode = 1; }

// xboard drives the engine with its own clock: the control typed at the
// console goes, pondering is back to the setting, output is xboard's.
void CommandXboard(const char*) {
    ConsoleMode = 0;
    ResetStandingControl();
    PonderEnabled = PonderingAllowed;
    UciMode = 0;
}

// The engine plays a game against itself from the start position until a
// search makes no move (the game is over).
void CommandDemo(const char*) {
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

// A position the interface sent during analysis that cannot be played
// leaves the analysis nothing to show until one that can comes: the
// position before is not the one the interface shows, and lines of it
// would be taken for the new one's.
void HoldAnalysisForPosition() {
    if (InAnalyzeMode) AnalysisPositionRefused = 1;
}

void CommandEdit(const char*) {
    if (EditBoardMode(ReadInputChar))
        ReopenPlay();
    else
        HoldAnalysisForPosition();
}

void CommandPgnEvaluation(const char*) { ProcessPgnFile(); }

void CommandEpdEvaluation(const char* line) {
    if (TokensInLine > 1)
        EvaluateEpdFile(TokenBuffers[1]);
    else
        RefuseCommand("missing parameter", line, "epdevl: no file given");
}

// xboard sets a position with "setboard FEN" (the feature is announced).
// A text that is no playable position is refused, the position before
// kept (and, during analysis, not analysed).
void CommandSetBoard(const char* line) {
    const char* fen = ArgumentsOf(line);
    if (const char* problem = SetFenPosition(fen)) {
        TellPositionRefused(problem, fen, PositionForAnalysis());
        HoldAnalysisForPosition();
    } else {
        ReopenPlay();
    }
}

// The console's own position command; a refusal says why.
void CommandLoadFen(const char* line) {
    const char* fen = ArgumentsOf(line);
    if (!*fen)
        RefuseCommand("missing parameter", line, "loadfen: no position given");
    else if (const char* problem = SetFenPosition(fen))
        RefuseIllegalPosition(line, problem);
    else
        ReopenPlay();
}

void CommandPerft(const char* line) {
    i64 depth = 0;
    if (!ReadSettingNumber(line, 1, 20, nullptr, &depth)) return;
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
// later take-back cannot unmake a move for the wrong side; the game's move
// count goes on.
void SetSideToMove(const char* line, Side side) {
    if (board.SideToMove == side) return;
    Placement placement = CurrentPlacement();
    placement.sideToMove = side;
    if (const char* problem = PlacementProblem(placement)) {
        RefuseIllegalPosition(line, problem);
        return;
    }
    board.SideToMove = side;
    SetUpGamePly = GamePliesPlayed();
    GamePly = 0;
    GameBasePly = 0;
}
void CommandWhite(const char* line) { SetSideToMove(line, WHITE); }
void CommandBlack(const char* line) { SetSideToMove(line, BLACK); }

// Take-backs: nothing to take back is said, as xboard's "command not legal
// now".
void TakeBackOrRefuse(const char* line, i32 moves) {
    if (TakeBackMoves(moves) == 0)
        RefuseCommand("command not legal now", line, FirstWordOf(line) + ": no move to take back");
}
void CommandRemove(const char* line) { TakeBackOrRefuse(line, 2); }
void CommandUndo(const char* line) { TakeBackOrRefuse(line, 1); }

void CommandBoard(const char*) { PrintBoard(); }

void CommandEvaluationDump(const char*) { PrintEvaluationDump(); }

void CommandCastlingFlags(const char*) {
    std::printf("castling flags = %d\n", board.CastlingFlags);
    std::fflush(stdout);
}

// The position's key halves as the learning file stores them, then the
// book's moves.
void CommandBookMoves(const char*) {
    const LearnKeys keys = LearnKeysOf(board.HashKey);
    std::printf("Current nhash1 = %d, nhash2 = %d\n", i32(keys.key1), i32(keys.key2));
    if (BookLoaded)
        PrintBookMoves("");
    else
        std::printf("No book loaded...\n");
    std::fflush(stdout);
}

// xboard's "bk" shows the text in a dialog: every line begins with a
// blank and an empty line ends it. The console's "bk" is "bkm".
void CommandBook(const char* line) {
    if (ConsoleMode || UciMode) return CommandBookMoves(line);
    if (BookLoaded)
        PrintBookMoves(" ");
    else
        std::printf(" No book loaded\n");
    std::printf("\n");
    std::fflush(stdout);
}

void CommandUciNewGame(const char*) { UciNewGame(); }

void CommandUci(const char*) {
    ConsoleMode = 0;
    UciIdentify();
}

void CommandSetOption(const char*) { UciSetOption(TokensInLine); }

void CommandIsReady(const char*) {
    std::printf("readyok\n");
    std::fflush(stdout);
}

void CommandEgtbStatus(const char*) {
    std::printf("UseEGTB = %s\ntb_path = %s\n", UseEgtb ? "TRUE" : "FALSE", EgtbPath);
    PrintTablebasesFound();
}

// xboard waits for the feature list after "protover" before it sends anything
// else; every feature left unnamed keeps xboard's default. Some GUIs read
// a feature only when it is named: pychess offers analysis only with
// analyze=1 stated, and without nps=0 a client sends "nps" for a node
// limit, a command the engine does not have, and its "st" and "go" after it.
void CommandProtover(const char*) {
    std::printf("feature myname=\"%s\" ping=1 setboard=1 analyze=1 nps=0 done=1\n", EngineName);
    std::fflush(stdout);
}

void CommandPosition(const char*) { UciPosition(TokensInLine); }

void CommandDebug(const char*) { UciDebug(TokensInLine); }

void CommandPing(const char* line) { AnswerPing(line); }

// ".": the status of the analysis, during its search or after it; nothing
// outside analysis.
void CommandStatus(const char*) {
    if (AnalysisRunning)
        PrintSearchStatus();
    else if (InAnalyzeMode)
        PrintAnalysisStatus();
}

// A word that needs nothing of the engine when no search runs: "?" and
// "stop" end a running search, "exit" ends analysis, and xboard's news
// and offers may be declined by silence.
void CommandNothing(const char*) {}

// ---------------------------------------------------------------------------
// The table. Its order is the order of the help pages; no two words are
// equal, so it decides nothing else.

// A word of the console or a protocol that has no part in a running
// search: held for the command loop (which ends the search outside UCI),
// and in analysis run as `inAnalysis` says.
constexpr Command Word(const char* word, const char* help, i32 page, void (*action)(const char*),
                       InAnalysis inAnalysis = InAnalysis::Leave) {
    return {word, help, page, action, InSearch::Hold, nullptr, inAnalysis, false};
}

// A word with its own effect on a running search.
constexpr Command SearchWord(const char* word, const char* help, i32 page, void (*action)(const char*),
                             InSearch inSearch, void (*searchAction)(const char*),
                             InAnalysis inAnalysis) {
    return {word, help, page, action, inSearch, searchAction, inAnalysis, false};
}

// A word that only sets something and needs no board: answered at once
// in a search and in analysis.
constexpr Command Setting(const char* word, const char* help, i32 page, void (*action)(const char*)) {
    return {word, help, page, action, InSearch::Answer, action, InAnalysis::Answer, false};
}

// A word xboard sends that needs nothing of the engine.
constexpr Command XboardNews(const char* word) {
    return {word, nullptr, 0, CommandNothing, InSearch::Answer, CommandNothing, InAnalysis::Answer, true};
}

constexpr InAnalysis Act = InAnalysis::Act;
constexpr InAnalysis Answer = InAnalysis::Answer;
constexpr InAnalysis Leave = InAnalysis::Leave;

const Command Commands[] = {
    // Page 1.
    Word("analyze", "analyze ................... Enters analyze mode", 1, CommandAnalyze),
    Word("black", "black ..................... Sets black to move and engine side to white", 1, CommandBlack),
    Word("brd", "brd ....................... Prints a board", 1, CommandBoard, Act),
    Word("bkm", "bkm ....................... Prints book moves for current position", 1, CommandBookMoves, Act),
    SearchWord("easy", "easy ...................... Toggles pondering off", 1, CommandEasy, InSearch::End,
               EasyDuringSearch, Answer),
    Word("edit", "edit ...................... Edit board position", 1, CommandEdit, Act),
    Word("egtbstat", "egtbstat .................. Displays current EGTB status", 1, CommandEgtbStatus, Answer),
    Word("epdevl", "epdevl <f> ................ Evaluates EPD-file <f>, every 10th line to out.epd", 1,
         CommandEpdEvaluation),
    Word("evl", "evl ....................... Shows static evaluation for current position", 1,
         CommandEvaluationDump, Act),
    SearchWord("force", "force ..................... Toggles autoplay off", 1, CommandForce, InSearch::End,
               ForceDuringSearch, Answer),
    Word("go", "go ........................ Starts search", 1, CommandGo),
    SearchWord("hard", "hard ...................... Toggles pondering on", 1, CommandHard, InSearch::End,
               HardDuringSearch, Answer),
    Word("help", "help ...................... Displays this help", 1, CommandHelp),
    Word("level", "level <m> <t> <i> ......... Sets ICS time controls", 1, CommandLevel, Answer),
    Word("loadfen", "loadfen <e> ............... Sets FEN-position <e>", 1, CommandLoadFen, Act),
    Word("moves", "moves ..................... Displays all legal moves with ranking priorities", 1,
         CommandMoves, Act),
    Word("mvd", "mvd ....................... Shows position flags", 1, CommandCastlingFlags, Act),
    SearchWord("new", "new ....................... Starts a new game", 1, CommandNew, InSearch::End,
               NewGameDuringSearch, Act),
    Setting("nopost", "nopost .................... Toggles silent mode on", 1, CommandNoPost),
    // Page 2.
    Word("perft", "perft <d> ................. Tests the move generator/make_move with depth <d>", 2,
         CommandPerft),
    Setting("post", "post ...................... Toggles silent mode off", 2, CommandPost),
    SearchWord("q", "q[uit] .................... Exits Korvalent", 2, CommandQuit, InSearch::End, CommandQuit,
               Answer),
    Word("remove", "remove .................... Un-makes last moves of each side", 2, CommandRemove, Act),
    Word("sd", "sd <d> .................... Sets max search depth to <d>", 2, CommandSearchDepth, Answer),
    Word("st", "st <t> .................... Sets max search time to <t>", 2, CommandSearchTime, Answer),
    SearchWord("time", "time <t> .................. Sets remaining game time in centiseconds to <t>", 2,
               CommandTime, InSearch::Answer, TimeDuringSearch, Answer),
    Word("uci", "uci ....................... UCI mode", 2, CommandUci),
    Word("undo", "undo ...................... Un-makes last move of one side", 2, CommandUndo, Act),
    Word("white", "white ..................... Sets white to move and engine side to black", 2, CommandWhite),
    // Page 3: the words of interfaces, tools and running searches.
    SearchWord("?", "? ......................... Moves now (during a search)", 3, CommandNothing,
               InSearch::End, StopSearchNow, Answer),
    SearchWord(".", ". ......................... Shows the search status (during analysis)", 3,
               CommandStatus, InSearch::Answer, ReportSearchStatus, Answer),
    Word("bk", "bk ........................ Prints book moves for current position", 3, CommandBook, Act),
    Word("c1", "c1 c2 c3 m1 m2 m3 <v> ..... Sets the futility tuning values", 3, CommandTune<&TuneC1>),
    Word("clean", "clean ..................... Clears the hash tables and the move history", 3, CommandClean),
    Word("debug", "debug on|off .............. Shows the time account of each move", 3, CommandDebug),
    Word("demo", "demo ...................... Plays a game against itself", 3, CommandDemo),
    SearchWord("exit", "exit ...................... Leaves analyze mode", 3, CommandNothing, InSearch::Answer,
               CommandNothing, Leave),
    Word("fritz", "fritz ..................... Leaves the learning state of new games alone", 3, CommandFritz,
         Answer),
    Setting("isready", "isready ................... Answers readyok", 3, CommandIsReady),
    Setting("otim", "otim <t> .................. Sets opponent's time in centiseconds to <t>", 3,
            CommandOpponentTime),
    Word("pgneval", "pgneval ................... Writes evaluation terms of c:\\work\\source.pgn", 3,
         CommandPgnEvaluation),
    SearchWord("ping", "ping <n> .................. Answers pong <n> once the commands before it are done", 3,
               CommandPing, InSearch::AfterMove, nullptr, Answer),
    SearchWord("ponderhit", "ponderhit ................. UCI: the expected move was played", 3,
               CommandPonderHit, InSearch::Answer, PonderHitDuringSearch, Answer),
    Word("position", "position <p> .............. UCI: sets position <p> (startpos or fen, moves)", 3,
         CommandPosition),
    Word("protover", "protover <n> .............. Lists the engine's features for xboard", 3, CommandProtover),
    Word("reload", "reload .................... Reloads values.txt", 3, CommandReload),
    Word("reset", "reset ..................... Starts the learning state of a new game", 3, CommandReset),
    Word("setboard", "setboard <e> .............. Sets FEN-position <e> (xboard)", 3, CommandSetBoard, Act),
    Word("setoption", "setoption <o> ............. UCI: sets option <o> (name, value)", 3, CommandSetOption),
    SearchWord("stop", "stop ...................... Stops the search", 3, CommandNothing, InSearch::End,
               StopSearchNow, Answer),
    Word("ucinewgame", "ucinewgame ................ UCI: a new game", 3, CommandUciNewGame),
    Word("writevalues", "writevalues ............... Writes the evaluation values to values.txt", 3,
         CommandWriteValues),
    Word("xboard", "xboard .................... xboard mode", 3, CommandXboard),
    // Named by another row's help line.
    SearchWord("quit", nullptr, 0, CommandQuit, InSearch::End, CommandQuit, Answer),
    Word("c2", nullptr, 0, CommandTune<&TuneC2>),
    Word("c3", nullptr, 0, CommandTune<&TuneC3>),
    Word("m1", nullptr, 0, CommandTune<&TuneM1>),
    Word("m2", nullptr, 0, CommandTune<&TuneM2>),
    Word("m3", nullptr, 0, CommandTune<&TuneM3>),
    // A coordinate move.
    SearchWord(nullptr, nullptr, 0, CommandMove, InSearch::End, MoveDuringSearch, Act),
    // xboard's answers to the features, news about the opponent and the
    // game, offers and requests the engine declines by silence. "result"
    // during a search ends it without a move: the game is over.
    {"result", nullptr, 0, CommandNothing, InSearch::End, ResultDuringSearch, Answer, true},
    XboardNews("accepted"),
    XboardNews("rejected"),
    XboardNews("computer"),
    XboardNews("name"),
    XboardNews("rating"),
    XboardNews("ics"),
    XboardNews("random"),
    XboardNews("draw"),
    XboardNews("hint"),
};

// The help pages, as the table names the words.
void PrintHelpPage(i32 page) {
    for (const Command& command : Commands)
        if (command.help && command.helpPage == page) std::printf("%s\n", command.help);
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

void CommandHelp(const char*) {
    std::printf("Korvalent commands:\n%s\n\n", std::string(78, '-').c_str());
    PrintHelpPage(1);
    TurnHelpPage();
    PrintHelpPage(2);
    std::printf("\n");
    TurnHelpPage();
    PrintHelpPage(3);
    std::printf("\n");
    std::fflush(stdout);
}

// A line that is one coordinate move and nothing else.
bool IsMoveLine(const char* line) { return IsMoveWord(line) && !*ArgumentsOf(line); }

// ---------------------------------------------------------------------------
// The reader of lines that arrive during a search

// Lines read during a search, kept apart from the command loop's line.
char PolledLine[InputLineSize];

// A line held for the command loop, to run there once the search is over,
// in its place among the lines. Outside UCI the search ends first, pondering
// included ("remove", "undo", "edit", "setboard" are meant for the position
// on the board), and the engine moves, also after a "go infinite" that
// would otherwise wait for "stop"; a UCI interface sends "stop" when it
// wants the search ended, so there the search goes on. Returns true when
// the search ends.
bool HoldLine(const char* line) {
    if (!HoldSearchLine(line)) return false;
    if (UciMode) return false;
    if (PonderingNow) {
        PendingMove = NoMove;
        PonderInterrupted = 1;
    }
    board.SearchAbort = StoppedByInput;
    return true;
}

// A line during an analysis search: answered at once, or held for the
// analysis, which runs it or leaves for it once the search has ended.
// Returns true when the search ends.
bool HandleAnalysisLine(const Command& command, const char* line) {
    if (command.inAnalysis == InAnalysis::Answer) {
        command.action(line);
        return false;
    }
    if (!HoldSearchLine(line)) return false;
    board.SearchAbort = StoppedByInput;
    return true;
}

// One polled line; returns true when it ends this poll.
bool HandleLine(const char* line) {
    const Command* command = FindCommand(line);
    if (!command) {
        TellNotUnderstood(line);
        return false;
    }
    if (AnalysisRunning) return HandleAnalysisLine(*command, line);
    switch (command->inSearch) {
    case InSearch::Answer:
        command->searchAction(line);
        return board.SearchAbort != 0;
    case InSearch::End:
        command->searchAction(line);
        return true;
    case InSearch::AfterMove:
        // While pondering the engine is not on move: it runs at once.
        if (PonderingNow)
            command->action(line);
        else
            HoldSearchLine(line);
        return false;
    case InSearch::Hold:
        break;
    }
    return HoldLine(line);
}

// ---------------------------------------------------------------------------
// The reader of lines between two analysis searches

// After an analysis search: the lines it left (held) run first; with none,
// or when the search ended by itself, lines are read and run as analysis
// takes them (InAnalysis): answered, or run on the position analysed, after
// which the analysis starts again on the position they leave. Returns
// false when analysis ends: a line that leaves it stays held for the
// command loop; the end of input ends it too.
bool RunLinesBetweenAnalysisSearches() {
    bool positionChanged = false;
    for (;;) {
        if (HeldLineCount() == 0 && positionChanged) return true;
        if (HeldLineCount() > 0) {
            const Command* next = FindCommand(PeekHeldLine().c_str());
            if (next && next->inAnalysis == InAnalysis::Leave) return false;
        }
        if (ReadInputLine(1, InputLine) < 0) return false;
        const Command* command = FindCommand(InputLine);
        if (!command) {
            TellNotUnderstood(InputLine);
        } else if (command->inAnalysis == InAnalysis::Leave) {
            // Read from the input, none being held: it runs next.
            HoldInputLine(InputLine);
            return false;
        } else {
            // Run as the command loop runs it, its words split; only what
            // acts on the position starts the analysis anew.
            ExecuteCommand();
            if (command->inAnalysis == InAnalysis::Act) positionChanged = true;
        }
    }
}

// ---------------------------------------------------------------------------
// The lines run right after the engine's move

// The engine has sent its move: the lines held during its search that the
// table runs right after the move (InSearch::AfterMove: "ping") and that
// stand first among the held lines run now, in order, and need not keep it
// from pondering. A line behind another held line waits for that line to
// run in the command loop.
void RunLinesDueAfterMove() {
    static char line[InputLineSize];
    while (HeldLineCount() > 0) {
        const Command* command = FindCommand(PeekHeldLine().c_str());
        if (!command || command->inSearch != InSearch::AfterMove) return;
        ReadInputLine(0, line);
        command->action(line);
    }
}

}  // namespace

void PollInputDuringSearch() {
    while (PollInputLine(PolledLine) == 1)
        if (HandleLine(PolledLine)) return;
    // Nobody is left to send "stop": a search that waits for it ends now.
    StopSearchIfInputEnded(SearchDepthLimit);
}

void WaitForInputDuringSearch() {
    // A whole line read along with an earlier one already waits in the
    // buffer, where blocking on the descriptor would never see it.
    if (!InputAvailable() && !InputEnded()) StdinHasData(-1);
    PollInputDuringSearch();
}

const Command* FindCommand(const char* line) {
    for (const Command& command : Commands) {
        const bool matches = command.word ? IsCommandWord(command.word, line) : IsMoveLine(line);
        if (!matches) continue;
        if (command.xboardOnly && (ConsoleMode || UciMode)) return nullptr;
        return &command;
    }
    return nullptr;
}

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
    if (const Command* command = FindCommand(InputLine))
        command->action(InputLine);
    else
        TellNotUnderstood(InputLine);
}

std::vector<std::string> CommandWords() {
    std::vector<std::string> words;
    for (const Command& command : Commands)
        if (command.word && !command.xboardOnly) words.push_back(command.word);
    return words;
}

std::string CommandsRunBy(const char* line) {
    const Command* command = FindCommand(line);
    if (!command) return "";
    return command->word ? command->word : "move";
}
