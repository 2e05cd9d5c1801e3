// The board record and the routines that build a position piece by piece.
#include "board/board.h"

#include <cstdio>
#include <cstring>

#include "board/game_record.h"
#include "board/keys.h"
#include "board/modes.h"
#include "board/pst.h"
#include "board/search_state.h"

// The one position that every routine here reads and changes in place. The move stack and its top
// are kept beside it.
Board board;
MoveStackEntry MoveStack[MoveStackSize];
i32 MoveStackTop;

// Zeroes the counters, hash keys, piece sets and occupancy tables. KingSquare, SideToMove and
// CastlingFlags are left as they were, so callers must set them afterwards. Kings are not tracked
// in PieceCount, which is why that loop leaves KING out.
void ClearBoard() {
    board.PstOpeningSum = 0;
    board.PstEndgameSum = 0;
    board.MaterialIndex = 0;
    for (PieceType type : {KNIGHT, PAWN, ROOK, BISHOP, QUEEN})
        board.PieceCount[type][WHITE] = board.PieceCount[type][BLACK] = 0;
    board.FiftyMoveCounter = 0;
    board.HashKey = 0;
    board.PawnHashKey = 0;
    // Index 0 holds each side's set of all its pieces, as AddPiece fills it. The other indexes are
    // indexed by piece type.
    for (PieceType type : {0, 1, 2, 3, 5, 6, 7})
        board.Bitboards[type][WHITE] = board.Bitboards[type][BLACK] = 0;
    board.StraightSliders = 0;
    board.DiagonalSliders = 0;
    std::memset(board.RankOccupancy, 0, sizeof board.RankOccupancy);
    std::memset(board.FileOccupancy, 0, sizeof board.FileOccupancy);
    std::memset(board.AntiDiagonalOccupancy, 0, sizeof board.AntiDiagonalOccupancy);
    std::memset(board.DiagonalOccupancy, 0, sizeof board.DiagonalOccupancy);
    std::memset(board.Squares, 0, sizeof board.Squares);
    board.PieceTotal = 0;
    for (Side side : {WHITE, BLACK}) {
        board.NonPawnUnits[side] = 0;
        board.Material[side] = 0;
        board.MinorCount[side] = 0;
        board.MajorUnits[side] = 0;
    }
}

// Updates every running total, key and set for one piece on one square. The king counts toward
// PieceTotal, the hash key, the occupancy and its own set, but not toward material, piece counts
// or the material index.
void AddPiece(Square square, Side side, PieceType type) {
    const u64 bit = SquareBit(square);
    board.PieceTotal += 1;
    if (type != KING) {
        board.Material[side] += PieceValue[type];
        if (type == ROOK) board.MajorUnits[side] += 1;
        if (type == QUEEN) board.MajorUnits[side] += 2;
        if (type == KNIGHT || type == BISHOP) board.MinorCount[side] += 1;
    }
    // Both square-table sums are kept from Black's side. A black piece adds its table value and a
    // white piece subtracts its own, so a white piece whose table value is 12 lowers the sum by
    // 12. The i16 casts bring each result back to the field's width.
    if (side == BLACK) {
        board.PstOpeningSum = i16(board.PstOpeningSum + PstOpening[type][BLACK][square]);
        board.PstEndgameSum = i16(board.PstEndgameSum + PstEndgame[type][BLACK][square]);
    } else {
        board.PstOpeningSum = i16(board.PstOpeningSum - PstOpening[type][WHITE][square]);
        board.PstEndgameSum = i16(board.PstEndgameSum - PstEndgame[type][WHITE][square]);
    }
    board.Bitboards[0][side] |= bit;
    board.Squares[square] = type;
    SetOccupancy(square);
    board.HashKey ^= ZobristPiece[side][type][square];

    // The king's set is assigned rather than or-ed, so a second king of one side replaces the
    // first in that set and in KingSquare. The occupancy set keeps both squares.
    if (type == KING) {
        board.Bitboards[KING][side] = bit;
        board.KingSquare[side] = square;
        return;
    }
    board.Bitboards[type][side] |= bit;
    board.PieceCount[type][side] += 1;
    board.NonPawnUnits[side] += PieceUnits[type];
    if (type & 1 && IsSlider(type)) board.StraightSliders ^= bit;
    if (type & 2 && IsSlider(type)) board.DiagonalSliders ^= bit;
    if (type == PAWN) board.PawnHashKey ^= ZobristPiece[side][PAWN][square];

    // The signature holds at most two of each piece and eight pawns per side;
    // anything beyond marks the material as outside the table for good.
    const i32 limit = type == PAWN ? 9 : 3;
    // The count is tested after it is raised. Adding a third knight makes its count 3, which is
    // not below 3, and a ninth pawn makes 9, which is not below 9; either sets MaterialIndexNone.
    // Once the index is MaterialIndexNone, later additions never leave it.
    if (board.MaterialIndex != MaterialIndexNone && board.PieceCount[type][side] < limit)
        board.MaterialIndex += MaterialDigit[type][side];
    else
        board.MaterialIndex = MaterialIndexNone;
}

