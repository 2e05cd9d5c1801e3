// What a UCI search claims, through the real executable: a mate shown is a
// mate every defence was searched against, a draw rule hides no mate, and
// "go mate N" shows and plays the mate it found, with its distance, and
// leaves no mate it did not find for the searches after it; at the console
// and over xboard its thinking lines show what its UCI lines show. Each
// case runs its searches in order in one fresh engine, in a directory
// holding the repository's evaluation values, with the book off; searches
// end by their own depth or node limits, in a mate search with the first
// mate found within its limit, or by a "stop" sent in one write with the
// "go", which the search reads at its first look at the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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

// Black has no mate in one, and after h2h1q white mates at once (Bg3).
const char* const NoMateInOneFen = "1B6/8/8/8/8/8/2K3Qp/4k3 b - - 0 1";
// 1.Qe7 mates in 2 by zugzwang: every knight move allows Qc7 or Qe8 mate;
// had Black a pass, there would be none.
const char* const ZugzwangMateFen = "K1k5/8/3PnQ2/8/P7/8/5p1p/5Nbr w - - 0 1";
// Qg2 mates in 2; a mate in 5 search finds that mate.
const char* const QueenMateInTwoFen = "8/8/8/3Q4/3p4/3K2n1/8/4k3 w - - 0 1";
// White queens the pawn and mates: the search sees a mate in 15 (29 plies)
// at depth 24.
const char* const PawnEndingFen = "8/3k4/8/8/3PK3/8/8/8 w - - 0 1";
// Rf7 mates within 10 moves.
const char* const RookOnSeventhFen = "r4q1k/p2bR1rp/2p2Q1N/5p2/5p2/2P5/PP3PPP/R5K1 w - - 0 1";
// Rf8+ mates in 3, and there is no mate in 2; a2a3 loses the queen.
const char* const RookSacrificeFen = "r3q1kr/ppp5/3p2pQ/8/3PP1b1/5R2/PPP3P1/5RK1 w - - 0 1";
// White mates in 6 (b5b2 mates in 7, e7d8r in 6); black's rooks and the
// pawns on both sides give the search long lines to refute.
const char* const RookAndPawnsFen = "r2r4/PP2P3/1KP5/1R6/R7/8/4k3/8 w - - 1 14";
// Black, to move, is mated in 6.
const char* const MatedInSixFen = "3R4/6P1/3P4/4P3/8/7P/4k1PK/8 b - - 0 21";
// Queen and knight against queen: white mates in 5.
const char* const QueenAndKnightFen = "k7/8/8/8/8/8/q7/1QN4K w - - 0 1";
// Two queens mate at once (Qa5), but the search's first root moves run long
// chains of checks: its first iteration takes over 100,000 nodes.
const char* const TwoQueensFen = "3Q4/7p/8/3Q4/1k4pP/5p2/5P1P/5K2 w - - 2 1";
// Three queens each: the first root move's first search takes over 2000
// nodes.
const char* const ThreeQueensFen = "qqq1k3/8/8/8/8/8/P7/QQQ1K3 w - - 0 1";
// A middle game with no mate within 4 for either side.
const char* const KiwipeteFen =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
// An opening position given as moves from the start, which (unlike a FEN)
// keeps the last search's score for the next search to start from.
const char* const OpeningMoves = "position startpos moves e2e4 e7e5 g1f3 b8c6";
// The same for Qxf7 mate.
const char* const ScholarsMateMoves = "position startpos moves e2e4 e7e5 f1c4 b8c6 d1h5 g8f6";

// One search of a case: the line sent before it (none when empty), then the
// case's position, then the "go"; what it must play and print.
struct SearchStep {
    const char* before;
    const char* go;
    const char* bestMove;       // the move played (a pattern), "" for any
    const char* mustAppear;     // some line of the search matches this
    const char* mustNotAppear;  // no line of the search matches this, "" for none
    // The search ends in the iteration where it first shows a mate for the
    // engine: no "info" line after that one is deeper.
    bool endsAtFirstMate = false;
    // A MultiPV search that prints its blocks at most once in this many
    // nodes (counted by the blocks' first lines, the search's final block
    // and the table's line before it aside); 0 for no such claim.
    std::uint64_t nodesPerBlock = 0;
};

