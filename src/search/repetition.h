// Draws by rule: the fifty-move rule and repetitions, read from the game
// record, and the draw by insufficient material. The search's test takes
// one earlier occurrence of the position as a draw; the game-level test
// wants the third occurrence with the same castling rights throughout.
#pragma once

#include "board/board.h"
#include "board/game_record.h"
#include "board/types.h"
#include "search/search_limits.h"

// A move after which no earlier position can come back: the null move, a
// capture, a promotion or a pawn move. Castling counts as reversible here.
constexpr bool IsIrreversible(Move m) {
    return m == NoMove || IsCaptureOrPromotion(m) || MovePiece(m) == PAWN;
}

// The half-move count at which the fifty-move rule draws.
constexpr i32 FiftyMoveLimit = 100;

// 1 when the current position occurred before, with the same side to move,
// inside the reversible tail of the game record; castling rights and en
// passant are not compared. The searches' repetition walk.
i32 RepeatsEarlierPosition();

// 1 when the side to move is in check and has no legal move.
i32 SideToMoveIsMated();

// What the fifty-move rule makes of the current position.
enum class FiftyMoveRule { Open, Draw, Mated };

// The fifty-move rule for the current position with halfMoves reversible
// half-moves behind it (counted by one of the two readings below): Open
// below FiftyMoveLimit; after it a Draw, unless the side to move is Mated:
// a mate given with the hundredth half-move (or later) stands. The mate
// test runs only past the limit.
inline FiftyMoveRule FiftyMoveRuleFor(i32 halfMoves) {
    if (halfMoves < FiftyMoveLimit) return FiftyMoveRule::Open;
    return SideToMoveIsMated() ? FiftyMoveRule::Mated : FiftyMoveRule::Draw;
}

// The rule as the searches read it: the reversible half-moves that led to
// the position on the board.
inline FiftyMoveRule FiftyMoveRuleInSearch() { return FiftyMoveRuleFor(board.FiftyMoveCounter); }

// The rule as the game's result lines read it: the half-moves the game
// record counted before the last move was made. A draw is thus announced
// one half-move after the searches take the position for one, and still
// when that move was a capture or a pawn move. Open before the first move
// of the record.
inline FiftyMoveRule FiftyMoveRuleInGame() {
    if (GamePly == 0) return FiftyMoveRule::Open;
    return FiftyMoveRuleFor(GameHistory[GamePly - 1].FiftyMoveCounter);
}

// 1 when the searches take the position for a draw by rule, given what the
// fifty-move rule makes of it (fifty): drawn by that rule, or, while it
// does not apply, RepeatsEarlierPosition().
inline i32 IsDrawByRuleInSearch(FiftyMoveRule fifty) {
    if (fifty != FiftyMoveRule::Open) return fifty == FiftyMoveRule::Draw;
    return RepeatsEarlierPosition();
}
inline i32 IsDrawByRuleInSearch() { return IsDrawByRuleInSearch(FiftyMoveRuleInSearch()); }

// 1 when the current position is the third occurrence of itself, with the
// same castling rights all through the walked tail.
i32 IsRepetition();

// The game is drawn for lack of mating material: one side has a bare king
// and the other no pawn and at most a knight or a bishop. (Material counts
// pawns and pieces without the king.) Both sides bare is one such draw.
bool IsInsufficientMaterial();

// What a draw by rule is worth to the side to move.
inline i32 DrawValue() { return DrawValueFor(board.SideToMove); }
