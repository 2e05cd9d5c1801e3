// The console words of the command loop that print or switch something
// (help, egtbstat, bkm, reset, easy, hard, fritz, xboard), through the real
// executable.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "driver/command_loop.h"

#include "support/engine_pipe.h"
#include "support/engine_process.h"

namespace {

constexpr int ReplyMs = 10000;

// What the engine printed after its start-up lines.
std::string AfterStartup(const std::string& output) {
    const std::string lastLine = "No EGTB files found\n";
    const size_t end = output.find(lastLine);
    return end == std::string::npos ? output : output.substr(end + lastLine.size());
}

TEST(ConsoleWords, HelpPagesVerbatimWithAPauseAtATerminalOnly) {
    const std::string page1 =
        "Korvalent commands:\n" + std::string(78, '-') + "\n\n" +
        "analyze ................... Enters analyze mode\n"
        "black ..................... Sets black to move and engine side to white\n"
        "brd ....................... Prints a board\n"
        "bkm ....................... Prints book moves for current position\n"
        "easy ...................... Toggles pondering off\n"
        "edit ...................... Edit board position\n"
        "egtbstat .................. Displays current EGTB status\n"
        "epdevl <f> ................ Evaluates EPD-file <f>, every 10th line to out.epd\n"
        "evl ....................... Shows static evaluation for current position\n"
        "force ..................... Toggles autoplay off\n"
        "go ........................ Starts search\n"
        "hard ...................... Toggles pondering on\n"
        "help ...................... Displays this help\n"
        "level <m> <t> <i> ......... Sets ICS time controls\n"
        "loadfen <e> ............... Sets FEN-position <e>\n"
        "moves ..................... Displays all legal moves with ranking priorities\n"
        "mvd ....................... Shows position flags\n"
        "new ....................... Starts a new game\n"
        "nopost .................... Toggles silent mode on\n";
    const std::string pause = "\nPress <enter> to continue....";
    const std::string page2 =
        "perft <d> ................. Tests the move generator/make_move with depth <d>\n"
        "post ...................... Toggles silent mode off\n"
        "q[uit] .................... Exits Korvalent\n"
        "remove .................... Un-makes last moves of each side\n"
        "sd <d> .................... Sets max search depth to <d>\n"
        "st <t> .................... Sets max search time to <t>\n"
        "time <t> .................. Sets remaining game time in centiseconds to <t>\n"
        "uci ....................... UCI mode\n"
        "undo ...................... Un-makes last move of one side\n"
        "white ..................... Sets white to move and engine side to black\n"
        "\n";
    const std::string page3 =
        "? ......................... Moves now (during a search)\n"
        ". ......................... Shows the search status (during analysis)\n"
        "bk ........................ Prints book moves for current position\n"
        "c1 c2 c3 m1 m2 m3 <v> ..... Sets the futility tuning values\n"
        "clean ..................... Clears the hash tables and the move history\n"
        "debug on|off .............. Shows the time account of each move\n"
        "demo ...................... Plays a game against itself\n"
        "exit ...................... Leaves analyze mode\n"
        "fritz ..................... Leaves the learning state of new games alone\n"
        "isready ................... Answers readyok\n"
        "otim <t> .................. Sets opponent's time in centiseconds to <t>\n"
        "pgneval ................... Writes evaluation terms of c:\\work\\source.pgn\n"
        "ping <n> .................. Answers pong <n> once the commands before it are done\n"
        "ponderhit ................. UCI: the expected move was played\n"
        "position <p> .............. UCI: sets position <p> (startpos or fen, moves)\n"
        "protover <n> .............. Lists the engine's features for xboard\n"
        "reload .................... Reloads values.txt\n"
        "reset ..................... Starts the learning state of a new game\n"
        "setboard <e> .............. Sets FEN-position <e> (xboard)\n"
        "setoption <o> ............. UCI: sets option <o> (name, value)\n"
        "stop ...................... Stops the search\n"
        "ucinewgame ................ UCI: a new game\n"
        "writevalues ............... Writes the evaluation values to values.txt\n"
        "xboard .................... xboard mode\n"
        "\n";

    // Lines from a pipe were written beforehand: all pages come at once and
    // the line after "help" runs.
    const EngineRun run = RunEngine("help\nbrd\nmvd\nquit\n");
    const std::string board =
        "*R*N*B*Q*K*B*N*R\n*P*P*P*P*P*P*P*P\n"
        " . . . . . . . .\n . . . . . . . .\n . . . . . . . .\n . . . . . . . .\n"
        " P P P P P P P P\n R N B Q K B N R\n";
    EXPECT_EQ(AfterStartup(run.output), page1 + page2 + page3 + board + "castling flags = 15\n");
    EXPECT_EQ(run.exitCode, 0);

    // At a terminal each page but the last waits for a line, which only
    // turns the page: the first two "mvd" are not run, the third is.
    EnginePipe engine("", EngineInput::Terminal);
    engine.Send("help");
    ASSERT_TRUE(engine.WaitFor("new ....", ReplyMs)) << engine.Transcript();
    engine.Drain(200);
    EXPECT_EQ(engine.Find("perft <d>"), -1) << engine.Transcript();
    engine.Send("mvd");
    ASSERT_TRUE(engine.WaitFor("white .....", ReplyMs)) << engine.Transcript();
    engine.Drain(200);
    EXPECT_EQ(engine.Find("? ....."), -1) << engine.Transcript();
    engine.Send("mvd");
    ASSERT_TRUE(engine.WaitFor("xboard .....", ReplyMs)) << engine.Transcript();
    engine.Send("mvd");
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(ReplyMs), 0);
    EXPECT_EQ(AfterStartup(engine.Transcript()),
              page1 + pause + "\n" + page2 + pause + "\n" + page3 + "castling flags = 15\n")
        << engine.Transcript();
}

