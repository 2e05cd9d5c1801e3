// The layout of an opening-book file, in the one place that the reader
// (book.cpp), the check (book_check.cpp), the writer (book_writer.cpp) and
// the maker (book_maker.cpp) all take it from. All words are little-endian.
//
//   bytes 0-23   the text "~Korvalent openings book", no terminator
//   bytes 24-27  version: 1, or 0 for the older form without counters
//   bytes 28-31  reserved, never read
//   bytes 32-35  N, the number of index records
//   then N index records of 12 bytes (key1, key2, offset of the move list),
//   in index order (CompareBookKeys below); the header fills exactly three
//   record slots, so record r lies at 12 * r and the index holds records
//   3 to N + 2.
//   then the move lists, anywhere after the index, at the offsets the index
//   names: a count byte and that many entries of from square, to square
//   and, in version 1, the 16-bit counter word (wins in the low byte,
//   losses in the high byte, 0xFFFF excluded), in version 0 a mark byte
//   (255 excluded, any other value only listed).
// A move is stored by its two squares alone: castling is the king's
// two-square step, en passant the pawn's diagonal step, and no promotion
// piece is kept.
#pragma once

#include <cstddef>

#include "board/types.h"

// --- Header ---------------------------------------------------------------

constexpr char BookHeaderText[] = "~Korvalent openings book";
constexpr size_t BookHeaderTextBytes = sizeof BookHeaderText - 1;
static_assert(BookHeaderTextBytes == 24, "the header text fills bytes 0 to 23");
constexpr size_t BookVersionOffset = 24;
constexpr size_t BookNodeCountOffset = 32;
constexpr i64 BookHeaderBytes = 36;

constexpr u32 BookVersion0 = 0;
constexpr u32 BookVersion1 = 1;

// --- Index ----------------------------------------------------------------

constexpr i64 BookIndexRecordBytes = 12;
// Where in a record the offset of its move list stands, after the two keys.
constexpr i64 BookListOffsetField = 8;
// The header is three record slots long: the first index record is number 3.
constexpr i64 BookFirstIndexRecord = BookHeaderBytes / BookIndexRecordBytes;
static_assert(BookFirstIndexRecord * BookIndexRecordBytes == BookHeaderBytes,
              "the header fills whole index-record slots");

// Index order: 1, -1 or 0 as (a1, a2) is above, below or equal to (b1, b2),
// first words first, all compared as signed numbers, so a key1 with its top
// bit set sorts before every key1 without it.
constexpr i32 CompareBookKeys(i32 a1, i32 a2, i32 b1, i32 b2) {
    if (a1 != b1) return a1 > b1 ? 1 : -1;
    if (a2 != b2) return a2 > b2 ? 1 : -1;
    return 0;
}

// --- Move lists -----------------------------------------------------------

constexpr i64 BookListCountBytes = 1;
// The count before a list is one byte.
constexpr size_t BookMaxListEntries = 255;
// Bytes of one entry: from and to squares and the counter word (version
// 1), or the squares and a mark byte (version 0).
constexpr i64 BookVersion1EntryBytes = 4;
constexpr i64 BookVersion0EntryBytes = 3;
constexpr i64 BookEntryBytes(i64 version) {
    return version == BookVersion0 ? BookVersion0EntryBytes : BookVersion1EntryBytes;
}
// Where in an entry its counter word (or mark) stands, after the squares.
constexpr i64 BookStatsOffsetInEntry = 2;
// The longest move list of any version: its count byte and the most
// entries of the larger kind.
constexpr i64 BookLongestListBytes = BookListCountBytes + i64(BookMaxListEntries) * BookVersion1EntryBytes;

// --- Counter word (version 1) and mark (version 0) ------------------------

// A move never chosen and never learnt into; the word 0 means no games yet.
constexpr u16 BookStatsExcluded = 0xFFFF;
constexpr u8 BookMarkExcluded = 255;
// Counters stay at or below this after every update: learning scales a
// list down before a counter would reach 255, and a new book starts inside.
constexpr u32 BookCounterMax = 254;

constexpr i32 BookStatsWins(u16 stats) { return stats & 0xFF; }
constexpr i32 BookStatsLosses(u16 stats) { return stats >> 8; }
constexpr u16 BookStatsWord(u32 wins, u32 losses) { return u16(wins | losses << 8); }
