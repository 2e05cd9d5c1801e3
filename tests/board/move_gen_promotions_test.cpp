#include "board/move_gen_promotions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/move_text.h"
#include "search/history.h"
#include "search/trans_table.h"
#include "support/generator_output.h"

namespace {

class PromotionGenerators : public CaptureScoringTest {};

std::string Generate(void (*generator)()) {
    const i32 start = 11;
    MoveStackTop = start;
    generator();
    return StackText(start);
}

struct GenerationCase {
    const char* fen;
    void (*generator)();
    const char* expected;
};

TEST_F(PromotionGenerators, OrderPiecesAndScores) {
    // White pawns on b7, e7 (blocked) and g7; the rook on a8 would take a
    // queen on b8, nothing guards g8; a knight on g8 checks the king on f6.
    const char* const whiteToMove = "r3n3/1P2P1P1/5k2/8/8/8/8/7K w - -";
    // Black pawns on c2 and f2, both promotion squares unguarded.
    const char* const blackToMove = "8/8/8/8/8/8/2p2p2/K6k b - -";
    const GenerationCase cases[] = {
        {whiteToMove, GenerateAllQuietPromotions,
         "g7g8q:107900 g7g8r:-128100 g7g8n:-128100 g7g8b:-128100 "
         "b7b8q:-128100 b7b8r:-128100 b7b8n:-128100 b7b8b:-128100"},
        {whiteToMove, GenerateQuietPromotions, "g7g8q:107900 g7g8n:-128100 b7b8q:-128100"},
        {whiteToMove, GenerateSafeQuietPromotions, "g7g8q:107900"},
        // What GenerateQuietPromotions leaves out: the checking knight on g8 is not here.
        {whiteToMove, GenerateQuietUnderPromotions,
         "g7g8r:-128100 g7g8b:-128100 b7b8r:-128100 b7b8n:-128100 b7b8b:-128100"},
        {blackToMove, GenerateAllQuietPromotions,
         "f2f1q:107900 f2f1r:-128100 f2f1n:-128100 f2f1b:-128100 "
         "c2c1q:107900 c2c1r:-128100 c2c1n:-128100 c2c1b:-128100"},
        {blackToMove, GenerateQuietPromotions, "f2f1q:107900 c2c1q:107900"},
        {blackToMove, GenerateSafeQuietPromotions, "f2f1q:107900 c2c1q:107900"},
        {blackToMove, GenerateQuietUnderPromotions,
         "f2f1r:-128100 f2f1n:-128100 f2f1b:-128100 c2c1r:-128100 c2c1n:-128100 c2c1b:-128100"},
        // Knight checks for Black: the king on d3 is a knight's move from c1.
        {"8/8/8/8/8/3K4/2p2p2/7k b - -", GenerateQuietPromotions,
         "f2f1q:107900 c2c1q:107900 c2c1n:-128100"},
        {"8/8/8/8/8/3K4/2p2p2/7k b - -", GenerateQuietUnderPromotions,
         "f2f1r:-128100 f2f1n:-128100 f2f1b:-128100 c2c1r:-128100 c2c1b:-128100"},
        // Pawns elsewhere, or blocked by a man of either side, yield nothing.
        {"4k3/8/P7/8/8/8/1p6/7K w - -", GenerateAllQuietPromotions, ""},
        {"1n2k1N1/1P4P1/8/8/8/8/8/4K3 w - -", GenerateAllQuietPromotions, ""},
        {"1n2k1N1/1P4P1/8/8/8/8/8/4K3 w - -", GenerateQuietUnderPromotions, ""},
    };
    for (const GenerationCase& c : cases) {
        Load(c.fen);
        EXPECT_EQ(Generate(c.generator), c.expected) << c.fen;
    }
}

TEST_F(PromotionGenerators, KnightPromotionOnlyWhenItChecks) {
    // e7e8 promotes; the knight on e8 attacks c7, d6, f6 and g7.
    struct KingCase {
        const char* fen;
        bool knight;
    };
    const KingCase cases[] = {
        {"8/4P3/3k4/8/8/8/8/K7 w - -", true},  {"8/4P3/5k2/8/8/8/8/K7 w - -", true},
        {"8/2k1P3/8/8/8/8/8/K7 w - -", true},  {"8/4P1k1/8/8/8/8/8/K7 w - -", true},
        {"8/4P3/4k3/8/8/8/8/K7 w - -", false}, {"8/4P3/8/8/8/4k3/8/K7 w - -", false},
    };
    for (const KingCase& c : cases) {
        Load(c.fen);
        MoveStackTop = 0;
        GenerateQuietPromotions();
        ASSERT_GE(MoveStackTop, 1) << c.fen;
        EXPECT_EQ(MoveStack[0].move, MakeMoveWord(E7, E8, PAWN, EMPTY, QUEEN)) << c.fen;
        EXPECT_EQ(MoveStackTop, c.knight ? 2 : 1) << c.fen;
        if (c.knight) {
            EXPECT_EQ(MoveStack[1].move, MakeMoveWord(E7, E8, PAWN, EMPTY, KNIGHT));
        }
    }
}

TEST_F(PromotionGenerators, RefusedQueenPromotionRankedByStatisticsUnderPromotionsNever) {
    Load("r3n3/1P2P1P1/5k2/8/8/8/8/7K w - -");
    // The promotion's statistics slot holds no promotion piece: queen and
    // knight promotions share it. Every try paid off.
    const i32 slot = (WHITE << 18) | (B7 << 12) | (B8 << 6) | PAWN;
    CaptureTries[slot] = 20;
    CaptureSuccess[slot] = 20;
    CaptureStatStamp[slot] = i16(TransAge);
    EXPECT_EQ(Generate(GenerateAllQuietPromotions),
              "g7g8q:107900 g7g8r:-128100 g7g8n:-128100 g7g8b:-128100 "
              "b7b8q:49900 b7b8r:-128100 b7b8n:-128100 b7b8b:-128100");
}

// The search lists some promotions with its captures and keeps the others
// back: the two lists split the full one, every promotion in exactly one
// of them and in the full list's order, wherever the enemy king stands.
TEST_F(PromotionGenerators, ListedAndKeptBackSplitEveryPromotion) {
    const char* const fens[] = {
        "r3n3/1P2P1P1/5k2/8/8/8/8/7K w - -", "8/8/8/8/8/3K4/2p2p2/7k b - -",
        "8/4P3/3k4/8/8/8/8/K7 w - -",        "8/4P3/4k3/8/8/8/8/K7 w - -",
        "8/1k6/8/8/8/7K/1p4p1/8 b - -",      "2k5/P6P/8/8/8/8/8/4K3 w - -",
    };
    const auto words = [](const std::string& text) {
        std::vector<std::string> list;
        std::istringstream in(text);
        for (std::string word; in >> word;) list.push_back(word);
        return list;
    };
    for (const char* fen : fens) {
        Load(fen);
        const std::vector<std::string> all = words(Generate(GenerateAllQuietPromotions));
        const std::vector<std::string> listed = words(Generate(GenerateQuietPromotions));
        const std::vector<std::string> keptBack = words(Generate(GenerateQuietUnderPromotions));
        ASSERT_FALSE(all.empty()) << fen;
        size_t inListed = 0, inKept = 0;
        for (const std::string& move : all) {
            if (inListed < listed.size() && listed[inListed] == move)
                inListed++;
            else if (inKept < keptBack.size() && keptBack[inKept] == move)
                inKept++;
            else
                ADD_FAILURE() << fen << ": " << move << " in neither list, or out of order";
        }
        EXPECT_EQ(inListed, listed.size()) << fen << ": listed twice or beyond the full list";
        EXPECT_EQ(inKept, keptBack.size()) << fen << ": kept back twice or beyond the full list";
    }
}

}  // namespace
