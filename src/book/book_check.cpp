#include "book/book_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "book/book_io.h"
#include "platform/platform.h"

namespace {

// Index records read at once.
constexpr i64 IndexChunkRecords = 4096;

// The end of the file, where alone a move list can run past it: a list
// starting BookLongestListBytes or more before the end fits whatever its
// count, so only the count bytes of lists starting in this tail are read,
// and the check costs the same whatever the order of the lists in the file.
struct FileTail {
    i64 start = 0;
    u8 bytes[BookLongestListBytes];

    bool Read(FILE* file, i64 length) {
        start = std::max<i64>(0, length - BookLongestListBytes);
        const size_t size = size_t(length - start);
        return ReadBookAt(file, start, bytes, size) == size;
    }
};

// Checks the list at offset; false, with the fault noted, when it runs
// past the end of the file.
bool ListFits(const FileTail& tail, i64 offset, BookLayout& layout) {
    if (offset + BookLongestListBytes <= layout.length) return true;
    i32 count = -1;
    if (offset < layout.length) {
        count = tail.bytes[offset - tail.start];
        if (offset + BookListCountBytes + i64(count) * BookEntryBytes(layout.version) <= layout.length) return true;
    }
    layout.fault = BookFault::ListPastEnd;
    layout.listOffset = offset;
    layout.listCount = count;
    return false;
}

// Walks the index once, in its order, and checks the list of every record.
void CheckMoveLists(FILE* file, BookLayout& layout) {
    FileTail tail;
    if (!tail.Read(file, layout.length)) {
        layout.fault = BookFault::ReadError;
        return;
    }
    std::vector<u8> records(size_t(IndexChunkRecords * BookIndexRecordBytes));
    bool zeroRecordChecked = false;
    const i64 total = i64(layout.nodeCount);
    for (i64 record = 0; record < total;) {
        const i64 at = BookHeaderBytes + record * BookIndexRecordBytes;
        // Records that lie wholly in a hole of the file are zeros: a list at
        // offset 0, the same for all of them.
        const i64 holeRecords = std::min(total - record, (NextDataOffset(file, at) - at) / BookIndexRecordBytes);
        if (holeRecords > 0) {
            if (!zeroRecordChecked && !ListFits(tail, 0, layout)) return;
            zeroRecordChecked = true;
            record += holeRecords;
            continue;
        }
        const i64 chunk = std::min(IndexChunkRecords, total - record);
        const size_t bytes = size_t(chunk * BookIndexRecordBytes);
        if (ReadBookAt(file, at, records.data(), bytes) != bytes) {
            layout.fault = BookFault::ReadError;
            return;
        }
        for (i64 i = 0; i < chunk; i++) {
            const i64 offset = LittleEndian32(records.data() + i * BookIndexRecordBytes + BookListOffsetField);
            if (!ListFits(tail, offset, layout)) return;
        }
        record += chunk;
    }
}

}  // namespace

BookLayout CheckBookFile(FILE* file) {
    BookLayout layout;
    u8 header[BookHeaderBytes];
    const size_t headerRead = ReadBookAt(file, 0, header, sizeof header);
    if (headerRead == 0) {
        layout.fault = std::ferror(file) ? BookFault::ReadError : BookFault::Empty;
        return layout;
    }
    // What there is of the text must be the text: a file that stops inside
    // it is a book cut short, anything else no book at all.
    if (std::memcmp(header, BookHeaderText, std::min(headerRead, BookHeaderTextBytes)) != 0) {
        layout.fault = BookFault::NotABook;
        return layout;
    }
    // The version before the length: a file of a later version is named so
    // even when it is short.
    if (headerRead >= BookVersionOffset + 4) {
        layout.version = i32(LittleEndian32(header + BookVersionOffset));
        if (layout.version > i32(BookVersion1)) {
            layout.fault = BookFault::Version;
            return layout;
        }
    }
    if (headerRead < sizeof header) {
        layout.fault = BookFault::CutInHeader;
        return layout;
    }
    layout.nodeCount = LittleEndian32(header + BookNodeCountOffset);
    layout.length = BookFileLength(file);
    if (layout.length < 0) {
        layout.fault = BookFault::ReadError;
        return layout;
    }
    if (BookHeaderBytes + BookIndexRecordBytes * i64(layout.nodeCount) > layout.length) {
        layout.fault = BookFault::IndexPastEnd;
        return layout;
    }
    CheckMoveLists(file, layout);
    return layout;
}

std::string BookFaultText(const BookLayout& layout) {
    const std::string fileBytes = " (" + std::to_string(layout.length) + " bytes)";
    switch (layout.fault) {
        case BookFault::None: return "";
        case BookFault::Empty: return "empty";
        case BookFault::NotABook: return "no book header";
        case BookFault::CutInHeader: return "shorter than its header";
        case BookFault::Version: return "book version " + std::to_string(layout.version) + " is not supported";
        case BookFault::IndexPastEnd:
            return "its index of " + std::to_string(layout.nodeCount) +
                   " positions runs past the end of the file" + fileBytes;
        case BookFault::ListPastEnd:
            if (layout.listCount < 0)
                return "a move list at byte " + std::to_string(layout.listOffset) +
                       " lies past the end of the file" + fileBytes;
            return "the move list at byte " + std::to_string(layout.listOffset) + " (" +
                   std::to_string(layout.listCount) + " moves) runs past the end of the file" + fileBytes;
        case BookFault::ReadError: return "read error";
    }
    return "";
}
