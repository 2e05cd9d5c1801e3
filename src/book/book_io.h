// Byte-level access to a book file: little-endian words and reads at 64-bit
// offsets. The book and its check share these, so that every build, the
// 32-bit one included, reaches the whole of a book of 2 GiB or more.
#pragma once

#include <cstddef>
#include <cstdio>

#include "board/types.h"

// The word stored least significant byte first.
u32 LittleEndian32(const u8* bytes);

// Places the stream at offset; false when it cannot reach it.
bool SeekBookFile(FILE* file, i64 offset);

// Reads exactly size bytes at the stream's position: false when the file
// ends first or a read fails.
bool ReadBookBytes(FILE* file, void* to, size_t size);

// Reads up to size bytes at offset: the number read, fewer at the end of
// the file, 0 when the offset cannot be reached.
size_t ReadBookAt(FILE* file, i64 offset, void* to, size_t size);

// The file's length in bytes, -1 when it cannot be found; the stream is
// left at the end.
i64 BookFileLength(FILE* file);