struct ClaimCase {
    const char* name;
    // Lines sent first: options, and earlier searches ("go" lines wait for
    // their bestmove) in the same process, not looked at.
    std::vector<std::string> before;
    // The position, sent as a FEN, or as a whole "position" line when it
    // begins with "position".
    const char* position;
    // The searches, in order, in the same process.
    std::vector<SearchStep> searches;
};

// A fresh scratch directory holding the repository's evaluation values,
// for an engine to start in.
std::string ScratchDirWithValues() {
    static const std::string values = ReadTestFile(KORVALENT_SOURCE_DIR "/values.txt");
    const std::string dir = MakeScratchDir();
    EXPECT_TRUE(WriteTestFile(dir + "/values.txt", values)) << dir;
    return dir;
}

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

// The depth an "info" line reports, -1 for a line with none.
int InfoDepth(const std::string& line) {
    static const std::regex depth("^info (multipv [0-9]+ )?depth ([0-9]+) ");
    std::smatch found;
    return std::regex_search(line, found, depth) ? std::stoi(found[2]) : -1;
}

// The node count an "info" line reports, 0 for a line with none.
std::uint64_t InfoNodes(const std::string& line) {
    static const std::regex nodes(" nodes ([0-9]+) ");
    std::smatch found;
    return std::regex_search(line, found, nodes) ? std::stoull(found[1]) : 0;
}

void ExpectEndAtFirstMate(const std::vector<std::string>& output) {
    static const std::regex mateFound(" score mate [1-9]");
    int mateDepth = -1;
    for (const std::string& line : output) {
        const int depth = InfoDepth(line);
        if (depth < 0) continue;
        if (mateDepth >= 0)
            EXPECT_LE(depth, mateDepth) << "deeper than the first mate shown: " << line;
        else if (std::regex_search(line, mateFound))
            mateDepth = depth;
    }
    EXPECT_GE(mateDepth, 0) << "no mate shown";
}

// The first line of every block (the last is the final block), against the
// nodes the whole search took.
void ExpectBlocksSpaced(const std::vector<std::string>& output, std::uint64_t nodesPerBlock) {
    std::uint64_t blocks = 0, nodes = 0;
    for (const std::string& line : output) {
        if (line.rfind("info multipv 1 ", 0) == 0) blocks++;
        if (line.rfind("info ", 0) == 0) nodes = std::max(nodes, InfoNodes(line));
    }
    EXPECT_LE(blocks, nodes / nodesPerBlock + 2) << nodes << " nodes";
}

// The move played and the lines a search printed, against what its step
// says must and must not appear.
void ExpectSearchClaims(const SearchStep& step, const std::vector<std::string>& output,
                        const EnginePipe& engine) {
    if (*step.bestMove) {
        EXPECT_TRUE(std::regex_match(SecondWord(output.back()), std::regex(step.bestMove)))
            << output.back();
    }
    const std::regex must(step.mustAppear);
    bool found = false;
    for (const std::string& line : output) found = found || std::regex_search(line, must);
    EXPECT_TRUE(found) << "no line matches \"" << step.mustAppear << "\"\n" << engine.Transcript();
    if (*step.mustNotAppear) {
        const std::regex mustNot(step.mustNotAppear);
        std::string firstMatch;
        for (const std::string& line : output)
            if (firstMatch.empty() && std::regex_search(line, mustNot)) firstMatch = line;
        EXPECT_EQ(firstMatch, "") << "matches \"" << step.mustNotAppear << "\"";
    }
    if (step.endsAtFirstMate) ExpectEndAtFirstMate(output);
    if (step.nodesPerBlock != 0) ExpectBlocksSpaced(output, step.nodesPerBlock);
}

