#!/usr/bin/env python3
"""An opening book larger than 2 GiB through one engine executable: the book
opens with its full count, and the move list of the start position, which
lies past the 2 GiB mark, is listed by "bkm" and played by "go". Every build
must read such a book the same way, the 32-bit one included (its offsets
are 64-bit).

    tests/e2e/big_book_check.py [--emulator qemu-i386] ENGINE

The book is a sparse file (its index is a hole but for one record), so it
takes a few kilobytes of disk. The key of the start position comes from the
book format's key rule, computed here independently of the engine. Exits 0
when the engine reads the book, 1 (with the engine's output) when not.
"""
import os
import struct
import sys
import tempfile

from engine_command import engine_command, run_session

HEADER_TEXT = b"~Korvalent openings book"
# Past 2 GiB: 36 + 12 * N puts the move list at 2,160,000,036.
NODE_COUNT = 180_000_000
TABLE_SIZE = 1024
# Check values of the key tables (index 0: table 1, table 2).
KEY_TABLE_CHECK = (0xE16CD6AE, 0x2923BE84)

# Piece codes of the book key: slot = piece + 8 * side (white 0, black 1).
KING, KNIGHT, PAWN, ROOK, BISHOP, QUEEN = 1, 2, 3, 5, 6, 7
BACK_RANK = (ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK)


def key_tables():
    """The two constant key tables: a linear congruential generator from
    state 1, eight draws (their low bytes) per index, most significant
    byte first; table 2 is the high word, table 1 the low word."""
    state = 1
    table1, table2 = [], []
    for _ in range(TABLE_SIZE):
        value = 0
        for _ in range(8):
            state = (state * 214013 + 2531011) & 0xFFFFFFFF
            value = value << 8 | (state >> 16) & 0x7FFF & 0xFF
        table2.append(value >> 32)
        table1.append(value & 0xFFFFFFFF)
    assert (table1[0], table2[0]) == KEY_TABLE_CHECK
    return table1, table2


def start_position_key():
    table1, table2 = key_tables()
    key1 = key2 = 0
    pieces = []
    for file, piece in enumerate(BACK_RANK):
        pieces += [(piece, 0, file), (PAWN, 0, 8 + file), (PAWN, 1, 48 + file), (piece, 1, 56 + file)]
    for piece, side, square in pieces:
        index = (piece + 8 * side) * 64 + square
        key1 ^= table1[index]
        key2 ^= table2[index]
    return key1, key2


def signed(word):
    return word - (1 << 32) if word >= 1 << 31 else word


def write_book(path):
    """Header, N index records of which only the start position's is not
    zero, then its one-move list (a2a3, no games yet) past 2 GiB. The
    records are in the engine's signed order: the start position's key
    sorts before the zero records when its first word is negative, after
    them otherwise."""
    key1, key2 = start_position_key()
    list_offset = 36 + 12 * NODE_COUNT
    record_number = 0 if (signed(key1), signed(key2)) < (0, 0) else NODE_COUNT - 1
    a2, a3 = 8, 16
    with open(path, "wb") as book:
        book.write(HEADER_TEXT + struct.pack("<III", 1, 0, NODE_COUNT))
        book.seek(36 + 12 * record_number)
        book.write(struct.pack("<III", key1, key2, list_offset))
        book.seek(list_offset)
        book.write(struct.pack("<BBBH", 1, a2, a3, 0))
    return list_offset


def main():
    command = engine_command(__doc__.split("\n\n")[0])
    with tempfile.TemporaryDirectory(prefix="big-book-") as work:
        list_offset = write_book(os.path.join(work, "Book.kvb"))
        assert list_offset > 1 << 31
        output = run_session(command, work, "bkm\nuci\nposition startpos\ngo depth 3\n", 300)
    expected = ("%d nodes in openings book\n" % NODE_COUNT,
                "1 moves from current pos in book:\na2a3 ?\n",
                "bestmove a2a3")
    missing = [text for text in expected if text not in output]
    if missing:
        print("the book of %d positions past 2 GiB was not read: missing %r\n--- output ---\n%s"
              % (NODE_COUNT, missing, output))
        return 1
    print("book of %d positions, move list at byte %d: opened, listed and played"
          % (NODE_COUNT, list_offset))
    return 0


if __name__ == "__main__":
    sys.exit(main())
