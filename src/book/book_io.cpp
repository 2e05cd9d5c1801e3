#include "book/book_io.h"

#include <sys/types.h>

#include <cstring>

u32 LittleEndian32(const u8* bytes) {
    return u32(bytes[0]) | u32(bytes[1]) << 8 | u32(bytes[2]) << 16 | u32(bytes[3]) << 24;
}

void PutLittleEndian32(u8* bytes, u32 word) {
    for (i32 i = 0; i < 4; i++) bytes[i] = u8(word >> (8 * i));
}

// fseeko and ftello take off_t, 64 bits wide in every build (the 32-bit one
// is compiled with _FILE_OFFSET_BITS=64), where fseek and ftell take a long
// that stops at 2 GiB on a 32-bit target.
static_assert(sizeof(off_t) == 8, "book offsets need a 64-bit off_t");

bool SeekBookFile(FILE* file, i64 offset) {
    if (offset < 0) return false;
    return fseeko(file, off_t(offset), SEEK_SET) == 0;
}

bool ReadBookBytes(FILE* file, void* to, size_t size) { return std::fread(to, 1, size, file) == size; }

size_t ReadBookAt(FILE* file, i64 offset, void* to, size_t size) {
    if (!SeekBookFile(file, offset)) return 0;
    return std::fread(to, 1, size, file);
}

i64 BookFileLength(FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    return i64(ftello(file));
}

std::string OpenFailureText(const OpenedFile& opened) {
    if (opened.failure == OpenFailure::NotRegular) return " (not a regular file)";
    if (opened.failure == OpenFailure::Missing || opened.errorNumber == 0) return "";
    return std::string(" (") + SystemErrorText(opened.errorNumber) + ")";
}
