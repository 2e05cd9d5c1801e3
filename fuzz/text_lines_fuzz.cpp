// The line reader of every text file: the fuzzer's bytes are the file. Read
// as lines (with a line limit taken from the input's length) and as the PGN
// reader's byte stream, the file must come back whole: every line's text
// and end, in order and numbered from 1, give the file's bytes after its
// mark and before a DOS end mark (a Ctrl-Z as the last byte); the stream is
// the same text with every end one line feed; the digest is that of every
// byte.
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/text_lines.h"

namespace {

// The bytes as a file read from its start.
FILE* OpenBytes(std::string& bytes) {
    bytes.push_back('\0');  // fmemopen wants room past the end of an empty buffer
    return fmemopen(bytes.data(), bytes.size() - 1, "rb");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Some runs keep every line whole, others cut lines past a few bytes.
    const i64 limit = size % 3 == 0 ? 0 : i64(size % 17);

    std::string bytes = input;
    FILE* file = OpenBytes(bytes);
    if (!file) return 0;
    TextReader lines(file, limit);
    const bool utf16 = lines.Start() == TextStart::Utf16;
    const size_t markLength = lines.Start() == TextStart::Utf8Mark ? 3 : 0;
    const size_t endMarkLength = size > markLength && input.back() == '\x1A' ? 1 : 0;
    const std::string text = input.substr(markLength, size - markLength - endMarkLength);
    std::string joined, stream;
    TextLine line;
    i64 number = 0;
    bool endless = false;  // a line without its end must be the last
    while (lines.ReadLine(&line)) {
        assert(!utf16 && !endless);
        assert(line.number == ++number);
        assert(line.tooLong == (limit > 0 && line.length > limit));
        assert(i64(line.text.size()) == (line.tooLong ? limit : line.length));
        const size_t nul = line.text.find('\0');
        assert(line.tooLong || line.nulAt == (nul == std::string::npos ? -1 : i64(nul)));
        assert(line.end == "\n" || line.end == "\r\n" || line.end == "\r" || line.end.empty());
        endless = line.end.empty();
        if (!line.tooLong) {
            joined += line.text + line.end;
            stream += line.text + (line.end.empty() ? "" : "\n");
        }
    }
    if (utf16) {
        assert(number == 0);
    } else {
        assert(lines.Offset() == i64(size));
        assert(lines.Digest() == Fnv1a(FnvStart, data, size));
        // Without a cut line, the lines are the file.
        if (limit == 0) assert(joined == text);
    }
    std::fclose(file);

    // The same file as a byte stream, read in small pieces.
    if (limit == 0) {
        bytes = input;
        file = OpenBytes(bytes);
        if (!file) return 0;
        TextReader text(file);
        std::string read;
        char piece[5];
        for (size_t count; (count = text.Read(piece, sizeof piece)) > 0;) read.append(piece, count);
        assert(read == stream);
        std::fclose(file);
    }
    return 0;
}