// Every word the engine takes is named in the help: the name column of a
// line ("sd <d>", "q[uit]", "c1 c2 c3 m1 m2 m3 <v>") holds it.
TEST(ConsoleWords, HelpNamesEveryCommandWord) {
    std::set<std::string> named;
    std::istringstream help(AfterStartup(RunEngine("help\n").output));
    for (std::string line; std::getline(help, line);) {
        std::istringstream names(line.substr(0, line.find(" ..")));
        for (std::string name; names >> name;) {
            if (name == "q[uit]") {
                named.insert("q");
                named.insert("quit");
            }
            named.insert(name);
        }
    }
    for (const std::string& word : CommandWords()) EXPECT_EQ(named.count(word), 1u) << word;
}

// A person at the console is told when a line was not understood: text
// that reads as a move the engine cannot play (any notation but its own
// coordinates, or a coordinate move the position does not have) is an
// illegal move, anything else an unknown command; blank lines pass. xboard
// gets its protocol's answer to an unknown command, but not to the words
// it sends that need nothing (a result); a UCI interface gets none.
TEST(ConsoleWords, LinesNotUnderstoodAreToldOnTheConsoleOnly) {
    struct Case {
        const char* line;
        const char* told;  // on the console, "" for nothing
    };
    const Case cases[] = {
        {"xyz", "Unknown command: xyz"},
        {"Nf6", "Illegal move: Nf6"},
        {"Nf3", "Illegal move: Nf3"},
        {"e4", "Illegal move: e4"},
        {"exd5", "Illegal move: exd5"},
        {"Ng1-f3", "Illegal move: Ng1-f3"},
        {"e8=Q+", "Illegal move: e8=Q+"},
        {"O-O", "Illegal move: O-O"},
        {"e3e4", "Illegal move: e3e4"},
        {"d1d5", "Illegal move: d1d5"},
        {"e2e9", "Unknown command: e2e9"},
        {"result 1-0 {White mates}", "Unknown command: result 1-0 {White mates}"},
        {"", ""},
        {"   ", ""},
    };
    std::string lines, expected;
    for (const Case& c : cases) {
        lines += std::string(c.line) + "\n";
        if (*c.told) expected += std::string(c.told) + "\n";
    }
    // The board is untouched: "mvd" ends the run with the start's flags.
    const std::string end = "mvd\n";
    EXPECT_EQ(AfterStartup(RunEngine(lines + end).output), expected + "castling flags = 15\n");
    // Coordinate moves the position does not have stay illegal moves for
    // xboard; any other text is an unknown command.
    EXPECT_EQ(AfterStartup(RunEngine("xboard\n" + lines + end).output),
              "Error (unknown command): xyz\nError (unknown command): Nf6\n"
              "Error (unknown command): Nf3\nError (unknown command): e4\n"
              "Error (unknown command): exd5\nError (unknown command): Ng1-f3\n"
              "Error (unknown command): e8=Q+\nError (unknown command): O-O\n"
              "Illegal move: e3e4\nIllegal move: d1d5\nError (unknown command): e2e9\n"
              "castling flags = 15\n");
    const std::string uci = AfterStartup(RunEngine("uci\n" + lines + end).output);
    EXPECT_EQ(uci.substr(uci.find("uciok\n") + 6),
              "Illegal move: e3e4\nIllegal move: d1d5\ncastling flags = 15\n");
}

