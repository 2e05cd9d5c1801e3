// Position learning in-process: the learning file's layout and chains, the
// queue of suspects driven by the engine's score history, the log, and the
// search answering from a learnt record. Every test runs in a scratch
// directory of its own, where "Learn.kv1" and "learn.log" are written.
#include "book/learning.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/init_tables.h"
#include "board/legal_moves.h"
#include "board/make_move.h"
#include "board/modes.h"
#include "board/move_text.h"
#include "book/book.h"
#include "driver/command_loop.h"
#include "driver/game_driver.h"
#include "driver/new_game.h"
#include "driver/position_learning.h"
#include "driver/score_history.h"
#include "driver/search_input.h"
#include "driver/uci.h"
#include "platform/input_reader.h"
#include "search/root_search.h"
#include "search/search_fixture.h"
#include "support/driver_state.h"
#include "support/engine_pipe.h"
#include "support/engine_process.h"
#include "support/piped_stdin.h"
#include "support/user_files.h"

namespace {

using namespace search_test;

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

std::string ReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

u32 WordAt(const std::string& bytes, u32 offset) {
    u32 value = 0;
    for (int i = 3; i >= 0; i--) value = value << 8 | u8(bytes.at(offset + i));
    return value;
}

void PutWord(std::string& bytes, u32 offset, u32 value) {
    for (int i = 0; i < 4; i++) bytes.at(offset + i) = char(u8(value >> (8 * i)));
}

std::string HexBytes(const std::string& bytes, u32 offset, u32 count) {
    std::string text;
    char byte[4];
    for (u32 i = 0; i < count; i++) {
        std::snprintf(byte, sizeof byte, "%s%02x", i ? " " : "", u8(bytes.at(offset + i)));
        text += byte;
    }
    return text;
}

class Learning : public SearchFixture {
protected:
    std::string savedDirectory;

    void SetUp() override {
        SearchFixture::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        savedDirectory = cwd;
        ASSERT_EQ(chdir(MakeScratchDir().c_str()), 0);
        UseLearning = 1;
        UseLearningData = 0;
        LogLearningIntoFile = 1;
        LearnQueueCount = 0;
        LearnLogLineCount = 0;
        InitScoreHistory();
        ASSERT_EQ(ParseFen(StartFen), 1);
    }
    void TearDown() override {
        CloseLearningFile();
        UseLearning = UseLearningData = LogLearningIntoFile = 0;
        LearnQueueCount = 0;
        InitScoreHistory();
        ASSERT_EQ(chdir(savedDirectory.c_str()), 0);
        SearchFixture::TearDown();
    }

    // OpenLearningFile with what it printed.
    static std::string Open() {
        testing::internal::CaptureStdout();
        OpenLearningFile();
        return testing::internal::GetCapturedStdout();
    }

