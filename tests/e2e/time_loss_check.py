#!/usr/bin/env python3
"""Checks that scripts/selfplay.py tells an engine's own time loss from a
busy machine, by running it against engines that lose time of their own
and beside busy loops.

    tests/e2e/time_loss_check.py check --engine build/korvalent64
    tests/e2e/time_loss_check.py relay busy build/korvalent64 --at 2

"relay MODE ENGINE" is a UCI engine to the harness (one process) that
starts ENGINE, passes every line both ways, and at ENGINE's --at-th
bestmove holds the move 2.5 s: "busy" computes in its own process for
2.5 s of processor time and "sleep" sleeps in a blocking call, both before
the engine's account line; "late" passes the account on and waits between
it and the bestmove line. "pass" holds nothing.

"check" runs selfplay.py at 2 s + 0.1 s, once per mode with and once
without --ponder, with the relay as engine A and the plain engine as B:
each run must end with exit code 1 and engine A lost on time, put down to
the engine. The relay holds its second move, when its clock is at most
2.1 s: the hold alone overruns it, however long the machine makes the
relay wait besides. Then two ponder games of the plain engine beside a
busy loop on every processor must pass, and scripts/time_report.py must
read their log. Exit code 0 when every run did as it must, 1 otherwise, 2
on bad usage.
"""

import argparse
import json
import os
import select
import subprocess
import sys
import tempfile
import time

# The tools under test (the match runner, the report of its log) and their
# library.
SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
sys.path.insert(0, os.path.join(SCRIPTS, "lib"))
from engine_pipe import EngineDied, EnginePipe  # noqa: E402
from move_times import ACCOUNT_PREFIX  # noqa: E402

HOLD_SECONDS = 2.5


def hold(mode):
    """Holds the engine's move in the way of the mode: "busy" computes for
    HOLD_SECONDS of its own processor time (more on the clock when the
    machine makes it wait), the others sleep that long."""
    if mode == "busy":
        end = time.thread_time() + HOLD_SECONDS
        while time.thread_time() < end:
            pass
    else:
        time.sleep(HOLD_SECONDS)


def relay(mode, at, engine_path):
    """Passes lines both ways between the GUI (this process's standard input
    and output) and the engine, which runs in this working directory, and
    holds the at-th bestmove in the way of the mode. Returns the engine's
    exit code."""
    engine = EnginePipe(engine_path, "engine", workdir=os.getcwd())
    from_gui, to_gui = 0, 1
    from_engine = engine.process.stdout.fileno()
    gui_pending = b""
    held_account = None  # the account line, passed on with its bestmove
    bestmoves = 0

    def write(text):
        data = (text + "\n").encode()
        while data:
            data = data[os.write(to_gui, data):]

    def pass_on(line):
        nonlocal held_account, bestmoves
        if line.startswith(ACCOUNT_PREFIX):
            held_account = line
            return
        if line.startswith("bestmove"):
            bestmoves += 1
            if bestmoves == at and mode in ("busy", "sleep"):
                hold(mode)
            if held_account:
                write(held_account)
                held_account = None
            if bestmoves == at and mode == "late":
                hold(mode)
        write(line)

    sources = [from_gui, from_engine]
    while True:
        ready, _, _ = select.select(sources, [], [])
        if from_gui in ready:
            data = os.read(from_gui, 65536)
            if data:
                gui_pending += data
                while b"\n" in gui_pending:
                    line, gui_pending = gui_pending.split(b"\n", 1)
                    engine.send(line.decode(errors="replace"))
            else:
                # The GUI's input ended: so does the engine's, and its last
                # lines are still passed on.
                engine.close_input()
                sources.remove(from_gui)
        if from_engine in ready:
            # Every whole line that came, those read ahead included.
            try:
                line = engine.read_line(time.monotonic() + 60)
                while line is not None:
                    pass_on(line)
                    line = engine.read_line(time.monotonic()) if engine.has_line() else None
            except EngineDied:
                break
    return engine.process.wait()


def run_selfplay(options):
    command = [sys.executable, os.path.join(SCRIPTS, "selfplay.py"), "--games", "1", "--base-ms", "2000",
               "--inc-ms", "100", "--max-plies", "100"] + options
    return subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def check(engine):
    ok = True
    runs = []
    for ponder in (False, True):
        for mode in ("busy", "sleep", "late"):
            relayed = "%s %s relay %s %s --at 2" % (sys.executable, os.path.abspath(__file__), mode, engine)
            options = ["--engine", relayed, "--opponent", engine] + (["--ponder"] if ponder else [])
            runs.append(("%s%s" % (mode, ", pondering" if ponder else ""), run_selfplay(options)))
    for name, process in runs:
        output, _ = process.communicate()
        # On a very busy machine the hold may outlast the clock by the
        # harness's 10 s of patience: the move counts as hung, lost as well.
        lost = [line for line in output.splitlines()
                if line.startswith("engine A lost on time") or line.startswith("engine A hung:")]
        fault = process.returncode == 1 and len(lost) == 1 and "not a fault" not in lost[0] \
            and "FAIL" not in output
        print("%s a move held %.1f s (%s): %s" % ("ok  " if fault else "FAIL", HOLD_SECONDS, name,
                                                  lost[0] if lost else "no time loss"), flush=True)
        if not fault:
            print(output)
        ok = ok and fault

    # A clean engine beside a busy loop on every processor, and the report
    # of where its time went.
    loops = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(os.cpu_count() or 1)]
    try:
        with tempfile.TemporaryDirectory(prefix="korvalent-time-loss-") as scratch:
            log = os.path.join(scratch, "run.jsonl")
            process = run_selfplay(["--engine", engine, "--games", "2", "--ponder", "--log", log])
            output, _ = process.communicate()
            moves = sum(len(figures["move_log"]) for line in open(log) if line.strip()
                        for figures in json.loads(line)["figures"].values())
            report = subprocess.run([sys.executable, os.path.join(SCRIPTS, "time_report.py"), log],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    finally:
        for loop in loops:
            loop.kill()
            loop.wait()
    clean = process.returncode == 0
    print("%s two ponder games beside %d busy loops: exit code %d" % ("ok  " if clean else "FAIL", len(loops),
                                                                       process.returncode), flush=True)
    if not clean:
        print(output)
    read = report.returncode == 0 and report.stdout.startswith("2 games, %d moves;" % moves) \
        and report.stdout.count("engine run-queue wait, ms") == 2
    print("%s time_report.py reads the log of %d moves" % ("ok  " if read else "FAIL", moves), flush=True)
    if not read:
        print(report.stdout)
    return 0 if ok and clean and read else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    verbs = parser.add_subparsers(dest="verb", required=True)
    relay_parser = verbs.add_parser("relay", help="a UCI engine that holds one move")
    relay_parser.add_argument("mode", choices=("busy", "sleep", "late", "pass"))
    relay_parser.add_argument("--at", type=int, default=2, help="the bestmove that is held (from 1)")
    relay_parser.add_argument("engine", help="the engine's executable")
    check_parser = verbs.add_parser("check", help="run selfplay.py on the relay and beside busy loops")
    check_parser.add_argument("--engine", required=True)
    args = parser.parse_args()
    if args.verb == "relay":
        return relay(args.mode, args.at, args.engine)
    return check(os.path.abspath(args.engine))


if __name__ == "__main__":
    sys.exit(main())
