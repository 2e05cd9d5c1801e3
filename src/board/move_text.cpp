/*
 * Converts moves between coordinate text and move words, and prints the board. The three writers
 * format into one shared buffer, so each returned pointer stays valid only until the next writer
 * call. The readers accept either letter case, check every square against the board's bounds, and
 * take the moving and captured men from the current board, so they must run against the position
 * the text belongs to.
 */
#include "board/move_text.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/board.h"

namespace {
// Eight bytes hold the five formatted characters plus the terminator that snprintf adds.
char MoveTextBuffer[8];
}

const char* MoveToText(Move move) {
    if (move == NoMove) return "0000";
    // A move with no promotion indexes PromotionLetters at 0, the NUL, so the text ends after four
    // characters, as in e2e4.
    std::snprintf(MoveTextBuffer, sizeof MoveTextBuffer, "%c%c%c%c%c", 'a' + FileOf(MoveFrom(move)),
                  '1' + RankOf(MoveFrom(move)), 'a' + FileOf(MoveTo(move)), '1' + RankOf(MoveTo(move)),
                  PromotionLetters[MovePromotion(move)]);
    return MoveTextBuffer;
}

const char* MoveToShortText(Move move) {
    std::snprintf(MoveTextBuffer, sizeof MoveTextBuffer, "%c%c%c%c", 'a' + FileOf(MoveFrom(move)),
                  '1' + RankOf(MoveFrom(move)), 'a' + FileOf(MoveTo(move)), '1' + RankOf(MoveTo(move)));
    return MoveTextBuffer;
}

const char* MoveToTextWithPiece(Move move) {
    if (move == NoMove) return "-";
    std::snprintf(MoveTextBuffer, sizeof MoveTextBuffer, "%c%c%c%c%c", PieceLetters[MovePiece(move)],
                  'a' + FileOf(MoveFrom(move)), '1' + RankOf(MoveFrom(move)),
                  'a' + FileOf(MoveTo(move)), '1' + RankOf(MoveTo(move)));
    return MoveTextBuffer;
}

// Only the first four characters are checked; whatever follows is left to the caller, as
// IsMoveWord does.
i32 IsCoordinateMove(const char* text) {
    auto isFile = [](char c) { return FoldChar(c) >= 'a' && FoldChar(c) <= 'h'; };
    auto isRank = [](char c) { return c >= '1' && c <= '8'; };
    if (!isFile(text[0])) return 0;
    if (!isRank(text[1])) return 0;
    if (!isFile(text[2])) return 0;
    if (!isRank(text[3])) return 0;
    return 1;
}

namespace {

// The piece a promotion letter names, in either case; EMPTY for any other
// character.
PieceType PromotionPieceOf(char letter) {
    switch (FoldChar(letter)) {
    case 'q': return QUEEN;
    case 'r': return ROOK;
    case 'b': return BISHOP;
    case 'n': return KNIGHT;
    default: return EMPTY;
    }
}

}  // namespace

bool IsMoveWord(const char* text) {
    while (*text == ' ' || *text == '\t') text++;
    if (!IsCoordinateMove(text)) return false;
    // A promotion letter moves the required word end from the fifth character to the sixth: "e7e8q
    // " passes, while "e2e4x" fails because 'x' is neither a letter nor an end.
    const bool promotion = PromotionPieceOf(text[4]) != EMPTY;
    const char end = text[promotion ? 5 : 4];
    return end == '\0' || end == ' ' || end == '\t';
}

Move ParseCoordinateMove(char fromFile, char fromRank, char toFile, char toRank, char promotion) {
    const i32 fileFrom = FoldChar(fromFile) - 'a', rankFrom = fromRank - '1';
    const i32 fileTo = FoldChar(toFile) - 'a', rankTo = toRank - '1';
    auto onBoard = [](i32 v) { return v >= 0 && v < 8; };
    // A character below '1' or 'a' gives a negative value, which is refused here along with values
    // that are too high.
    if (!onBoard(fileFrom) || !onBoard(rankFrom) || !onBoard(fileTo) || !onBoard(rankTo)) return NoMove;
    const Square from = MakeSquare(fileFrom, rankFrom), to = MakeSquare(fileTo, rankTo);
    return MakeMoveWord(from, to, board.Squares[from], board.Squares[to], PromotionPieceOf(promotion));
}

Move ParseMoveText(const char* text) {
    // Stop at the end of a short text instead of reading past it.
    char chars[5] = {0, 0, 0, 0, 0};
    // Copying stops at the terminator and leaves the rest zero, so for "e2" the to-rank is 0 - '1'
    // = -49 and the parser returns NoMove.
    for (i32 i = 0; i < 5 && text[i]; i++) chars[i] = text[i];
    return ParseCoordinateMove(chars[0], chars[1], chars[2], chars[3], chars[4]);
}

void PrintBoard() {
    for (i32 rank = 7; rank >= 0; rank--) {
        for (i32 file = 0; file < 8; file++) {
            const Square sq = MakeSquare(file, rank);
            // Black men are prefixed with '*' and white men with a space, so each square takes two
            // columns.
            const bool black = (board.Bitboards[0][BLACK] >> sq) & 1;
            std::printf(black ? "*%c" : " %c", PieceLetters[board.Squares[sq]]);
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

void PrintBits8(i32 value) {
    // Bit 0 is printed first, so the value 5 prints as 10100000.
    for (i32 bit = 0; bit < 8; bit++) std::putchar((value >> bit) & 1 ? '1' : '0');
}
