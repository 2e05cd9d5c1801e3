// Lines as GUIs, client libraries and people send them, through the real
// executable: each case sends its lines at once, waits for the engine's
// answers named in `awaited` (in order), sends the lines of each later
// exchange once the answer before it has come, and then looks at
// everything the engine printed after start-up: the `expected` lines must
// come in that order (each a whole line, as a regular expression), and no
// line may match one of `forbidden`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/engine_lines.h"
#include "support/engine_pipe.h"
#include "support/scratch_dirs.h"

namespace {

constexpr int ReplyMs = 60000;

// An xboard thinking line: depth, score, time, nodes, moves.
const char* const Thinking = R"(-?\d+ -?\d+ \d+ \d+( [a-h][1-8][a-h][1-8][qrbn]?)*)";
// Thinking lines of searches 3 and 8 seconds long or longer.
const char* const ThinkingFor3s = R"(-?\d+ -?\d+ ([3-9]\d\d|\d{4,}) \d+( [a-h][1-8][a-h][1-8][qrbn]?)*)";
const char* const ThinkingFor8s = R"(-?\d+ -?\d+ ([89]\d\d|\d{4,}) \d+( [a-h][1-8][a-h][1-8][qrbn]?)*)";

// Lines sent once the answer before them has come (a line sent during a
// search of the engine's own may end it), and the answer then waited for.
struct Exchange {
    const char* lines;
    const char* awaited;
};

struct Case {
    const char* name;
    const char* lines;                   // sent at once; "" for none
    std::vector<const char*> awaited;    // prefixes of lines waited for, in order
    std::vector<const char*> expected;   // whole lines, in order
    std::vector<const char*> forbidden;  // no line may be one of these
    // The input ends after the lines, the last of them without its line
    // feed.
    bool closeInput = false;
    std::vector<Exchange> then = {};
};

void Check(const Case& c, const std::string& dir = "") {
    SCOPED_TRACE(c.name);
    EnginePipe engine(dir);
    if (c.closeInput) {
        engine.Write(c.lines);
        engine.CloseInput();
    } else if (*c.lines) {
        engine.Send(c.lines);
    }
    for (const char* awaited : c.awaited)
        ASSERT_TRUE(engine.WaitFor(awaited, ReplyMs)) << "waiting for " << awaited << "\n" << engine.Transcript();
    for (const Exchange& exchange : c.then) {
        engine.Send(exchange.lines);
        ASSERT_TRUE(engine.WaitFor(exchange.awaited, ReplyMs))
            << "waiting for " << exchange.awaited << "\n" << engine.Transcript();
    }
    ExpectLinesInOrder(engine, c.expected, c.forbidden);
    if (!c.closeInput) engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(ReplyMs), 0) << engine.Transcript();
}

// xboard's analysis takes setboard and edit and goes on analysing the new
// position; it never answers a move with one of its own, and a take-back
// in it reopens a finished game.
TEST(ProtocolLines, XboardAnalysis) {
    const Case cases[] = {
        {"setboard during analysis: the new position is analysed",
         "xboard\nprotover 2\nnew\npost\nforce\nanalyze\n"
         "setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\n.\nexit\nping 1",
         {"pong 1"},
         {R"(stat01: \d+ \d+ \d+ \d+ 28 [a-h][1-8][a-h][1-8])", "pong 1"},
         {"move .*", "tellusererror.*", "Error.*"}},
        {"a move after new and setboard in analysis gets no answer",
         "xboard\nprotover 2\nnew\npost\nforce\nanalyze\nnew\nsetboard 4k3/8/8/8/8/8/8/R3K3 w Q - 0 1\n"
         "e1d2\n.\nexit\nping 2",
         {"pong 2"},
         {R"(stat01: \d+ \d+ \d+ \d+ \d+ [a-h][1-8][a-h][1-8])", "pong 2"},
         {"move .*", "Hint: .*", "Illegal move.*", "Error.*"}},
        {"edit during analysis returns to it",
         "xboard\nprotover 2\nnew\npost\nforce\nanalyze\nedit\n#\nKe1\nRa1\nc\nKe8\n.\n.\nexit\nping 3",
         {"pong 3"},
         {R"(stat01: \d+ \d+ \d+ \d+ \d+ (a1|e1)[a-h][1-8])", "pong 3"},
         {"move .*", "Error.*"}},
    };
    for (const Case& c : cases) Check(c);
    // The mated game, then analysis and two take-backs in it: the game goes
    // on, and the engine answers a7a6 again.
    Check({"a move after the take-backs is answered",
         "xboard\nprotover 2\nst 1\nsetboard 6k1/p4ppp/8/8/8/8/8/1R4K1 b - - 0 1\na7a6\nping 5\nanalyze\n"
         "undo\nundo\nexit\na7a6\nping 6",
         {"pong 5", "pong 6"},
         {"move b1b8", "1-0 \\{White mates\\}", "pong 5", "move b1b8", "pong 6"},
         {"Error.*"}});
}