// Rebuilds the index from the piece counts. Unlike AddPiece, this can bring a position back into
// the table: once a third knight is removed, a count of two yields a valid index again.
void ComputeMaterialIndex() {
    i32 index = 0;
    for (Side side : {WHITE, BLACK}) {
        for (PieceType type : {KNIGHT, PAWN, ROOK, BISHOP, QUEEN}) {
            const i32 count = board.PieceCount[type][side];
            if (count > (type == PAWN ? 8 : 2)) {
                board.MaterialIndex = MaterialIndexNone;
                return;
            }
            index += count * MaterialDigit[type][side];
        }
    }
    if (index > MaterialIndexNone) std::printf("Error when indexing material!\n");
    board.MaterialIndex = index;
}

// Builds the initial position through AddPiece, so every total and key comes out as it does in
// play. The last search's score is kept in UCI and Fritz modes.
void SetupStartPosition() {
    static const PieceType backRank[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
    if (!UciMode && !FritzMode) {
        LastSearchScore = 0;
        LastSearchSide = 0;
    }
    GamePly = 0;
    GameBasePly = 0;
    SetUpGamePly = 0;
    ClearBoard();
    for (i32 file = 0; file < 8; file++) AddPiece(MakeSquare(file, 0), WHITE, backRank[file]);
    for (i32 file = 0; file < 8; file++) AddPiece(MakeSquare(file, 1), WHITE, PAWN);
    for (i32 file = 0; file < 8; file++) AddPiece(MakeSquare(file, 7), BLACK, backRank[file]);
    for (i32 file = 0; file < 8; file++) AddPiece(MakeSquare(file, 6), BLACK, PAWN);
    board.KingSquare[WHITE] = E1;
    board.KingSquare[BLACK] = E8;
    board.SideToMove = WHITE;
    // 15 sets all four castling bits, which the FEN writer reads as 1 for K, 2 for Q, 4 for k and
    // 8 for q.
    board.CastlingFlags = 15;
}

// An empty square changes nothing. The owner is read from Black's occupancy set, so any piece
// outside it is treated as White. The material index is recomputed in full at the end rather than
// reversed digit by digit.
void RemovePiece(Square square) {
    const PieceType type = board.Squares[square];
    if (type == EMPTY) return;
    const u64 bit = SquareBit(square);
    const Side side = board.Bitboards[0][BLACK] & bit ? BLACK : WHITE;
    board.PieceTotal -= 1;
    if (type != KING) {
        board.Material[side] -= PieceValue[type];
        if (type == ROOK) board.MajorUnits[side] -= 1;
        if (type == QUEEN) board.MajorUnits[side] -= 2;
        if (type == KNIGHT || type == BISHOP) board.MinorCount[side] -= 1;
        board.PieceCount[type][side] -= 1;
        board.NonPawnUnits[side] -= PieceUnits[type];
    }
    if (side == BLACK) {
        board.PstOpeningSum = i16(board.PstOpeningSum - PstOpening[type][BLACK][square]);
        board.PstEndgameSum = i16(board.PstEndgameSum - PstEndgame[type][BLACK][square]);
    } else {
        board.PstOpeningSum = i16(board.PstOpeningSum + PstOpening[type][WHITE][square]);
        board.PstEndgameSum = i16(board.PstEndgameSum + PstEndgame[type][WHITE][square]);
    }
    // Clear, never toggle: the sets may disagree after a doubled king.
    board.Bitboards[0][side] &= ~bit;
    board.Bitboards[type][side] &= ~bit;
    board.StraightSliders &= ~bit;
    board.DiagonalSliders &= ~bit;
    board.Squares[square] = EMPTY;
    ClearOccupancy(square);
    board.HashKey ^= ZobristPiece[side][type][square];
    if (type == PAWN) board.PawnHashKey ^= ZobristPiece[side][PAWN][square];
    ComputeMaterialIndex();
}
