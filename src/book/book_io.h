// Byte-level access to book and learning files: little-endian words and
// reads at 64-bit offsets. The book, its check, its writer and the learning
// file share these, so that every build, the 32-bit one included, reaches
// the whole of a file of 2 GiB or more.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "board/types.h"
#include "platform/platform.h"

// The word stored least significant byte first, as book and learning files
// hold every word: read from four bytes, and put into four bytes.
u32 LittleEndian32(const u8* bytes);
void PutLittleEndian32(u8* bytes, u32 word);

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

// Why a book or learning file could not be opened, as its "Error opening"
// line shows it after the name: "" for a file that is not there (the line
// says enough), " (not a regular file)", or the system's reason in
// brackets for one that is there but cannot be read.
std::string OpenFailureText(const OpenedFile& opened);
