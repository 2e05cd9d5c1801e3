// The opening book file: opening and checking it, the index search by book
// key, the choice of a book move, the "bkm" listing and book learning, which
// rewrites the counters of single entries in place.
#include "book/book.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/book_keys.h"
#include "board/legal_moves.h"
#include "board/make_move.h"
#include "board/modes.h"
#include "board/random.h"
#include "book/book_check.h"
#include "book/book_format.h"
#include "book/book_io.h"
#include "platform/platform.h"

i32 BookLoaded = 0;
FILE* BookFileHandle = nullptr;
i32 BookReadOnly = 0;
i32 BookRefusedAfterOpen = 0;
i32 BookIsVersion0 = 0;
u32 BookNodeCount = 0;
i64 BookIndexEnd = 0;
i32 BookLearnedThisGame = 1;
i32 UseBookLearning = 1;
i32 UseBookWeights = 1;
i32 BookLearningMode = KILL;
i32 VarietyOfPlay = 10;
i32 BookLearningBound = 400;

namespace {

// A move list holds at most 255 entries (its count is one byte).
constexpr i32 MaxBookMoves = i32(BookMaxListEntries);
// Win ratios are in tenths of a percent; a move without games counts as
// an even score.
constexpr i32 FullRatio = 1000;
constexpr i32 UnplayedRatio = 500;
// Above any number of games a counter pair can hold.
constexpr i32 NoGamesYet = 32700;

// Learning adds these to the counters of a move (a draw is half a win and
// half a loss); a counter that would pass BookCounterMax scales the whole
// list down to two thirds first.
constexpr i32 DecisiveCredit = 2;
constexpr i32 DrawCredit = 1;

// Bytes of the open book when it was checked: every read and write stays
// below, even when the file has been cut since.
i64 BookLength = 0;

// The move list of the last probe, in file order: squares as stored and
// the counter word (version 1) or the mark (version 0), and where the list
// lies in the file.
i64 BookChoiceListOffset = 0;
u8 BookChoiceFrom[MaxBookMoves];
u8 BookChoiceTo[MaxBookMoves];
u16 BookChoiceStats[MaxBookMoves];
i32 BookChoiceCount = 0;
// Entries of that list the choice may take.
bool BookChoicePlayable[MaxBookMoves];

// Every line the book code prints reaches the interface at once.
void PrintFlushed(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::fflush(stdout);
}

// Places the book at offset; false when the stream cannot reach it.
bool SeekBook(i64 offset) { return SeekBookFile(BookFileHandle, offset); }

// Reads exactly size bytes: false when the file ends first or fails.
bool ReadBook(void* to, size_t size) { return ReadBookBytes(BookFileHandle, to, size); }

// Reads the move list of the position FindBookPosition has just found into
// the choice arrays, whole; false when its offset, count or entries lie
// beyond the end of the file.
bool ReadFoundMoveList() {
    BookChoiceCount = 0;
    u8 offsetBytes[4];
    if (!ReadBook(offsetBytes, sizeof offsetBytes)) return false;
    BookChoiceListOffset = LittleEndian32(offsetBytes);
    if (!SeekBook(BookChoiceListOffset)) return false;
    u8 count;
    if (!ReadBook(&count, 1)) return false;
    const i64 entrySize = BookEntryBytes(BookIsVersion0 ? BookVersion0 : BookVersion1);
    if (BookChoiceListOffset + BookListCountBytes + i64(count) * entrySize > BookLength) return false;
    u8 entries[MaxBookMoves * BookVersion1EntryBytes];
    if (!ReadBook(entries, size_t(count) * size_t(entrySize))) return false;
    for (i32 i = 0; i < count; i++) {
        const u8* entry = entries + i * entrySize;
        const u8* stats = entry + BookStatsOffsetInEntry;
        BookChoiceFrom[i] = entry[0];
        BookChoiceTo[i] = entry[1];
        BookChoiceStats[i] = BookIsVersion0 ? u16(stats[0]) : BookStatsWord(stats[0], stats[1]);
    }
    BookChoiceCount = count;
    return true;
}

// The current position's book moves in the choice arrays: their number, or
// -1 when the position is not in the book or its list cannot be read whole.
i32 LoadBookMoves() {
    BookChoiceCount = 0;
    if (!FindBookPosition() || !ReadFoundMoveList()) return -1;
    return BookChoiceCount;
}

bool IsExcludedEntry(i32 i) {
    return BookChoiceStats[i] == (BookIsVersion0 ? BookMarkExcluded : BookStatsExcluded);
}

// An entry whose squares lie beyond h8 names no move: a damaged list. It is
// never chosen, listed or learnt into.
bool IsOnBoardEntry(i32 i) { return BookChoiceFrom[i] < 64 && BookChoiceTo[i] < 64; }

i32 OnBoardEntryCount() {
    i32 count = 0;
    for (i32 i = 0; i < BookChoiceCount; i++) count += IsOnBoardEntry(i);
    return count;
}

// The move word of entry i on the current board: its squares and the
// pieces standing on them (none captured by en passant: the to square is
// empty), no promotion piece.
Move BookEntryMove(i32 i) {
    const Square from = BookChoiceFrom[i], to = BookChoiceTo[i];
    return MakeMoveWord(from, to, board.Squares[from], board.Squares[to]);
}

// Marks the entries the choice may take and returns their number. Besides
// the book's own exclusions, a move must be legal here: the key ignores
// castling rights and the en-passant square, so even an intact book can
// name a move the position does not allow, and a damaged one can name
// anything.
i32 MarkPlayableEntries() {
    i32 playable = 0;
    for (i32 i = 0; i < BookChoiceCount; i++) {
        BookChoicePlayable[i] = !IsExcludedEntry(i) && IsOnBoardEntry(i) &&
                                IsLegalMove(BookMoveToPlay(BookEntryMove(i)));
        if (BookChoicePlayable[i]) playable++;
    }
    return playable;
}

// The move of the playable entry number k, counting from 0 in file order.
Move NthPlayableMove(i32 k) {
    for (i32 i = 0; i < BookChoiceCount; i++)
        if (BookChoicePlayable[i] && k-- == 0) return BookEntryMove(i);
    return NoMove;
}

i32 GamesOf(u16 stats) { return BookStatsWins(stats) + BookStatsLosses(stats); }

// Wins as a share of the counters in tenths of a percent.
i32 WinRatio(u16 stats) {
    const i32 games = GamesOf(stats);
    return games == 0 ? UnplayedRatio : BookStatsWins(stats) * FullRatio / games;
}

// Discovery: the least played move; of equally played ones the better
// scoring, then the earlier.
Move LeastPlayedMove() {
    i32 bestGames = NoGamesYet, bestRatio = 0, taken = -1;
    for (i32 i = 0; i < BookChoiceCount; i++) {
        if (!BookChoicePlayable[i]) continue;
        const i32 games = GamesOf(BookChoiceStats[i]), ratio = WinRatio(BookChoiceStats[i]);
        if (games < bestGames || (games == bestGames && ratio > bestRatio)) {
            bestGames = games;
            bestRatio = ratio;
            taken = i;
        }
    }
    return taken < 0 ? NoMove : BookEntryMove(taken);
}

// Weighted play: any move scoring within VarietyOfPlay percent of the best
// one, drawn at random.
Move WinRatioMove() {
    i32 bestRatio = 0;
    for (i32 i = 0; i < BookChoiceCount; i++)
        if (BookChoicePlayable[i]) bestRatio = std::max(bestRatio, WinRatio(BookChoiceStats[i]));
    const i32 threshold = (100 - VarietyOfPlay) * bestRatio / 100;
    i32 candidates = 0;
    for (i32 i = 0; i < BookChoiceCount; i++) {
        if (BookChoicePlayable[i] && WinRatio(BookChoiceStats[i]) < threshold)
            BookChoicePlayable[i] = false;
        if (BookChoicePlayable[i]) candidates++;
    }
    return NthPlayableMove(Rand() % candidates);
}

// "e2e4 ": the squares of an entry on the board.
void PrintEntrySquares(const char* linePrefix, i32 i) {
    const i32 from = BookChoiceFrom[i], to = BookChoiceTo[i];
    std::printf("%s%c%c%c%c ", linePrefix, 'a' + (from & 7), '1' + (from >> 3), 'a' + (to & 7),
                '1' + (to >> 3));
}

// The listing's header line; false when there is no list to show.
bool PrintListHeader(const char* linePrefix) {
    const i32 count = LoadBookMoves();
    if (count < 0) {
        PrintFlushed("%sNo moves from current pos in book\n", linePrefix);
        return false;
    }
    PrintFlushed("%s%d moves from current pos in book:\n", linePrefix, OnBoardEntryCount());
    return true;
}

// Where learning may write: inside the move lists, never into the header
// or the index (a damaged offset can name them), and never past the end of
// the book, as it was checked or as it is now (a book cut short meanwhile
// would grow a hole).
bool MayWriteBook(i64 offset, i64 size) {
    const i64 indexEnd = BookIndexEnd * BookIndexRecordBytes;
    return offset >= indexEnd && offset + size <= BookLength && offset + size <= BookFileLength(BookFileHandle);
}

// Writes the counters of entry i of the loaded list in place and flushes
// them to the file, so that the learning survives an engine that is killed
// after the game.
void WriteEntryStats(i32 i, i32 wins, i32 losses) {
    const i64 offset =
        BookChoiceListOffset + BookListCountBytes + i64(i) * BookVersion1EntryBytes + BookStatsOffsetInEntry;
    // The counter word as stored: wins, the low byte, first.
    const u8 stats[2] = {u8(wins), u8(losses)};
    if (!MayWriteBook(offset, sizeof stats)) return;
    if (SeekBook(offset)) std::fwrite(stats, 1, sizeof stats, BookFileHandle);
    std::fflush(BookFileHandle);
    BookChoiceStats[i] = BookStatsWord(u32(wins), u32(losses));
}

// Two thirds of each counter of every played entry: the old games weigh
// less and the counters have room again. Unplayed and excluded entries
// keep their words.
void RescaleLoadedList() {
    for (i32 i = 0; i < BookChoiceCount; i++) {
        const u16 stats = BookChoiceStats[i];
        if (stats == 0 || stats == BookStatsExcluded || !IsOnBoardEntry(i)) continue;
        WriteEntryStats(i, 2 * BookStatsWins(stats) / 3, 2 * BookStatsLosses(stats) / 3);
    }
}

}  // namespace