TEST(UciSearchClaims, MatesShownAreSearchedAndFound) {
    const std::vector<std::string> multiPv3 = {"setoption name MultiPV value 3"};
    const ClaimCase cases[] = {
        // A search that loses the one defence sees a mate in 5 at depth 12
        // and stops there.
        {"under-promotion defence, depth", {}, UnderPromotionFen,
         {{"", "go depth 14", "", "^info depth 14 ", " score mate "}}},
        {"under-promotion defence, nodes", {}, UnderPromotionFen,
         {{"", "go nodes 400000", "", "^info depth ", " score mate "}}},
        // The rule that a lone knight cannot win showed cp 0 at depth 100.
        {"knight mate, depth", {}, KnightMateFen,
         {{"", "go depth 5", "e5g4", "^info depth [0-9]+ .*score mate 2 ",
           " depth (99|100) | score cp "}}},
        {"knight mate, nodes", {}, KnightMateFen,
         {{"", "go nodes 20000", "e5g4", "^info depth [0-9]+ .*score mate 2 ",
           " depth (99|100) | score cp "}}},
        {"knight mate, MultiPV", multiPv3, KnightMateFen,
         {{"", "go depth 5", "e5g4", "^info multipv 1 .* score mate 2 .* pv e5g4", ""}}},
        // go mate N shows a mate within N moves as that mate, with the
        // distance of the mate it found, never the limit.
        // Rc1 to Rc4 mate as fast as Rc6: Ke8 is forced, then Rc8.
        {"go mate 3, a mate in 2", {}, RookMateFen,
         {{"", "go mate 3", "c5c[1-46]", "^info depth [0-9]+ .* score mate 2 ",
           " score mate [013-9]"}}},
        {"go mate 2, a mate in 1", {}, ScholarsMateFen,
         {{"", "go mate 2", "h5f7", "^info depth [0-9]+ .* score mate 1 ", " score mate [02-9]"}}},
        {"go mate 5, a mate in 2", {}, QueenMateInTwoFen,
         {{"", "go mate 5", "d5g2", "^info depth [0-9]+ .* score mate 2 ", " score mate [013-9]"}}},
        {"go mate 5, a mate in 2, MultiPV", multiPv3, QueenMateInTwoFen,
         {{"", "go mate 5 depth 8", "d5(g2|f3)", "^info multipv 1 .* score mate 2 .* pv d5(g2|f3)",
           " score mate [013-9]"}}},
        {"go mate 10, a mate in 8", {}, KnightAndRookFen,
         {{"", "go mate 10 nodes 1000000", "c7e8", "^info depth [0-9]+ .* score mate 8 nodes ",
           " score mate (10|9) nodes "}}},
        // At any MultiPV the mating move is found and no other move mates.
        {"go mate 2, MultiPV", multiPv3, KnightMateFen,
         {{"", "go mate 2", "e5g4", "^info multipv 1 .* score mate 2 .* pv e5g4",
           " score mate .* pv (?!e5g4)"}}},
        {"go mate 1, MultiPV", multiPv3, KnightMateFen,
         {{"", "go mate 1", "", "^info multipv 3 ", " score mate "}}},
        {"go mate 2 after a search of the position, MultiPV",
         {"setoption name MultiPV value 3", std::string("position fen ") + KnightMateFen,
          "go depth 8"},
         KnightMateFen,
         {{"", "go mate 2", "e5g4", "^info multipv 1 .* score mate 2 .* pv e5g4",
           " score mate .* pv (?!e5g4)"}}},
        {"go mate 3 after a search of the position, MultiPV",
         {"setoption name MultiPV value 3", std::string("position fen ") + KnightMateFen,
          "go depth 8"},
         KnightMateFen,
         {{"", "go mate 3", "e5g4", "^info multipv 1 .* score mate 2 .* pv e5g4",
           " score mate .* pv (?!e5g4)"}}},
        // A mate that rests on zugzwang: the side that must escape the mate
        // has no pass.
        {"go mate 2 by zugzwang", {}, ZugzwangMateFen,
         {{"", "go mate 2", "f6e7", "^info depth [0-9]+ .* score mate 2 .* pv f6e7", " score cp "}}},
        // The ordinary search finds this mate in 8 within 0.3 million
        // nodes; the mate search must find it within a few times that,
        // fresh and after other searches.
        {"go mate 8", {}, KnightAndRookFen,
         {{"", "go mate 8 nodes 1000000", "c7e8", "^info depth [0-9]+ .* score mate 8 ",
           " score mate [0-79]"}}},
        // A mate search ends with the first mate it finds within its limit,
        // in the iteration that finds it: it was asked whether there is one.
        // A deeper iteration could find a shorter mate, but nothing tells
        // when it would (the pass of the side being mated is verified by a
        // shallower search): the mate shown is the first found, with the
        // distance of the line found.
        {"go mate 8, to its end", {}, KnightAndRookFen,
         {{"", "go mate 8", "c7e8", "^info depth [0-9]+ .* score mate 8 ",
           " score mate [0-79]|^info depth (99|100) ", true}}},
        {"go mate 27, to the first mate", {}, PawnEndingFen,
         {{"", "go mate 27", "", "^info depth [0-9]+ .* score mate ([1-9]|1[0-9]|2[0-7]) ",
           " score mate -", true}}},
        // Qe6 mates in 3, Qe7 in 2 by zugzwang: the search, seeing Qe6's
        // mate first, stops there (before the iteration of 8 plies) and
        // shows that move's distance.
        {"go mate 3 where a shorter mate rests on zugzwang", {}, ZugzwangMateFen,
         {{"", "go mate 3", "f6e[67]",
           "^info depth [0-9]+ .* score mate (3 .* pv f6e6|2 .* pv f6e7)",
           " score mate (1 |[12] .* pv f6e6|3 .* pv f6e7)|^info depth ([89]|[1-9][0-9]) ", true}}},
        // At MultiPV the search ends once line 1 holds a mate, whatever the
        // other lines hold (within 1.1 million nodes here: the limit only
        // bounds a search that would not end), and its blocks come at most
        // once in 50,000 nodes.
        {"go mate 10, MultiPV, to line 1's first mate", multiPv3, RookOnSeventhFen,
         {{"", "go mate 10 nodes 20000000", "e7f7",
           "^info multipv 1 .* score mate [1-9] .* pv e7f7",
           " score mate -", true, 50000}}},
        {"go mate 3, MultiPV, to line 1's first mate", multiPv3, RookSacrificeFen,
         {{"", "go mate 3", "f3f8", "^info multipv 1 .* score mate 3 .* pv f3f8",
           " score mate [124-9]", true, 50000}}},
        {"go mate 2 without a mate in 2, MultiPV", multiPv3, RookSacrificeFen,
         {{"", "go mate 2", "", "^info multipv 1 depth 99 .* score cp 0 ", " score mate ", false,
           50000}}},
        // The table's score is that of the table's move: a root list that
        // searchmoves restricts to other moves starts without it.
        {"searchmoves after a search that mates", {}, RookSacrificeFen,
         {{"", "go depth 10", "f3f8", "^info depth [0-9]+ .* score mate 3 .* pv f3f8", ""},
          {"", "go nodes 1 searchmoves a2a3", "a2a3", "^info depth ", " score mate "},
          {"", "go depth 3 searchmoves a2a3", "a2a3", "^info depth 3 .* score cp -", " score mate "},
          {"", "go nodes 1 searchmoves a2a3 f3f8", "f3f8", "^info depth .* score mate 3 .* pv f3f8",
           " pv a2a3"}}},
        // Nor does the score of the last search that mated, which comes
        // with its own line: with the table cleared, or its move left out,
        // the root starts from a large score that is no mate.
        {"after a search that mates, the table cleared", {}, ScholarsMateMoves,
         {{"", "go depth 6", "h5f7", "^info depth [0-9]+ .* score mate 1 .* pv h5f7", ""},
          {"setoption name Clear Hash", "go nodes 1 searchmoves a2a3", "a2a3", "^info depth ",
           " score mate "},
          {"", "go depth 6", "h5f7", "^info depth [0-9]+ .* score mate 1 .* pv h5f7", ""},
          {"setoption name Clear Hash", "go nodes 1", "", "^info depth ",
           " score mate .* pv (?!h5f7)"}}},
        {"go mate 8 after other searches",
         {"position startpos", "go depth 9",
          "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
          "go nodes 1500000", std::string("position fen ") + KnightMateFen, "go mate 2"},
         KnightAndRookFen,
         {{"", "go mate 8 nodes 1000000", "c7e8", "^info depth [0-9]+ .* score mate 8 ",
           " score mate [0-79]"}}},
        // What a mate search that found no mate leaves behind is no mate:
        // not in the table, not in the score the next search starts from,
        // not in the line shown from the table before a search, whatever
        // search comes next.
        {"after a failed go mate 1", {}, NoMateInOneFen,
         {{"", "go mate 1", "", "^info depth 99 .* score cp 0 ", " score mate "},
          {"ucinewgame", "go nodes 1", "", "^info depth ", " score mate [0-9]"},
          {"", "go depth 2", "", "^info depth 2 ", " score mate [0-9]"},
          {"", "go mate 2", "", "^info depth 99 .* score cp 0 ", " score mate "}}},
        {"after a failed go mate 1 in a game from the start, MultiPV", multiPv3, OpeningMoves,
         {{"", "go mate 1", "", "^info multipv 1 depth 99 ", " score mate "},
          {"setoption name MultiPV value 1", "go nodes 1", "", "^info depth ",
           " score mate [0-9]"},
          {"", "go depth 3", "", "^info depth 3 ", " score mate [0-9]"}}},
        // A search ends with a score and a depth of its own: its node limit
        // ends it only after its first iteration (with "go nodes 1" it
        // showed the start position at cp 31000, the last search's mate as
        // the largest score that is no mate, at a depth it had not done),
        // and one stopped before it found a score shows depth 0 and cp 0.
        {"go nodes 1 after a search that mates", {ScholarsMateMoves, "go depth 6"},
         "position startpos",
         {{"", "go nodes 1", "", "^info depth 2 seldepth [0-9]+ score cp -?[0-9]{1,2} nodes ",
           " score cp -?31000 | score mate "}}},
        {"go nodes 1 after a search that mates, MultiPV",
         {"setoption name MultiPV value 3", ScholarsMateMoves, "go depth 6"}, "position startpos",
         {{"", "go nodes 1", "", "^info multipv 1 depth 2 seldepth [0-9]+ score cp -?[0-9]{1,2} ",
           " score cp -?31000 | score mate | depth 0 "}}},
        // Stopped at its first look at the input, 2000 nodes in, before its
        // first move's search ended, a search showed depth 2 and its start
        // score.
        {"stopped in the first iteration", {ScholarsMateMoves, "go depth 6"}, ThreeQueensFen,
         {{"", "go wtime 300 btime 300\nstop", "", "^info depth 0 seldepth [0-9]+ score cp 0 nodes ",
           " score cp -?31000 | score mate |^info depth [1-9]"}}},
        // The first iteration sees the mate in one that its first 2000 nodes
        // do not.
        {"go nodes 1 on a mate in one", {}, TwoQueensFen,
         {{"", "go nodes 1", "d8a5", "^info depth [2-4] .* score mate 1 .* pv d8a5$", ""}}},
        {"after a failed go mate 1 in a game from the start", {}, OpeningMoves,
         {{"", "go mate 1", "", "^info depth 99 .* score cp 0 ", " score mate "},
          {"", "go nodes 1", "", "^info depth ", " score mate [0-9]"},
          {"", "go depth 3", "", "^info depth 3 ", " score mate [0-9]"}}},
    };
    for (const ClaimCase& c : cases) {
        SCOPED_TRACE(c.name);
        EnginePipe engine(ScratchDirWithValues());
        engine.Send("uci");
        ASSERT_TRUE(engine.WaitFor("uciok", ReplyMs)) << engine.Transcript();
        engine.Send("setoption name OwnBook value false");
        for (const std::string& line : c.before) {
            if (line.rfind("go", 0) == 0)
                ASSERT_FALSE(RunSearch(engine, line).empty()) << engine.Transcript();
            else
                engine.Send(line);
        }
        const std::string position = std::string(c.position).rfind("position", 0) == 0
                                         ? std::string(c.position)
                                         : std::string("position fen ") + c.position;
        for (const SearchStep& step : c.searches) {
            SCOPED_TRACE(step.go);
            if (*step.before) engine.Send(step.before);
            // "go" plays its move on the engine's board: each search starts
            // from the case's position again.
            engine.Send(position);
            const std::vector<std::string> output = RunSearch(engine, step.go);
            ASSERT_FALSE(output.empty()) << "no bestmove\n" << engine.Transcript();
            ExpectSearchClaims(step, output, engine);
        }
        engine.Send("quit");
        EXPECT_EQ(engine.WaitExit(ReplyMs), 0);
    }
}

