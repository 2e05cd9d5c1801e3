#!/usr/bin/env python3
"""Games between two UCI engines, played the way a GUI plays them.

The script acts as the GUI: it relays the moves, keeps both clocks and checks
that every bestmove is a legal move of the position (with its own small move
generator), that exactly one bestmove answers each go, that no side runs out
of time and that no engine process dies. This script reads the command
line; the chess model, the engine pipe, the game loop, the match runner and
the PGN writer are modules of scripts/lib/.

    scripts/selfplay.py --engine build/korvalent64                 # 100 self-play games
    scripts/selfplay.py --engine build/korvalent64 --games 2 --inc-ms 100
    scripts/selfplay.py --engine build/korvalent64 --games 400 --concurrency 4 \\
        --base-ms 1000 --inc-ms 10 --log run.jsonl              # resumable with --resume
    scripts/time_report.py run.jsonl                            # where the time went
    scripts/selfplay.py --engine build/korvalent64 --opponent /usr/games/toga2 \\
        --opponent-option Hash=16 --base-ms 10000 --inc-ms 100
    scripts/selfplay.py --engine build/korvalent64 --option "Move Overhead=0" \\
        --opponent build/korvalent64                            # one setting against another
    scripts/selfplay.py --selftest                                 # move generator, openings
    scripts/selfplay.py --engine build/korvalent32 --emulator qemu-i386 --games 2

Engine A is --engine, engine B is --opponent (any UCI engine; the same
program when not given). --option and --opponent-option send "setoption"
lines; in self-play B takes A's options unless it is given its own.
With --emulator each engine process runs under that program (qemu-i386 runs
korvalent32 on a kernel that cannot run 32-bit programs).
With --ponder the engines ponder on the expected reply ("go ponder", then
"ponderhit" or "stop"; an engine that lists a Ponder option has it switched
on), which exercises the ponder paths as well.

Each pair of games starts from one opening of the list (built in, or
--openings FILE with one line per opening: moves in coordinate notation, or
a FEN, optionally followed by "moves" and moves), with the colours swapped
in the second game. With --concurrency N, N pairs of engine processes play
at the same time.

With --pgn FILE the games are written to FILE in PGN (standard algebraic
notation), for the book maker or any other tool. --book BOOK gives each engine
its own copy of an opening book (Book.kvb in its working directory, so book
learning changes the copies only) and --variety N sets its VarietyOfPlay;
--depth D makes every search "go depth D" instead of a clock (no time losses
then), which plays many games fast. With --book the games start from the start
position (the book gives the variety) unless --openings names a file:

    scripts/selfplay.py --engine build/korvalent64 --games 300 --depth 5 --max-plies 40 \
        --book Book.kvb --variety 30 --pgn games.pgn

A move's clock runs from the moment the opponent's move is known (before a
"stop" that ends a missed ponder search, or at "ponderhit") to the moment
the script has read its bestmove, as in a GUI. A side whose clock runs out
loses the game, and the run goes on with the next game. For each engine the
final table gives: time losses; losses the machine excuses (below); the
longest hold-up by the machine in a move; the time past its limit by its
own account; the lowest clock left after a move (before the increment); the
largest share of its clock that a single move took (the clock it had when
it started to think; Korvalent's hard limit is at most half its usable
clock, so a share above 0.5 is an overrun) and the largest overrun past
half the clock in ms; the lag, the time a move took on the script's clock
beyond the time the engine counted itself: from Korvalent's own account of
the move, the "info string time ..." line before its bestmove, which counts
from the go or the ponderhit, so ponder hits are in (the script switches
UCI's debug mode on for it); for another engine from its last "info ...
time", moves after a ponderhit left out. The slowest answer to "stop" and
"isready" close the table. Above it stand W/D/L, the score and the Elo
difference of A against B with its 95 % error bar, and the machine's load.

A time loss is judged on the kernel's evidence alone
(scripts/lib/move_times.py). At the start of the move's clock and when its
bestmove has been read, the script reads the schedstat of every thread of
the engine's process and of the processes it started, of its own process,
and the steal time of every processor. The loss is excused (printed,
counted among the losses the machine excuses, the game lost, but the run
does not fail for it) when the engine's run-queue wait (its longest of one
thread), the script's own run-queue wait and the largest steal of one
processor add up to at least the time by which the move was over. The
engine's processor time, its sleep in calls of its own and any delay
between its account and its bestmove are its own: they are never excused.
Where the kernel gives no schedstat, no loss is excused. The engine's
account is printed with the loss, as a report only. A search that gives no bestmove 10 s after its clock ran out, or after
"stop", counts as a time loss (or an unanswered stop) and its process is
replaced.

--log FILE appends one JSON line per finished game, with each engine's
moves, their accounts and the kernel's figures (move_times.MOVE_LOG_FIELDS);
--resume first reads that file and plays only the games it lacks. Exit code 0 when every game was
played without a fault; 1 on an illegal move, a dead engine, a time loss or
an unanswered stop of the engine under test (engine A, and engine B when it
is the same program), or a bad openings file; 2 on bad usage.
"""