namespace {

// A line about the opening of a book. In UCI mode it answers the command
// that named the book ("setoption"), so it goes out as an "info string"
// that the interface shows instead of a line it cannot read.
template <typename... Values>
void PrintOpenNotice(const char* format, Values... values) {
    if (UciMode) std::printf("info string ");
    PrintFlushed(format, values...);
}

// A file that opened and fails a check: its one line, and no book.
template <typename... Values>
void RefuseBook(const char* format, Values... values) {
    PrintOpenNotice(format, values...);
    CloseBookFile();
    BookRefusedAfterOpen = 1;
}

// OpenBook, and with forUpdate false the opening of a book that is only
// looked at: read-only, without the notice that learning will not update it.
void OpenBookFile(const char* path, bool forUpdate) {
    CloseBookFile();
    BookRefusedAfterOpen = 0;

    // Book learning rewrites counters through this same handle, so the book
    // is opened for updating; a file that may only be read is still used.
    // Only a regular file is a book: a FIFO would make every read wait.
    i32 readOnly = 0;
    OpenedFile opened = forUpdate ? OpenRegularFileTrimmingBlanks(path, "r+b") : OpenedFile{};
    if (!forUpdate || opened.failure == OpenFailure::CannotOpen) {
        opened = OpenRegularFileTrimmingBlanks(path, "rb");
        readOnly = 1;
    }
    FILE* file = opened.file;
    if (!file) {
        PrintOpenNotice("Error opening \"%s\"!%s\n", path, OpenFailureText(opened).c_str());
        return;
    }
    BookFileHandle = file;

    // Every check comes before anything is switched: a refused file prints
    // its one line, naming the file and what is wrong, and changes no
    // setting.
    const BookLayout layout = CheckBookFile(file);
    if (layout.fault == BookFault::Version)
        return RefuseBook("Book version %d not supported (\"%s\")\n", layout.version, path);
    if (layout.fault != BookFault::None)
        return RefuseBook("Invalid book format (\"%s\": %s)\n", path, BookFaultText(layout).c_str());
    const i32 version = layout.version;
    const u32 nodeCount = layout.nodeCount;

    if (version == 0) {
        // Version 0 has no counters to weigh or to learn.
        PrintOpenNotice("NG: Book learning not supported for book version 0\n");
        UseBookLearning = 0;
        UseBookWeights = 0;
    }
    BookIsVersion0 = version == 0;
    BookNodeCount = nodeCount;
    BookIndexEnd = i64(nodeCount) + BookFirstIndexRecord;
    BookLength = layout.length;
    BookReadOnly = readOnly;
    BookLoaded = 1;
    // The count is unsigned in the file: a book of 2^31 records or more
    // shows its real size.
    PrintOpenNotice("%u nodes in openings book\n", BookNodeCount);
    if (readOnly && forUpdate)
        PrintOpenNotice("Book \"%s\" is read-only: book learning will not update it\n", path);
}

}  // namespace