// The thinking lines "depth score centiseconds nodes pv" of one search at
// the console or over xboard, from a fresh engine without pondering.
struct ThinkingRun {
    std::vector<std::string> lines;  // the thinking lines, in order
    std::string move;                // the "move" line that ended the search
};

const std::vector<std::string> Console = {};
const std::vector<std::string> Xboard = {"xboard", "protover 2"};

// Chooses the protocol with its lines, sets the position, sends the
// search's lines at once and collects what it prints up to its move.
ThinkingRun RunThinking(const std::vector<std::string>& protocol, const char* fen,
                        const std::string& go) {
    EnginePipe engine(ScratchDirWithValues());
    for (const std::string& line : protocol) engine.Send(line);
    engine.Send("easy");
    engine.Send("post");
    engine.Send(std::string("setboard ") + fen);
    const size_t start = engine.lines.size();
    engine.Send(go);
    ThinkingRun run;
    EXPECT_TRUE(engine.WaitFor("move ", SearchMs, &run.move)) << engine.Transcript();
    static const std::regex thinking(R"(^[0-9]+ -?[0-9]+ [0-9]+ [0-9]+( .*)?$)");
    for (size_t i = start; i < engine.lines.size(); i++)
        if (std::regex_match(engine.lines[i], thinking)) run.lines.push_back(engine.lines[i]);
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(ReplyMs), 0);
    return run;
}

