/*
 * Serializes an opening book in one pass: a header (header text, version, a reserved zero word and
 * the position count), then one index record per position (its two keys and the offset of its
 * list), then each position's move list, in the same order. Produce builds the bytes into a piece
 * and hands it to a sink whenever it reaches 64 KiB, and once more at the end. WriteBook's sink
 * writes to a FILE and BookBytes' sink appends to a string. Index offsets are summed with
 * ListsStart and ListSize, the same sums BookFileSize uses, so the offsets and the reported size
 * agree.
 */
#include "book/book_writer.h"

#include <algorithm>
#include <functional>

#include "book/book_io.h"

namespace {

void PutWord(std::string& bytes, u32 word) {
    u8 stored[4];
    PutLittleEndian32(stored, word);
    bytes.append(reinterpret_cast<const char*>(stored), sizeof stored);
}

u64 ListSize(u32 version, const BookWriterPosition& position) {
    return u64(BookListCountBytes) + u64(BookEntryBytes(version)) * position.entries.size();
}

// The header and the index before the first list.
u64 ListsStart(const std::vector<BookWriterPosition>& positions) {
    return u64(BookHeaderBytes) + u64(BookIndexRecordBytes) * positions.size();
}

// Feeds the file to put in pieces of about 64 KiB.
using Sink = std::function<bool(const std::string&)>;
constexpr size_t PieceSize = 1 << 16;

// Holds the piece back until it reaches PieceSize, unless last is set. An empty final piece is
// never passed to put. Returns put's result.
bool Emit(std::string& piece, const Sink& put, bool last = false) {
    if (piece.size() < PieceSize && !last) return true;
    const bool ok = piece.empty() || put(piece);
    piece.clear();
    return ok;
}

bool Produce(u32 version, const std::vector<BookWriterPosition>& positions, const Sink& put) {
    std::string piece = BookHeaderText;
    PutWord(piece, version);
    PutWord(piece, 0);  // reserved
    PutWord(piece, u32(positions.size()));

    // Running offset. With two positions, the first list starts at BookHeaderBytes + 2 *
    // BookIndexRecordBytes, and the second starts one count and the first list's entries later.
    u64 listOffset = ListsStart(positions);
    for (const BookWriterPosition& position : positions) {
        PutWord(piece, position.key1);
        PutWord(piece, position.key2);
        PutWord(piece, u32(listOffset));
        listOffset += ListSize(version, position);
        if (!Emit(piece, put)) return false;
    }
    for (const BookWriterPosition& position : positions) {
        piece += char(position.entries.size());
        for (const BookWriterEntry& entry : position.entries) {
            piece += char(entry.from);
            piece += char(entry.to);
            // Version 0 stores one byte per entry where other versions store two, matching
            // BookEntryBytes.
            if (version == BookVersion0) {
                piece += char(u8(entry.stats));  // the mark
            } else {
                piece += char(BookStatsWins(entry.stats));
                piece += char(BookStatsLosses(entry.stats));
            }
        }
        if (!Emit(piece, put)) return false;
    }
    return Emit(piece, put, true);
}

}  // namespace

bool BookIndexBefore(const BookWriterPosition& a, const BookWriterPosition& b) {
    return CompareBookKeys(i32(a.key1), i32(a.key2), i32(b.key1), i32(b.key2)) < 0;
}

void SortBookIndex(std::vector<BookWriterPosition>& positions) {
    std::sort(positions.begin(), positions.end(), BookIndexBefore);
}

u64 BookFileSize(u32 version, const std::vector<BookWriterPosition>& positions) {
    u64 size = ListsStart(positions);
    for (const BookWriterPosition& position : positions) size += ListSize(version, position);
    return size;
}

bool WriteBook(FILE* file, u32 version, const std::vector<BookWriterPosition>& positions) {
    return Produce(version, positions, [file](const std::string& piece) {
        return std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
    });
}

std::string BookBytes(u32 version, const std::vector<BookWriterPosition>& positions) {
    std::string bytes;
    // Reserving the full size up front lets the appends below run without reallocating.
    bytes.reserve(size_t(BookFileSize(version, positions)));
    // The sink never fails, so Produce's result is not checked.
    Produce(version, positions, [&bytes](const std::string& piece) {
        bytes += piece;
        return true;
    });
    return bytes;
}