// A limit belongs to the search or the game it was given for: "new" and
// "go" start from no limit at all.
TEST(ProtocolLines, LimitsEndWithTheirSearch) {
    const Case cases[] = {
        {"console: a node limit does not outlive its search",
         "post\neasy\ngo nodes 3000",
         {"move "},
         {"move [a-h][1-8][a-h][1-8]", R"(\d+ -?\d+ \d+ \d{5,}( [a-h][1-8][a-h][1-8])*)",
          "move [a-h][1-8][a-h][1-8]"},
         {},
         false,
         {{"force\nnew\nst 1\ngo", "move "}}},
        {"xboard: nor after new and a level",
         "xboard\npost\neasy\ngo nodes 3000",
         {"move "},
         {"move [a-h][1-8][a-h][1-8]", R"(\d+ -?\d+ \d+ \d{5,}( [a-h][1-8][a-h][1-8])*)",
          "move [a-h][1-8][a-h][1-8]", "pong 1"},
         {},
         false,
         {{"force\nnew\nlevel 40 5 0\ntime 30000\ngo", "move "}, {"ping 1", "pong 1"}}},
    };
    for (const Case& c : cases) Check(c);
}

// A level with no clock is played on a clock the engine keeps itself, said
// once; "new" keeps the level, and the move after it is timed by it, not
// by the default control. A one-second level leaves no search 3 seconds
// long (the default control's first move takes over 8).
TEST(ProtocolLines, ALevelWithoutAClockTimesTheMoves) {
    const Case cases[] = {
        {"xboard: a level and never a time",
         "xboard\nprotover 2\nnew\nlevel 40 0:01 0\npost\neasy\ngo",
         {"move "},
         {"# no time given: playing level 40 0:01 0 on the engine's own clock", "move [a-h][1-8][a-h][1-8]"},
         {"# no level.*", ThinkingFor3s}},
        {"xboard: the level kept by new",
         "xboard\nprotover 2\nlevel 0 1 0\nnew\neasy\ngo",
         {"move "},
         {"# no time given: playing level 0 1 0 on the engine's own clock", "move [a-h][1-8][a-h][1-8]"},
         {"# no level.*"}},
        {"console: a level and never a time",
         "level 40 0:01 0\npost\neasy\ngo",
         {"move "},
         {"no time given: playing level 40 0:01 0 on the engine's own clock", "move [a-h][1-8][a-h][1-8]"},
         {ThinkingFor3s}},
        {"the clock of the game before ends with new, the level stays",
         "xboard\nprotover 2\nlevel 40 0:01 0\ntime 600000\nnew\npost\neasy\ngo",
         {"move "},
         {"# no time given: playing level 40 0:01 0 on the engine's own clock", "move [a-h][1-8][a-h][1-8]"},
         {ThinkingFor3s}},
    };
    for (const Case& c : cases) Check(c);
}

