// The book layout as the writer and the check share it: every book the
// writer (and the maker before it) produces passes the check whole, and the
// same book one byte short is refused at its last move list.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "book/book_check.h"
#include "book/book_fixture.h"
#include "book/book_maker.h"
#include "book/book_writer.h"

namespace {

using BookFormat = BookTest;

// A list of count entries with squares and counters that differ from entry
// to entry.
BookWriterPosition PositionWithList(u32 key1, u32 key2, size_t count) {
    BookWriterPosition position{key1, key2, {}};
    for (size_t i = 0; i < count; i++)
        position.entries.push_back({u8(i % 64), u8((i * 7 + 3) % 64), BookStatsWord(u32(i % 255), u32(i / 2 % 255))});
    return position;
}

// Positions with one entry each, in index order.
std::vector<BookWriterPosition> ManyPositions(size_t count) {
    std::vector<BookWriterPosition> positions;
    for (size_t i = 0; i < count; i++) positions.push_back(PositionWithList(u32(i * 2654435761u), u32(i), 1));
    SortBookIndex(positions);
    return positions;
}

// The book the maker makes of the test games.
std::vector<BookWriterPosition> BookOfTestGames() {
    const std::string pgn = std::string(KORVALENT_SOURCE_DIR) + "/tests/driver/fixtures/games.pgn";
    FILE* games = std::fopen(pgn.c_str(), "rb");
    EXPECT_NE(games, nullptr) << pgn;
    if (!games) return {};
    BookCollector collector;
    ReadPgnIntoBook(games, pgn, 30, collector, [](const std::string&) {}, nullptr);
    std::fclose(games);
    return collector.Positions(1);
}

BookLayout CheckBookAt(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    if (!file) return {};
    const BookLayout layout = CheckBookFile(file);
    std::fclose(file);
    return layout;
}

TEST_F(BookFormat, WrittenBooksPassTheCheckAndOneByteLessFails) {
    struct Case {
        const char* name;
        u32 version;
        std::vector<BookWriterPosition> positions;
    };
    const Case cases[] = {
        {"no position", BookVersion1, {}},
        {"one move", BookVersion1, {PositionWithList(1, 2, 1)}},
        {"an empty list", BookVersion1, {PositionWithList(1, 2, 0)}},
        {"the longest list last, version 1", BookVersion1,
         {PositionWithList(0x80000000u, 5, 3), PositionWithList(7, 9, BookMaxListEntries)}},
        {"the longest list last, version 0", BookVersion0,
         {PositionWithList(0x80000000u, 5, 3), PositionWithList(7, 9, BookMaxListEntries)}},
        // More index records than the check reads at once.
        {"10000 positions", BookVersion1, ManyPositions(10000)},
        {"the maker's book of the test games", BookVersion1, BookOfTestGames()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch + "/written.kvb";
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(::WriteBook(file, c.version, c.positions));
        ASSERT_EQ(std::fclose(file), 0);

        const BookLayout layout = CheckBookAt(path);
        EXPECT_EQ(layout.fault, BookFault::None) << BookFaultText(layout);
        EXPECT_EQ(layout.version, i32(c.version));
        EXPECT_EQ(layout.nodeCount, c.positions.size());
        EXPECT_EQ(u64(layout.length), BookFileSize(c.version, c.positions));
        const std::string bytes = ReadTestFile(path);
        EXPECT_EQ(bytes, BookBytes(c.version, c.positions));
        LoadBook(path);
        EXPECT_EQ(BookNodeCount, c.positions.size());
        CloseBookFile();

        // One byte short: the header, or the last list, no longer fits.
        ASSERT_TRUE(WriteTestFile(path, bytes.substr(0, bytes.size() - 1)));
        const BookLayout cut = CheckBookAt(path);
        if (c.positions.empty()) {
            EXPECT_EQ(cut.fault, BookFault::CutInHeader);
            continue;
        }
        const BookWriterPosition& last = c.positions.back();
        const i64 lastList = i64(bytes.size()) - BookListCountBytes -
                             i64(last.entries.size()) * BookEntryBytes(c.version);
        EXPECT_EQ(cut.fault, BookFault::ListPastEnd) << BookFaultText(cut);
        EXPECT_EQ(cut.listOffset, lastList);
        // An empty list loses its count byte: no count to show.
        EXPECT_EQ(cut.listCount, last.entries.empty() ? -1 : i32(last.entries.size()));
    }
}

}  // namespace
