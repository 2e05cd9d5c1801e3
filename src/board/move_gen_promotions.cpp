// Promotions without capture, in four flavours that differ in the pieces
// offered and in whether the exchange test filters them.
#include "board/move_gen_promotions.h"

#include "board/attacks.h"
#include "board/board.h"
#include "board/move_gen_captures.h"
#include "board/static_exchange.h"

namespace {

constexpr u64 SeventhRank[2] = {0x00FF000000000000ull, 0x000000000000FF00ull};
// The pieces a pawn may become, in the order every generator lists them.
constexpr PieceType PromotionOrder[] = {QUEEN, ROOK, KNIGHT, BISHOP};

inline void Append(i32& top, Move move) {
    MoveStack[top].move = move;
    MoveStack[top].score = ScoreCapture(move);
    top += 1;
}

// Calls appendFor(from, to) for every pawn of the side to move that can step
// onto the last rank, from the highest square down.
template <typename AppendFor>
inline void ForEachFreePromotion(AppendFor appendFor) {
    const Side side = board.SideToMove;
    const u64 empty = ~(board.Bitboards[0][WHITE] | board.Bitboards[0][BLACK]);
    const i32 step = side == WHITE ? 8 : -8;
    u64 pawns = board.Bitboards[PAWN][side] & SeventhRank[side];
    pawns &= side == WHITE ? empty >> 8 : empty << 8;
    while (pawns) {
        const Square from = HighestSquare(pawns);
        pawns ^= SquareBit(from);
        appendFor(from, from + step);
    }
}

// The one rule for the promotions the search lists with the captures: the
// queen, and the knight when it checks the enemy king. Every other
// under-promotion is kept back until the node would be mated without it.
inline bool ListedWithCaptures(PieceType promotion, Square to, u64 enemyKing) {
    return promotion == QUEEN || (promotion == KNIGHT && (KnightAttacks[to] & enemyKing) != 0);
}

// The promotions on the listed side of that rule (listed true) or on the
// kept-back side (listed false), in the order of GenerateAllQuietPromotions.
void GeneratePromotionsListed(bool listed) {
    i32 top = MoveStackTop;
    const u64 enemyKing = board.Bitboards[KING][ChangeSide(board.SideToMove)];
    ForEachFreePromotion([&top, enemyKing, listed](Square from, Square to) {
        for (PieceType promotion : PromotionOrder)
            if (ListedWithCaptures(promotion, to, enemyKing) == listed)
                Append(top, MakeMoveWord(from, to, PAWN, EMPTY, promotion));
    });
    MoveStackTop = top;
}

}  // namespace

void GenerateAllQuietPromotions() {
    i32 top = MoveStackTop;
    ForEachFreePromotion([&top](Square from, Square to) {
        for (PieceType promotion : PromotionOrder)
            Append(top, MakeMoveWord(from, to, PAWN, EMPTY, promotion));
    });
    MoveStackTop = top;
}

void GenerateQuietPromotions() { GeneratePromotionsListed(true); }

void GenerateQuietUnderPromotions() { GeneratePromotionsListed(false); }

void GenerateSafeQuietPromotions() {
    i32 top = MoveStackTop;
    ForEachFreePromotion([&top](Square from, Square to) {
        if (SeeNotLosing(to, from, PAWN, EMPTY, QUEEN))
            Append(top, MakeMoveWord(from, to, PAWN, EMPTY, QUEEN));
    });
    MoveStackTop = top;
}
