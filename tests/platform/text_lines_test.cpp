// The line reader of every text file: line ends of every system, marks,
// UTF-16, NUL bytes, lines longer than any buffer, and the byte stream the
// PGN reader takes, on files as other editors and systems leave them.
#include "platform/text_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The bytes as an open file, read from its start.
struct TextFile {
    FILE* file;
    explicit TextFile(const std::string& bytes) : file(std::tmpfile()) {
        EXPECT_NE(file, nullptr);
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::rewind(file);
    }
    ~TextFile() { std::fclose(file); }
};

// A line as a row writes it: its number, its text, its end.
struct Line {
    i64 number;
    std::string text;
    std::string end;
    bool operator==(const Line& other) const {
        return number == other.number && text == other.text && end == other.end;
    }
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << line.number << ": \"" << ShownText(line.text, false) << "\" + \"" << ShownText(line.end, false)
               << "\"";
}

std::vector<Line> LinesOf(const std::string& bytes, TextStart* start = nullptr) {
    TextFile in(bytes);
    TextReader reader(in.file);
    std::vector<Line> lines;
    TextLine line;
    while (reader.ReadLine(&line)) {
        EXPECT_EQ(line.length, i64(line.text.size()));
        lines.push_back({line.number, line.text, line.end});
    }
    if (start) *start = reader.Start();
    return lines;
}

std::string StreamOf(const std::string& bytes) {
    TextFile in(bytes);
    TextReader reader(in.file);
    std::string text;
    char chunk[7];  // small, so that line ends meet the chunk's edge
    for (size_t count; (count = reader.Read(chunk, sizeof chunk)) > 0;) text.append(chunk, count);
    return text;
}

// One byte more than the reader's buffer holds: a line this long, and a
// CR LF split across the buffer's edge, cross it.
const size_t PastBuffer = (1 << 16) + 1;