// A word of "go" that cannot be taken is named and changes no limit: the
// console's "st" and xboard's level and clock time the move as they would
// a bare "go".
TEST(ProtocolLines, ARefusedWordOfGoKeepsTheLimits) {
    const Case cases[] = {
        {"console: st 1, go now",
         "st 1\npost\neasy\ngo now",
         {"move "},
         {R"(go: "now" is no word of go; ignored)", "move [a-h][1-8][a-h][1-8]"},
         {"no limit left.*", ThinkingFor3s}},
        {"xboard: a level and its clock, go x",
         "xboard\nprotover 2\nlevel 40 5 0\ntime 3000\notim 3000\npost\neasy\ngo x",
         {"move "},
         {R"(Error \(bad parameters\): go x)", "move [a-h][1-8][a-h][1-8]"},
         {"# .*", ThinkingFor8s}},
    };
    for (const Case& c : cases) Check(c);
}

// A move typed while the engine thinks on its own move is the opponent's
// next move: the engine plays its move first, then the typed one is played
// in the position it was meant for. Here the engine's two replies cannot
// reach the squares the board lines look at.
TEST(ProtocolLines, AMoveTypedWhileTheEngineThinksIsPlayedAfterItsMove) {
    const Case cases[] = {
        {"console: typed while the engine thinks on the move after a ponder miss",
         "st 1\nnopost\nhard\na2a3",
         {"Hint: "},
         {" R \\. B Q K B N R", "castling flags = 15"},
         {"Illegal move.*"},
         false,
         {{"h2h3\nb1c3\nbrd\nmvd", "castling flags"}}},
        {"xboard: the same",
         "xboard\nprotover 2\nst 1\nnopost\nhard\na2a3",
         {"Hint: "},
         {" R \\. B Q K B N R", "castling flags = 15"},
         {"Illegal move.*", "Error.*"},
         false,
         {{"h2h3\nb1c3\nbrd\nmvd", "castling flags"}}},
        {"console: typed during the engine's first search, with no replies stored",
         "st 1\nnopost\neasy\na2a3\nh2h3\nbrd\nmvd",
         {"castling flags"},
         {" \\. P P P P P P \\.", "castling flags = 15"},
         {"Illegal move.*"}},
    };
    for (const Case& c : cases) Check(c);
}

// xboard's ping while the engine thinks on its move is answered after the
// move, and the engine then ponders as it would without it (as it does
// with otim in its place): its processor time goes on growing after the
// move, and "." finds a search running.
TEST(ProtocolLines, PingWhileThinkingLeavesPonderingOn) {
    Check({"pong after the move, then a search",
           "xboard\nprotover 2\nhard\nst 1\ngo\nping 1",
           {"pong 1"},
           {"move [a-h][1-8][a-h][1-8]", "pong 1", R"(stat01: \d+ \d+ .*)", "pong 2"},
           {},
           false,
           {{".\nping 2", "pong 2"}}});

    // A quarter of a second of processor time is pondering: an idle engine
    // waits for input without using any.
    constexpr long long PonderingCpuMs = 250;
    constexpr int GuardMs = 30000;
    for (const char* word : {"ping 1", "otim 5000", ""}) {
        SCOPED_TRACE(word);
        EnginePipe engine;
        engine.Send(std::string("xboard\nprotover 2\nhard\nst 1\ngo\n") + word);
        ASSERT_TRUE(engine.WaitFor("move ", ReplyMs)) << engine.Transcript();
        if (std::string(word) == "ping 1") {
            ASSERT_TRUE(engine.WaitFor("pong 1", ReplyMs)) << engine.Transcript();
            EXPECT_LT(engine.Find("move "), engine.Find("pong 1")) << engine.Transcript();
        }
        const long long cpuAfterMove = engine.CpuMs();
        ASSERT_GE(cpuAfterMove, 0);
        long long used = 0;
        for (int waited = 0; waited < GuardMs && used < PonderingCpuMs; waited += 50) {
            engine.Drain(50);
            used = engine.CpuMs() - cpuAfterMove;
        }
        EXPECT_GE(used, PonderingCpuMs) << engine.Transcript();
        engine.Send("quit");
        EXPECT_EQ(engine.WaitExit(ReplyMs), 0) << engine.Transcript();
    }
}