// What a person types at the console, each line with its whole answer.
// A command runs only on its whole word: a queen move, a word with more
// letters or a single letter is answered and changes nothing (no quit, no
// side switched, no mode, no search, no file). A setting given no number,
// or one out of its range, keeps its value and says so; the next refusal
// shows the value really kept.
TEST(ConsoleWords, TypedLinesRunOnlyWholeWordsAndKeepBadNumbers) {
    struct Case {
        const char* line;
        const char* answer;  // the lines it prints, "" for none
    };
    const Case cases[] = {
        {"Qh5", "Illegal move: Qh5"},
        {"Qxf7", "Illegal move: Qxf7"},
        {"qwerty", "Unknown command: qwerty"},
        {"qd1", "Unknown command: qd1"},
        {"d", "Unknown command: d"},
        {"e", "Unknown command: e"},
        {"n", "Unknown command: n"},
        {"a", "Unknown command: a"},
        {"b", "Unknown command: b"},
        {"w", "Unknown command: w"},
        {"p", "Unknown command: p"},
        {"gone", "Unknown command: gone"},
        {"blackx", "Unknown command: blackx"},
        {"MVD", "castling flags = 15"},
        // Words that act on a search only are known and silent without one.
        {"?", ""},
        {".", ""},
        {"exit", ""},
        {"stop", ""},
        {"st abc", "st: \"abc\" is not a number; kept 5"},
        {"st", "st: \"\" is not a number; kept 5"},
        {"st 0", "st: \"0\" is out of range 0.01 to 21474836.47; kept 5"},
        {"st 2.5", ""},
        {"st 2.5x", "st: \"2.5x\" is not a number; kept 2.5"},
        {"st 3", ""},
        {"st -1", "st: \"-1\" is out of range 0.01 to 21474836.47; kept 3"},
        {"sd abc", "sd: \"abc\" is not a number; kept 7"},
        {"sd 0", "sd: \"0\" is out of range 1 to 998; kept 7"},
        {"sd 6 7", "sd: \"6 7\" is not a number; kept 7"},
        {"sd", "sd: \"\" is not a number; kept 7"},
        {"time abc", "time: \"abc\" is not a number; kept 30000"},
        {"time 99999999999",
         "time: \"99999999999\" is out of range -2147483648 to 2147483647; kept 30000"},
        {"time", "time: \"\" is not a number; kept 30000"},
        {"otim", "otim: \"\" is not a number; kept 29000"},
        {"otim 1x", "otim: \"1x\" is not a number; kept 29000"},
        {"otim 28000", ""},
        {"otim", "otim: \"\" is not a number; kept 28000"},
        // A level takes over from "st": the level is the control kept.
        {"level 40 5 2", ""},
        {"level 40 5",
         "level: \"40 5\" is not <moves> <minutes>[:<seconds>] <increment>; kept 40 5 2"},
        {"level 40 5:60 2",
         "level: \"40 5:60 2\" is not <moves> <minutes>[:<seconds>] <increment>; kept 40 5 2"},
        {"level 40 x 2",
         "level: \"40 x 2\" is not <moves> <minutes>[:<seconds>] <increment>; kept 40 5 2"},
        {"level 40 5 2 1",
         "level: \"40 5 2 1\" is not <moves> <minutes>[:<seconds>] <increment>; kept 40 5 2"},
        {"level 0 2:30 5", ""},
        {"level", "level: \"\" is not <moves> <minutes>[:<seconds>] <increment>; kept 0 2:30 5"},
        {"c1 40000", "c1: \"40000\" is out of range -32768 to 32767; kept 1"},
        {"m3 x", "m3: \"x\" is not a number; kept 484"},
        {"perft 21", "perft: \"21\" is out of range 1 to 20"},
    };
    // A game in force mode, white to move after 1. e4 e5, with limits set.
    std::string lines = "force\ne2e4\ne7e5\nst 5\nsd 7\ntime 30000\notim 29000\n";
    std::string expected;
    for (const Case& c : cases) {
        lines += std::string(c.line) + "\n";
        if (*c.answer) expected += std::string(c.answer) + "\n";
    }
    // Still force mode, white to move, the game on the board: the engine
    // takes 2. Nf3 without answering it.
    lines += "g1f3\nbrd\n";
    expected +=
        "*R*N*B*Q*K*B*N*R\n*P*P*P*P .*P*P*P\n . . . . . . . .\n . . . .*P . . .\n"
        " . . . . P . . .\n . . . . . N . .\n P P P P . P P P\n R N B Q K B . R\n";
    const std::string dir = MakeScratchDir();
    const EngineRun run = RunEngine(lines, 60, dir);
    EXPECT_EQ(AfterStartup(run.output), expected);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(std::ifstream(dir + "/values.txt").good()) << "\"w\" wrote the values";

    // Only "q" and "quit", in any case, end the engine: the board after
    // any other word is printed.
    struct QuitCase {
        const char* line;
        bool quits;
    };
    const QuitCase quitCases[] = {
        {"q", true},      {"Q", true},       {"quit", true}, {"QUIT", true},
        {" quit", true},  {"quit now", true}, {"Qh5", false}, {"qd1", false},
        {"qwerty", false}, {"quitx", false}, {"qu", false},
    };
    for (const QuitCase& c : quitCases) {
        const EngineRun quit = RunEngine(std::string(c.line) + "\nmvd\n");
        EXPECT_EQ(quit.exitCode, 0) << c.line;
        const bool flagsShown = quit.output.find("castling flags") != std::string::npos;
        EXPECT_EQ(flagsShown, !c.quits) << c.line << "\n" << quit.output;
    }
}

