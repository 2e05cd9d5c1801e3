/*
 * Reads Polyglot book entries from raw bytes or an open file, and converts between Polyglot's keys
 * and move words and the engine's global board and moves. Both readers decode through
 * AppendEntries. PolyglotKeyOfPosition XORs PolyglotRandom64 values for the board, and takes its
 * en-passant term from EnPassantCaptureFile. PolyglotMoveOnBoard finds a word among the legal
 * moves generated above the move stack's top, then restores that top. PolyglotMoveWord builds the
 * word back from an engine move.
 */
#include "book/polyglot.h"

#include "board/attacks.h"
#include "board/board.h"
#include "board/game_record.h"
#include "board/legal_moves.h"
#include "book/polyglot_random.h"

namespace {

// Most significant byte first: the bytes 01 02 read with size 2 give 0x0102.
u64 BigEndian(const u8* bytes, i32 size) {
    u64 value = 0;
    for (i32 i = 0; i < size; i++) value = value << 8 | bytes[i];
    return value;
}

// Polyglot's kinds of men: pawn 0, knight 1, bishop 2, rook 3, queen 4,
// king 5, each black (even) and white (odd).
i32 PolyglotKind(PieceType type) {
    switch (type) {
    case PAWN: return 0;
    case KNIGHT: return 1;
    case BISHOP: return 2;
    case ROOK: return 3;
    case QUEEN: return 4;
    default: return 5;
    }
}

// Promotion pieces of a move word: none 0, knight 1, bishop 2, rook 3, queen 4.
constexpr PieceType PolyglotPromotion[8] = {EMPTY, KNIGHT, BISHOP, ROOK, QUEEN, EMPTY, EMPTY, EMPTY};

// Only a king step of exactly two files counts; a one-square king move is not castling.
bool IsCastling(Move move) {
    const i32 step = MoveTo(move) - MoveFrom(move);
    return MovePiece(move) == KING && (step == 2 || step == -2);
}

void AppendEntries(const u8* data, size_t size, std::vector<PolyglotEntry>& entries) {
    // Fields sit at offsets 0, 8, 10 and 12 of each 16-byte entry; a trailing part-entry fails the
    // bound and is skipped.
    for (size_t at = 0; at + PolyglotEntrySize <= size; at += PolyglotEntrySize) {
        const u8* e = data + at;
        entries.push_back({BigEndian(e, 8), u16(BigEndian(e + 8, 2)), u16(BigEndian(e + 10, 2)),
                           u32(BigEndian(e + 12, 4))});
    }
}

}  // namespace

i32 EnPassantCaptureFile() {
    // With no move played there is no double step to answer.
    if (GamePly <= 0) return -1;
    const Move last = GameHistory[GamePly - 1].Move;
    const Square to = MoveTo(last);
    if (MovePiece(last) != PAWN || (MoveFrom(last) - to != 16 && to - MoveFrom(last) != 16)) return -1;
    const u64 ownPawns = board.Bitboards[PAWN][board.SideToMove];
    const i32 file = FileOf(to);
    // The file guards stop a pawn on the a- or h-file from counting a square that wraps onto the
    // other edge.
    const u64 beside = (file > 0 ? SquareBit(to - 1) : 0) | (file < 7 ? SquareBit(to + 1) : 0);
    return ownPawns & beside ? file : -1;
}

std::vector<PolyglotEntry> ParsePolyglotEntries(const u8* data, size_t size) {
    std::vector<PolyglotEntry> entries;
    entries.reserve(size / PolyglotEntrySize);
    AppendEntries(data, size, entries);
    return entries;
}

bool ReadPolyglotEntries(FILE* file, std::vector<PolyglotEntry>& entries) {
    constexpr size_t PieceEntries = 4096;
    std::vector<u8> piece(PieceEntries * PolyglotEntrySize);
    for (;;) {
        // fread counts only whole 16-byte items, so a short final piece drops any partial entry; a
        // count below 4096 means end of file or an error.
        const size_t count = std::fread(piece.data(), PolyglotEntrySize, PieceEntries, file);
        AppendEntries(piece.data(), count * PolyglotEntrySize, entries);
        if (count < PieceEntries) return !std::ferror(file);
    }
}

u64 PolyglotKeyOfPosition() {
    u64 key = 0;
    for (Side side : {WHITE, BLACK}) {
        const i32 colour = side == WHITE ? 1 : 0;
        for (u64 set = board.Bitboards[0][side]; set;) {
            const Square sq = PopLowest(set);
            // Black kinds are even and white kinds odd: a white knight is 2*1+1 = 3, so its value
            // sits at base + 192 + square.
            const i32 kind = 2 * PolyglotKind(board.Squares[sq]) + colour;
            key ^= PolyglotRandom64[PolyglotPieceBase + 64 * kind + sq];
        }
    }
    // The engine's flags 1, 2, 4, 8 are white short, white long, black
    // short, black long: Polyglot's order.
    for (i32 right = 0; right < 4; right++)
        if (board.CastlingFlags & (1 << right)) key ^= PolyglotRandom64[PolyglotCastleBase + right];
    const i32 file = EnPassantCaptureFile();
    if (file >= 0) key ^= PolyglotRandom64[PolyglotEnPassantBase + file];
    if (board.SideToMove == WHITE) key ^= PolyglotRandom64[PolyglotTurnIndex];
    return key;
}

Move PolyglotMoveOnBoard(u16 word) {
    // The to-square is bits 0-5, the from-square bits 6-11, the promotion code bits 12-14.
    const Square to = word & 63, from = (word >> 6) & 63;
    const PieceType promotion = PolyglotPromotion[(word >> 12) & 7];
    // Codes 5 to 7 map to EMPTY but are nonzero, so they name no move; code 0 is no promotion.
    if ((word >> 12) & 7 && !promotion) return NoMove;
    // Castling is written as the king taking its own rook.
    Square target = to;
    const Side side = board.SideToMove;
    const Square home = side == WHITE ? E1 : E8;
    const bool ownMan = (board.Bitboards[0][side] >> to) & 1;
    // A king on e1 taking its rook on h1 (home+3) becomes e1g1, and on a1 (home-4) it becomes
    // e1c1.
    if (from == home && board.Squares[from] == KING && ownMan && board.Squares[to] == ROOK) {
        if (to == home + 3) target = home + 2;
        if (to == home - 4) target = home - 2;
    }

    const i32 savedTop = MoveStackTop;
    // Generating pushes moves from LegalTestListIndex upward; resetting MoveStackTop afterwards
    // leaves the stack as it was.
    GenerateLegalMoves(LegalTestListIndex);
    Move found = NoMove;
    for (i32 i = LegalTestListIndex; i < MoveStackTop && !found; i++) {
        const Move m = MoveStack[i].move;
        if (MoveFrom(m) == from && MoveTo(m) == target && MovePromotion(m) == promotion) found = m;
    }
    MoveStackTop = savedTop;
    return found;
}

u16 PolyglotMoveWord(Move move) {
    const Square from = MoveFrom(move);
    Square to = MoveTo(move);
    // For e1g1, to > from gives h1 (from+3); for e1c1 it gives a1 (from-4).
    if (IsCastling(move)) to = to > from ? from + 3 : from - 4;
    i32 promotion = 0;
    for (i32 code = 1; code <= 4; code++)
        if (MovePromotion(move) != EMPTY && PolyglotPromotion[code] == MovePromotion(move)) promotion = code;
    return u16(to | from << 6 | promotion << 12);
}
