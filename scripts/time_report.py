#!/usr/bin/env python3
"""Where the time went in a self-play run: reads the log of
scripts/selfplay.py --log and prints, per engine, how a move's time
splits by the kernel's figures and by the engine's own account, and the
moves that took the largest share of their clock.

    scripts/time_report.py run.jsonl [--top 15] [--share 0.6]

A move's time on the harness's clock (spent) runs from the go or the
ponderhit to the moment the harness has read the bestmove line. The
kernel's figures of that time (from schedstat, see scripts/lib/move_times.py):
the engine's processor time, its run-queue wait (runnable, waiting for a
processor), the time its busiest thread was asleep (in a call of its own:
a read, a write, a sleep), the harness's run-queue wait and steal. The
engine's own account (debug mode): its own time from the go or the
ponderhit, what was left of its hard limit, its pauses between looks at
the clock; lag = spent minus its own time. Exit code 0, 1 when the log
cannot be read, 2 on bad usage.
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from match_runner import percentile  # noqa: E402
from move_times import move_of, searched_past_limit_ms  # noqa: E402


def moves_of(path):
    """(role, game, move dict) for every logged move, and the games."""
    moves, games = [], []
    with open(path) as log:
        for number, line in enumerate(log, 1):
            try:
                record = json.loads(line)
            except ValueError:
                print("%s:%d: not a game record, skipped" % (path, number), file=sys.stderr)
                continue
            games.append(record)
            for role, figures in record.get("figures", {}).items():
                for entry in figures.get("move_log", []):
                    moves.append((role, record["game"], move_of(entry)))
    return moves, games


def show(value):
    return "-" if value is None else "%.0f" % value


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("log")
    parser.add_argument("--top", type=int, default=15, help="moves listed per engine")
    parser.add_argument("--share", type=float, default=0.6, help="share of the clock counted as a long move")
    args = parser.parse_args()
    try:
        moves, games = moves_of(args.log)
    except OSError as error:
        print("%s: %s" % (args.log, error.strerror), file=sys.stderr)
        return 1
    losses = [g for g in games if "on time" in g.get("why", "")]
    excused = sum(g["figures"][r].get("excused_losses", 0) for g in games for r in g.get("figures", {}))
    print("%d games, %d moves; %d games lost on time, %d of them excused by the kernel's evidence" % (
        len(games), len(moves), len(losses), excused))
    for role in sorted({role for role, _, _ in moves}):
        own = [m for r, _, m in moves if r == role]
        accounted = [m for m in own if m["own_ms"] is not None]
        hits = [m for m in accounted if m["ponder_hit"]]
        print()
        print("engine %s: %d moves, %d with an account, %d ponder hits" % (role, len(own), len(accounted),
                                                                           len(hits)))
        measured = [m for m in own if m["engine_cpu_ms"] is not None]
        rows = [
            ("engine cpu, ms", [m["engine_cpu_ms"] for m in measured]),
            ("engine run-queue wait, ms", [m["engine_wait_ms"] for m in measured]),
            ("engine asleep, ms", [m["engine_asleep_ms"] for m in measured]),
            ("harness run-queue wait, ms", [m["harness_wait_ms"] for m in measured]),
            ("steal, ms", [m["steal_ms"] for m in measured]),
            ("account to bestmove, ms", [m["account_to_bestmove_ms"] for m in own
                                         if m["account_to_bestmove_ms"] is not None]),
            ("lag (outside its count), ms", [m["lag_ms"] for m in accounted]),
            ("  after a ponderhit", [m["lag_ms"] for m in hits]),
            ("  after a go", [m["lag_ms"] for m in accounted if not m["ponder_hit"]]),
            ("longest pause in a move, ms", [m["pause_ms"] for m in accounted]),
            ("long pauses in a move, ms", [m["long_pauses_ms"] or 0 for m in accounted]),
            ("own time past its limit, ms", [searched_past_limit_ms(m["own_ms"], m["limit_ms"], m["pause_ms"],
                                                                    m["long_pauses_ms"]) for m in accounted]),
            ("share of the clock", [m["spent_ms"] / m["clock_ms"] for m in own if m["clock_ms"] > 0]),
        ]
        print("%-32s %9s %9s %9s %9s" % ("", "median", "99 %", "99.9 %", "largest"))
        for label, values in rows:
            if not values:
                continue
            fmt = "%9.3f" if label.startswith("share") else "%9.0f"
            print("%-32s " % label + " ".join(fmt % v for v in (
                percentile(values, 0.5), percentile(values, 0.99), percentile(values, 0.999), max(values))))
        long_moves = [m for m in own if m["clock_ms"] > 0 and m["spent_ms"] / m["clock_ms"] > args.share]
        print("moves above %.2f of the clock: %d" % (args.share, len(long_moves)))
        print("largest shares: game ply  spent  clock hit   own limit   cpu  wait asleep hwait steal")
        ranked = sorted(((g, m) for r, g, m in moves if r == role and m["clock_ms"] > 0),
                        key=lambda gm: gm[1]["spent_ms"] / gm[1]["clock_ms"], reverse=True)
        for game, m in ranked[:args.top]:
            print("  %.3f %12d %4d %6.0f %6.0f %3s %5s %5s %5s %5s %6s %5s %5s" % (
                m["spent_ms"] / m["clock_ms"], game, m["ply"], m["spent_ms"], m["clock_ms"],
                "yes" if m["ponder_hit"] else "no", show(m["own_ms"]), show(m["limit_ms"]),
                show(m["engine_cpu_ms"]), show(m["engine_wait_ms"]), show(m["engine_asleep_ms"]),
                show(m["harness_wait_ms"]), show(m["steal_ms"])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