TEST(TextLines, EveryLineWithItsNumberWhateverEndsIt) {
    const std::string longLine(3 * PastBuffer, 'x');
    // A CR as the buffer's last byte and its LF as the next buffer's first.
    const std::string splitEnd = std::string((1 << 16) - 1, 'y') + "\r\nafter";
    const struct {
        const char* name;
        std::string bytes;
        std::vector<Line> lines;
        std::string stream;  // the same text as the PGN reader's byte stream
        TextStart start;
    } rows[] = {
        {"LF", "a\nb\n", {{1, "a", "\n"}, {2, "b", "\n"}}, "a\nb\n", TextStart::Plain},
        {"CR LF", "a\r\nb\r\n", {{1, "a", "\r\n"}, {2, "b", "\r\n"}}, "a\nb\n", TextStart::Plain},
        {"CR alone", "a\rb\r\rc\r", {{1, "a", "\r"}, {2, "b", "\r"}, {3, "", "\r"}, {4, "c", "\r"}}, "a\nb\n\nc\n",
         TextStart::Plain},
        {"mixed", "a\rb\r\nc\n\r\nd\n\re",
         {{1, "a", "\r"}, {2, "b", "\r\n"}, {3, "c", "\n"}, {4, "", "\r\n"}, {5, "d", "\n"}, {6, "", "\r"}, {7, "e", ""}},
         "a\nb\nc\n\nd\n\ne", TextStart::Plain},
        {"LF CR is two ends", "a\n\rb", {{1, "a", "\n"}, {2, "", "\r"}, {3, "b", ""}}, "a\n\nb", TextStart::Plain},
        {"last line without its end", "a\nlast", {{1, "a", "\n"}, {2, "last", ""}}, "a\nlast", TextStart::Plain},
        {"a CR last", "a\r", {{1, "a", "\r"}}, "a\n", TextStart::Plain},
        {"empty file", "", {}, "", TextStart::Plain},
        {"one line end", "\n", {{1, "", "\n"}}, "\n", TextStart::Plain},
        {"UTF-8 mark", "\xEF\xBB\xBF" "a\nb", {{1, "a", "\n"}, {2, "b", ""}}, "a\nb", TextStart::Utf8Mark},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", {}, "", TextStart::Utf8Mark},
        {"a mark later is text", "a\n\xEF\xBB\xBF" "b", {{1, "a", "\n"}, {2, "\xEF\xBB\xBF" "b", ""}},
         "a\n\xEF\xBB\xBF" "b", TextStart::Plain},
        {"half a mark is text", "\xEF\xBB" "a", {{1, "\xEF\xBB" "a", ""}}, "\xEF\xBB" "a", TextStart::Plain},
        {"UTF-16, little-endian", std::string("\xFF\xFE" "a\0\n\0", 6), {}, "", TextStart::Utf16},
        {"UTF-16, big-endian", std::string("\xFE\xFF\0" "a\0\n", 6), {}, "", TextStart::Utf16},
        {"NUL bytes are kept", std::string("a\0b\n\0\n", 6), {{1, std::string("a\0b", 3), "\n"}, {2, std::string(1, '\0'), "\n"}},
         std::string("a\0b\n\0\n", 6), TextStart::Plain},
        {"a line longer than the buffer", "a\n" + longLine + "\nb\r",
         {{1, "a", "\n"}, {2, longLine, "\n"}, {3, "b", "\r"}}, "a\n" + longLine + "\nb\n", TextStart::Plain},
        // Old DOS editors end a file with a Ctrl-Z: the text ends there.
        {"a Ctrl-Z last, after the last line's end", "a\r\nb\r\n\x1A", {{1, "a", "\r\n"}, {2, "b", "\r\n"}}, "a\nb\n",
         TextStart::Plain},
        {"a Ctrl-Z last, ending the last line", "a\nb\x1A", {{1, "a", "\n"}, {2, "b", ""}}, "a\nb", TextStart::Plain},
        {"a Ctrl-Z alone", "\x1A", {}, "", TextStart::Plain},
        {"a Ctrl-Z after a mark", "\xEF\xBB\xBF" "a\n\x1A", {{1, "a", "\n"}}, "a\n", TextStart::Utf8Mark},
        // Anywhere else it is a byte of its line (two files joined).
        {"a Ctrl-Z before the last byte", "\x1A" "a\n\x1A\x1A", {{1, "\x1A" "a", "\n"}, {2, "\x1A", ""}}, "\x1A" "a\n\x1A",
         TextStart::Plain},
        {"a Ctrl-Z as the buffer's last byte, more after it", std::string((1 << 16) - 1, 'y') + "\x1Az",
         {{1, std::string((1 << 16) - 1, 'y') + "\x1Az", ""}}, std::string((1 << 16) - 1, 'y') + "\x1Az",
         TextStart::Plain},
        {"a Ctrl-Z as the buffer's last byte and the file's", std::string((1 << 16) - 1, 'y') + "\x1A",
         {{1, std::string((1 << 16) - 1, 'y'), ""}}, std::string((1 << 16) - 1, 'y'), TextStart::Plain},
        // UTF-16 without its mark, as .NET writes it: a NUL beside every
        // character of the first line that holds text.
        {"UTF-16 without a mark", std::string("a\0\r\0\n\0b\0", 8), {}, "", TextStart::Utf16},
        {"UTF-16 without a mark, big-endian", std::string("\0a\0\n\0b", 6), {}, "", TextStart::Utf16},
        {"UTF-16 without a mark, a blank line first", std::string("\r\0\n\0\r\0\n\0" "a\0\n\0", 12), {}, "",
         TextStart::Utf16},
        {"UTF-16 without a mark, one character", std::string("3\0", 2), {}, "", TextStart::Utf16},
        // Bytes with NULs among them that are no such text.
        {"a NUL after each line's first byte", std::string("3\0\n4\0\n", 6),
         {{1, std::string("3\0", 2), "\n"}, {2, std::string("4\0", 2), "\n"}}, std::string("3\0\n4\0\n", 6),
         TextStart::Plain},
        {"NULs only", std::string(4, '\0'), {{1, std::string(4, '\0'), ""}}, std::string(4, '\0'), TextStart::Plain},
        {"an odd count", std::string("a\0b", 3), {{1, std::string("a\0b", 3), ""}}, std::string("a\0b", 3),
         TextStart::Plain},
        {"CR LF across the buffer's edge", splitEnd,
         {{1, std::string((1 << 16) - 1, 'y'), "\r\n"}, {2, "after", ""}},
         std::string((1 << 16) - 1, 'y') + "\nafter", TextStart::Plain},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TextStart start;
        EXPECT_EQ(LinesOf(row.bytes, &start), row.lines);
        EXPECT_EQ(start, row.start);
        EXPECT_EQ(StreamOf(row.bytes), row.stream);
    }
}

