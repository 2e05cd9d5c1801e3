#include "driver/search_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "board/board.h"
#include "board/init_tables.h"
#include "board/legal_moves.h"
#include "board/modes.h"
#include "board/move_text.h"
#include "driver/command_loop.h"
#include "driver/new_game.h"
#include "driver/standing_control.h"
#include "platform/input_reader.h"
#include "search/root_search.h"
#include "search/search_limits.h"
#include "support/piped_stdin.h"

namespace {

// Every flag and limit the poller reads or writes, back to an idle engine
// searching untimed to depth 8 (a search with a limit of its own).
void ResetSearchState() {
    ResetInputReader();
    board.SearchAbort = 0;
    PonderingNow = PonderInterrupted = 0;
    UciMode = 0;
    PendingMove = NoMove;
    NewGameRequested = 0;
    SilentSearch = 0;
    AnalysisRunning = 0;
    ExpectedReply = NoMove;
    PonderReplyEnd = PonderReplyStart;
    ForceMode = 0;
    PostFlag = 1;
    PonderEnabled = 0;
    PonderingAllowed = 1;
    ResetStandingControl();
    Limits = SearchLimitsRecord();
    SearchDepthLimit = 8;
}

class SearchInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitEngineTables(); }
    void SetUp() override {
        NewGame();
        ResetSearchState();
        // The legal moves of the start position stand as the replies a typed
        // move is looked up in.
        MoveStackTop = 0;
        GenerateLegalMoves(PonderReplyStart);
        PonderReplyEnd = MoveStackTop;
        MoveStackTop = 0;
    }
    void TearDown() override { ResetSearchState(); }
};

void Send(PipedStdin& input, const char* text) {
    ASSERT_EQ(write(input.writeEnd, text, std::strlen(text)), ssize_t(std::strlen(text)));
}

// Sends the text and polls once, the expected reply being e2e4; returns
// what the poll printed.
std::string Poll(PipedStdin& input, const char* text) {
    ExpectedReply = ParseMoveText("e2e4");
    Send(input, text);
    testing::internal::CaptureStdout();
    PollInputDuringSearch();
    return testing::internal::GetCapturedStdout();
}

// What one poll leaves behind.
struct PollResult {
    i32 abort, ponderingNow, ponderInterrupted, ponder;
    std::string pendingMove;
    i32 newGame, force, post, ponderEnabled, engineTime, opponentTime;
};

struct PollCase {
    const char* input;
    i32 pondering;     // PonderingNow before the poll, expected reply e2e4 (a ponder search)
    i32 ponderSearch;  // a "go ponder" search before the poll
    PollResult expected;
    const char* printed;  // start of the output, "" for none
};

