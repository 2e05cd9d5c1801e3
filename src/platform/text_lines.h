// Text files as lines: the one reader of every text file the engine and its
// tools read (values.txt, Korvalent.ini, EPD and PGN files). Files come from
// editors of every system: lines end in LF, CR LF or CR alone, a last line
// may have no end, Windows editors put a byte-order mark before UTF-8 text
// and save "Unicode" as UTF-16 (with its mark, or without it as .NET
// writes it), old DOS editors end a file with a Ctrl-Z, and a damaged file
// may hold NUL bytes or a line of any length. The reader takes all of that the same way for every
// file, so that each reader above it only decides what a line means.
#pragma once

#include <cstdio>
#include <string>

#include "platform/int_types.h"
#include "platform/platform.h"

// What a file in UTF-16 is told, by every reader alike.
constexpr const char* Utf16Refusal = "UTF-16 text; save it as UTF-8";

// One line as the file holds it.
struct TextLine {
    std::string text;      // without its end; of a line over the limit only its first limit bytes
    i64 number = 0;        // counted from 1, whatever ends the lines and however long they are
    i64 length = 0;        // its bytes, its end not counted
    bool tooLong = false;  // longer than the reader's limit: text holds only its start
    i64 nulAt = -1;        // where its first NUL byte stands, -1 when it has none
    std::string end;       // "\n", "\r\n", "\r", or "" for a last line the end of the file ends
};

// Reads an open file from its start. A UTF-8 byte-order mark is skipped (it
// is no part of the first line). UTF-16 text gives no line and no byte: no
// byte-wise reader can take it, and each caller refuses it with
// Utf16Refusal. It is known by its mark, or without one by its first line
// that holds text: a NUL beside each of its characters (ASCII text in
// UTF-16, either way round). A Ctrl-Z as the file's last byte is the end
// mark of old DOS editors: it ends the text, as the end of the file does.
// Anywhere else it is a byte of its line, as any other control byte.
class TextReader {
public:
    // longestLine: a longer line is given with tooLong set and only its
    // start kept, so that a damaged file cannot take all memory; 0 keeps
    // every line whole.
    explicit TextReader(FILE* file, i64 longestLine = 0);
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    TextStart Start() const { return start; }

    // The next line; false at the end of the file (or at a read error, see
    // ErrorNumber), and at once for UTF-16 text.
    bool ReadLine(TextLine* line);

    // Up to size bytes of the text as a byte stream in which every line end
    // is one '\n' (the PGN reader's view): the count placed, 0 at the end.
    // Not to be mixed with ReadLine on one reader.
    size_t Read(char* buffer, size_t size);

    // The file's bytes taken so far, the mark included (a reader's progress).
    i64 Offset() const { return readTotal - i64(filled - next); }
    // The 64-bit FNV-1a digest of the file's bytes read so far: of the whole
    // file once the end has been reached. A reader that keeps it can tell
    // later whether the file is still the one it read.
    u64 Digest() const { return digest; }
    // errno of a read that failed, 0 while none has.
    i32 ErrorNumber() const { return errorNumber; }

private:
    static constexpr size_t BufferSize = 1 << 16;
    // The next byte of the file, EOF at its end; Peek leaves it unread.
    int NextByte();
    int PeekByte();
    bool Fill();
    // The next byte with a line end given as '\n' (a CR LF as one).
    int NextTextByte();
    // True for a byte just read that is the DOS end mark: a Ctrl-Z with no
    // byte after it.
    bool IsEndMark(int c);

    FILE* file;
    i64 longest;
    TextStart start = TextStart::Plain;
    i64 lineNumber = 0;
    i64 readTotal = 0;  // bytes read from the file into the buffer
    u64 digest;
    i32 errorNumber = 0;
    size_t next = 0, filled = 0;
    bool ended = false;
    char buffer[BufferSize];
};

// Folds bytes into a 64-bit FNV-1a digest (start from FnvStart).
constexpr u64 FnvStart = 14695981039346656037ull;
u64 Fnv1a(u64 digest, const void* bytes, size_t count);

// The digest of the open file's bytes from where it stands to its end into
// *digest; false when they cannot be read.
bool FileDigest(FILE* file, u64* digest);

// The bytes as an output line may show them: printable ASCII as it is and,
// with keepUtf8, well-formed UTF-8 (a name in another alphabet) too; every
// other byte (a NUL, a control character, a byte of another encoding, and
// a byte-order mark, which shows nothing) as \xNN, so that nothing but
// visible text from a file reaches a GUI or a terminal.
std::string ShownText(const std::string& bytes, bool keepUtf8);