// A line over the limit is given as one line, with its true length and
// number, marked and cut to the limit; the lines after it keep theirs.
TEST(TextLines, LinesOverTheLimitAreMarkedAndCountOnce) {
    const std::string bytes = "short\r" + std::string(PastBuffer, 'z') + "\r\n12345\n123456\nlast";
    TextFile in(bytes);
    TextReader reader(in.file, 5);
    const struct {
        i64 number;
        std::string text;
        i64 length;
        bool tooLong;
    } expected[] = {
        {1, "short", 5, false},
        {2, "zzzzz", i64(PastBuffer), true},
        {3, "12345", 5, false},
        {4, "12345", 6, true},
        {5, "last", 4, false},
    };
    TextLine line;
    for (const auto& row : expected) {
        ASSERT_TRUE(reader.ReadLine(&line));
        EXPECT_EQ(line.number, row.number);
        EXPECT_EQ(line.text, row.text) << row.number;
        EXPECT_EQ(line.length, row.length) << row.number;
        EXPECT_EQ(line.tooLong, row.tooLong) << row.number;
    }
    EXPECT_FALSE(reader.ReadLine(&line));
    EXPECT_EQ(reader.Offset(), i64(bytes.size()));
}

TEST(TextLines, NulBytesAreNamedWhereTheyStand) {
    const std::string bytes("no nul\n\0first\nab\0c\0\n", 20);
    TextFile in(bytes);
    TextReader reader(in.file, 3);
    TextLine line;
    for (const i64 nulAt : {-1, 0, 2}) {
        ASSERT_TRUE(reader.ReadLine(&line));
        EXPECT_EQ(line.nulAt, nulAt) << line.number;
    }
}

// The digest is that of the file's bytes, whatever the reader makes of
// them: after the last line it is the digest of the whole file, and
// another file (one byte changed) has another.
TEST(TextLines, DigestOfTheBytesRead) {
    const std::string bytes = "\xEF\xBB\xBF" "1\r\n2\r3\n" + std::string(PastBuffer, '4');
    TextFile in(bytes);
    TextReader reader(in.file);
    TextLine line;
    while (reader.ReadLine(&line)) {
    }
    EXPECT_EQ(reader.Digest(), Fnv1a(FnvStart, bytes.data(), bytes.size()));
    std::string changed = bytes;
    changed[5] = '7';
    EXPECT_NE(Fnv1a(FnvStart, changed.data(), changed.size()), reader.Digest());
    // The published FNV-1a check values.
    EXPECT_EQ(Fnv1a(FnvStart, "", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(Fnv1a(FnvStart, "a", 1), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(Fnv1a(FnvStart, "foobar", 6), 0x85944171f73967e8ull);
}

TEST(TextLines, OnlyTextIsShown) {
    const struct {
        std::string bytes;
        std::string withUtf8, asciiOnly;
    } rows[] = {
        {"Key = 5", "Key = 5", "Key = 5"},
        {std::string("a\0b\x01\x7F", 5), "a\\x00b\\x01\\x7F", "a\\x00b\\x01\\x7F"},
        {"b\xC3\xB6\xC3\xB6k", "b\xC3\xB6\xC3\xB6k", "b\\xC3\\xB6\\xC3\\xB6k"},
        // A byte-order mark shows nothing: it is shown as bytes.
        {"\xEF\xBB\xBFkey", "\\xEF\\xBB\\xBFkey", "\\xEF\\xBB\\xBFkey"},
        {"b\xC3\xB6\xEF\xBB\xBF\xEF\xBB\xBE", "b\xC3\xB6\\xEF\\xBB\\xBF\xEF\xBB\xBE",
         "b\\xC3\\xB6\\xEF\\xBB\\xBF\\xEF\\xBB\\xBE"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\\xF0\\x9F\\x98\\x80"},
        // UTF-16 marks, Latin-1, a cut sequence, an overlong form, a
        // surrogate and a code point past U+10FFFF are no UTF-8.
        {"\xFF\xFE" "K", "\\xFF\\xFEK", "\\xFF\\xFEK"},
        {"T\xE4" "feln", "T\\xE4feln", "T\\xE4feln"},
        {"\xC3", "\\xC3", "\\xC3"},
        {"\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ShownText(row.bytes, true), row.withUtf8);
        EXPECT_EQ(ShownText(row.bytes, false), row.asciiOnly);
    }
}

}  // namespace
