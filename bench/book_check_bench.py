#!/usr/bin/env python3
"""Times the engine's start-up with a large book whose move lists lie in the
order of the index and with the same book's lists in reverse order: the
check of the book at open must cost the same whatever the order of the
lists, only the size of the file counts.

    bench/book_check_bench.py [--engine build/korvalent64]
        [--book-tool build/korvalent-book] [--megabytes 13] [--runs 5]

Writes the two books (and nothing else) into a temporary directory, runs
the engine there with "quit" as its only input, and prints a table of the
median wall times: start-up without a book, with the forward book and with
the reversed one, and the ratio reversed / forward. With --book-tool the
tool's "show" of each book is timed too. Exits 1 when the ratio of the
start-ups is above 1.5.
"""
import argparse
import os
import random
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HEADER_TEXT = b"~Korvalent openings book"
HEADER_BYTES = 36
RECORD_BYTES = 12
MOVES_PER_LIST = 4
LIST_BYTES = 1 + 4 * MOVES_PER_LIST
MAX_RATIO = 1.5


def signed(word):
    return word - (1 << 32) if word >= 1 << 31 else word


def book_bytes(positions, reversed_lists):
    """A valid version-1 book of `positions` distinct key pairs in index order
    (signed order, as the engine searches it); each list holds four moves.
    With reversed_lists the lists lie in the file in the reverse order of
    their index records."""
    rng = random.Random(20140101)
    keys = set()
    while len(keys) < positions:
        keys.add((rng.getrandbits(32), rng.getrandbits(32)))
    ordered = sorted(keys, key=lambda pair: (signed(pair[0]), signed(pair[1])))
    lists_start = HEADER_BYTES + RECORD_BYTES * positions
    out = bytearray(HEADER_TEXT + struct.pack("<III", 1, 0, positions))
    for i, (key1, key2) in enumerate(ordered):
        slot = positions - 1 - i if reversed_lists else i
        out += struct.pack("<III", key1, key2, lists_start + slot * LIST_BYTES)
    one_list = bytes([MOVES_PER_LIST]) + b"".join(
        struct.pack("<BBH", 8 + m, 16 + m, 0) for m in range(MOVES_PER_LIST))
    out += one_list * positions
    return bytes(out)


def timed_run(command, cwd, stdin_text):
    start = time.monotonic()
    result = subprocess.run(command, cwd=cwd, input=stdin_text.encode(), stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, check=False)
    return time.monotonic() - start, result.stdout.decode(errors="replace")


def median_time(command, cwd, stdin_text, runs, expect):
    times = []
    for _ in range(runs):
        seconds, output = timed_run(command, cwd, stdin_text)
        if expect not in output:
            sys.exit("unexpected output from %s in %s:\n%s" % (" ".join(command), cwd, output))
        times.append(seconds)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", default="build/korvalent64")
    parser.add_argument("--book-tool", default="")
    parser.add_argument("--megabytes", type=float, default=13.0)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    engine = os.path.abspath(args.engine)
    positions = int(args.megabytes * 1e6) // (RECORD_BYTES + LIST_BYTES)

    rows = []
    with tempfile.TemporaryDirectory(prefix="book-check-bench-") as work:
        empty = os.path.join(work, "none")
        os.mkdir(empty)
        rows.append(("start-up, no book", "-", median_time([engine], empty, "quit\n", args.runs,
                                                           "Error opening")))
        startups = {}
        for name, reversed_lists in (("forward", False), ("reversed", True)):
            directory = os.path.join(work, name)
            os.mkdir(directory)
            data = book_bytes(positions, reversed_lists)
            with open(os.path.join(directory, "Book.kvb"), "wb") as book:
                book.write(data)
            size = "%.1f MB" % (len(data) / 1e6)
            startups[name] = median_time([engine], directory, "quit\n", args.runs,
                                         "%d nodes in openings book" % positions)
            rows.append(("start-up, %s lists" % name, size, startups[name]))
            if args.book_tool:
                tool = os.path.abspath(args.book_tool)
                rows.append(("book tool show, %s lists" % name, size,
                             median_time([tool, "show", "Book.kvb"], directory, "", args.runs, "")))

    ratio = startups["reversed"] / startups["forward"]
    print("%-32s %10s %12s" % ("run (median of %d)" % args.runs, "book", "seconds"))
    for what, size, seconds in rows:
        print("%-32s %10s %12.3f" % (what, size, seconds))
    print("%-32s %10s %12.2f" % ("ratio reversed / forward", "", ratio))
    if ratio > MAX_RATIO:
        print("reversed lists cost more than %.1fx the forward ones" % MAX_RATIO)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