    // The engine's move as the game driver records it: the search's score
    // and depth, its move made, the history pushed; with probe, a move made
    // and taken back from the new position as the search's line does; then
    // the learning step.
    static void EngineMoves(const char* move, i32 score, i32 depth = 9, u32 fromBook = 0,
                            bool probe = true, i32 rootMoves = 20) {
        RootScore[0] = score;
        IterationDepth = depth;
        BookMovePlayed = fromBook;
        RootMoveCount = rootMoves;
        const Move m = ParseMoveText(move);
        ASSERT_EQ(IsLegalMove(m), 1) << move;
        MakeMove(m, 1);
        PushScoreHistory();
        if (probe) MakeAndTakeBackAMove();
        MaybeLearnPosition();
    }
    static void OpponentMoves(const char* move) {
        const Move m = ParseMoveText(move);
        ASSERT_EQ(IsLegalMove(m), 1) << move;
        MakeMove(m, 1);
    }
    static void MakeAndTakeBackAMove() {
        const i32 top = MoveStackTop;
        GenerateLegalMoves(top);
        ASSERT_GT(MoveStackTop, top);
        MakeMove(MoveStack[top].move, 1);
        UnmakeMove();
        MoveStackTop = top;
    }
    // A new game from fen: an empty game record (no keys of earlier games
    // left in it), score history and queue.
    static void NewGameRecord(const char* fen) {
        ASSERT_EQ(ParseFen(fen), 1);
        std::memset(GameHistory, 0, sizeof GameHistory);
        InitScoreHistory();
        LearnQueueCount = 0;
    }
    static u32 Key1() { return u32(board.HashKey); }
    static u32 Key2() { return u32(board.HashKey >> 16); }
};

TEST_F(Learning, NewFileHoldsTheHeaderAndEmptyChains) {
    EXPECT_EQ(Open(), "");
    ASSERT_NE(LearnFileHandle, nullptr);
    const std::string bytes = ReadFile("Learn.kv1");
    ASSERT_EQ(bytes.size(), 262167u);
    EXPECT_EQ(bytes.substr(0, 23), "Korvalent learning file");
    EXPECT_EQ(bytes.find_first_not_of('\0', 23), std::string::npos);
}

TEST_F(Learning, OpeningKeepsRefusesOrInitialisesAFile) {
    const std::string header = "Korvalent learning file";
    // A file of the right length that is no learning file: taking it would
    // write records into it.
    const auto refused = [](const std::string& why) {
        return "Invalid learning file format (\"Learn.kv1\": " + why + ")\n";
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::string printed;
        bool open;
    };
    const Case cases[] = {
        {"an empty file is made a new one", "", "", true},
        {"one byte of something else", "Z", refused("no learning file header"), false},
        {"the header cut short", header.substr(0, 10),
         refused("shorter than its table of chains (10 bytes of 262167)"), false},
        {"one byte short of the heads", header + std::string(262143, '\0'),
         refused("shorter than its table of chains (262166 bytes of 262167)"), false},
        {"the right length, another header", std::string(262167, '\x5a'), refused("no learning file header"),
         false},
        {"records behind another header", "Korvalent learning filE" + std::string(262144 + 48, '\0'),
         refused("no learning file header"), false},
        {"the bare heads are kept", header + std::string(262144, '\0'), "", true},
        {"records are kept", header + std::string(262144, '\0') + std::string(20, 'Z') + std::string(4, '\0') +
                                 std::string(20, 'Y') + std::string(4, '\0'),
         "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseLearning = UseLearningData = 1;
        WriteFile("Learn.kv1", c.bytes);
        EXPECT_EQ(Open(), c.printed);
        EXPECT_EQ(LearnFileHandle != nullptr, c.open);
        EXPECT_EQ(UseLearning, c.open ? 1 : 0);
        EXPECT_EQ(UseLearningData, c.open ? 1 : 0);
        // Nothing is written into a refused file, whatever learning tries.
        AppendLearnRecord(1, 2, 3, 4, 5);
        CloseLearningFile();
        const std::string after = ReadFile("Learn.kv1");
        if (c.bytes.empty()) {
            EXPECT_EQ(after.size(), 262167u + 24);
        } else if (c.open) {
            // What was there is kept; the new record goes behind it, linked
            // from its chain's head.
            std::string expected = c.bytes;
            PutWord(expected, 23 + 4 * 1, u32(c.bytes.size()));
            EXPECT_EQ(after.substr(0, c.bytes.size()), expected);
            EXPECT_EQ(after.size(), c.bytes.size() + 24);
        } else {
            EXPECT_EQ(after, c.bytes);
        }
    }

    // A name that is no regular file (a directory; a FIFO, which would make
    // the open or every read wait): nothing is read or written.
    ASSERT_EQ(std::remove("Learn.kv1"), 0);
    // A link to itself is there but cannot be opened: the system says why,
    // and nothing is made in its place.
    const auto linkToItself = [](const char* name, mode_t) { return symlink(name, name); };
    const std::pair<int (*)(const char*, mode_t), const char*> names[] = {
        {mkdir, " (not a regular file)"},
        {mkfifo, " (not a regular file)"},
        {linkToItself, " (Too many levels of symbolic links)"},
    };
    for (const auto& [make, cause] : names) {
        ASSERT_EQ(make("Learn.kv1", 0700), 0);
        UseLearning = UseLearningData = 1;
        EXPECT_EQ(Open(), std::string("Error opening \"Learn.kv1\"!") + cause + "\n");
        EXPECT_EQ(LearnFileHandle, nullptr);
        EXPECT_EQ(UseLearning, 0);
        EXPECT_EQ(UseLearningData, 0);
        i32 depth, score;
        u32 move, offset = 1;
        FindLearnRecord(1, 2, &depth, &score, &move, &offset);
        EXPECT_EQ(offset, 0u);
        AppendLearnRecord(1, 2, 3, 4, 5);
        ASSERT_EQ(std::remove("Learn.kv1"), 0);
    }
}

TEST_F(Learning, RecordsShareAChainInTheOrderAdded) {
    Open();
    AppendLearnRecord(0x0001ABCD, 7, 100, -50, 0x1234);
    AppendLearnRecord(0x0002ABCD, 8, 200, -60, 0x5678);
    const std::string bytes = ReadFile("Learn.kv1");
    ASSERT_EQ(bytes.size(), 262167u + 48);
    EXPECT_EQ(WordAt(bytes, 23 + 4 * 0xABCD), 262167u);
    EXPECT_EQ(WordAt(bytes, 262167 + 20), 262191u);
    EXPECT_EQ(WordAt(bytes, 262191 + 20), 0u);

    struct Case {
        u32 key1, key2;
        u32 offset;
        i32 depth, score;
        u32 move;
    };
    const Case cases[] = {
        {0x0001ABCD, 7, 262167, 100, -50, 0x1234},
        {0x0002ABCD, 8, 262191, 200, -60, 0x5678},
        {0x0002ABCD, 7, 0, 0, 0, 0},  // key2 tells them apart
        {0x0003ABCD, 8, 0, 0, 0, 0},
        {0x0001ABCE, 7, 0, 0, 0, 0},  // another, empty chain
    };
    for (const Case& c : cases) {
        i32 depth = 0, score = 0;
        u32 move = 0, offset = 99;
        FindLearnRecord(c.key1, c.key2, &depth, &score, &move, &offset);
        EXPECT_EQ(offset, c.offset) << std::hex << c.key1;
        if (c.offset == 0) continue;
        EXPECT_EQ(depth, c.depth);
        EXPECT_EQ(score, c.score);
        EXPECT_EQ(move, c.move);
    }

    // Rewriting keeps the place and the link.
    WriteLearnRecordAt(0x0001ABCD, 7, -1, 31500, 9, 262167);
    const std::string rewritten = ReadFile("Learn.kv1");
    EXPECT_EQ(HexBytes(rewritten, 262167, 24),
              "ff ff ff ff 0c 7b 00 00 09 00 00 00 cd ab 01 00 07 00 00 00 2f 00 04 00");
}

// A file that was damaged (a write cut short, links written before their
// records) is mended when it opens: a torn record at its end is cut off and
// every link that leads to no whole record is cut, so the chains end there
// and grow again from there; each repair is said. A chain that loops is
// left: lookups end, and nothing is added to it.
TEST_F(Learning, DamagedLinksAreCutWhenTheFileOpens) {
    constexpr u32 First = 262167, Second = 262191;
    const std::string torn = "Learning file \"Learn.kv1\": a torn record of 10 bytes at its end cut off\n";
    const std::string oneCut = "Learning file \"Learn.kv1\": 1 link to no whole record cut; the chains end there\n";
    struct Case {
        const char* name;
        u32 head;       // head word of chain 0x1111
        u32 firstNext;  // next word of the record at 262167 (key1 0x00011111)
        std::string printed;
        u32 headAfter, firstNextAfter;
        bool appended;  // a record of the chain is added behind the file's last one
    };
    const Case cases[] = {
        {"a head into the chain heads", 100, 0, torn + oneCut, 0, 0, true},
        {"a head off the record grid", First + 5, 0, torn + oneCut, 0, 0, true},
        {"a head past the end", First + 48, 0, torn + oneCut, 0, 0, true},
        {"a head to the torn record", Second, 0, torn + oneCut, 0, 0, true},
        {"a record linked into the heads", First, 23, torn + oneCut, First, 0, true},
        {"a record linked past the end", First, 0x7FFFFFF7, torn + oneCut, First, 0, true},
        {"a whole chain is kept", First, 0, torn, First, 0, true},
        {"a record linked to itself", First, First, torn, First, First, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseLearningFile();
        std::string bytes(262167, '\0');
        bytes.replace(0, 23, "Korvalent learning file");
        std::string record(24, '\0');
        PutWord(record, 12, 0x00011111);
        PutWord(record, 20, c.firstNext);
        bytes += record;
        PutWord(bytes, 23 + 4 * 0x1111, c.head);
        WriteFile("Learn.kv1", bytes + std::string(10, '\x77'));  // and a torn record behind it
        EXPECT_EQ(Open(), c.printed);
        ASSERT_NE(LearnFileHandle, nullptr);
        std::string mended = bytes;
        PutWord(mended, 23 + 4 * 0x1111, c.headAfter);
        PutWord(mended, First + 20, c.firstNextAfter);
        EXPECT_EQ(ReadFile("Learn.kv1"), mended);
        i32 depth, score;
        u32 move, offset = 1;
        FindLearnRecord(0x00021111, 0, &depth, &score, &move, &offset);
        EXPECT_EQ(offset, 0u);
        AppendLearnRecord(0x00021111, 0, 1, 2, 3);
        const std::string after = ReadFile("Learn.kv1");
        if (!c.appended) {
            EXPECT_EQ(after, mended);
            continue;
        }
        // At the end of the chain as it stands after the repair.
        ASSERT_EQ(after.size(), Second + 24u);
        EXPECT_EQ(WordAt(after, Second + 12), 0x00021111u);
        EXPECT_EQ(WordAt(after, c.headAfter == 0 ? 23 + 4 * 0x1111 : First + 20), Second);
        FindLearnRecord(0x00021111, 0, &depth, &score, &move, &offset);
        EXPECT_EQ(offset, Second);
    }
}

// The engine plays white: 1.e4 (30) e5 2.Nf3 (-20, iteration 9) queues the
// start position with e2e4; after Nc6 a search scoring -450 writes it.
TEST_F(Learning, FallingScoreQueuesAndAFurtherFallWritesThePosition) {
    Open();
    const std::string startKeys = std::to_string(Key1()) + "/" + std::to_string(Key2());
    EXPECT_EQ(Key1(), 0x667FF762u);
    EXPECT_EQ(Key2(), 0x4FA2667Fu);
    EngineMoves("e2e4", 30);
    OpponentMoves("e7e5");
    const u64 keyBefore = board.HashKey;
    EngineMoves("g1f3", -20, 9);
    EXPECT_EQ(LearnQueueCount, 1);
    EXPECT_EQ(GamePly, 3);
    EXPECT_NE(board.HashKey, keyBefore);
    EXPECT_EQ(board.Squares[21], KNIGHT);  // f3: the board is as it was
    EXPECT_EQ(ReadFile("Learn.kv1").size(), 262167u);

    OpponentMoves("b8c6");
    EngineMoves("f1c4", -450, 9, 0, false);
    EXPECT_EQ(LearnQueueCount, 0);
    const std::string bytes = ReadFile("Learn.kv1");
    ASSERT_EQ(bytes.size(), 262191u);
    EXPECT_EQ(HexBytes(bytes, 262167, 24),
              "3a 02 00 00 ec ff ff ff 0c 37 00 00 62 f7 7f 66 7f 66 a2 4f 00 00 00 00");
    EXPECT_EQ(HexBytes(bytes, 253343, 4), "17 00 04 00");
    EXPECT_EQ(ReadFile("learn.log"),
              "0\tAdd: Depth = 570\tOldEvaluation = 30\tEvaluaton = -20\tFEN = "
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - e2e4\n");
}

// Each case plays 1.e4 e5 2.Nf3 Nc6 3.Bc4 with the engine (white) scoring
// its moves as given, then reports the queue after the last move.
TEST_F(Learning, SuspectsAreQueuedOnlyWhenEveryConditionHolds) {
    struct Case {
        const char* name;
        i32 scores[3];
        i32 depth = 9;     // of the last search
        u32 books[3] = {0, 0, 0};
        bool probe = true;  // a line from the last position was searched
        i32 expected = 1;   // queued after the last move
    };
    const Case cases[] = {
        {"a fall of 41", {0, 0, -41}},
        {"a fall of exactly 40", {0, 0, -40}, 9, {0, 0, 0}, true, 0},
        {"previous score -179", {-179, -179, -300}},
        {"previous score exactly -180", {-180, -180, -300}, 9, {0, 0, 0}, true, 0},
        {"newest score 519", {600, 600, 519}},
        {"newest score exactly 520", {600, 600, 520}, 9, {0, 0, 0}, true, 0},
        {"iteration 7", {0, 0, -50}, 7},
        {"iteration 6", {0, 0, -50}, 6, {0, 0, 0}, true, 0},
        {"previous move from the book", {0, 0, -50}, 9, {0, 1, 0}, true, 0},
        {"no line searched from the position", {0, 0, -50}, 9, {0, 0, 0}, false, 0},
    };
    const char* engine[3] = {"e2e4", "g1f3", "f1c4"};
    const char* opponent[2] = {"e7e5", "b8c6"};
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewGameRecord(StartFen);
        for (int i = 0; i < 3; i++) {
            EngineMoves(engine[i], c.scores[i], i == 2 ? c.depth : 9, c.books[i],
                        i < 2 || c.probe);
            if (i < 2) OpponentMoves(opponent[i]);
        }
        EXPECT_EQ(LearnQueueCount, c.expected);
    }
    EXPECT_EQ(ReadFile("Learn.kv1").size(), 262167u);
}

// The taken-back position decides: material, the fifty-move counter and the
// game's length. White to move in each position; the engine plays white.
TEST_F(Learning, OnlyMiddlegamePositionsAreQueued) {
    struct Case {
        const char* name;
        const char* fen;
        i32 basePly;  // the game ply the position stands at
        i32 expected;
    };
    const char* full = "r1bqkbnr/pppppppp/2n5/8/8/2N5/PPPPPPPP/R1BQKBNR w KQkq - ";
    const std::string fullAt69 = std::string(full) + "69 1";
    const std::string fullAt70 = std::string(full) + "70 1";
    const Case cases[] = {
        {"black with 14 units", "r2qk3/pppppppp/8/8/8/8/PPPPPPPP/RN1QKBNR w KQq - 0 1", 0, 1},
        {"black with 13 units", "rb2k2r/pppppppp/8/8/8/8/PPPPPPPP/RN1QKBNR w KQ - 0 1", 0, 0},
        {"white with 14 units", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R2QK3 w Qkq - 0 1", 0, 1},
        {"fifty-move counter 69", fullAt69.c_str(), 0, 1},
        {"fifty-move counter 70", fullAt70.c_str(), 0, 0},
        {"game ply 99", full, 99, 1},
        {"game ply 100", full, 100, 0},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewGameRecord(c.fen);
        // The game record below the position is not read.
        GamePly = GameBasePly = c.basePly;
        EngineMoves("b2b3", 0);
        OpponentMoves("h7h6");
        EngineMoves("a2a3", -50);
        EXPECT_EQ(LearnQueueCount, c.expected);
        EXPECT_EQ(GamePly, c.basePly + 3);
    }
}

TEST_F(Learning, WalkNeverTakesBackTheSetUpPosition) {
    Open();
    // Black's double step on the board: the set-up ply holds a synthetic
    // pawn move.
    ASSERT_EQ(ParseFen("rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2"), 1);
    ASSERT_EQ(GameBasePly, 1);
    // Black is the engine; its previous search ended in the set-up position.
    RootScore[0] = 0;
    BookMovePlayed = 0;
    RootMoveCount = 20;
    PushScoreHistory();
    const u64 key = board.HashKey;
    OpponentMoves("g1f3");
    EngineMoves("g8f6", -100);
    EXPECT_EQ(GamePly, 3);
    EXPECT_EQ(LearnQueueCount, 0);
    UnmakeMove();
    UnmakeMove();
    EXPECT_EQ(board.HashKey, key);
}

TEST_F(Learning, QueueVerdicts) {
    // 1.e4 e5 2.Nf3 Nc6 3.Bc4 Nf6 4.Nc3 Bc5 5.d3 d6 6.Bg5 Bg4 7.h3
    const char* engine[7] = {"e2e4", "g1f3", "f1c4", "b1c3", "d2d3", "c1g5", "h2h3"};
    const char* opponent[6] = {"e7e5", "b8c6", "g8f6", "f8c5", "d7d6", "c8g4"};
    struct Case {
        const char* name;
        std::vector<i32> scores;
        std::vector<i32> queued;  // after each engine move
        i32 records;              // in the file at the end
        u32 bookMove = 0;         // engine move (1-based) from the book
        i32 loneMove = 0;         // engine move (1-based) with a single legal move
    };
    const Case cases[] = {
        {"up to three suspects", {-10, -60, -110, -160, -210}, {0, 1, 2, 3, 3}, 0},
        {"three written at -450", {-10, -60, -110, -160, -210, -450}, {0, 1, 2, 3, 3, 0}, 3},
        {"recovery drops the queue", {0, 0, -50, -5, 0, 12}, {0, 0, 1, 1, 1, 0}, 0},
        {"-10 keeps it", {0, 0, -50, -5, 0, -10}, {0, 0, 1, 1, 1, 1}, 0},
        {"a book move drops it and blocks two moves",
         {0, 0, -50, 0, -50, -100, -150},
         {0, 0, 1, 0, 0, 1, 2},
         0,
         4},
        // A lone legal move keeps the previous score in the history.
        {"the flush comes before the recovery", {0, 0, -50, 0, 0, -450}, {0, 0, 1, 1, 1, 0}, 1,
         0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseLearningFile();
        std::remove("Learn.kv1");
        Open();
        NewGameRecord(StartFen);
        for (size_t i = 0; i < c.scores.size(); i++) {
            const bool lone = c.loneMove == i32(i + 1);
            EngineMoves(engine[i], c.scores[i], 9, c.bookMove == i + 1 ? 1 : 0, true,
                        lone ? 1 : 20);
            EXPECT_EQ(LearnQueueCount, c.queued[i]) << "after engine move " << i + 1;
            if (i < 6) OpponentMoves(opponent[i]);
        }
        EXPECT_EQ(ReadFile("Learn.kv1").size(), 262167u + 24 * c.records);
    }
}

// A record as deep as the search blocks the queueing; a shallower one is
// refreshed in place when the queue is written.
TEST_F(Learning, KnownPositionsAreRefreshedInPlace) {
    Open();
    const u32 key1 = Key1(), key2 = Key2();
    for (i32 storedDepth : {570, 571, 569}) {
        SCOPED_TRACE(storedDepth);
        CloseLearningFile();
        std::remove("Learn.kv1");
        std::remove("learn.log");
        Open();
        // The start position's record, then another of its chain.
        AppendLearnRecord(key1, key2, storedDepth, 5, 0);
        AppendLearnRecord(key1 ^ 0x10000, key2, 100, 6, 0);
        NewGameRecord(StartFen);
        EngineMoves("e2e4", 30);
        OpponentMoves("e7e5");
        EngineMoves("g1f3", -20, 9);
        EXPECT_EQ(LearnQueueCount, storedDepth < 570 ? 1 : 0);
        OpponentMoves("b8c6");
        EngineMoves("f1c4", -450, 9, 0, false);
        const std::string bytes = ReadFile("Learn.kv1");
        ASSERT_EQ(bytes.size(), 262167u + 48);
        EXPECT_EQ(i32(WordAt(bytes, 262167)), storedDepth < 570 ? 570 : storedDepth);
        EXPECT_EQ(i32(WordAt(bytes, 262167 + 4)), storedDepth < 570 ? -20 : 5);
        EXPECT_EQ(WordAt(bytes, 262167 + 20), 262191u);
        if (storedDepth < 570) {
            EXPECT_EQ(ReadFile("learn.log").rfind("0\tRefresh: Depth = 570\tOld", 0), 0u);
        }
    }
}

TEST_F(Learning, LogLinesAreNumberedAndTheLogIsGivenUpWhenItCannotOpen) {
    Open();
    LogLearningIntoFile = 1;
    // Both games learn the start position, the second one deeper.
    for (i32 depth : {9, 10}) {
        NewGameRecord(StartFen);
        EngineMoves("e2e4", 30);
        OpponentMoves("e7e5");
        EngineMoves("g1f3", -20, depth);
        OpponentMoves("b8c6");
        EngineMoves("h2h3", -450, 9, 0, false);
    }
    std::istringstream log(ReadFile("learn.log"));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(log, line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 7), "0\tAdd: ");
    EXPECT_EQ(lines[1].substr(0, 11), "1\tRefresh: ");

    // A log that cannot be opened: no line, no count, the record still
    // stored; said once, and the log is given up (the next record is
    // stored without a word).
    ASSERT_EQ(std::remove("learn.log"), 0);
    ASSERT_EQ(mkdir("learn.log", 0700), 0);
    const char* const fens[2] = {"rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq -",
                                 "rnbqkbnr/pppppppp/8/8/8/2N5/PPPPPPPP/R1BQKBNR w KQkq -"};
    for (i32 game = 0; game < 2; game++) {
        NewGameRecord(fens[game]);
        EngineMoves("e2e4", 30);
        OpponentMoves("e7e5");
        EngineMoves("d2d4", -20);
        OpponentMoves("b8c6");
        testing::internal::CaptureStdout();
        EngineMoves("h2h3", -450, 9, 0, false);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  game == 0 ? "Error opening \"learn.log\"! (not a regular file); the learning log is off\n" : "");
        EXPECT_EQ(LogLearningIntoFile, 0);
        EXPECT_EQ(LearnLogLineCount, 2);
        EXPECT_EQ(ReadFile("Learn.kv1").size(), 262167u + 24 + 24 * u32(game + 1));
    }
}

// The node search answers from a record when every condition holds.
TEST_F(Learning, SearchReturnsTheLearntScore) {
    PipedStdin input;  // polled by the search, sends nothing
    struct Case {
        const char* name;
        const char* fen;
        i32 storedDepth, storedScore;
        i32 depth = 420;
        i32 useData = 1;
        i32 engineSide = WHITE;
        i32 gamePly = 0;
        i32 expected = 0;  // the score returned when answered
        bool answers = true;
    };
    const char* full = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const Case cases[] = {
        {"a record as deep", full, 420, 123, 420, 1, WHITE, 0, 123},
        {"a deeper record", full, 1000, -77, 420, 1, WHITE, 0, -77},
        {"game ply 119", full, 420, 55, 420, 1, WHITE, 119, 55},
        // Clamped to the mate threshold less the deepest line (196 plies).
        {"a mate score is clamped", full, 420, 32000, 420, 1, WHITE, 0, 30804},
        {"a mated score is clamped", full, 420, -32650, 420, 1, WHITE, 0, -30804},
        {"fifty-move counter 69", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 69 40",
         420, 88, 420, 1, WHITE, 0, 88},
        {"a shallower record", full, 419, 123, 420, 1, WHITE, 0, 0, false},
        {"a negative depth", full, INT32_MIN + 5, 123, 420, 1, WHITE, 0, 0, false},
        {"six plies to go", full, 1000, 123, 360, 1, WHITE, 0, 0, false},
        {"learning data off", full, 420, 123, 420, 0, WHITE, 0, 0, false},
        {"the opponent to move", full, 420, 123, 420, 1, BLACK, 0, 0, false},
        {"game ply 120", full, 420, 123, 420, 1, WHITE, 120, 0, false},
        {"black with 14 units", "r2qk3/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQq - 0 1", 420,
         123, 420, 1, WHITE, 0, 0, false},
        {"fifty-move counter 70", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 70 40",
         420, 123, 420, 1, WHITE, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseLearningFile();
        std::remove("Learn.kv1");
        Open();
        ClearSearchMemory();
        LoadRoot(c.fen);
        GamePly = GameBasePly = c.gamePly;
        AppendLearnRecord(Key1(), Key2(), c.storedDepth, c.storedScore, 0);
        UseLearningData = c.useData;
        EngineSide = c.engineSide;
        // A search that is not answered stops after a few hundred nodes.
        NodeCount = 0;
        Limits.nodeLimit = 200;
        TimeCheckInterval = 100;
        TimeCheckCountdown = 100;
        board.SearchAbort = 0;
        const i32 score = Search(-MateScore, MateScore, c.depth, 1, 0);
        if (c.answers) {
            EXPECT_EQ(score, c.expected);
            EXPECT_EQ(NodeCount, 1u);
        } else {
            EXPECT_GT(NodeCount, 1u);
        }
        board.SearchAbort = 0;
        Limits.nodeLimit = 0;
    }
    UseLearningData = 0;
}

// Suspects belong to their game: a new game empties the queue, UCI's
// "position" (a new game for every move) does not.
TEST_F(Learning, NewGameEmptiesTheQueue) {
    CloseBookFile();
    struct Case {
        const char* name;
        i32 uci, fritz;
        void (*command)();
        i32 queued;
    };
    const Case cases[] = {
        {"xboard new", 0, 0, NewGame, 0},
        {"UCI position", 1, 0, NewGame, 2},
        {"ucinewgame", 1, 0, UciNewGame, 0},
        {"new in fritz mode", 0, 1, NewGame, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UciMode = c.uci;
        FritzMode = c.fritz;
        LearnQueueCount = 2;
        c.command();
        EXPECT_EQ(LearnQueueCount, c.queued);
    }
    UciMode = FritzMode = 0;
}

// ---------------------------------------------------------------------------
// Learning in play: whole games over the protocols, through the command loop.

class LearningInPlay : public Learning {
protected:
    PipedStdin input;  // an interface that sends nothing while the engine thinks

    void SetUp() override {
        Learning::SetUp();
        CloseBookFile();
        UseLearning = 0;
        ResetGameDriverState();
    }
    void TearDown() override {
        RootScoreHook = nullptr;
        ResetGameDriverState();
        Learning::TearDown();
    }
    // Executes a command line with what it printed.
    static std::string Execute(const std::string& line) {
        std::strncpy(InputLine, line.c_str(), InputLineSize - 1);
        InputLine[InputLineSize - 1] = '\0';
        testing::internal::CaptureStdout();
        ExecuteCommand();
        return testing::internal::GetCapturedStdout();
    }
    // The words of the last line of printed that holds the marker, after
    // the marker.
    static std::vector<std::string> WordsAfter(const std::string& printed, const std::string& marker,
                                               size_t skip = 0) {
        const size_t at = printed.rfind(marker);
        std::vector<std::string> words;
        if (at == std::string::npos) return words;
        const size_t end = printed.find('\n', at);
        std::istringstream line(printed.substr(at + marker.size(), end - at - marker.size()));
        std::string word;
        while (line >> word) words.push_back(word);
        words.erase(words.begin(), words.begin() + std::min(skip, words.size()));
        return words;
    }
    // After an engine move whose line reached past it, the search left the
    // key of the position after the move in the game record, where the
    // learning step looks for it; and two plies back, the engine's
    // previous position. Returns the number of moves of the line.
    static size_t ExpectKeysOfEngineMove(size_t pvMoves, i32 engineMove) {
        if (pvMoves < 2) return pvMoves;
        EXPECT_EQ(GameHistory[GamePly].HashKey, KeyHistory[NewestScoreEntry]);
        if (engineMove > 1) {
            EXPECT_EQ(GameHistory[GamePly - 2].HashKey, KeyHistory[NewestScoreEntry - 1]);
        }
        return pvMoves;
    }
    // The depth a record of the last search gets (each search of a game
    // here reaches the same iteration).
    static std::string LearnDepthText() { return std::to_string(60 * IterationDepth + 30); }
    static std::string FirstLegalMove() {
        const i32 top = MoveStackTop;
        GenerateLegalMoves(top);
        const std::string text = MoveToText(MoveStack[top].move);
        MoveStackTop = top;
        return text;
    }
};

// The learning file seen through a stream that notes, at its first write,
// what the engine had sent to its standard output by then: the move must
// be out before any learning is written.
int WatchedLearnFd = -1;
bool LearnWriteSeen = false;
std::string OutputAtLearnWrite;

std::string OutputSoFar() {
    std::string text;
    const int output = open("/proc/self/fd/1", O_RDONLY);
    char chunk[4096];
    for (ssize_t count; output >= 0 && (count = read(output, chunk, sizeof chunk)) > 0;)
        text.append(chunk, size_t(count));
    if (output >= 0) close(output);
    return text;
}

ssize_t WatchedRead(void*, char* bytes, size_t size) { return read(WatchedLearnFd, bytes, size); }
ssize_t WatchedWrite(void*, const char* bytes, size_t size) {
    if (!LearnWriteSeen) OutputAtLearnWrite = OutputSoFar();
    LearnWriteSeen = true;
    return write(WatchedLearnFd, bytes, size);
}
int WatchedSeek(void*, off64_t* offset, int whence) {
    const off64_t at = lseek64(WatchedLearnFd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}
int WatchedClose(void*) { return close(WatchedLearnFd); }

// Puts the watched stream in place of the open learning file.
void WatchLearnWrites() {
    ASSERT_NE(LearnFileHandle, nullptr);
    WatchedLearnFd = dup(fileno(LearnFileHandle));
    std::fclose(LearnFileHandle);
    LearnWriteSeen = false;
    OutputAtLearnWrite.clear();
    LearnFileHandle = fopencookie(nullptr, "r+", {WatchedRead, WatchedWrite, WatchedSeek, WatchedClose});
    ASSERT_NE(LearnFileHandle, nullptr);
}

// Root scores the hook gives the engine's searches in turn: a fall of 50
// after the first move, then a loss.
i32 InjectedScores[3] = {30, -20, -450};
i32 SearchesSeen = 0;
void InjectScore() { RootScore[0] = InjectedScores[std::min(SearchesSeen++, 2)]; }

TEST_F(LearningInPlay, UciGameLeavesTheKeysAndLearns) {
    Execute("uci");
    ASSERT_EQ(UciMode, 1);
    for (bool inject : {false, true}) {
        SCOPED_TRACE(inject ? "scores injected" : "searched scores");
        if (inject) {
            Open();
            WatchLearnWrites();
            UseLearning = 1;
            SearchesSeen = 0;
            RootScoreHook = InjectScore;
        }
        Execute("ucinewgame");
        InitScoreHistory();
        std::string moves, firstMove, lastBest;
        size_t longLines = 0;
        for (i32 engineMove = 1; engineMove <= 3; engineMove++) {
            Execute("position startpos" + (moves.empty() ? "" : " moves" + moves));
            const std::string printed = Execute("go depth 8");
            const std::vector<std::string> best = WordsAfter(printed, "bestmove ");
            ASSERT_FALSE(best.empty()) << printed;
            // Deep enough to learn from.
            EXPECT_GE(IterationDepth, 7);
            if (engineMove == 1) firstMove = best[0];
            lastBest = "bestmove " + best[0];
            if (!inject)
                longLines += ExpectKeysOfEngineMove(WordsAfter(printed, " pv ").size(), engineMove) >= 2;
            moves += " " + best[0] + " " + FirstLegalMove();
        }
        if (!inject) {
            EXPECT_GT(longLines, 0u);
            continue;
        }
        EXPECT_EQ(ReadFile("Learn.kv1").size(), 262191u);
        EXPECT_EQ(ReadFile("learn.log"),
                  "0\tAdd: Depth = " + LearnDepthText() + "\tOldEvaluation = 30\tEvaluaton = -20\tFEN = "
                  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - " +
                      firstMove.substr(0, 4) + "\n");
        ASSERT_TRUE(LearnWriteSeen);
        EXPECT_NE(OutputAtLearnWrite.find(lastBest), std::string::npos) << OutputAtLearnWrite;
    }
}

TEST_F(LearningInPlay, XboardGameLeavesTheKeysAndLearns) {
    for (bool inject : {false, true}) {
        SCOPED_TRACE(inject ? "scores injected" : "searched scores");
        if (inject) {
            Open();
            WatchLearnWrites();
            UseLearning = 1;
            SearchesSeen = 0;
            RootScoreHook = InjectScore;
        }
        Execute("xboard");
        Execute("new");
        Execute("easy");
        // The thinking line before each move shows the line of moves.
        Execute("post");
        Execute("sd 8");
        InitScoreHistory();
        const u64 startKey = board.HashKey;
        std::string reply = "e2e4", firstPosition, lastMove;
        size_t longLines = 0;
        for (i32 engineMove = 1; engineMove <= 3; engineMove++) {
            // A line of its own, the first one too (thinking output is off).
            const std::string printed = "\n" + Execute(reply);
            const size_t moveAt = printed.rfind("\nmove ");
            ASSERT_NE(moveAt, std::string::npos) << printed;
            const std::string engineText = WordsAfter(printed, "\nmove ").at(0);
            lastMove = "move " + engineText;
            // Deep enough to learn from.
            EXPECT_GE(IterationDepth, 7);
            if (engineMove == 1) {
                // The position the engine's first move was made in, with it.
                UnmakeMove();
                WriteFen(ParseMoveText(engineText.c_str()));
                firstPosition = FenText;
                MakeMove(ParseMoveText(engineText.c_str()), 1);
            }
            // The thinking line before it: depth, score, time, nodes, then
            // the line of moves.
            const size_t lineStart = printed.rfind('\n', moveAt - 1) + 1;
            std::istringstream lastLine(printed.substr(lineStart, moveAt - lineStart));
            std::vector<std::string> words;
            for (std::string word; lastLine >> word;) words.push_back(word);
            const size_t pvMoves = words.size() > 4 ? words.size() - 4 : 0;
            if (!inject) longLines += ExpectKeysOfEngineMove(pvMoves, engineMove) >= 2;
            reply = FirstLegalMove();
        }
        EXPECT_NE(board.HashKey, startKey);
        if (!inject) {
            EXPECT_GT(longLines, 0u);
            continue;
        }
        EXPECT_EQ(ReadFile("Learn.kv1").size(), 262191u);
        EXPECT_EQ(ReadFile("learn.log"), "0\tAdd: Depth = " + LearnDepthText() +
                                             "\tOldEvaluation = 30\tEvaluaton = -20\tFEN = " +
                                             firstPosition + "\n");
        ASSERT_TRUE(LearnWriteSeen);
        EXPECT_NE(OutputAtLearnWrite.find(lastMove), std::string::npos) << OutputAtLearnWrite;
    }
}

}  // namespace

namespace {

// The files of a directory, sorted.
std::vector<std::string> DirectoryNames(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(listing))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The real executable: the learning file is made at start-up when learning
// is on; a file that is no learning file, and one that cannot be made, are
// refused before the settings echo with the file's name and the cause, the
// echo then says learning is off, and nothing half-written is left behind.
TEST(LearningEngine, StartUpOpensOrRefusesTheLearningFile) {
    const std::string header = "Korvalent learning file";
    const std::string otherHeader = std::string(262167 + 24, 'x');
    struct Case {
        const char* name;
        const char* ini;
        std::string existing;  // "": no file
        std::string printed;   // between the book's line and the echo
        const char* echo;      // the echo's learning lines
        size_t sizeAfter;      // 0: no file
        rlim_t fileSizeLimit;  // 0: none
        const char* linkTo = nullptr;  // Learn.kv1 a link to this path
    };
    const char* off = "UseLearning = off\nUseLearningData = off\n";
    const Case cases[] = {
        {"learning off: no file", "", "", "", off, 0, 0},
        {"learning on: a new file", "Learning = on\n", "", "", "UseLearning = on\nUseLearningData = off\n", 262167,
         0},
        {"its use on: a new file", "UseLearningData = on\n", "", "", "UseLearning = off\nUseLearningData = on\n",
         262167, 0},
        {"a short file is refused", "Learning = on\n", "short",
         "Invalid learning file format (\"Learn.kv1\": no learning file header)\n", off, 5, 0},
        {"a learning file cut short is refused", "Learning = on\n", header + "\1\2",
         "Invalid learning file format (\"Learn.kv1\": shorter than its table of chains "
         "(25 bytes of 262167))\n",
         off, 25, 0},
        {"another file of the right length is refused", "UseLearningData = on\n", otherHeader,
         "Invalid learning file format (\"Learn.kv1\": no learning file header)\n", off, otherHeader.size(), 0},
        // Room for 200,000 bytes: the table of 262,167 does not fit.
        {"no room for a new file", "Learning = on\nUseLearningData = on\n", "",
         "Error opening \"Learn.kv1\"! (cannot create it: File too large)\n", off, 0, 200000},
        {"an empty file and no room: left as it was", "Learning = on\n", "",
         "Error opening \"Learn.kv1\"! (cannot create it: File too large)\n", off, 0, 200000},
        // The file is made where the link leads, and that folder is gone:
        // said in words xboard does not take for a failed start.
        {"a link into a missing folder", "Learning = on\n", "",
         "Error opening \"Learn.kv1\"! (cannot create it: missing)\n", off, 0, 0, "gone/Learn.kv1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeScratchDir();
        std::ofstream(dir + "/Korvalent.ini", std::ios::binary) << c.ini;
        const bool emptyFile = std::strstr(c.name, "an empty file") != nullptr;
        if (!c.existing.empty() || emptyFile) std::ofstream(dir + "/Learn.kv1", std::ios::binary) << c.existing;
        if (c.linkTo) {
            ASSERT_EQ(symlink(c.linkTo, (dir + "/Learn.kv1").c_str()), 0);
        }
        std::vector<std::string> namesBefore = DirectoryNames(dir);
        EngineRun run;
        {
            const FileSizeLimit limit(c.fileSizeLimit);
            run = RunEngine("quit\n", 30, dir);
        }
        EXPECT_EQ(run.exitCode, 0);
        const std::string book = "Error opening \"Book.kvb\"!\n";
        EXPECT_NE(run.output.find(book + c.printed + "Transposition size"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(std::string("\n") + c.echo), std::string::npos) << run.output;
        std::ifstream file(dir + "/Learn.kv1", std::ios::binary | std::ios::ate);
        EXPECT_EQ(file ? size_t(file.tellg()) : 0u, c.sizeAfter);
        EXPECT_EQ(ReadFile((dir + "/Learn.kv1").c_str()).substr(0, c.existing.size()), c.existing);
        // No temporary file is left beside it.
        for (const char* runFile : {"stdin.txt", "stdout.txt", "Learn.kv1"}) namesBefore.push_back(runFile);
        std::sort(namesBefore.begin(), namesBefore.end());
        namesBefore.erase(std::unique(namesBefore.begin(), namesBefore.end()), namesBefore.end());
        std::vector<std::string> namesAfter = DirectoryNames(dir);
        if (c.sizeAfter == 0 && !emptyFile && !c.linkTo) namesAfter.push_back("Learn.kv1");
        std::sort(namesAfter.begin(), namesAfter.end());
        EXPECT_EQ(namesAfter, namesBefore);
    }
}

// ---------------------------------------------------------------------------
// The learning file through the real engine over UCI: full disks, damaged
// files, and two engines sharing one folder.

constexpr u32 FirstRecord = 262167;

// A learning file as a user may have it: the empty table and one record
// (key1 0x0001ABCD) linked from its chain's head.
std::string UsersLearnFile() {
    std::string bytes(FirstRecord, '\0');
    bytes.replace(0, 23, "Korvalent learning file");
    std::string record(24, '\0');
    PutWord(record, 0, 570);
    PutWord(record, 4, u32(-75));
    PutWord(record, 12, 0x0001ABCD);
    PutWord(record, 16, 0x1234);
    PutWord(bytes, 23 + 4 * 0xABCD, FirstRecord);
    return bytes + record;
}

// Adds a record behind the last of a learning file's bytes, linked at the
// end of its chain.
void AddRecord(std::string& bytes, u32 key1, u32 key2, i32 depth, i32 score) {
    u32 linkAt = 23 + 4 * (key1 & 0xFFFF);
    while (WordAt(bytes, linkAt) != 0) linkAt = WordAt(bytes, linkAt) + 20;
    std::string record(24, '\0');
    PutWord(record, 0, u32(depth));
    PutWord(record, 4, u32(score));
    PutWord(record, 12, key1);
    PutWord(record, 16, key2);
    PutWord(bytes, linkAt, u32(bytes.size()));
    bytes += record;
}

// The offsets the file's links lead to: every non-zero head and next word.
std::vector<u32> LinkTargets(const std::string& bytes) {
    std::vector<u32> targets;
    for (u32 at = 23; at < FirstRecord; at += 4)
        if (const u32 link = WordAt(bytes, at)) targets.push_back(link);
    for (u32 at = FirstRecord; at + 24 <= bytes.size(); at += 24)
        if (const u32 link = WordAt(bytes, at + 20)) targets.push_back(link);
    std::sort(targets.begin(), targets.end());
    return targets;
}

testing::AssertionResult StartUci(EnginePipe& engine) {
    engine.Send("uci");
    if (!engine.WaitFor("uciok", 60000)) return testing::AssertionFailure() << engine.Transcript();
    return testing::AssertionSuccess();
}

// A game, as an interface plays it, in which the engine (white) learns the
// position after the opening: there it may search a2a3 and a2a4 only (its
// score does not fall yet), after ...Nf6 it may only choose between Qg4 and Qh5,
// which both lose the queen (a fall of far more than 40), and once the
// queen is taken its search confirms the loss (below -400): the position
// after the opening is written to the learning file. Returns when the last
// move is out; the engine then learns.
testing::AssertionResult PlayToLastMove(EnginePipe& engine, const std::string& opening) {
    std::string moves = opening;
    std::string best;
    const auto play = [&](const std::string& go) {
        engine.Send("position startpos moves " + moves);
        engine.Send(go);
        std::string line;
        if (!engine.WaitFor("bestmove ", 120000, &line)) return false;
        best = line.substr(9, line.find(' ', 9) - 9);
        return true;
    };
    if (!play("go depth 8 searchmoves a2a3 a2a4")) return testing::AssertionFailure() << engine.Transcript();
    moves += " " + best + " g8f6";
    if (!play("go depth 8 searchmoves d1g4 d1h5")) return testing::AssertionFailure() << engine.Transcript();
    moves += " " + best + (best == "d1g4" ? " f6g4" : " f6h5");
    if (!play("go depth 8")) return testing::AssertionFailure() << engine.Transcript();
    return testing::AssertionSuccess();
}

// The game, and "isready" answered after it: the learning step is over.
testing::AssertionResult PlayLearningGame(EnginePipe& engine, const std::string& opening) {
    const testing::AssertionResult played = PlayToLastMove(engine, opening);
    if (!played) return played;
    engine.Send("isready");
    if (!engine.WaitFor("readyok", 120000)) return testing::AssertionFailure() << engine.Transcript();
    return testing::AssertionSuccess();
}

// Two games that each learn one position (two records, in whatever chains).
const char* const LearningOpenings[2] = {"e2e4 e7e5", "e2e4 e7e5 b1c3 b8c6"};

// An engine started in dir under a file-size limit (0: none) plays both
// learning games and quits; *engine keeps the conversation.
testing::AssertionResult PlayLearningGamesUnderLimit(const std::string& dir, rlim_t fileSizeLimit,
                                                     std::unique_ptr<EnginePipe>* engine) {
    {
        // The limit holds for the engine started under it.
        const FileSizeLimit limit(fileSizeLimit);
        *engine = std::make_unique<EnginePipe>(dir);
    }
    const testing::AssertionResult started = StartUci(**engine);
    if (!started) return started;
    for (const char* opening : LearningOpenings) {
        (*engine)->Send("ucinewgame");
        const testing::AssertionResult played = PlayLearningGame(**engine, opening);
        if (!played) return played;
    }
    (*engine)->Send("quit");
    if ((*engine)->WaitExit(60000) != 0)
        return testing::AssertionFailure() << "no exit with code 0\n" << (*engine)->Transcript();
    return testing::AssertionSuccess();
}

// A disk that fills up while the engine learns: the record that does not
// fit is cut off again, no link to it is written, the failure is said once
// with the system's reason, and learning stops for the session. The user's
// files stay as they were, byte for byte; with room, both records land.
TEST(LearningEngine, AFullDiskEndsLearningAndLeavesTheFileWhole) {
    const std::string settings = "Learning = on\nUseLearningData = on\nLogLearningIntoFile = on\n";
    const std::string users = UsersLearnFile();
    struct Case {
        const char* name;
        rlim_t room;  // bytes the file may grow by; RLIM_INFINITY: no limit
        bool learns;
    };
    const Case cases[] = {
        {"room for both records", RLIM_INFINITY, true},
        {"room for 17 bytes of a record", 17, false},
        {"no room at all", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeScratchDir();
        WriteFile((dir + "/Korvalent.ini").c_str(), settings);
        WriteFile((dir + "/Learn.kv1").c_str(), users);
        std::unique_ptr<EnginePipe> engine;
        ASSERT_TRUE(PlayLearningGamesUnderLimit(dir, c.room == RLIM_INFINITY ? 0 : users.size() + c.room, &engine));
        const std::string after = ReadFile((dir + "/Learn.kv1").c_str());
        EXPECT_EQ(ReadFile((dir + "/Korvalent.ini").c_str()), settings);
        const std::string failure = "info string Error writing \"Learn.kv1\" (File too large); learning is off";
        if (c.learns) {
            EXPECT_EQ(engine->Count("info string Error"), 0) << engine->Transcript();
            ASSERT_EQ(after.size(), users.size() + 48);
            EXPECT_EQ(after.substr(0, users.size()).substr(0, 23), users.substr(0, 23));
            // The user's record and both new ones, each linked once.
            EXPECT_EQ(LinkTargets(after), (std::vector<u32>{FirstRecord, FirstRecord + 24, FirstRecord + 48}));
            EXPECT_EQ(after.substr(FirstRecord, 24), users.substr(FirstRecord, 24));
            const std::string log = ReadFile((dir + "/learn.log").c_str());
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
        } else {
            EXPECT_EQ(engine->Count(failure), 1) << engine->Transcript();
            EXPECT_EQ(engine->Count("info string Error"), 1) << engine->Transcript();
            EXPECT_EQ(after, users);
            // No line for a record that is not there.
            EXPECT_EQ(ReadFile((dir + "/learn.log").c_str()), "");
        }
    }
}

// The learning log on a full disk (a file-size limit below the end of a
// long-kept log, while the learning file has room): each line is written
// whole or not at all, the failure is said once and the log is given up,
// while learning goes on. The user's log keeps every byte it had.
TEST(LearningEngine, AFullDiskNeverTearsALogLine) {
    const std::string settings = "Learning = on\nUseLearningData = on\nLogLearningIntoFile = on\n";
    const std::string users = UsersLearnFile();
    // A log kept for a long time: longer than the learning file.
    std::string usersLog;
    for (i32 line = 0; usersLog.size() < users.size() + 4096; line++)
        usersLog += std::to_string(line % 1000) +
                    "\tAdd: Depth = 570\tOldEvaluation = 30\tEvaluaton = -20\tFEN = "
                    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - e2e4\n";
    const std::string failure = "info string Error writing \"learn.log\" (File too large); the learning log is off";
    struct Case {
        const char* name;
        i32 wholeLines;  // lines of the unlimited run with room
        size_t partLine;  // and bytes of the next one; 0 with wholeLines 2: no limit
    };
    const Case cases[] = {
        {"room for both lines", 2, 0},
        {"room for one line and 17 bytes of the next", 1, 17},
        {"room for 17 bytes of a line", 0, 17},
        {"no room at all", 0, 0},
    };
    std::vector<std::string> linesWithRoom;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeScratchDir();
        WriteFile((dir + "/Korvalent.ini").c_str(), settings);
        WriteFile((dir + "/Learn.kv1").c_str(), users);
        WriteFile((dir + "/learn.log").c_str(), usersLog);
        const bool limited = c.wholeLines < 2;
        size_t room = c.partLine;
        for (i32 line = 0; line < c.wholeLines && limited; line++) room += linesWithRoom.at(size_t(line)).size();
        std::unique_ptr<EnginePipe> engine;
        ASSERT_TRUE(PlayLearningGamesUnderLimit(dir, limited ? usersLog.size() + room : 0, &engine));
        // Learning went on: both records are in the file, linked.
        const std::string learnt = ReadFile((dir + "/Learn.kv1").c_str());
        ASSERT_EQ(learnt.size(), users.size() + 48);
        EXPECT_EQ(LinkTargets(learnt), (std::vector<u32>{FirstRecord, FirstRecord + 24, FirstRecord + 48}));
        const std::string log = ReadFile((dir + "/learn.log").c_str());
        // (Compared without printing them: the user's lines run to 260 kB.)
        ASSERT_TRUE(log.size() >= usersLog.size() && log.compare(0, usersLog.size(), usersLog) == 0)
            << "the user's lines are no longer as they were";
        const std::string tail = log.substr(usersLog.size());
        std::istringstream added(tail);
        std::vector<std::string> lines;
        for (std::string line; std::getline(added, line);) lines.push_back(line + "\n");
        if (!limited) {
            EXPECT_EQ(engine->Count("info string Error"), 0) << engine->Transcript();
            ASSERT_EQ(lines.size(), 2u) << tail;
            EXPECT_EQ(lines[0].rfind("0\tAdd: Depth = ", 0), 0u) << lines[0];
            EXPECT_EQ(lines[1].rfind("1\tAdd: Depth = ", 0), 0u) << lines[1];
            linesWithRoom = lines;
            continue;
        }
        // The lines that fitted whole, and nothing of the next.
        EXPECT_EQ(tail, c.wholeLines == 1 ? linesWithRoom.at(0) : "") << engine->Transcript();
        EXPECT_EQ(engine->Count(failure), 1) << engine->Transcript();
        EXPECT_EQ(engine->Count("info string Error"), 1) << engine->Transcript();
    }
}

// A file left damaged (by a crash, or by an engine that linked records
// before writing them): a torn record at the end and a link that leads
// into it. Start-up cuts both, says so, and the next record learnt lands
// where the torn one was, reached by its own chain only.
TEST(LearningEngine, StartUpMendsADamagedFile) {
    const std::string users = UsersLearnFile();
    std::string damaged = users + std::string(17, '\x33');
    PutWord(damaged, 23 + 4 * 0x4444, FirstRecord + 24);  // the torn record
    PutWord(damaged, 23 + 4 * 0x5555, FirstRecord + 7);   // between records
    std::string mended = users;
    const std::string dir = MakeScratchDir();
    WriteFile((dir + "/Korvalent.ini").c_str(), "Learning = on\n");
    WriteFile((dir + "/Learn.kv1").c_str(), damaged);
    EnginePipe engine(dir);
    ASSERT_TRUE(engine.WaitFor("Learning file \"Learn.kv1\": a torn record of 17 bytes at its end cut off", 60000))
        << engine.Transcript();
    ASSERT_TRUE(engine.WaitFor("Learning file \"Learn.kv1\": 2 links to no whole record cut; the chains end there",
                               60000))
        << engine.Transcript();
    ASSERT_TRUE(engine.WaitFor("UseLearning = on", 60000)) << engine.Transcript();
    ASSERT_TRUE(StartUci(engine));
    engine.Send("isready");
    ASSERT_TRUE(engine.WaitFor("readyok", 60000));
    EXPECT_EQ(ReadFile((dir + "/Learn.kv1").c_str()), mended);
    ASSERT_TRUE(PlayLearningGame(engine, LearningOpenings[0]));
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(60000), 0);
    const std::string after = ReadFile((dir + "/Learn.kv1").c_str());
    ASSERT_EQ(after.size(), users.size() + 24);
    EXPECT_EQ(WordAt(after, 23 + 4 * 0x4444), 0u);
    EXPECT_EQ(WordAt(after, 23 + 4 * 0x5555), 0u);
    EXPECT_EQ(LinkTargets(after), (std::vector<u32>{FirstRecord, FirstRecord + 24}));
}

// The start-up mend says what it did: under a file-size limit that lets
// it cut a chain head but not the link of a record past the limit, one link
// is said cut and one left, after the failed write (which ends learning;
// the file is still used). Without the limit both are cut.
TEST(LearningEngine, StartUpMendSaysWhatItDid) {
    const std::string users = UsersLearnFile();
    std::string damaged = users;
    std::string second(24, '\0');
    PutWord(second, 12, 0x00024444);
    PutWord(second, 20, FirstRecord + 7);  // between records
    damaged += second;
    PutWord(damaged, 23 + 4 * 0x4444, FirstRecord + 24);
    PutWord(damaged, 23 + 4 * 0x5555, FirstRecord + 100);  // past the end
    std::string headCut = damaged;
    PutWord(headCut, 23 + 4 * 0x5555, 0);
    std::string bothCut = headCut;
    PutWord(bothCut, FirstRecord + 24 + 20, 0);
    const std::string settings = "Learning = on\nUseLearningData = on\n";
    const std::string mend = "Learning file \"Learn.kv1\": ";
    struct Case {
        const char* name;
        rlim_t fileSizeLimit;  // 0: none
        std::string printed;   // before the settings echo
        const char* useLearning;
        const std::string& after;
    };
    const Case cases[] = {
        {"room for every repair", 0, mend + "2 links to no whole record cut; the chains end there\n", "on", bothCut},
        {"no room past the first record", FirstRecord + 24,
         "Error writing \"Learn.kv1\" (File too large); learning is off\n" + mend +
             "1 link to no whole record cut; the chains end there\n" + mend +
             "1 link to no whole record left uncut (the file cannot be written); lookups end the chains there\n",
         "off", headCut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeScratchDir();
        WriteFile((dir + "/Korvalent.ini").c_str(), settings);
        WriteFile((dir + "/Learn.kv1").c_str(), damaged);
        const std::map<std::string, std::string> before = DirectoryDigest(dir);
        const EngineRun run = RunEngineWithFileSizeLimit("quit\n", dir, c.fileSizeLimit);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const size_t echo = run.output.find("Transposition size is");
        ASSERT_NE(echo, std::string::npos) << run.output;
        EXPECT_NE(run.output.substr(0, echo).find("Error opening \"Book.kvb\"!\n" + c.printed), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(std::string("UseLearning = ") + c.useLearning + "\nUseLearningData = on\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(ReadFile((dir + "/Learn.kv1").c_str()), c.after);
        // Nothing else in the folder changed.
        std::map<std::string, std::string> after = DirectoryDigest(dir);
        after.erase("Learn.kv1");
        std::map<std::string, std::string> expected = before;
        expected.erase("Learn.kv1");
        EXPECT_EQ(after, expected);
    }
}

// The score of the last information line of the engine's output, or
// INT_MIN when there is none.
int LastInfoScore(const EnginePipe& engine) {
    for (auto line = engine.lines.rbegin(); line != engine.lines.rend(); ++line) {
        const size_t at = line->find(" score cp ");
        if (line->rfind("info", 0) == 0 && at != std::string::npos) return std::atoi(line->c_str() + at + 10);
    }
    return INT_MIN;
}

// A learning file the user may only read is still looked up, as a
// read-only book is still played from: every reply to 1.e4 is learnt as 777
// for White, deeper than the search reaches, so a search of 1.e4 alone
// scores 777. Start-up says that nothing will be learned, learning is off,
// and a game that would learn leaves the folder as it was.
TEST(LearningEngine, AReadOnlyFileIsLookedUpAndNeverWritten) {
    InitEngineTables();
    ASSERT_EQ(ParseFen(StartFen), 1);
    MakeMove(ParseMoveText("e2e4"), 1);
    std::string learnt = UsersLearnFile();
    const i32 top = MoveStackTop;
    GenerateLegalMoves(top);
    for (i32 i = top; i < MoveStackTop; i++) {
        MakeMove(MoveStack[i].move, 1);
        const LearnKeys keys = LearnKeysOf(board.HashKey);
        AddRecord(learnt, keys.key1, keys.key2, 60 * 40, 777);
        UnmakeMove();
    }
    ASSERT_EQ(MoveStackTop - top, 20);
    MoveStackTop = top;
    const std::string settings = "Learning = on\nUseLearningData = on\nLogLearningIntoFile = on\n";
    struct Case {
        const char* name;
        mode_t mode;
        const char* notice;  // "": none
        const char* useLearning;
    };
    const Case cases[] = {
        {"a file the engine may write", 0644, "", "on"},
        {"a read-only file", 0444,
         "Learning file \"Learn.kv1\" is read-only: its positions are used, nothing will be learned", "off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeScratchDir();
        WriteFile((dir + "/Korvalent.ini").c_str(), settings);
        WriteFile((dir + "/Learn.kv1").c_str(), learnt);
        ASSERT_EQ(chmod((dir + "/Learn.kv1").c_str(), c.mode), 0);
        const std::map<std::string, std::string> before = DirectoryDigest(dir);
        EnginePipe engine(dir, EngineInput::Pipe, BindEngineToFileModes);
        engine.Send("uci");
        if (!engine.WaitFor("uciok", 60000)) {
            if (engine.WaitExit(10000) == 125) GTEST_SKIP() << "file modes cannot bind the engine here";
            FAIL() << engine.Transcript();
        }
        for (const char* refusal : {"Error opening \"Learn", "Error writing", "Invalid learning"})
            EXPECT_EQ(engine.Count(refusal), 0) << engine.Transcript();
        EXPECT_EQ(engine.Count("Learning file"), *c.notice ? 1 : 0) << engine.Transcript();
        if (*c.notice) {
            EXPECT_EQ(engine.Count(c.notice), 1) << engine.Transcript();
        }
        const int echo = engine.Find("UseLearning = ");
        ASSERT_GE(echo, 0) << engine.Transcript();
        EXPECT_EQ(engine.lines[size_t(echo)], std::string("UseLearning = ") + c.useLearning);
        EXPECT_EQ(engine.lines[size_t(echo) + 1], "UseLearningData = on");
        engine.Send("position startpos");
        engine.Send("go depth 12 searchmoves e2e4");
        ASSERT_TRUE(engine.WaitFor("bestmove e2e4", 120000)) << engine.Transcript();
        EXPECT_EQ(LastInfoScore(engine), 777) << engine.Transcript();
        if (c.mode == 0444) {
            engine.Send("ucinewgame");
            ASSERT_TRUE(PlayLearningGame(engine, LearningOpenings[0]));
        }
        engine.Send("quit");
        EXPECT_EQ(engine.WaitExit(60000), 0);
        EXPECT_EQ(DirectoryDigest(dir), before);
    }
}

// How long a test waits for an engine to reach a point it must reach.
constexpr auto ReachDeadline = std::chrono::minutes(2);

// An engine started with a test-only stop point set stops itself there
// (SIGSTOP): returns once it has.
testing::AssertionResult RunUntilStopPoint(EnginePipe& engine, int pid) {
    const auto deadline = std::chrono::steady_clock::now() + ReachDeadline;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t changed = waitpid(pid, &status, WUNTRACED | WNOHANG);
        if (changed == pid && WIFSTOPPED(status)) return testing::AssertionSuccess();
        if (changed != 0) break;
        usleep(10000);
    }
    return testing::AssertionFailure() << "the engine did not stop\n" << engine.Transcript();
}

// The file an engine holds open under the name Learn.kv1, as the kernel
// has it: it must be the one the folder holds under that name.
bool HoldsTheFolderFile(int pid, const std::string& dir) {
    struct stat inFolder;
    if (stat((dir + "/Learn.kv1").c_str(), &inFolder) != 0) return false;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    bool holds = false;
    for (const std::string& fd : DirectoryNames(fds)) {
        char target[4096];
        const ssize_t length = readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
        if (length <= 0 || std::string(target, size_t(length)).find("Learn.kv1") == std::string::npos) continue;
        struct stat held;
        if (stat((fds + "/" + fd).c_str(), &held) != 0) return false;
        if (held.st_ino != inFolder.st_ino || held.st_dev != inFolder.st_dev) return false;
        holds = true;
    }
    return holds;
}

// Two engines started in one folder at the same moment, neither finding a
// learning file: the first stops with its new table written but not yet in
// place, the second makes and opens its own; then the first goes on. Both
// must learn into the one file in the folder (not one deleted under them).
TEST(LearningEngine, TwoEnginesStartingInOneFolderShareOneFile) {
    const std::string dir = MakeScratchDir();
    WriteFile((dir + "/Korvalent.ini").c_str(), "Learning = on\n");
    setenv("KORVALENT_LEARN_STOP_BEFORE_LINK", "1", 1);
    EnginePipe first(dir);
    unsetenv("KORVALENT_LEARN_STOP_BEFORE_LINK");
    ASSERT_TRUE(RunUntilStopPoint(first, first.pid));
    EnginePipe second(dir);
    second.Send("isready");
    ASSERT_TRUE(second.WaitFor("readyok", 60000)) << second.Transcript();
    kill(first.pid, SIGCONT);
    first.Send("isready");
    ASSERT_TRUE(first.WaitFor("readyok", 60000)) << first.Transcript();
    for (EnginePipe* engine : {&first, &second}) {
        EXPECT_EQ(engine->Count("UseLearning = on"), 1) << engine->Transcript();
        for (const char* refusal : {"Error opening \"Learn", "Invalid learning", "Learning file"})
            EXPECT_EQ(engine->Count(refusal), 0) << engine->Transcript();
        EXPECT_TRUE(HoldsTheFolderFile(engine->pid, dir)) << engine->Transcript();
    }
    // The one table, and no temporary file left beside it.
    EXPECT_EQ(ReadFile((dir + "/Learn.kv1").c_str()).size(), size_t(FirstRecord));
    EXPECT_EQ(DirectoryNames(dir), (std::vector<std::string>{"Korvalent.ini", "Learn.kv1"}));
    for (EnginePipe* engine : {&first, &second}) {
        engine->Send("quit");
        EXPECT_EQ(engine->WaitExit(60000), 0);
    }
}

// True once the kernel lists the process as waiting for a file lock.
bool WaitsForAFileLock(int pid) {
    std::ifstream locks("/proc/locks");
    const std::string pidText = " " + std::to_string(pid) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("->") != std::string::npos && line.find(pidText) != std::string::npos) return true;
    return false;
}

// Two engines learning into one file at once: the first stops after it
// found where its record goes (its chain's end and the file's end); the
// second learns meanwhile. The second must wait until the first has
// written and linked its record, so both records land at their own offsets
// and both are linked.
TEST(LearningEngine, TwoEnginesLearningAtOnceTakeTurns) {
    const std::string dir = MakeScratchDir();
    const std::string users = UsersLearnFile();
    WriteFile((dir + "/Korvalent.ini").c_str(), "Learning = on\n");
    WriteFile((dir + "/Learn.kv1").c_str(), users);
    setenv("KORVALENT_LEARN_STOP_BEFORE_APPEND", "1", 1);
    EnginePipe first(dir);
    unsetenv("KORVALENT_LEARN_STOP_BEFORE_APPEND");
    EnginePipe second(dir);
    ASSERT_TRUE(StartUci(first));
    ASSERT_TRUE(StartUci(second));
    // The first engine's last move is out; it stops before writing its record.
    ASSERT_TRUE(PlayToLastMove(first, LearningOpenings[0]));
    ASSERT_TRUE(RunUntilStopPoint(first, first.pid));
    // The second plays its game to its learning step: it either waits for
    // the lock or (were there none) writes its record now.
    second.Send("ucinewgame");
    ASSERT_TRUE(PlayToLastMove(second, LearningOpenings[1]));
    second.Send("isready");
    const auto deadline = std::chrono::steady_clock::now() + ReachDeadline;
    while (!WaitsForAFileLock(second.pid) && !second.WaitFor("readyok", 20))
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << second.Transcript();
    kill(first.pid, SIGCONT);
    for (EnginePipe* engine : {&first, &second}) {
        engine->Send("isready");
        engine->Send("quit");
        EXPECT_EQ(engine->WaitExit(60000), 0);
        EXPECT_GE(engine->Count("readyok"), 1) << engine->Transcript();
    }
    const std::string after = ReadFile((dir + "/Learn.kv1").c_str());
    ASSERT_EQ(after.size(), users.size() + 48);
    EXPECT_EQ(after.substr(FirstRecord, 24), users.substr(FirstRecord, 24));
    EXPECT_EQ(LinkTargets(after), (std::vector<u32>{FirstRecord, FirstRecord + 24, FirstRecord + 48}));
    EXPECT_NE(WordAt(after, FirstRecord + 24 + 12), WordAt(after, FirstRecord + 48 + 12));
}

}  // namespace