void OpenBook(const char* path) { OpenBookFile(path, true); }

void OpenBookForReading(const char* path) { OpenBookFile(path, false); }

void CloseBookFile() {
    if (BookFileHandle) std::fclose(BookFileHandle);
    BookFileHandle = nullptr;
    BookLoaded = 0;
    BookReadOnly = 0;
}

void BookKeyOfPosition(u32* key1, u32* key2) {
    ComputeBookKeys(key1, key2);
    if (board.SideToMove == BLACK) *key1 ^= BlackToMoveBookKey;
}

i32 FindBookPosition() {
    if (!BookLoaded || !BookFileHandle) return 0;
    u32 key1, key2;
    BookKeyOfPosition(&key1, &key2);
    // Binary search over record numbers; each step reads one key pair.
    i64 low = BookFirstIndexRecord, high = BookIndexEnd;
    while (high > low) {
        const i64 middle = (low + high) >> 1;
        u8 keys[8];
        if (!SeekBook(middle * BookIndexRecordBytes) || !ReadBook(keys, sizeof keys)) return 0;
        const i32 order = CompareBookKeys(i32(LittleEndian32(keys)), i32(LittleEndian32(keys + 4)),
                                          i32(key1), i32(key2));
        if (order == 0) return 1;
        if (order > 0)
            high = middle;
        else
            low = middle + 1;
    }
    return 0;
}

