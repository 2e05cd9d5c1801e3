#include "driver/edit_mode.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/fen.h"
#include "board/position_check.h"
#include "driver/command_replies.h"
#include "driver/new_game.h"
#include "driver/search_input.h"
#include "search/history.h"
#include "search/trans_table.h"

namespace {

PieceType EditPieceType(char folded) {
    switch (folded) {
    case 'p': return PAWN;
    case 'n': return KNIGHT;
    case 'b': return BISHOP;
    case 'r': return ROOK;
    case 'q': return QUEEN;
    case 'k': return KING;
    default: return EMPTY;
    }
}

// Castling rights follow from kings and rooks on their home squares.
i32 CastlingFromHomeSquares() {
    auto at = [](Square sq, Side side, PieceType type) {
        return board.Squares[sq] == type && (board.Bitboards[0][side] & SquareBit(sq));
    };
    i32 flags = 0;
    if (at(E1, WHITE, KING)) {
        if (at(A1, WHITE, ROOK)) flags |= 2;
        if (at(H1, WHITE, ROOK)) flags |= 1;
    }
    if (at(E8, BLACK, KING)) {
        if (at(A8, BLACK, ROOK)) flags |= 8;
        if (at(H8, BLACK, ROOK)) flags |= 4;
    }
    return flags;
}

// Edits may leave the derived fields behind the squares: a second king
// placed and taken off again still owns the king square and the king set.
// Everything is built anew from the squares and side sets, which every
// edit keeps exact.
void RebuildFromSquares() {
    const Placement placement = CurrentPlacement();
    const i32 fiftyMoveCounter = board.FiftyMoveCounter;
    ClearBoard();
    for (Square sq = 0; sq < 64; sq++)
        if (placement.type[sq] != EMPTY) AddPiece(sq, placement.owner[sq], placement.type[sq]);
    board.FiftyMoveCounter = fiftyMoveCounter;
    ComputeMaterialIndex();
}

// The edited position as FEN, for the refusal that names it: castling as
// the home squares give it, no en passant, the side to move unchanged.
std::string EditedFen() {
    const i32 castling = board.CastlingFlags, ply = GamePly;
    board.CastlingFlags = CastlingFromHomeSquares();
    GamePly = 0;
    WriteFen(NoMove);
    board.CastlingFlags = castling;
    GamePly = ply;
    return FenText;
}

}  // namespace

i32 EditBoardMode(const CharSource& source) {
    const Board before = board;
    const i32 plyBefore = GamePly, basePlyBefore = GameBasePly;
    Side colour = WHITE;
    // A character read past a refused word, to be read again.
    i32 pushedBack = -1;
    auto nextChar = [&]() {
        const i32 c = pushedBack >= 0 ? pushedBack : source();
        pushedBack = -1;
        return c;
    };
    // A word that is no edit command is refused whole, up to the blank or
    // line end after it (or the "." that ends the edit), and reading goes on.
    auto endsWord = [](i32 c) { return c == '.' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::string word;
    auto refuseWord = [&]() {
        for (i32 c = nextChar(); c >= 0; c = nextChar()) {
            if (endsWord(c)) {
                pushedBack = c;
                break;
            }
            word += char(c);
        }
        RefuseCommand("bad edit command", word.c_str(), "Error");
    };

    for (;;) {
        const i32 input = nextChar();
        if (input < 0) break;
        const char c = FoldChar(char(input));
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c == '.') break;
        if (c == 'c') {
            colour = ChangeSide(colour);
            continue;
        }
        if (c == '#') {
            ClearBoard();
            continue;
        }
        word.assign(1, char(input));
        const PieceType type = EditPieceType(c);
        if (type == EMPTY && c != 'x') {
            refuseWord();
            continue;
        }
        const i32 fileInput = nextChar();
        if (fileInput < 0) break;
        const char fileLetter = FoldChar(char(fileInput));
        if (fileLetter < 'a' || fileLetter > 'h') {
            pushedBack = fileInput;
            refuseWord();
            continue;
        }
        word += char(fileInput);
        const i32 rankInput = nextChar();
        if (rankInput < 0) break;
        if (rankInput < '1' || rankInput > '8') {
            pushedBack = rankInput;
            refuseWord();
            continue;
        }
        const Square sq = MakeSquare(fileLetter - 'a', rankInput - '1');
        RemovePiece(sq);
        if (type != EMPTY) AddPiece(sq, colour, type);
    }

    RebuildFromSquares();
    if (const char* problem = PlacementProblem(CurrentPlacement())) {
        TellPositionRefused(problem, EditedFen(), PositionForAnalysis());
        board = before;
        GamePly = plyBefore;
        GameBasePly = basePlyBefore;
        return 0;
    }
    board.CastlingFlags = CastlingFromHomeSquares();
    // The game goes on from the edited position with its move count.
    SetUpGamePly = GamePliesPlayed();
    GamePly = 0;
    GameBasePly = 0;
    std::memset(HistoryScore, 0, sizeof HistoryScore);
    ClearKillers();
    TransAge = u16(TransAge + 3);
    return 1;
}