std::string ThinkingScore(const std::string& line) {
    const size_t first = line.find(' ');
    return line.substr(first + 1, line.find(' ', first + 1) - first - 1);
}

// The thinking lines of the console and xboard show a mate search's score
// as its UCI lines do: 0 until it has a mate within its limit, then that
// mate, never its inner answer "no mate within N" (the score of a mate in
// N + 1 moves: 32758 for N = 4), nor a bound on a mate within N (a mate in
// 2N plies, 32747 for N = 10), which lines without a bound mark would show
// as a mate of that distance.
TEST(ThinkingLineClaims, MateSearchShowsItsAnswer) {
    struct ThinkingCase {
        const char* name;
        std::vector<std::string> protocol;  // lines that choose the protocol
        const char* fen;
        const char* go;
        const char* score;  // every thinking line's score matches this
    };
    // The searches print lines as they go: each takes far more than the
    // 100,000 nodes before the first one.
    const ThinkingCase cases[] = {
        {"console, no mate within 4", Console, KiwipeteFen, "go mate 4 depth 16", "0"},
        {"xboard, no mate within 4", Xboard, KiwipeteFen, "go mate 4 depth 16", "0"},
        // A mate within 10 moves shows from 32748 up (32767 - 19, a mate in
        // ten moves).
        {"console, a mate within 10", Console, KnightAndRookFen, "go mate 10",
         "0|327(4[89]|[56][0-9])"},
        {"xboard, a mate within 10", Xboard, RookAndPawnsFen, "go mate 10",
         "0|327(4[89]|[56][0-9])"},
    };
    for (const ThinkingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ThinkingRun run = RunThinking(c.protocol, c.fen, c.go);
        for (const std::string& line : run.lines)
            EXPECT_TRUE(std::regex_match(ThinkingScore(line), std::regex(c.score))) << line;
        EXPECT_GE(run.lines.size(), 2u);
    }
}

