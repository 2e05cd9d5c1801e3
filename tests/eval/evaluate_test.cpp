#include "eval/evaluate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/legal_moves.h"
#include "board/make_move.h"
#include "board/random.h"
#include "eval/eval_cache.h"
#include "eval/eval_info.h"
#include "eval/eval_params.h"
#include "eval/material_table.h"
#include "eval/pawn_structure.h"
#include "eval/personality.h"
#include "search/hash_tables.h"
#include "search/search_limits.h"
#include "support/eval_positions.h"

namespace {

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

std::string ShippedValuesPath() { return std::string(KORVALENT_SOURCE_DIR) + "/values.txt"; }

class Evaluation : public EvalTest {
protected:
    void SetUp() override {
        EvalTest::SetUp();
        ClearEvalCache();
    }
    void TearDown() override {
        EvalTest::TearDown();
        ClearEvalCache();
    }
    static void ResetCaches() {
        ClearPawnHash();
        ClearEvalCache();
    }
    static void UseShippedValues() {
        ASSERT_TRUE(LoadValuesFrom(ShippedValuesPath().c_str()));
        DeriveEvalTables();
        ResetCaches();
    }

    // The score for the side to move, the engine playing that side as the
    // "evl" command has it.
    static i32 EvaluateFen(const std::string& fen) {
        EXPECT_EQ(ParseFen(fen.c_str()), 1) << fen;
        EngineSide = board.SideToMove;
        i32 score = EvalScoreMissing;
        Evaluate(&score);
        return score;
    }
};

// ---------------------------------------------------------------------------
// Fixed points.

TEST_F(Evaluation, StartPositionIsTheTempoAlone) {
    for (bool shipped : {false, true}) {
        if (shipped) UseShippedValues();
        for (const char* fen : {StartFen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -"}) {
            EXPECT_EQ(EvaluateFen(fen), 9) << fen << (shipped ? " with values.txt" : "");
            EXPECT_EQ(board.current_phase, 0);
            EXPECT_EQ(eval_info.scale, 6300);
            EXPECT_EQ(eval_info.symmetric, 1);
            EXPECT_EQ(eval_info.cacheable, 1);
        }
    }
}

// Mirror-symmetric positions without queens: every black-minus-white term
// cancels, and what is left is the tempo of the phase plus the mover's share
// of its king attack.
TEST_F(Evaluation, TempoFallsAsPiecesComeOff) {
    const char* fens[] = {
        "r1b1kbnr/pppp1ppp/2n5/4p3/4P3/2N5/PPPP1PPP/R1B1KBNR w KQkq -",
        "r3k2r/ppp2ppp/2n5/3pp3/3PP3/2N5/PPP2PPP/R3K2R w KQkq -",
        "4k3/pp3ppp/2n5/8/8/2N5/PP3PPP/4K3 w - -",
        "2r1k3/pp3ppp/8/8/8/8/PP3PPP/2R1K3 w - -",
        "r3k3/pp3ppp/2b5/8/8/2B5/PP3PPP/R3K3 w - -",
        "6k1/5ppp/8/8/8/8/5PPP/6K1 w - -",
    };
    for (const char* whiteFen : fens) {
        for (const std::string& fen : {std::string(whiteFen), ColourFlippedFen(whiteFen)}) {
            const i32 score = EvaluateFen(fen);
            const i32 phase = board.current_phase;
            const i32 tempo = 8 - ((phase - 1) >> 6) + eval_info.tempo_bonus[board.SideToMove];
            EXPECT_EQ(score, tempo) << fen << " phase " << phase;
        }
    }
    // Kings and pawns only: phase 256, tempo 5.
    EXPECT_EQ(EvaluateFen("6k1/5ppp/8/8/8/8/5PPP/6K1 b - -"), 5);
}

TEST_F(Evaluation, EdgeCasesOfTheDriver) {
    // One pawn each and nothing else, no clear edge: 0, before any king work.
    EXPECT_EQ(EvaluateFen("8/4k3/4p3/8/8/4P3/4K3/8 w - -"), 0);
    EXPECT_EQ(eval_info.shelter_penalty[WHITE], 0);
    EXPECT_EQ(eval_info.king_zone[WHITE], 0u);

    // A pure pawn ending never reaches the piece terms and is not symmetric.
    EvaluateFen("8/5k2/5p2/1p6/1P6/5P2/5K2/8 w - -");
    EXPECT_EQ(eval_info.symmetric, 0);
    EXPECT_EQ(eval_info.attacked_by[WHITE] | eval_info.attacked_by[BLACK], 0u);
    EXPECT_EQ(eval_info.scale, 6300);
    EXPECT_NE(eval_info.king_zone[WHITE], 0u);

    // With more than 14 units each no scale factor applies.
    EvaluateFen("r2qk2r/ppp2ppp/2n5/3p4/3P4/2N5/PP3PPP/R2QK2R w KQkq -");
    EXPECT_EQ(eval_info.scale, 6300);

    // A recognised ending finishes early: king and pawn against king.
    EXPECT_EQ(EvaluateFen("k7/8/1K6/1P6/8/8/8/8 w - -"), 700);
}

TEST_F(Evaluation, KingAttackReadsBoundedTables) {
    // Eight black queens a knight's jump from the white king: far more attack
    // points than the danger table has entries.
    for (bool shipped : {false, true}) {
        if (shipped) UseShippedValues();
        EvaluateFen("7k/8/2q1q3/1q3q2/3K4/1q3q2/R1q1q3/Q7 w - -");
        EXPECT_EQ(eval_info.danger[BLACK], 127);
        EXPECT_GE(eval_info.attacker_count[BLACK], 5);
        const i32 shelter = eval_info.shelter_penalty[WHITE];
        i32 expected =
            i32((i64(AttackerCountWeight[std::min(eval_info.attacker_count[BLACK], 16)]) *
                 DangerWeight[127] * ShelterWeight[shelter]) >>
                15);
        expected = (expected * 10347) >> 13;
        EXPECT_EQ(eval_info.king_attack[BLACK], expected);
        EXPECT_EQ(eval_info.tempo_bonus[BLACK], expected >> 3);
    }
}

// ---------------------------------------------------------------------------
// Colour symmetry: the same position with colours exchanged scores the same
// for the side to move.

struct Seed {
    const char* fen;
    i32 plies;  // random legal moves played from it, each position tested
};

const Seed SymmetrySeeds[] = {
    // Openings and middlegames.
    {StartFen, 24},
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -", 20},
    {"rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq -", 20},
    {"rnbqkb1r/ppp1pppp/5n2/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq -", 20},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 20},
    {"r2q1rk1/pp2bppp/2n1pn2/3p4/3P1B2/2NBPN2/PP3PPP/R2Q1RK1 w - -", 20},
    {"2kr3r/ppp1qppp/2n1bn2/2b1p3/4P3/2NP1N2/PPPBBPPP/R2QK2R w KQ -", 16},
    {"r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - -", 16},
    {"6k1/5ppp/8/8/8/8/1q3PPP/3R2K1 w - -", 12},
    {"r4rk1/1b3ppp/pq2p3/1p1nP3/3N4/P1Q5/1P3PPP/R2R2K1 w - -", 16},
    // Endings with pieces: the scaling rules.
    {"8/5k2/8/8/8/8/P4K2/r7 w - -", 12},
    {"8/8/5k2/r7/P7/8/5K2/1R6 w - -", 12},
    {"8/5kp1/6p1/8/3B4/1b6/5PP1/6K1 w - -", 12},
    {"8/8/3k4/8/8/3K4/8/2R1r3 w - -", 8},
    {"8/5k2/8/3r4/8/2BK4/8/3R4 w - -", 10},
    {"8/2k5/8/3n4/8/2NBK3/8/8 w - -", 10},
    {"8/5k2/5p2/8/8/2N2P2/5K2/5b2 w - -", 12},
    {"6k1/5ppp/8/8/8/8/2r2PPP/3R2K1 w - -", 12},
    {"3q2k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - -", 12},
    {"8/pp3k2/8/8/8/8/PP3K2/2B2n2 w - -", 12},
    // Endings of the low-material recognisers.
    {"k7/8/1K6/1P6/8/8/8/8 w - -", 8},
    {"8/8/8/4k3/8/8/4P3/4K3 w - -", 10},
    {"8/8/8/8/6k1/8/1PK5/7r w - -", 8},
    {"8/8/8/8/8/4k3/P1K5/7r b - -", 8},
    {"8/1k6/8/8/8/8/p7/1K4Q1 w - -", 6},
    {"8/8/8/8/8/3k4/2p5/4K2Q w - -", 6},
    {"8/8/8/3k4/2p1p3/4B3/3K4/5b2 w - -", 8},
    {"8/8/8/2k5/8/2KB4/1P6/5n2 w - -", 8},
    {"7k/8/6K1/8/8/8/8/1B4N1 w - -", 8},
    {"7k/5K2/6P1/8/8/8/8/8 w - -", 6},
    {"8/8/8/8/8/6k1/6p1/6K1 w - -", 4},
    {"k7/P7/K7/8/8/8/8/8 w - -", 4},
    {"8/8/4k3/p7/4P3/8/8/6K1 w - -", 8},
    {"1k6/8/8/8/8/8/P7/1KB5 w - -", 8},
    // Pawn endings and races.
    {"8/5k2/5p2/1p6/1P6/5P2/5K2/8 w - -", 12},
    {"8/pp4k1/8/8/8/8/6PP/2K5 w - -", 12},
    {"8/3k4/8/8/P6p/8/8/4K3 w - -", 12},
    {"8/4P3/8/8/8/8/8/k6K w - -", 4},
    {"4k3/8/8/PP6/8/8/6pp/4K3 w - -", 8},
    {"8/8/2k5/8/1p6/8/5PK1/5n2 w - -", 10},
};

// ScaleDrawishEnding and ScaleEndgameScore shift right by 8, rounding toward
// minus infinity, so their results for mirrored scores may differ by one.
bool ScalesByShift() {
    const i32 pawns = board.PieceCount[PAWN][WHITE] + board.PieceCount[PAWN][BLACK];
    const bool bothHeavy = board.NonPawnUnits[WHITE] > EndingUnitsWithoutQueen &&
                           board.NonPawnUnits[BLACK] > EndingUnitsWithoutQueen;
    return (pawns == 1 || pawns == 3) && !bothHeavy &&
           board.NonPawnUnits[WHITE] + board.NonPawnUnits[BLACK] > 0;
}

// Positions from the seeds and from random games played out of them.
std::vector<std::string> SymmetryPositions() {
    std::vector<std::string> fens;
    RandomGenerator random;
    for (const Seed& seed : SymmetrySeeds) {
        EXPECT_EQ(ParseFen(seed.fen), 1) << seed.fen;
        WriteFen(0);
        fens.push_back(FenText);
        for (i32 ply = 0; ply < seed.plies; ply++) {
            MoveStackTop = 0;
            GenerateLegalMoves(0);
            if (MoveStackTop == 0) break;
            MakeMove(MoveStack[random.Next() % MoveStackTop].move, 1);
            WriteFen(0);
            fens.push_back(FenText);
        }
        MoveStackTop = 0;
    }
    return fens;
}

TEST_F(Evaluation, ColourSymmetryOverManyPositions) {
    const std::vector<std::string> fens = SymmetryPositions();
    ASSERT_GE(fens.size(), 300u);
    for (bool shipped : {false, true}) {
        if (shipped) UseShippedValues();
        i32 compared = 0;
        for (const std::string& fen : fens) {
            const std::string flipped = ColourFlippedFen(fen);
            const i32 score = EvaluateFen(fen);
            const bool queenAgainstFPawn = QueenAgainstFPawn();
            const bool shiftScaled = ScalesByShift();
            const i32 mirrored = EvaluateFen(flipped);
            if (queenAgainstFPawn) continue;
            compared++;
            if (shiftScaled)
                EXPECT_LE(std::abs(score - mirrored), 1) << fen << " / " << flipped;
            else
                EXPECT_EQ(score, mirrored) << fen << " / " << flipped;
        }
        EXPECT_GE(compared, 280);
    }
}

// The known exception: with the queen against a pawn on f2 the two colours'
// rules look at different king squares. White king e3, black king f1,
// Black to move is a draw; the colour-exchanged position (white king f8,
// black king e6) is not.
TEST_F(Evaluation, QueenAgainstFPawnRulesAreNotMirrored) {
    const std::string fen = "7Q/8/8/8/8/4K3/5p2/5k2 b - -";
    EXPECT_EQ(EvaluateFen(fen), 0);
    EXPECT_NE(EvaluateFen(ColourFlippedFen(fen)), 0);
}

// ---------------------------------------------------------------------------
// The score for the other side to move that the cache derives from score_sum.

TEST_F(Evaluation, ScoreSumGivesTheOtherSideToMove) {
    const std::vector<std::string> fens = SymmetryPositions();
    i32 checked = 0;
    for (const std::string& fen : fens) {
        const i32 score = EvaluateFen(fen);
        if (!eval_info.symmetric || eval_info.scale != 6300 || !eval_info.cacheable) continue;
        const Side mover = board.SideToMove;
        const i32 derived = eval_info.score_sum - score;
        const i32 moverTempoBonus = eval_info.tempo_bonus[mover];
        // Same position, other side to move, the engine still on the first
        // mover's side.
        std::string other = fen;
        other[other.find(' ') + 1] = mover == WHITE ? 'b' : 'w';
        // The side that just moved may be giving check: no such position.
        testing::internal::CaptureStdout();
        const i32 parsed = ParseFen(other.c_str());
        testing::internal::GetCapturedStdout();
        if (parsed != 1) continue;
        EngineSide = mover;
        i32 actual = EvalScoreMissing;
        Evaluate(&actual);
        if (!eval_info.symmetric || eval_info.scale != 6300) continue;
        // The derived score carries the first mover's tempo.
        EXPECT_EQ(derived, actual - eval_info.tempo_bonus[mover ^ 1] + moverTempoBonus) << fen;
        checked++;
    }
    EXPECT_GE(checked, 100);
}

// ---------------------------------------------------------------------------
// Parameter file round trip.

TEST_F(Evaluation, WrittenValuesReadBackToTheSameEvaluation) {
    UseShippedValues();
    const std::vector<std::string> fens = SymmetryPositions();
    std::vector<i32> before;
    for (const std::string& fen : fens) before.push_back(EvaluateFen(fen));

    // A new file: writing never replaces one whose numbers were not loaded.
    char dir[] = "/tmp/korvalent_values_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/values.txt";
    ASSERT_TRUE(WriteValuesTo(path.c_str()));
    SetBuiltInEvalParams();
    DeriveEvalTables();
    ASSERT_TRUE(LoadValuesFrom(path.c_str()));
    DeriveEvalTables();
    ResetCaches();
    std::remove(path.c_str());
    rmdir(dir);

    for (size_t i = 0; i < fens.size(); i++) EXPECT_EQ(EvaluateFen(fens[i]), before[i]) << fens[i];
}

// ---------------------------------------------------------------------------
// The evaluation cache.

TEST_F(Evaluation, CacheKeepsBothScoresAndTheLastFullRecord) {
    ASSERT_EQ(ParseFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -"), 1);
    EngineSide = WHITE;
    EXPECT_EQ(ProbeEvalCache(), EvalScoreMissing);
    const i32 first = CachedEvaluate();
    const EvalInfo afterFirst = eval_info;
    ASSERT_EQ(afterFirst.symmetric, 1);

    // A full evaluation of another position, then a hit on the first: the
    // cached fields come back, the rest is what the last evaluation left.
    ASSERT_EQ(ParseFen(StartFen), 1);
    i32 other = EvalScoreMissing;
    Evaluate(&other);
    const EvalInfo afterStart = eval_info;
    ASSERT_EQ(ParseFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -"), 1);
    EXPECT_EQ(ProbeEvalCache(), first);
    EXPECT_EQ(eval_info.material, afterFirst.material);
    EXPECT_EQ(eval_info.attacked_by[WHITE], afterFirst.attacked_by[WHITE]);
    EXPECT_EQ(eval_info.alert_squares[BLACK], afterFirst.alert_squares[BLACK]);
    EXPECT_EQ(eval_info.optimism[BLACK], afterFirst.optimism[BLACK]);
    EXPECT_EQ(eval_info.danger[WHITE], afterStart.danger[WHITE]);
    EXPECT_EQ(eval_info.king_zone[WHITE], afterStart.king_zone[WHITE]);

    // The other side to move was stored from score_sum.
    board.SideToMove = BLACK;
    EXPECT_EQ(ProbeEvalCache(), afterFirst.score_sum - first);
}

TEST_F(Evaluation, CacheIsClearedForANewPersonalityOrEngineSide) {
    const auto filled = [] {
        ASSERT_EQ(ParseFen(StartFen), 1);
        CachedEvaluate();
    };
    EngineSide = WHITE;
    filled();
    ASSERT_NE(ProbeEvalCache(), EvalScoreMissing);

    // Equal weights: the side the engine plays does not matter.
    EngineSide = BLACK;
    ClearEvalCacheIfSideChanged();
    EXPECT_NE(ProbeEvalCache(), EvalScoreMissing);

    // A changed weight clears the cache at once.
    SetPersonality(PersonalityTrait::Aggressivity, 150);
    EXPECT_EQ(ProbeEvalCache(), EvalScoreMissing);
    // Setting the same value again keeps it.
    filled();
    SetPersonality(PersonalityTrait::Aggressivity, 150);
    EXPECT_NE(ProbeEvalCache(), EvalScoreMissing);

    // Unequal weights: a search for the other side starts with a clear cache,
    // one for the same side keeps it.
    ClearEvalCacheIfSideChanged();
    EXPECT_NE(ProbeEvalCache(), EvalScoreMissing);
    EngineSide = WHITE;
    ClearEvalCacheIfSideChanged();
    EXPECT_EQ(ProbeEvalCache(), EvalScoreMissing);
    SetDefaultPersonality();
}

TEST_F(Evaluation, UncacheableResultsAreNotStored) {
    // Both sides cannot win: the draw value depends on the engine's side.
    ASSERT_EQ(ParseFen("8/8/4k3/8/8/3NK3/8/8 w - -"), 1);
    EngineSide = WHITE;
    DrawScore = 25;
    EXPECT_EQ(CachedEvaluate(), 25);
    EXPECT_EQ(eval_info.cacheable, 0);
    EXPECT_EQ(ProbeEvalCache(), EvalScoreMissing);
}

}  // namespace