TEST(ConsoleWords, StatusLinesOfTablebasesAndBook) {
    const EngineRun run = RunEngine("egtbstat\nbkm\nnew\ne2e4\n");
    const std::string out = AfterStartup(run.output);
    EXPECT_EQ(out.rfind("UseEGTB = TRUE\ntb_path = c:\\tablebases\\\nNo EGTB files found\n"
                        "Current nhash1 = ",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find(", nhash2 = "), std::string::npos);
    EXPECT_NE(out.find("\nNo book loaded...\n"), std::string::npos) << out;
}

TEST(ConsoleWords, PonderingSwitchesAndProtocolWords) {
    // easy: no hint after the move; hard: the engine ponders and says on what.
    for (const char* word : {"easy", "hard"}) {
        EnginePipe engine;
        engine.Send("xboard");
        engine.Send(word);
        engine.Send("sd 5");
        engine.Send("e2e4");
        ASSERT_TRUE(engine.WaitFor("move ", 60000)) << engine.Transcript();
        engine.Drain(1500);
        EXPECT_EQ(engine.Count("Hint: "), std::string(word) == "hard" ? 1 : 0)
            << word << "\n" << engine.Transcript();
        engine.Send("quit");
        EXPECT_EQ(engine.WaitExit(ReplyMs), 0);
    }
    // "xboard" after "uci" switches the output back to xboard lines;
    // "fritz" goes on to the next words ("fritz" alone runs nothing else).
    const EngineRun run = RunEngine("uci\nxboard\nfritz\nsd 3\ngo\nreset\nquit\n");
    const std::string out = AfterStartup(run.output);
    EXPECT_NE(out.find("\nmove "), std::string::npos) << out;
    EXPECT_EQ(out.find("bestmove"), std::string::npos) << out;
    EXPECT_EQ(run.exitCode, 0);
}

// The futility tuning words take a number within the range the search's
// arithmetic holds (one beyond it is refused): searches with each of the
// six at either end of it, with the evaluation's values at the top of
// theirs, end normally (the sanitizer build ends the program on an
// overflow).
TEST(ConsoleWords, TuningWordsAtTheEndsOfTheirRange) {
    const std::string dir = MakeScratchDir();
    {
        std::ofstream values(dir + "/values.txt");
        for (int i = 0; i < 3280; i++) values << "32767\n";
    }
    std::string commands = "easy\n";
    int searches = 0;
    for (const char* value : {"32767", "-32768"}) {
        for (const char* word : {"c1", "c2", "c3", "m1", "m2", "m3"})
            commands += std::string(word) + " " + value + "\n";
        for (const char* fen : {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -",
                                "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -"}) {
            commands += std::string("loadfen ") + fen + "\nsd 5\ngo\n";
            searches++;
        }
    }
    // No "quit": at the end of the input the last search still finishes.
    const EngineRun run = RunEngine(commands, 600, dir);
    const std::string out = AfterStartup(run.output);
    EXPECT_EQ(run.exitCode, 0) << out.substr(out.size() - std::min<size_t>(out.size(), 3000));
    EXPECT_EQ(run.output.find("Error loading values.txt"), std::string::npos);
    int moves = 0;
    for (size_t at = out.find("\nmove "); at != std::string::npos; at = out.find("\nmove ", at + 1))
        moves++;
    EXPECT_EQ(moves, searches) << out;
}

}  // namespace