// UCI as GUIs send it, and as they get it wrong: a name the engine did not
// declare is no option, a check takes true or false, a bad number of "go"
// is named and left out (the search bounded as if it were absent, never
// endless), and "position" stops at the first move it cannot play.
TEST(ProtocolLines, UciRefusesWhatItCannotTake) {
    const Case cases[] = {
        {"option names are whole names, in any case",
         "uci\nsetoption name HashSize value 4\nsetoption name H value 4\nsetoption name Hashtable value 4\n"
         "setoption name M value 2\nsetoption name Multi value 2\nsetoption name MultiPVs value 2\n"
         "setoption name Own value false\nsetoption name OwnBookX value false\n"
         "setoption name OwnBook value trueish\nsetoption name hash value 4\nsetoption name MULTIPV value 2\n"
         "setoption name Clear Hash\nsetoption name clear hash\nsetoption name Hash value 4000\n"
         "setoption name Move Overhead value 50\nisready",
         {"readyok"},
         {R"(info string setoption: no option "HashSize"; nothing changed)",
          R"(info string setoption: no option "H"; nothing changed)",
          R"(info string setoption: no option "Hashtable"; nothing changed)",
          R"(info string setoption: no option "M"; nothing changed)",
          R"(info string setoption: no option "Multi"; nothing changed)",
          R"(info string setoption: no option "MultiPVs"; nothing changed)",
          R"(info string setoption: no option "Own"; nothing changed)",
          R"(info string setoption: no option "OwnBookX"; nothing changed)",
          R"(info string OwnBook: "trueish" is neither true nor false; kept true)",
          R"(info string Hash: "4000" is out of range 0 to 1024; kept 4)", "readyok"},
         {"info string MultiPV.*", "info string Move Overhead.*", "info string Clear Hash.*"}},
        {"the options are declared once each, from their table",
         "uci",
         {"uciok"},
         {"id name Korvalent 1.50", "option name Hash type spin min 0 max 1024 default 10",
          "option name PawnHash type spin min 0 max 1024 default 7",
          R"(option name NalimovPath type string default c:\\tablebases\\)",
          R"(option name OpeningsBook type string default \.\\book\.kvb)",
          "option name OwnBook type check default true", "option name Ponder type check default true",
          "option name NalimovCache type spin min 1 max 128 default 1",
          "option name MultiPV type spin min 1 max 1024 default 1",
          "option name Aggressivity type spin min 0 max 300 default 100",
          "option name Defensivity type spin min 0 max 300 default 100",
          "option name Tropism type spin min 0 max 300 default 100", "option name Clear Hash type button",
          "option name Move Overhead type spin min 0 max 5000 default 100", "uciok"},
         {}},
        {"bad words of go are named; the search is bounded by the rest",
         "uci\nposition startpos\ngo movetime 12abc depth 2\ngo depth -3 nodes 500\ngo depth 0 depth 1\n"
         "go nodes abc depth 1\ngo foo depth 1\ngo wtime abc btime 1000 depth 1\ngo depth\n",
         {"bestmove", "bestmove", "bestmove", "bestmove", "bestmove", "bestmove", "bestmove"},
         {R"(info string go: movetime "12abc" is not a number; ignored)", "bestmove .*",
          R"(info string go: depth "-3" is out of range 1 to 998; ignored)", "bestmove .*",
          R"(info string go: depth "0" is out of range 1 to 998; ignored)", "bestmove .*",
          R"(info string go: nodes "abc" is not a number; ignored)", "bestmove .*",
          R"(info string go: "foo" is no word of go; ignored)", "bestmove .*",
          R"(info string go: wtime "abc" is not a number; ignored)", "bestmove .*",
          "info string go: depth has no value; ignored",
          "info string no limit left: this move is played as under 40 moves in 5 minutes", "bestmove .*"},
         {}},
        {"a go with no limit left is bounded all the same",
         "uci\nposition startpos\ngo movetime -5",
         {"bestmove"},
         {R"(info string go: movetime "-5" is out of range 1 to 2147483647; ignored)",
          "info string no limit left: this move is played as under 40 moves in 5 minutes", "bestmove .*"},
         {}},
        {"a go given clocks but none for the side to move is bounded all the same",
         "uci\nposition startpos moves e2e4\ngo wtime 1000",
         {"bestmove"},
         {"info string no limit left: this move is played as under 40 moves in 5 minutes", "bestmove .*"},
         {}},
        {"searchmoves without a move is named",
         "uci\nposition startpos moves e2e4\ngo searchmoves depth 2",
         {"bestmove"},
         {"info string go: searchmoves has no move; ignored", "bestmove .*"},
         {"info string no limit left.*"}},
        // The forced-move shortcut (a search of 5 plies at most) is for a
        // position with one legal move, not for a list left with one.
        {"searchmoves names each move it leaves out and searches the rest to its limits",
         "uci\nposition startpos\ngo searchmoves e2e4 e7e5 depth 6\nposition startpos\n"
         "go searchmoves e2e4 e2e4 depth 6\nposition fen 8/2P5/8/8/8/8/k7/4K3 w - - 0 1\n"
         "go searchmoves c7c8 c7c8n depth 6",
         {"bestmove", "bestmove", "bestmove"},
         {R"(info string go: searchmoves "e7e5" is not a legal move; left out)", "info depth 6 .* pv e2e4.*",
          "bestmove e2e4.*", "info depth 6 .* pv e2e4.*", "bestmove e2e4.*",
          R"(info string go: searchmoves "c7c8" is not a legal move; left out)", "info depth 6 .* pv c7c8n.*",
          "bestmove c7c8n.*"},
         {R"re(info string go: searchmoves "(e2e4|c7c8n)".*)re", "info string go: searchmoves has no legal move.*"}},
        {"a searchmoves list with no legal move says that every move is searched",
         "uci\nposition startpos\ngo searchmoves e7e5 c7c8 e7e5 depth 3",
         {"bestmove"},
         {R"(info string go: searchmoves "e7e5" is not a legal move; left out)",
          R"(info string go: searchmoves "c7c8" is not a legal move; left out)",
          "info string go: searchmoves has no legal move; every move is searched",
          "info depth 3 .*", R"(bestmove [a-h][12][a-h][34].*)"},
         {}},
        {"a word after a FEN that is not moves is named, as after startpos",
         "uci\nposition fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - foo e7e5\nbrd\n"
         "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1 foo moves e7e5\nbrd\n"
         "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 moves e7e5 \nbrd\n"
         "position startpos \nisready",
         {"readyok"},
         {R"(info string position: "foo e7e5" is not "moves"; not played)", R"(\*P\*P\*P\*P\*P\*P\*P\*P)",
          R"(info string position: "foo" is not "moves"; not played)", R"(\*P\*P\*P\*P\*P\*P\*P\*P)",
          R"(\*P\*P\*P\*P \.\*P\*P\*P)", "readyok"},
         {R"(info string position: "".*)", "info string position: illegal move.*"}},
        {"position stops at the first move it cannot play",
         "uci\nposition startpos moves e2e4 e7e5 e1e3 g1f3\nbrd\nposition startpos moves e2e4 e7e5x\nbrd\n"
         "position\nposition startpos foo e2e4\nposition fenx 8/8/8/8/8/8/8/8 w - -\nisready",
         {"readyok"},
         {R"(info string position: illegal move "e1e3"; it and the moves after it are not played)",
          R"(\*R\*N\*B\*Q\*K\*B\*N\*R)", R"(\*P\*P\*P\*P \.\*P\*P\*P)", " . . . . . . . .",
          R"( \. \. \. \.\*P \. \. \.)", R"( \. \. \. \. P \. \. \.)", " . . . . . . . .",
          " P P P P . P P P", " R N B Q K B N R",
          R"(info string position: illegal move "e7e5x"; it and the moves after it are not played)",
          R"(\*P\*P\*P\*P\*P\*P\*P\*P)", " . . . . . . . .", " . . . . . . . .",
          R"( \. \. \. \. P \. \. \.)",
          "info string position: no startpos or fen given; position kept",
          R"(info string position: "foo e2e4" is not "moves"; not played)",
          R"(info string position: "fenx" is neither startpos nor fen; position kept)", "readyok"},
         {}},
        {"after position's refusal the side to move is the GUI's",
         "uci\nposition startpos moves e2e4 e7e5 e1e3 g1f3\ngo depth 3",
         {"bestmove"},
         {R"(bestmove [a-h][12][a-h][1-8].*)"},
         {}},
    };
    for (const Case& c : cases) Check(c);
}

