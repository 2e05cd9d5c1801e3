// What a UCI search claims, through the real executable: a mate shown is a
// mate every defence was searched against, a draw rule hides no mate, and
// "go mate N" shows and plays the mate it found. Each case runs in a fresh
// engine, in a directory holding the repository's evaluation values, with
// the book off; searches end by their own depth or node limits.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "book/test_book.h"
#include "support/engine_pipe.h"
#include "support/scratch_dirs.h"

namespace {

constexpr int ReplyMs = 10000;    // an answer that does not come in this time is missing
constexpr int SearchMs = 120000;  // a search with its own limit ends within this

// Under-promotion: 1.Nc3 g3 2.Ke3 gxf2 3.Ne2 Kf1 4.Kd2 leaves Black only
// g2g1n against a mate; there is no mate within the search's reach.
const char* const UnderPromotionFen = "8/8/8/1B6/6p1/8/4KPpp/3N2kr w - - 0 1";
// A lone knight mates in 2: Ng4, h2 (the only move), Nf2 mate.
const char* const KnightMateFen = "8/8/8/4N3/8/7p/8/5K1k w - - 0 1";
// Rook and king against king: a mate in 2 (Rc6, Ke8, Rc8).
const char* const RookMateFen = "3k4/8/4K3/2R5/8/8/8/8 w - - 0 1";
// Qxf7 mates at once.
const char* const ScholarsMateFen =
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";
// Black mates in 8, starting with Ne8.
const char* const KnightAndRookFen = "1r4RK/2n5/7k/8/8/8/8/8 b - - 0 1";

struct ClaimCase {
    const char* name;
    // Lines sent first: options, and earlier searches ("go" lines wait for
    // their bestmove) in the same process.
    std::vector<std::string> before;
    const char* fen;
    const char* go;
    const char* bestMove;      // the move played, "" for any
    const char* mustAppear;    // some line of the search matches this
    const char* mustNotAppear; // no line of the search matches this, "" for none
};

// Sends a "go" and returns the lines up to and with its bestmove, or none
// when no bestmove came in time.
std::vector<std::string> RunSearch(EnginePipe& engine, const std::string& go) {
    engine.Send("isready");
    EXPECT_TRUE(engine.WaitFor("readyok", ReplyMs)) << engine.Transcript();
    const size_t start = engine.lines.size();
    engine.Send(go);
    if (!engine.WaitFor("bestmove", SearchMs)) return {};
    return std::vector<std::string>(engine.lines.begin() + long(start), engine.lines.end());
}

std::string SecondWord(const std::string& line) {
    const size_t first = line.find(' ');
    if (first == std::string::npos) return "";
    const size_t end = line.find(' ', first + 1);
    return line.substr(first + 1, end == std::string::npos ? std::string::npos : end - first - 1);
}

TEST(UciSearchClaims, MatesShownAreSearchedAndFound) {
    const std::vector<std::string> multiPv3 = {"setoption name MultiPV value 3"};
    const ClaimCase cases[] = {
        // A search that loses the one defence sees a mate in 5 at depth 12
        // and stops there.
        {"under-promotion defence, depth", {}, UnderPromotionFen, "go depth 14", "",
         "^info depth 14 ", " score mate "},
        {"under-promotion defence, nodes", {}, UnderPromotionFen, "go nodes 400000", "",
         "^info depth ", " score mate "},
        // The rule that a lone knight cannot win showed cp 0 at depth 100.
        {"knight mate, depth", {}, KnightMateFen, "go depth 5", "e5g4",
         "^info depth [0-9]+ .*score mate 2 ", " depth (99|100) | score cp "},
        {"knight mate, nodes", {}, KnightMateFen, "go nodes 20000", "e5g4",
         "^info depth [0-9]+ .*score mate 2 ", " depth (99|100) | score cp "},
        {"knight mate, MultiPV", multiPv3, KnightMateFen, "go depth 5", "e5g4",
         "^info multipv 1 .* score mate 2 .* pv e5g4", ""},
        // go mate N shows a mate within N moves as that mate.
        {"go mate 3, a mate in 2", {}, RookMateFen, "go mate 3", "c5c6",
         "^info depth 100 .* score mate 2 ", " score mate [013-9]"},
        {"go mate 2, a mate in 1", {}, ScholarsMateFen, "go mate 2", "h5f7",
         "^info depth 100 .* score mate 1 ", " score mate [02-9]"},
        // At any MultiPV the mating move is found and no other move mates.
        {"go mate 2, MultiPV", multiPv3, KnightMateFen, "go mate 2", "e5g4",
         "^info multipv 1 .* score mate 2 .* pv e5g4", " score mate .* pv (?!e5g4)"},
        {"go mate 1, MultiPV", multiPv3, KnightMateFen, "go mate 1", "", "^info multipv 3 ",
         " score mate "},
        {"go mate 2 after a search of the position, MultiPV",
         {"setoption name MultiPV value 3", std::string("position fen ") + KnightMateFen,
          "go depth 8"},
         KnightMateFen, "go mate 2", "e5g4", "^info multipv 1 .* score mate 2 .* pv e5g4",
         " score mate .* pv (?!e5g4)"},
        {"go mate 3 after a search of the position, MultiPV",
         {"setoption name MultiPV value 3", std::string("position fen ") + KnightMateFen,
          "go depth 8"},
         KnightMateFen, "go mate 3", "e5g4", "^info multipv 1 .* score mate 2 .* pv e5g4",
         " score mate .* pv (?!e5g4)"},
        // The ordinary search finds this mate in 8 within 0.3 million
        // nodes; the mate search must find it within a few times that,
        // fresh and after other searches.
        {"go mate 8", {}, KnightAndRookFen, "go mate 8 nodes 2500000", "c7e8",
         "^info depth [0-9]+ .* score mate 8 ", " score mate [0-79]"},
        {"go mate 8 after other searches",
         {"position startpos", "go depth 9",
          "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
          "go nodes 1500000", std::string("position fen ") + KnightMateFen, "go mate 2"},
         KnightAndRookFen, "go mate 8 nodes 2500000", "c7e8",
         "^info depth [0-9]+ .* score mate 8 ", " score mate [0-79]"},
    };
    const std::string values = ReadTestFile(KORVALENT_SOURCE_DIR "/values.txt");
    for (const ClaimCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeScratchDir();
        ASSERT_TRUE(WriteTestFile(dir + "/values.txt", values));
        EnginePipe engine(dir);
        engine.Send("uci");
        ASSERT_TRUE(engine.WaitFor("uciok", ReplyMs)) << engine.Transcript();
        engine.Send("setoption name OwnBook value false");
        for (const std::string& line : c.before) {
            if (line.rfind("go", 0) == 0)
                ASSERT_FALSE(RunSearch(engine, line).empty()) << engine.Transcript();
            else
                engine.Send(line);
        }
        engine.Send(std::string("position fen ") + c.fen);
        const std::vector<std::string> output = RunSearch(engine, c.go);
        ASSERT_FALSE(output.empty()) << "no bestmove\n" << engine.Transcript();

        if (*c.bestMove) {
            EXPECT_EQ(SecondWord(output.back()), c.bestMove) << output.back();
        }
        const std::regex must(c.mustAppear);
        bool found = false;
        for (const std::string& line : output) found = found || std::regex_search(line, must);
        EXPECT_TRUE(found) << "no line matches \"" << c.mustAppear << "\"\n" << engine.Transcript();
        if (*c.mustNotAppear) {
            const std::regex mustNot(c.mustNotAppear);
            std::string firstMatch;
            for (const std::string& line : output)
                if (firstMatch.empty() && std::regex_search(line, mustNot)) firstMatch = line;
            EXPECT_EQ(firstMatch, "") << "matches \"" << c.mustNotAppear << "\"";
        }
        engine.Send("quit");
        EXPECT_EQ(engine.WaitExit(ReplyMs), 0);
    }
}

}  // namespace
