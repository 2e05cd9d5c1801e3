#include "platform/text_lines.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// The end mark of old DOS editors (Ctrl-Z).
constexpr int DosEndMark = 0x1A;

// ASCII text saved as UTF-16 without its mark: each character is two bytes,
// one of them a NUL (the second one little-endian, the first big-endian).
// The first line that holds text decides; its bytes stand at the start of
// the first read, whole unless the read was full (an even count).
bool StartsAsUtf16(const u8* bytes, size_t count, bool bigEndian) {
    size_t characters = 0;
    for (size_t at = 0; at + 1 < count; at += 2) {
        const u8 character = bytes[at + (bigEndian ? 1 : 0)];
        const u8 other = bytes[at + (bigEndian ? 0 : 1)];
        if (other != 0 || character == 0) return false;
        if (character == '\n' || character == '\r') {
            if (characters > 0) return true;
            continue;
        }
        characters++;
    }
    return characters > 0 && count % 2 == 0;
}

}  // namespace

TextReader::TextReader(FILE* from, i64 longestLine) : file(from), longest(longestLine), digest(FnvStart) {
    // The first read shows how the text begins.
    if (!Fill()) return;
    const u8* bytes = reinterpret_cast<const u8*>(buffer);
    if (filled >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        start = TextStart::Utf8Mark;
        next = 3;
    } else if (filled >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        start = TextStart::Utf16;
    } else if (StartsAsUtf16(bytes, filled, false) || StartsAsUtf16(bytes, filled, true)) {
        start = TextStart::Utf16;
    }
}

bool TextReader::Fill() {
    if (ended) return false;
    const size_t count = std::fread(buffer, 1, BufferSize, file);
    if (count == 0) {
        if (std::ferror(file)) errorNumber = errno ? errno : EIO;
        ended = true;
        return false;
    }
    digest = Fnv1a(digest, buffer, count);
    readTotal += i64(count);
    next = 0;
    filled = count;
    return true;
}

int TextReader::NextByte() {
    if (next == filled && !Fill()) return EOF;
    return u8(buffer[next++]);
}

int TextReader::PeekByte() {
    if (next == filled && !Fill()) return EOF;
    return u8(buffer[next]);
}

bool TextReader::IsEndMark(int c) { return c == DosEndMark && PeekByte() == EOF; }

int TextReader::NextTextByte() {
    const int c = NextByte();
    if (IsEndMark(c)) return EOF;
    if (c != '\r') return c;
    if (PeekByte() == '\n') NextByte();
    return '\n';
}

bool TextReader::ReadLine(TextLine* line) {
    line->text.clear();
    line->end.clear();
    line->length = 0;
    line->tooLong = false;
    line->nulAt = -1;
    if (start == TextStart::Utf16) return false;
    int c = NextByte();
    if (c == EOF || IsEndMark(c)) return false;
    line->number = ++lineNumber;
    for (; c != EOF && !IsEndMark(c); c = NextByte()) {
        if (c == '\n') {
            line->end = "\n";
            break;
        }
        if (c == '\r') {
            line->end = PeekByte() == '\n' ? (NextByte(), "\r\n") : "\r";
            break;
        }
        if (c == '\0' && line->nulAt < 0) line->nulAt = line->length;
        // Past the limit the line is only counted, up to its end.
        if (longest == 0 || line->length < longest)
            line->text += char(c);
        else
            line->tooLong = true;
        line->length++;
    }
    return true;
}

size_t TextReader::Read(char* into, size_t size) {
    if (start == TextStart::Utf16) return 0;
    size_t placed = 0;
    for (int c; placed < size && (c = NextTextByte()) != EOF;) into[placed++] = char(c);
    return placed;
}

u64 Fnv1a(u64 digest, const void* bytes, size_t count) {
    constexpr u64 FnvPrime = 1099511628211ull;
    const u8* byte = static_cast<const u8*>(bytes);
    for (size_t i = 0; i < count; i++) digest = (digest ^ byte[i]) * FnvPrime;
    return digest;
}

bool FileDigest(FILE* file, u64* digest) {
    u64 folded = FnvStart;
    char chunk[1 << 14];
    for (size_t count; (count = std::fread(chunk, 1, sizeof chunk, file)) > 0;) folded = Fnv1a(folded, chunk, count);
    if (std::ferror(file)) return false;
    *digest = folded;
    return true;
}

namespace {

// The length of the well-formed UTF-8 sequence at text[at] (2 to 4 bytes),
// 0 when none starts there: no overlong forms, no surrogates, nothing past
// U+10FFFF.
size_t Utf8SequenceAt(const std::string& text, size_t at) {
    const u8 lead = u8(text[at]);
    size_t length = 0;
    u8 low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t k = 1; k < length; k++) {
        const u8 byte = u8(text[at + k]);
        if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

}  // namespace

std::string ShownText(const std::string& bytes, bool keepUtf8) {
    std::string shown;
    for (size_t at = 0; at < bytes.size();) {
        const u8 byte = u8(bytes[at]);
        size_t sequence = keepUtf8 ? Utf8SequenceAt(bytes, at) : 0;
        // A byte-order mark (U+FEFF) shows nothing on a screen: a line that
        // holds one would read as a line without it.
        if (sequence == 3 && bytes.compare(at, 3, "\xEF\xBB\xBF") == 0) sequence = 0;
        if (byte >= ' ' && byte < 0x7F) {
            shown += char(byte);
            at++;
        } else if (sequence > 0) {
            shown.append(bytes, at, sequence);
            at += sequence;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(byte));
            shown += escaped;
            at++;
        }
    }
    return shown;
}