Move BookMoveToPlay(Move bookMove) {
    const Square to = MoveTo(bookMove);
    const bool lastRank = board.SideToMove == WHITE ? to >= A8 : to <= H1;
    if (MovePiece(bookMove) == PAWN && lastRank) return bookMove | Move(QUEEN) << 18;
    return bookMove;
}

Move ChooseBookMove() {
    if (BookIsVersion0) return PickVersion0BookMove();
    if (LoadBookMoves() <= 0) return NoMove;
    const i32 playable = MarkPlayableEntries();
    if (playable == 0) return NoMove;
    if (BookLearningMode == DISCOVER) return LeastPlayedMove();
    if (UseBookWeights) return WinRatioMove();
    return NthPlayableMove(Rand() % playable);
}

Move PickVersion0BookMove() {
    if (LoadBookMoves() <= 0) return NoMove;
    // The marks only show in the listing: every move not excluded is
    // equally likely.
    const i32 playable = MarkPlayableEntries();
    if (playable == 0) return NoMove;
    return NthPlayableMove(Rand() % playable);
}

void PrintBookMoves(const char* linePrefix) {
    if (BookIsVersion0) return PrintVersion0BookMoves(linePrefix);
    if (!PrintListHeader(linePrefix)) return;
    for (i32 i = 0; i < BookChoiceCount; i++) {
        if (!IsOnBoardEntry(i)) continue;
        PrintEntrySquares(linePrefix, i);
        const u16 stats = BookChoiceStats[i];
        if (stats == 0)
            PrintFlushed("?\n");
        else if (stats == BookStatsExcluded)
            PrintFlushed("-\n");
        else
            PrintFlushed("%d%% (not less than %d game(s))\n", BookStatsWins(stats) * 100 / GamesOf(stats),
                         GamesOf(stats) >> 1);
    }
}

void PrintVersion0BookMoves(const char* linePrefix) {
    if (!PrintListHeader(linePrefix)) return;
    for (i32 i = 0; i < BookChoiceCount; i++) {
        if (!IsOnBoardEntry(i)) continue;
        PrintEntrySquares(linePrefix, i);
        PrintFlushed("%d\n", BookChoiceStats[i]);
    }
}

void UpdateBookLearning(u32 result, u32 move) {
    // A version-0 book has no counters, and a read-only one keeps its own.
    if (BookIsVersion0 || BookReadOnly) return;
    // A list that cannot be read whole is left alone.
    if (LoadBookMoves() <= 0) return;
    const i32 from = MoveFrom(move), to = MoveTo(move);
    i32 found = -1;
    for (i32 i = 0; i < BookChoiceCount && found < 0; i++)
        if (!IsExcludedEntry(i) && BookChoiceFrom[i] == from && BookChoiceTo[i] == to) found = i;
    if (found < 0) return;

    i32 wins = BookStatsWins(BookChoiceStats[found]), losses = BookStatsLosses(BookChoiceStats[found]);
    if (result == 2) {
        wins += DrawCredit;
        losses += DrawCredit;
    } else if (result == 1) {
        wins += DecisiveCredit;
    } else {
        losses += DecisiveCredit;
    }
    const i32 counterMax = i32(BookCounterMax);
    if (wins <= counterMax && losses <= counterMax) return WriteEntryStats(found, wins, losses);
    RescaleLoadedList();
    WriteEntryStats(found, 2 * wins / 3, 2 * losses / 3);
}

void LearnBookFromGame(i32 result) {
    // Walk back two plies at a time, crediting each move the side to move
    // made, but never below the position the game was set up from: a move
    // made from it, or the double step that only carries a FEN's en-passant
    // right, is no book move of this game.
    const i32 lastPly = GamePly;
    if (lastPly > GameBasePly) {
        while (true) {
            UnmakeMove();
            if (GamePly <= GameBasePly) break;
            UnmakeMove();
            if (GamePly <= GameBasePly) break;
            UpdateBookLearning(u32(result), GameHistory[GamePly].Move);
        }
        // Replay the game, each move with its state saved again.
        while (GamePly < lastPly) MakeMove(GameHistory[GamePly].Move, 1);
    }
    BookLearnedThisGame = 1;
}
