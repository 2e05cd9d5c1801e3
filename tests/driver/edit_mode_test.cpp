/*
 * Drives the board editor from text and checks the board it leaves behind. The fixture's Edit
 * feeds a string to EditBoardMode one character per call and captures what it prints, while Fen
 * renders the resulting position through WriteFen for exact comparison. Each test first sets a
 * start position or FEN, then edits, then checks squares, piece counts, castling flags, game plies
 * and BoardInconsistency. Rejected edits must leave the Board byte for byte as it was.
 */
#include "driver/edit_mode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "board/fen.h"
#include "board/init_tables.h"
#include "board/make_move.h"
#include "search/trans_table.h"
#include "support/board_check.h"

namespace {

class EditMode : public ::testing::Test {
protected:
    void SetUp() override { InitEngineTables(); }
    // Feeds the text to edit mode and returns what it printed.
    static std::string Edit(const std::string& text) {
        // The reader lambda captures next by reference, so each call consumes one character.
        size_t next = 0;
        testing::internal::CaptureStdout();
        // Casting through u8 keeps bytes above 127 non-negative, so -1 comes back only after the
        // last character, which edit mode takes as the end of the edit.
        EditBoardMode([&]() -> i32 { return next < text.size() ? u8(text[next++]) : -1; });
        return testing::internal::GetCapturedStdout();
    }
    static std::string Fen() {
        // WriteFen leaves its text in FenText, which is copied out here.
        WriteFen(NoMove);
        return FenText;
    }
};

TEST_F(EditMode, ClearAndPlaceKings) {
    SetupStartPosition();
    const u16 age = TransAge;
    // A successful edit prints nothing at all.
    EXPECT_EQ(Edit("#\nKe1\nc\nke8\n.\n"), "");
    EXPECT_EQ(Fen(), "4k3/8/8/8/8/8/8/4K3 w - - ");
    EXPECT_EQ(board.CastlingFlags, 0);
    EXPECT_EQ(GamePly, 0);
    // The edit is expected to move TransAge on by exactly three; the u16 cast keeps the comparison
    // right if it wraps.
    EXPECT_EQ(TransAge, u16(age + 3));
    EXPECT_EQ(BoardInconsistency(), "");
}

TEST_F(EditMode, SideToMoveStaysAndCastlingComesFromHomeSquares) {
    ASSERT_EQ(ParseFen("4k3/8/8/8/8/8/8/4K3 b - -"), 1);
    Edit("Ra1Rh1 c ra8 .");
    EXPECT_EQ(board.SideToMove, BLACK);
    // Flags 1|2|8 follow from the men on home squares: two white rooks beside the e1 king give 1
    // and 2, and the black a8 rook gives 8.
    EXPECT_EQ(board.CastlingFlags, 1 | 2 | 8);
    EXPECT_EQ(BoardInconsistency(), "");
}

TEST_F(EditMode, PlacingOnAnOccupiedSquareReplacesTheMan) {
    SetupStartPosition();
    Edit("Nd1 c Qa7 xh8 .");
    EXPECT_EQ(board.Squares[D1], KNIGHT);
    EXPECT_EQ(board.PieceCount[QUEEN][WHITE], 0);
    EXPECT_EQ(board.PieceCount[KNIGHT][WHITE], 3);
    EXPECT_EQ(board.PieceCount[QUEEN][BLACK], 2);
    EXPECT_EQ(board.PieceCount[PAWN][BLACK], 7);
    EXPECT_EQ(board.Squares[H8], EMPTY);
    // Start material 3900 minus the d1 queen plus the knight that replaced it.
    EXPECT_EQ(board.Material[WHITE], 3900 - 900 + 300);
    EXPECT_EQ(board.MaterialIndex, MaterialIndexNone);
    EXPECT_EQ(board.CastlingFlags, 1 | 2 | 8);
    EXPECT_EQ(BoardInconsistency(), "");
}

TEST_F(EditMode, ErrorsAreReportedAndReadingGoesOn) {
    struct Case { const char* input; const char* output; const char* fen; };
    const Case cases[] = {
        // A bad file letter is consumed; the next character is a new command.
        {"#Ke1 Pz2 cke8 .", "Error\n", "4k3/8/8/8/8/8/8/4K3 w - - "},
        {"#Ke1 Pe9 cke8 .", "Error\n", "4k3/8/8/8/8/8/8/4K3 w - - "},
        {"#Ke1 ? cke8 Pe2 .", "Error\n", "4k3/8/8/8/8/8/4p3/4K3 w - - "},
    };
    // The third case shows that an unknown character like '?' prints Error once, and the following
    // 'c' still switches the colour for ke8 and Pe2.
    for (const Case& c : cases) {
        SetupStartPosition();
        EXPECT_EQ(Edit(c.input), c.output) << c.input;
        EXPECT_EQ(Fen(), c.fen) << c.input;
        EXPECT_EQ(BoardInconsistency(), "") << c.input;
    }
}

TEST_F(EditMode, EndOfInputClosesTheEdit) {
    SetupStartPosition();
    EXPECT_EQ(Edit("#Ke1 cke8 Qd"), "");
    EXPECT_EQ(Fen(), "4k3/8/8/8/8/8/8/4K3 w - - ");
    EXPECT_EQ(BoardInconsistency(), "");
}

TEST_F(EditMode, UnplayableResultRestoresThePositionBefore) {
    const char* const inputs[] = {"#Ke1 .", "#Ke1 Kd1 cke8 .", "cPa8 .", "#Ke1 cke8 Qe2 .",
                                  "Pa3Pb3Pc3Pd3Pe3Pf3Pg3Ph3Pa4 ."};
    for (const char* input : inputs) {
        SetupStartPosition();
        // Playing e2e4 first gives GamePly 1, so the test can check that a rejected edit keeps the
        // game record.
        MakeMove(MakeMoveWord(E2, E4, PAWN), 1);
        const Board before = board;
        const std::string printed = Edit(input);
        EXPECT_EQ(printed.rfind("Illegal position", 0), 0u) << input << ": " << printed;
        // Comparing raw bytes catches any field left changed, not only the ones checked by name.
        EXPECT_EQ(std::memcmp(&before, &board, sizeof(Board)), 0) << input;
        EXPECT_EQ(BoardInconsistency(), "") << input;
        EXPECT_EQ(GamePly, 1) << input;
        EXPECT_EQ(GameBasePly, 0) << input;
    }
    // A set-up double step stays the set-up ply of the position kept.
    ASSERT_EQ(ParseFen("4k3/8/8/8/4P3/8/8/4K3 b - e4"), 1);
    EXPECT_EQ(Edit("#Ke1 ."), "Illegal position: each side needs exactly one king\n");
    // GameBasePly 1 comes from the FEN's black-to-move set-up and survives the refusal.
    EXPECT_EQ(GamePly, 1);
    EXPECT_EQ(GameBasePly, 1);
    // An accepted edit starts the game record anew.
    Edit("Nb1 .");
    EXPECT_EQ(GamePly, 0);
    EXPECT_EQ(GameBasePly, 0);
}

// A king placed beside the one already there and taken off again, or
// replaced by another man, leaves the board as if it had never stood there:
// king squares, king sets and every other derived field follow the squares.
TEST_F(EditMode, ASecondKingLeavesNoTrace) {
    struct Case { const char* input; const char* fen; };
    const Case cases[] = {
        {"Ka4 xa4 .", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - "},
        {"Ka4 Na4 xb1 .", "rnbqkbnr/pppppppp/8/8/N7/8/PPPPPPPP/R1BQKBNR w KQkq - "},
        {"Ka4 xe1 Ke1 xa4 .", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - "},
        // The old king goes and the new one stays.
        {"Ka4 xe1 .", "rnbqkbnr/pppppppp/8/8/K7/8/PPPPPPPP/RNBQ1BNR w kq - "},
        {"c ka5 xe8 xa5 ke7 .", "rnbq1bnr/ppppkppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - "},
    };
    for (const Case& c : cases) {
        SetupStartPosition();
        EXPECT_EQ(Edit(c.input), "") << c.input;
        EXPECT_EQ(Fen(), c.fen) << c.input;
        EXPECT_EQ(BoardInconsistency(), "") << c.input;
        // For each side, the king square, its square contents and its king bitboard must all
        // agree.
        for (Side side : {WHITE, BLACK}) {
            EXPECT_EQ(board.Squares[board.KingSquare[side]], KING) << c.input;
            EXPECT_EQ(board.Bitboards[KING][side], SquareBit(board.KingSquare[side])) << c.input;
        }
    }
}

}  // namespace