// The columns: abort, pondering, ponder interrupted, still a ponder search
// (Limits.ponder: no ponder hit made it the real one), pending move, new,
// force, post, ponder enabled, engine clock, opponent clock.
const PollCase PollCases[] = {
    {"isready\n", 0, 0, {0, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0}, "readyok\n"},
    {"isready\nisready\n", 0, 0, {0, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0},
     "readyok\nreadyok\n"},
    // "stop" ends a "go ponder" without a ponder hit: it stays a ponder
    // search, and its move is played without learning from it.
    {"stop\n", 0, 1, {1, 0, 0, 1, "0000", 0, 0, 1, 0, -1, 0}, ""},
    {"stop\n", 0, 0, {1, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0}, ""},
    {"?\n", 1, 0, {1, 1, 1, 1, "0000", 0, 0, 1, 0, -1, 0}, ""},
    {"ponderhit\n", 0, 1, {0, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0}, ""},
    {"ponderhit\nisready\n", 0, 1, {0, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0}, "readyok\n"},
    // Outside analysis "undo" is the command loop's (see below).
    {"undo\n", 0, 0, {1, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0}, ""},
    // "exit" ends analysis only: the search for a move goes on.
    {"exit\n", 0, 0, {0, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0}, ""},
    {"new\n", 1, 0, {1, 1, 1, 1, "0000", 1, 0, 1, 0, -1, 0}, ""},
    // "result" is xboard's (Xboard.ForceOrResultEndsTheSearchWithoutAMove):
    // at the console it is no command, answered while the search goes on.
    {"result 1-0 {White mates}\n", 1, 0, {0, 1, 0, 1, "0000", 0, 0, 1, 0, -1, 0},
     "Unknown command: result 1-0 {White mates}\n"},
    // Thinking output on or off: the search goes on, pondering too.
    {"nopost\n", 0, 0, {0, 0, 0, 0, "0000", 0, 0, 0, 0, -1, 0}, ""},
    {"post\n", 1, 0, {0, 1, 0, 1, "0000", 0, 0, 1, 0, -1, 0}, ""},
    {"force\n", 0, 0, {1, 0, 0, 0, "0000", 0, 1, 1, 0, -1, 0}, ""},
    {"hard\n", 0, 0, {1, 0, 0, 0, "0000", 0, 0, 1, 1, -1, 0}, ""},
    {"easy\n", 1, 0, {1, 1, 1, 1, "0000", 0, 0, 1, 0, -1, 0}, ""},
    // A new clock during the engine's own search makes it move; while
    // pondering it is only noted.
    {"time 3000\n", 0, 0, {1, 0, 0, 0, "0000", 0, 0, 1, 0, 3000, 0}, ""},
    {"time 3000\notim 2500\n", 1, 0, {0, 1, 0, 1, "0000", 0, 0, 1, 0, 3000, 2500}, ""},
    {"otim 2500\n", 0, 0, {0, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 2500}, ""},
    // Words without their number, or with another text, change nothing and
    // say so.
    {"time\notim \n", 0, 0, {0, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0},
     "time: \"\" is not a number; kept none\notim: \"\" is not a number; kept none\n"},
    {"time abc\notim 5x\n", 1, 0, {0, 1, 0, 1, "0000", 0, 0, 1, 0, -1, 0},
     "time: \"abc\" is not a number; kept none\notim: \"5x\" is not a number; kept none\n"},
    // Words are whole words, in any case: a longer word is no command; it
    // is answered at once, and the search goes on.
    {"Stop\n", 0, 0, {1, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0}, ""},
    {"EXIT\n", 0, 0, {0, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0}, ""},
    {"exits\n", 0, 0, {0, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0}, "Unknown command: exits\n"},
    {"newer\n", 0, 0, {0, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0}, "Unknown command: newer\n"},
    {"forced\n", 0, 0, {0, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0}, "Unknown command: forced\n"},
    {"postx\n", 0, 0, {0, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0}, "Unknown command: postx\n"},
    {"isreadyx\n", 0, 0, {0, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0}, "Unknown command: isreadyx\n"},
    {"?x\n", 1, 0, {0, 1, 0, 1, "0000", 0, 0, 1, 0, -1, 0}, "Unknown command: ?x\n"},
    {"e2e4x\n", 1, 0, {0, 1, 0, 1, "0000", 0, 0, 1, 0, -1, 0}, "Unknown command: e2e4x\n"},
    // A move while searching for the engine's own move: it plays now, and
    // the move is held (see below).
    {"e2e4\n", 0, 0, {1, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0}, ""},
    // The expected reply: a ponder hit, the search goes on as the real one.
    {"e2e4\n", 1, 0, {0, 0, 0, 0, "e2e4", 0, 0, 1, 0, -1, 0}, ""},
    // Another reply ends the ponder search; the driver plays it.
    {"g1f3\n", 1, 0, {1, 1, 1, 1, "g1f3", 0, 0, 1, 0, -1, 0}, ""},
    {"e2e5\n", 1, 0, {1, 1, 1, 1, "0000", 0, 0, 1, 0, -1, 0}, "Illegal move: e2e5\n"},
    // Upper-case letters are a move too; other lines are held (see below).
    {"G1F3\n", 1, 0, {1, 1, 1, 1, "g1f3", 0, 0, 1, 0, -1, 0}, ""},
    {"xyz\nposition startpos\ngo depth 3\n", 0, 0, {1, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0}, "Unknown command: xyz\n"},
    {".\n", 0, 0, {0, 0, 0, 0, "0000", 0, 0, 1, 0, -1, 0}, "stat01: "},
};

TEST_F(SearchInput, EachLineSetsItsFlags) {
    for (const PollCase& test : PollCases) {
        SetUp();
        PonderingNow = test.pondering;
        Limits.ponder = test.pondering || test.ponderSearch;
        PipedStdin input;
        const std::string printed = Poll(input, test.input);

        const PollResult& e = test.expected;
        const std::string line = test.input;
        EXPECT_EQ(board.SearchAbort, e.abort) << line;
        EXPECT_EQ(PonderingNow, e.ponderingNow) << line;
        EXPECT_EQ(PonderInterrupted, e.ponderInterrupted) << line;
        EXPECT_EQ(Limits.ponder, e.ponder != 0) << line;
        EXPECT_STREQ(MoveToText(PendingMove), e.pendingMove.c_str()) << line;
        EXPECT_EQ(NewGameRequested, e.newGame) << line;
        EXPECT_EQ(ForceMode, e.force) << line;
        EXPECT_EQ(PostFlag, e.post) << line;
        EXPECT_EQ(PonderEnabled, e.ponderEnabled) << line;
        EXPECT_EQ(Control.engineTimeCs, e.engineTime) << line;
        EXPECT_EQ(Control.opponentTimeCs, e.opponentTime) << line;
        EXPECT_EQ(printed.rfind(test.printed, 0), 0u) << line << " printed " << printed;
    }
}