import argparse
import os
import shlex
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from chess_model import START_FEN, Position, perft  # noqa: E402
from game_loop import EngineSetup  # noqa: E402
from match_runner import run_match  # noqa: E402
from move_times import loss_excused, parse_account  # noqa: E402
from openings import OPENINGS, Opening, load_openings, parse_opening  # noqa: E402


def selftest():
    cases = [
        (START_FEN, 3, 8902),
        ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039),
        ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3, 2812),
        ("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2, 264),
        ("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2, 1486),
    ]
    san_cases = [
        (START_FEN, "g1f3", "Nf3"),
        ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"),
        ("4k3/8/8/8/8/5N2/8/RN2K3 w - - 0 1", "b1d2", "Nbd2"),
        ("4k3/8/8/8/8/8/8/R4RK1 w - - 0 1", "a1d1", "Rad1"),
        ("4k3/8/8/8/8/3N4/8/3NK3 w - - 0 1", "d3b2", "N3b2"),
        ("4k3/8/8/8/Q1Q5/8/Q7/4K3 w - - 0 1", "a4b3", "Qa4b3"),
        ("4k3/8/8/8/Q1Q5/8/8/4K3 w - - 0 1", "a4b3", "Qab3"),
        ("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", "b8=Q+"),
        ("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"),
        ("7k/8/6K1/8/8/8/8/R7 w - - 0 1", "a1a8", "Ra8#"),
    ]
    ok = True
    for fen, depth, expected in cases:
        got = perft(Position(fen), depth)
        print("%s perft %d = %d (expected %d)" % ("ok  " if got == expected else "FAIL", depth, got, expected))
        ok = ok and got == expected
    for fen, move, expected in san_cases:
        got = Position(fen).san(move)
        print("%s san %s = %s (expected %s)" % ("ok  " if got == expected else "FAIL", move, got, expected))
        ok = ok and got == expected
    # The engine's account of a move, read as a report.
    line = ("info string time 1107 ms since ponderhit, hard limit left 0 ms, nodes 1650412, cpu 1089 ms, "
            "longest pause between clock looks 12 ms, pauses of 50 ms or more 0 ms in all")
    expected = {"own_ms": 1107, "since": "ponderhit", "limit_ms": 0, "nodes": 1650412, "cpu_ms": 1089,
                "pause_ms": 12, "long_pauses_ms": 0}
    got = parse_account(line)
    print("%s account line read" % ("ok  " if got == expected else "FAIL"))
    ok = ok and got == expected
    unlimited = parse_account("info string time 5 ms since go, no time limit, nodes 7121, cpu 5 ms, "
                              "longest pause between clock looks 1 ms")
    ok = ok and unlimited is not None and unlimited["limit_ms"] is None
    ok = ok and parse_account("info string time is short") is None

    # What a time loss is put down to: the kernel's figures of the move, ms.
    def kernel(cpu, wait, asleep, harness_wait=0.4, steal=0.0):
        return {"engine_cpu_ms": cpu, "engine_wait_ms": wait, "engine_asleep_ms": asleep, "engine_sleeps": 3,
                "harness_wait_ms": harness_wait, "steal_ms": steal}
    loss_cases = [
        # (kernel figures, ms over the clock, excused?, what happened)
        (kernel(612, 930, 4), 880, True, "the engine runnable, waiting 930 ms for a processor"),
        (kernel(3150, 21, 6), 880, False, "a busy loop in the engine: its own processor time"),
        (kernel(640, 18, 2510), 880, False, "the engine asleep in a call of its own"),
        (kernel(655, 12, 2504, 1.1), 880, False, "a bestmove held back after the account"),
        (kernel(700, 300, 8, 420), 690, True, "the engine and then the harness kept waiting"),
        (kernel(690, 250, 5, 1.0, 660), 880, True, "the machine stolen from"),
        (kernel(690, 400, 5, 1.0, 100), 880, False, "held up, but for less than the overrun"),
        (None, 880, False, "no schedstat: no evidence"),
    ]
    for figures, over, excused, what in loss_cases:
        got = loss_excused(figures, over)
        print("%s %s: %s" % ("ok  " if got == excused else "FAIL", what, "excused" if got else "a fault"))
        ok = ok and got == excused
    # Every built-in opening is legal and leads to a position of its own.
    seen = set()
    for line in OPENINGS:
        try:
            key = parse_opening(line).start().key()
        except ValueError as error:
            print("FAIL opening %s: %s" % (line, error))
            ok = False
            continue
        if key in seen:
            print("FAIL opening %s: a position already in the list" % line)
            ok = False
        seen.add(key)
    print("%s %d built-in openings" % ("ok  " if ok else "FAIL", len(OPENINGS)))
    return 0 if ok else 1


def option_pairs(texts, parser):
    pairs = []
    for text in texts:
        if "=" not in text:
            parser.error("option %r is not NAME=VALUE" % text)
        name, value = text.split("=", 1)
        pairs.append((name.strip(), value.strip()))
    return pairs


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", help="engine A: the engine under test (a UCI engine command)")
    parser.add_argument("--opponent", help="engine B: another UCI engine command (default: --engine)")
    parser.add_argument("--option", action="append", default=[], metavar="NAME=VALUE",
                        help="a UCI option for engine A (repeatable)")
    parser.add_argument("--opponent-option", action="append", default=[], metavar="NAME=VALUE",
                        help="a UCI option for engine B (repeatable)")
    parser.add_argument("--engine-dir", help="working directory of engine A (default: a fresh empty one)")
    parser.add_argument("--opponent-dir", help="working directory of engine B (default: a fresh empty one)")
    parser.add_argument("--games", type=int, default=100)
    parser.add_argument("--concurrency", type=int, default=1, help="games played at the same time")
    parser.add_argument("--base-ms", type=int, default=2000, help="time per side per game")
    parser.add_argument("--inc-ms", type=int, default=50, help="increment per move")
    parser.add_argument("--max-plies", type=int, default=200, help="a longer game is adjudicated a draw")
    parser.add_argument("--ponder", action="store_true", help="let the engines ponder")
    parser.add_argument("--openings", help="file of openings, one a line (default: the built-in list)")
    parser.add_argument("--log", help="append one JSON line per game to this file")
    parser.add_argument("--resume", action="store_true", help="play only the games the --log file lacks")
    parser.add_argument("--emulator", help="program that runs the engines, e.g. qemu-i386")
    parser.add_argument("--pgn", help="write the games to this PGN file")
    parser.add_argument("--book", help="an opening book each engine gets a copy of (as Book.kvb)")
    parser.add_argument("--variety", type=int, help="the engines' VarietyOfPlay (0-100)")
    parser.add_argument("--depth", type=int, help="search every move to this depth instead of by the clock")
    parser.add_argument("--selftest", action="store_true", help="check the move generator and the openings")
    args = parser.parse_args()
    if args.selftest:
        return selftest()
    if not args.engine:
        parser.error("--engine is required")
    if args.games < 1 or args.concurrency < 1:
        parser.error("--games and --concurrency must be at least 1")
    if args.resume and not args.log:
        parser.error("--resume needs --log")
    if args.depth is not None and (args.depth < 1 or args.ponder):
        parser.error("--depth takes a depth of 1 or more, without --ponder")
    if args.depth:
        # No clock runs out in a depth-limited game.
        args.base_ms = 3600 * 1000
    files = {}
    if args.book:
        with open(args.book, "rb") as f:
            files["Book.kvb"] = f.read()
    if args.variety is not None:
        files["Korvalent.ini"] = b"VarietyOfPlay = %d\n" % args.variety
    if args.emulator:
        print("run under %s" % args.emulator, flush=True)
    args.option_pairs = option_pairs(args.option, parser)
    args.opponent_pairs = option_pairs(args.opponent_option, parser)
    # In self-play both engines run with the same options unless B has its own.
    if not args.opponent and not args.opponent_option:
        args.opponent_pairs = args.option_pairs
    # From a book the games start at the start position: the book varies them.
    openings = [Opening(None, [])] if args.book and not args.openings else load_openings(args.openings)
    setups = {"A": EngineSetup(args.engine, args.engine_dir, args.option_pairs, args.emulator, files),
             "B": EngineSetup(args.opponent or args.engine, args.opponent_dir, args.opponent_pairs,
                             None if args.opponent else args.emulator, files)}
    same_program = args.opponent is None or os.path.realpath(shlex.split(args.opponent)[0]) == \
        os.path.realpath(shlex.split(args.engine)[0])
    return run_match(args, setups, openings, same_program)


if __name__ == "__main__":
    sys.exit(main())
