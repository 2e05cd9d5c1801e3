#!/usr/bin/env python3
"""Learning files of 2 GiB and more through one engine executable: every
build, the 32-bit one included, measures Learn.kv1 in 64 bits.

    tests/e2e/big_learn_check.py [--emulator qemu-i386] ENGINE

Two sparse files (a few kilobytes of disk each), each opened by the engine
with learning and its use on:
- one past 4 GiB, whole: taken as it is (no repair, no refusal), and said to
  be full, since a record past 4 GiB could not be linked; learning is off,
  the use of what it holds stays on, and the file is left as it was;
- one of 3 GiB with a torn record at its end and a link into it, and a
  record near its end linked between records: the torn bytes are cut off
  and both links are cut, the rest is kept.
Exits 0 when the engine does all that, 1 (with its output) when not, and 77
where the file system here cannot hold sparse files (the files would fill
the disk).
"""
import os
import struct
import sys
import tempfile

from engine_command import engine_command, run_session

HEADER = b"Korvalent learning file"
RECORDS_START = 23 + 4 * 65536
RECORD = 24
SKIP = 77


def head_offset(key1):
    return 23 + 4 * (key1 & 0xFFFF)


def record(key1, next_link, depth=570, score=-75):
    return struct.pack("<iiIIII", depth, score, 0x0CAB, key1, 0x1234, next_link)


def grid_at_or_below(offset):
    return RECORDS_START + (offset - RECORDS_START) // RECORD * RECORD


def write_file(path, length, pieces):
    """A sparse file of length bytes holding the header and the pieces
    (offset, bytes); the rest is holes."""
    with open(path, "wb") as out:
        out.write(HEADER)
        for offset, data in pieces:
            out.seek(offset)
            out.write(data)
        out.truncate(length)


def data_pieces(path, pieces):
    """The bytes the file holds where the pieces were written."""
    with open(path, "rb") as file:
        found = []
        for offset, data in pieces:
            file.seek(offset)
            found.append((offset, file.read(len(data))))
        return found


def is_sparse(path, length):
    return os.stat(path).st_blocks * 512 < length // 1024


def past_4_gib():
    """A whole file past 4 GiB: kept, and full."""
    length = grid_at_or_below((1 << 32) + 1000) + RECORD
    assert length > 1 << 32
    last_linkable = grid_at_or_below((1 << 32) - RECORD)
    pieces = [
        (head_offset(0x0001ABCD), struct.pack("<I", RECORDS_START)),
        (RECORDS_START, record(0x0001ABCD, last_linkable)),
        (last_linkable, record(0x0002ABCD, 0)),
        (length - RECORD, record(0x0003ABCD, 0)),
    ]
    return {
        "name": "file of %d bytes past 4 GiB" % length,
        "length": length,
        "pieces": pieces,
        "said": ['Learning file "Learn.kv1" is full (no record past 4 GiB can be linked); learning is off\n',
                 "UseLearning = off\nUseLearningData = on\n"],
        "unsaid": ("cut", "Invalid", "Error writing", "Error opening \"Learn"),
        "length_after": length,
        "kept": pieces,
    }


def torn_past_2_gib():
    """A file of 3 GiB with a torn record at its end and a link into it, and
    a record near its end linked between two records."""
    whole = grid_at_or_below(3 << 30)
    second = whole - RECORD
    pieces = [
        (head_offset(0x0001ABCD), struct.pack("<I", RECORDS_START)),
        (RECORDS_START, record(0x0001ABCD, second)),
        (second, record(0x0002ABCD, second + 5)),
        (head_offset(0x4444), struct.pack("<I", whole)),
        (whole, b"\x33" * 10),
    ]
    return {
        "name": "file of %d bytes with a torn end" % (whole + 10),
        "length": whole + 10,
        "pieces": pieces,
        "said": ['Learning file "Learn.kv1": a torn record of 10 bytes at its end cut off\n',
                 'Learning file "Learn.kv1": 2 links to no whole record cut; the chains end there\n',
                 "UseLearning = on\nUseLearningData = on\n"],
        "unsaid": ("Invalid", "Error writing", "Error opening \"Learn"),
        "length_after": whole,
        "kept": pieces[:2] + [(second, record(0x0002ABCD, 0)), (head_offset(0x4444), b"\0\0\0\0")],
    }


def check(command, work, case):
    """The engine's start-up on the case's file: None where the file system
    keeps no holes, else what went wrong (empty when nothing) and the
    output."""
    path = os.path.join(work, "Learn.kv1")
    write_file(path, case["length"], case["pieces"])
    if not is_sparse(path, case["length"]):
        return None
    output = run_session(command, work, "quit\n", 600)
    problems = [("missing", text) for text in case["said"] if text not in output]
    problems += [("printed", text) for text in case["unsaid"] if text in output]
    if os.path.getsize(path) != case["length_after"] or data_pieces(path, case["kept"]) != case["kept"]:
        problems.append(("not as expected", "the file"))
    return problems, output


def main():
    command = engine_command(__doc__.split("\n\n")[0])
    failed = False
    for case in (past_4_gib(), torn_past_2_gib()):
        with tempfile.TemporaryDirectory(prefix="big-learn-") as work:
            with open(os.path.join(work, "Korvalent.ini"), "w") as ini:
                ini.write("Learning = on\nUseLearningData = on\nUseEGTB = off\n")
            outcome = check(command, work, case)
        if outcome is None:
            print("skipped: this file system does not keep files sparse, and a learning file of 4 GiB "
                  "would take 4 GiB of disk")
            return SKIP
        problems, output = outcome
        if problems:
            failed = True
            print("%s: %s\n--- output ---\n%s" % (case["name"], problems, output))
        else:
            print("%s: read as expected" % case["name"])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