// What a person types, and what xboard's protocol asks for: a move is a
// whole word, "nopost" silences every thinking line, ping is answered in
// order, refusals have the protocol's form, "st" takes decimal seconds.
TEST(ProtocolLines, ConsoleAndXboardWords) {
    const Case cases[] = {
        {"a move is a whole word, in either case",
         "force\nloadfen 7k/4P3/8/8/8/8/8/4K3 w - - 0 1\ne7e8qq\ne1f2zzzzzz\ne7e8Q\nbrd\nmvd",
         {"castling flags"},
         {"Unknown command: e7e8qq", "Unknown command: e1f2zzzzzz", " . . . . Q . .\\*K"},
         {"Illegal move.*"}},
        {"nopost silences thinking",
         "xboard\nprotover 2\nnopost\nst 1\ne2e4",
         {"move "},
         {"move [a-h][1-8][a-h][1-8]"},
         {Thinking}},
        {"ping is announced and answered in order; errors have the protocol's form",
         "xboard\nprotover 2\nping 7\nst abc\nst 0\nsd x\ntime x\nlevel 40 5\nundo\nremove\nloadfen\nperft\n"
         "edit\nZz9\nPi2\nKe4\n.\nfoo bar\nping 8",
         {"pong 8"},
         {"feature myname=\"Korvalent 1.50\" ping=1 setboard=1 analyze=1 nps=0 done=1", "pong 7",
          R"(Error \(not a number\): st abc)", R"(Error \(out of range\): st 0)",
          R"(Error \(not a number\): sd x)", R"(Error \(not a number\): time x)",
          R"(Error \(bad parameters\): level 40 5)", R"(Error \(command not legal now\): undo)",
          R"(Error \(command not legal now\): remove)", R"(Error \(missing parameter\): loadfen)",
          R"(Error \(not a number\): perft)", R"(Error \(bad edit command\): Zz9)",
          R"(Error \(bad edit command\): Pi2)", "tellusererror Illegal position: .*",
          R"(Error \(unknown command\): foo bar)", "pong 8"},
         {}},
        {"searchmoves at the console and over xboard names the moves it leaves out",
         "easy\ngo searchmoves e7e5 e2e4 depth 4",
         {"move "},
         {R"(go: searchmoves "e7e5" is not a legal move; left out)", "move e2e4",
          R"(Error \(illegal move e7e5\): go searchmoves e7e5 e2e4 e7e5 depth 4)", "move e2e4",
          R"(Error \(illegal move e7e5\): go searchmoves e7e5 depth 4)",
          R"(Error \(bad parameters\): go searchmoves e7e5 depth 4)", "move [a-h][12][a-h][34]"},
         {R"(Error \(illegal move e2e4\).*)"},
         false,
         {{"xboard\nnew\neasy\ngo searchmoves e7e5 e2e4 e7e5 depth 4", "move "},
          {"new\ngo searchmoves e7e5 depth 4", "move "}}},
        {"position refusals and the tools' files have the protocol's form too",
         "xboard\nprotover 2\nforce\nsetboard R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1\nwhite\nepdevl nosuch.epd\n"
         "loadfen 8/8 w\nping 1",
         {"pong 1"},
         {R"(Error \(illegal position\): white)", R"(Error \(cannot open file\): epdevl nosuch\.epd)",
          R"(Error \(illegal position\): loadfen 8/8 w)", "pong 1"},
         {"Illegal position.*", "Error opening.*"}},
        {"a promotion hint names its piece, as move lines do",
         // The engine takes the checking queen; the pawn's promotion is the
         // reply it expects.
         "xboard\nprotover 2\nhard\nnopost\nforce\nsetboard 3Q4/2P2ppk/3b1n1p/8/p1p5/3Q4/3q1PPP/3NB1K1 b - - 0 1\n"
         "sd 6\ngo",
         {"Hint: "},
         {"move d2d3", "Hint: c7c8q"},
         {"Hint: c7c8"}},
        {"bk in the layout xboard's dialog wants",
         "xboard\nbk\nping 1",
         {"pong 1"},
         {" No book loaded", "", "pong 1"},
         {"Current nhash.*"}},
        {"st takes decimal seconds",
         "st 1.0\nst abc\nst 0.25\nst x\nst 2.\nst .5\nxboard\nst 0.5\ngo\nping 1",
         {"move ", "pong 1"},
         {R"(st: "abc" is not a number; kept 1)", R"(st: "x" is not a number; kept 0.25)",
          R"(st: "2\." is not a number; kept 0.25)", R"(st: "\.5" is not a number; kept 0.25)",
          "move [a-h][1-8][a-h][1-8]", "pong 1"},
         {"Error.*"}},
        {"refusals show the value kept, none when none was set",
         "time x\notim y\notim 50\notim z\nlevel 40 5\nsd 0\nlevel 40 5:30 0.5\nlevel 40\nlevel 40 0 0\nmvd",
         {"castling flags"},
         {R"(time: "x" is not a number; kept none)", R"(otim: "y" is not a number; kept none)",
          R"(otim: "z" is not a number; kept 50)",
          R"(level: "40 5" is not <moves> <minutes>\[:<seconds>\] <increment>; kept none)",
          R"(sd: "0" is out of range 1 to 998; kept none)",
          R"(level: "40" is not <moves> <minutes>\[:<seconds>\] <increment>; kept 40 5:30 0.5)",
          R"(level: "40 0 0" gives no time; kept 40 5:30 0.5)"},
         {}},
        {"small refusals are said",
         "  loadfen 7k/8/8/8/8/8/8/K7 w - -\nloadfen\nperft\nundo\nbrd",
         {" K . . . . . . ."},
         {"loadfen: no position given", R"(perft: "" is not a number)", "undo: no move to take back",
          R"( \. \. \. \. \. \. \.\*K)"},
         {"Illegal position.*"}},
        {"a last line without its line feed is run",
         "force\ne2e4\nmvd", {"castling flags"}, {"castling flags = 15"}, {}, true},
    };
    for (const Case& c : cases) Check(c);
}

// Over UCI every answer to a command is an "info string", the tablebase
// scan's too.
TEST(ProtocolLines, UciTablebaseLinesAreInfoStrings) {
    const std::string dir = MakeScratchDir();
    ASSERT_EQ(mkdir((dir + "/t").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/t/kqk.nbw").c_str(), 0755), 0);
    Check({"a skipped table file", "uci\nsetoption name NalimovPath value t\nisready",
         {"readyok"},
         {"info string Tablebase file t/kqk.nbw skipped: not a regular file", "readyok"},
         {"Tablebase file .*"}},
        dir);
}

}  // namespace