// Whether a score a thinking line shows can be a mate distance: the side to
// move mates with a move of its own, after an odd number of plies, and is
// mated after an even number (xboard shows a mate in n plies as 32767 - n).
bool IsMateDistanceOfTheBoard(int shown) {
    if (std::abs(shown) <= 31067) return true;
    const int plies = 32767 - std::abs(shown);
    return shown > 0 ? plies % 2 == 1 : plies % 2 == 0;
}

// Every score a thinking line shows is one its search found. A bound (a
// fail high or low of an aspiration window, which these lines cannot mark)
// shows no mate distance it has not found, nor does an exact score taken
// from two searches that failed on one edge; and the line that ends a
// search shows a score of its own at the depth that found it, also when its
// node count or clock ran out in the first iteration.
TEST(ThinkingLineClaims, EveryScoreWasFound) {
    struct ThinkingCase {
        const char* name;
        std::vector<std::string> protocol;
        const char* fen;
        const char* go;
        const char* lastLine;  // the search's last line matches this
        const char* move;      // and its move line this
    };
    // The mates were counted by brute force with python-chess: white mates
    // in 6 (11 plies) on RookAndPawnsFen and in 5 (9 plies) on
    // QueenAndKnightFen, in no fewer moves, and black is mated in 6 (12
    // plies) on MatedInSixFen.
    const ThinkingCase cases[] = {
        // The fail high of e7d8r over the mate in 7 of b5b2 showed 32755,
        // a mate in 12 plies for the side to move.
        {"xboard, a mate in 6", Xboard, RookAndPawnsFen, "sd 8\ngo", "8 32756 .*", "move .*"},
        {"console, a mate in 6", Console, RookAndPawnsFen, "sd 8\ngo", "8 32756 .*", "move .*"},
        // A re-search that failed low where a null window had failed high
        // showed -32752, black mated in 15 plies, as exact.
        {"xboard, mated in 6", Xboard, MatedInSixFen, "sd 8\ngo", "8 -32755 .*", "move .*"},
        {"console, mated in 6", Console, MatedInSixFen, "sd 8\ngo", "8 -32755 .*", "move .*"},
        // Deeper down, a node's re-search above a null window's score failed
        // low there and showed 32747, a mate in 20 plies, as exact.
        {"xboard, a mate in 5 by queen and knight", Xboard, QueenAndKnightFen, "sd 9\ngo",
         "9 32758 .*", "move .*"},
        {"console, a mate in 5 by queen and knight", Console, QueenAndKnightFen, "sd 9\ngo",
         "9 32758 .*", "move .*"},
        // With the clock all but gone the search stopped at its first look
        // at it, 2002 nodes into the first iteration: "2 1114 0 2002 d5f3"
        // (its start score, 0, as it stood then), missing the mate in one.
        {"xboard, out of time in the first iteration", Xboard, TwoQueensFen,
         "time 1\notim 1\ngo", "[2-4] 32766 [0-9]+ [0-9]+ d8a5", "move d8a5"},
        {"console, out of time in the first iteration", Console, TwoQueensFen,
         "time 1\notim 1\ngo", "[2-4] 32766 [0-9]+ [0-9]+ d8a5", "move d8a5"},
    };
    for (const ThinkingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ThinkingRun run = RunThinking(c.protocol, c.fen, c.go);
        ASSERT_FALSE(run.lines.empty());
        for (const std::string& line : run.lines)
            EXPECT_TRUE(IsMateDistanceOfTheBoard(std::stoi(ThinkingScore(line)))) << line;
        EXPECT_TRUE(std::regex_match(run.lines.back(), std::regex(c.lastLine))) << run.lines.back();
        EXPECT_TRUE(std::regex_match(run.move, std::regex(c.move))) << run.move;
    }
}

}  // namespace