// Lines the poller does not act on are held for the command loop, in
// order. Outside UCI the first of them ends the search (and pondering) and
// the rest stays unread behind it; in UCI the search goes on.
TEST_F(SearchInput, OtherLinesAreHeldForTheCommandLoop) {
    struct HoldCase {
        const char* input;
        i32 uci, analysis, pondering;
        const char* held;  // the held lines, each with its line feed
        i32 abort, ponderInterrupted;
        const char* unread;  // the first line still waiting on the input
    };
    const HoldCase cases[] = {
        // A line no command takes is answered, not held (UCI: in silence).
        {"xyz\nposition startpos\nisready\ngo depth 3\n", 1, 0, 0,
         "position startpos\ngo depth 3\n", 0, 0, ""},
        {"xyz\nposition startpos\nisready\ngo depth 3\n", 0, 0, 0, "position startpos\n", 1, 0,
         "isready"},
        {"remove\nforce\n", 0, 0, 1, "remove\n", 1, 1, "force"},
        {"edit\n#\nKe1\n", 0, 0, 1, "edit\n", 1, 1, "#"},
        {"undo\n", 0, 0, 1, "undo\n", 1, 1, ""},
        {"undo\n", 1, 0, 0, "undo\n", 0, 0, ""},
        // A move typed while the engine thinks on its own move is the
        // opponent's next one, for the position after the engine's move;
        // the replies stored at the last pondering are not looked at.
        {"b1c3\nforce\n", 0, 0, 0, "b1c3\n", 1, 0, "force"},
        {"a1a5\n", 0, 0, 0, "a1a5\n", 1, 0, ""},
        // In analysis a line that changes the position ends the search and
        // is held for the analysis to run; one it answers is answered.
        {"undo\nbrd\n", 0, 1, 0, "undo\n", 1, 0, "brd"},
        {"brd\nundo\n", 0, 1, 0, "brd\n", 1, 0, "undo"},
        {"setboard 8/8/8/8/8/8/8/K6k w - -\n.\n", 0, 1, 0, "setboard 8/8/8/8/8/8/8/K6k w - -\n", 1, 0,
         "."},
        {"post\nhard\nforce\nexit\n", 0, 1, 0, "exit\n", 1, 0, ""},
    };
    for (const HoldCase& test : cases) {
        SetUp();
        UciMode = test.uci;
        AnalysisRunning = test.analysis;
        PonderingNow = test.pondering;
        PipedStdin input;
        Poll(input, test.input);
        const std::string name = std::string(test.input) + (test.uci ? " (UCI)" : "");
        EXPECT_EQ(board.SearchAbort, test.abort) << name;
        EXPECT_EQ(PonderInterrupted, test.ponderInterrupted) << name;
        EXPECT_EQ(PendingMove, NoMove) << name;
        std::string held;
        char line[InputLineSize];
        for (i32 count = HeldLineCount(); count > 0; count--) {
            ASSERT_EQ(ReadInputLine(0, line), 1);
            held += std::string(line) + "\n";
        }
        EXPECT_EQ(held, test.held) << name;
        EXPECT_EQ(PollInputLine(line), *test.unread ? 1 : 0) << name;
        EXPECT_STREQ(line, test.unread) << name;
        UciMode = 0;
    }
}

TEST_F(SearchInput, ALineWithoutRoomAmongTheHeldIsReported) {
    UciMode = 1;
    for (i32 i = 0; i < MaxHeldLines; i++) ASSERT_TRUE(HoldInputLine("debug off"));
    PipedStdin input;
    Send(input, "setoption name Hash value 8\nisready\n");
    testing::internal::CaptureStdout();
    PollInputDuringSearch();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Too many commands during the search, ignored: setoption name Hash value 8\n"
              "readyok\n");
    EXPECT_EQ(HeldLineCount(), MaxHeldLines);
    EXPECT_EQ(board.SearchAbort, 0);
    UciMode = 0;
}

TEST_F(SearchInput, AMoveGetsTheFullWordOfTheStoredReply) {
    PonderingNow = 1;
    PipedStdin input;
    Send(input, "b1c3\n");
    PollInputDuringSearch();
    EXPECT_EQ(PendingMove, MakeMoveWord(B1, C3, KNIGHT));
    EXPECT_EQ(FindPonderReply(), PendingMove);
    PonderReplyEnd = PonderReplyStart;
    EXPECT_EQ(FindPonderReply(), NoMove);
}

TEST_F(SearchInput, ALineThatEndsTheSearchLeavesTheRestWaiting) {
    PipedStdin input;
    Send(input, "stop\nisready\n");
    testing::internal::CaptureStdout();
    PollInputDuringSearch();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(InputAvailable());
    char line[InputLineSize];
    EXPECT_EQ(ReadInputLine(1, line), 1);
    EXPECT_STREQ(line, "isready");
}

// How the search runs when its input ends.
struct EndCase {
    const char* name;
    i32 depthLimit;
    u64 nodeLimit;
    i32 ponderingNow;    // xboard pondering on the expected reply
    bool ponder;         // a ponder search (xboard's, or "go ponder")
    bool infinite;       // "go infinite": its result waits for "stop"
    i32 analysis;
    i32 abort;
};

const EndCase EndCases[] = {
    // A limit of its own: the search finishes and prints its move.
    {"depth 6", 6, 0, 0, false, false, 0, 0},
    {"depth 98", 98, 0, 0, false, false, 0, 0},
    {"nodes", NoDepthLimit, 5000, 0, false, false, 0, 0},
    {"clock or movetime", TimedSearchDepth, 0, 0, false, false, 0, 0},
    // Only input can end these: the end of input is "stop".
    {"untimed", NoDepthLimit, 0, 0, false, false, 0, 1},
    {"depth 99", 99, 0, 0, false, false, 0, 1},
    {"go infinite", NoDepthLimit, 0, 0, false, true, 0, 1},
    {"go infinite movetime", TimedSearchDepth, 0, 0, false, true, 0, 1},
    {"go ponder", TimedSearchDepth, 0, 0, true, false, 0, 1},
    {"xboard pondering", TimedSearchDepth, 0, 1, true, false, 0, 1},
    {"go infinite depth 6", 6, 0, 0, false, true, 0, 1},
    // In analysis it ends the analysis.
    {"analysis", 100, 0, 0, false, false, 1, 1},
};

TEST_F(SearchInput, EndOfInputStopsOnlyASearchThatWaitsForInput) {
    for (const EndCase& test : EndCases) {
        SetUp();
        SearchDepthLimit = test.depthLimit;
        Limits.nodeLimit = test.nodeLimit;
        PonderingNow = test.ponderingNow;
        Limits.ponder = test.ponder;
        Limits.infinite = test.infinite;
        AnalysisRunning = test.analysis;
        PipedStdin input;
        Send(input, "isready\n");
        input.CloseWriteEnd();
        testing::internal::CaptureStdout();
        PollInputDuringSearch();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "readyok\n") << test.name;
        EXPECT_TRUE(InputEnded()) << test.name;
        EXPECT_EQ(board.SearchAbort, test.abort) << test.name;
        // Ended as "stop" ends it: a result waiting for "stop" waits no more.
        if (test.abort) {
            EXPECT_EQ(board.SearchAbort, StoppedByInput) << test.name;
            EXPECT_EQ(PonderInterrupted, test.ponderingNow) << test.name;
        }
    }
}

TEST_F(SearchInput, TheWaitBlocksUntilALineComesAndEndsAtTheEndOfInput) {
    Limits.ponder = true;
    {
        PipedStdin input;
        std::thread sender([&input] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            Send(input, "ponderhit\n");
        });
        while (Limits.ponder) WaitForInputDuringSearch();
        sender.join();
        EXPECT_EQ(board.SearchAbort, 0);
    }
    ResetInputReader();
    Limits.ponder = true;
    PipedStdin input;
    input.CloseWriteEnd();
    for (i32 i = 0; i < 3 && !board.SearchAbort; i++) WaitForInputDuringSearch();
    EXPECT_EQ(board.SearchAbort, StoppedByInput);
}

TEST_F(SearchInput, QuitEndsTheProgramAtOnce) {
    // A move in another notation or a word that begins with q does not quit:
    // the poll returns and the process ends with the code after it.
    struct QuitCase {
        const char* line;
        int exitCode;
    };
    const QuitCase cases[] = {{"quit\n", 0}, {"q\n", 0},      {"Quit\n", 0},
                              {"qd1\n", 3},  {"Qh5\n", 3},    {"qwerty\n", 3}};
    for (const QuitCase& test : cases) {
        EXPECT_EXIT(
            {
                PipedStdin input;
                Send(input, test.line);
                PollInputDuringSearch();
                std::exit(3);
            },
            ::testing::ExitedWithCode(test.exitCode), "")
            << test.line;
    }
}

}  // namespace
