"""A match between two UCI engines: the games of a run handed out to one
pair of engine processes or to several at once (worker processes), each
finished game reported, logged (one JSON line a game, resumable) and
written to PGN, and the run's figures summed up in a table at the end."""

import json
import math
import multiprocessing
import os
import queue
import sys
import time

from engine_pipe import EngineDied
from game_loop import UciPlayer, play_game
from move_times import TimeFigures
from pgn_writer import pgn_text


def game_plan(game_number, openings):
    """The opening and the colour of engine A of a game: each opening twice,
    A white in the first of the pair."""
    pair = (game_number - 1) // 2
    return pair % len(openings), "A" if game_number % 2 == 1 else "B"


def play_games(setups, args, openings, next_game, report):
    """Plays games with one pair of engines: next_game() gives the next
    game number (None: done); report(record) receives each finished game,
    or {"fault": text} when an engine fails, after which the worker stops."""
    engines = {}
    try:
        for role in ("A", "B"):
            engines[role] = UciPlayer(setups[role], "engine " + role, args.ponder)
            engines[role].start()
        while True:
            game_number = next_game()
            if game_number is None:
                break
            opening_index, white_role = game_plan(game_number, openings)
            for engine in engines.values():
                engine.figures = TimeFigures()
            opening = openings[opening_index]
            result, why, moves = play_game(engines, white_role, opening, args, game_number)
            report({"game": game_number, "opening": opening_index, "white": white_role,
                    "names": {role: engine.id_name for role, engine in engines.items()},
                    "result": result, "why": why, "plies": len(moves) - len(opening.moves),
                    "fen": opening.fen, "moves": moves,
                    "figures": {role: engine.figures.to_json() for role, engine in engines.items()}})
        for engine in engines.values():
            engine.quit()
    except EngineDied as fault:
        text = "FAIL: %s" % fault
        for engine in engines.values():
            text += "\n--- last lines of %s:\n%s" % (engine.name, "\n".join(engine.log[-30:]))
            engine.kill()
        report({"fault": text})


def worker(setups, args, openings, tasks, results):
    def next_game():
        return tasks.get()
    play_games(setups, args, openings, next_game, results.put)
    results.put({"worker done": True})


class Totals:
    """What the run adds up to, from engine A's side."""

    def __init__(self):
        self.games = 0
        self.wins = self.draws = self.losses = 0
        self.plies = 0
        self.names = {}
        self.figures = {"A": TimeFigures(), "B": TimeFigures()}

    def add(self, record):
        self.games += 1
        self.plies += record["plies"]
        self.names.update({role: name for role, name in record["names"].items() if name})
        a_white = record["white"] == "A"
        result = record["result"]
        if result == "1/2-1/2":
            self.draws += 1
        elif (result == "1-0") == a_white:
            self.wins += 1
        else:
            self.losses += 1
        for role in ("A", "B"):
            self.figures[role].merge(TimeFigures.from_json(record["figures"][role]))


def elo_of(score):
    return -400.0 * math.log10(1.0 / score - 1.0)


def elo_text(wins, draws, losses):
    """The Elo difference with its 95 % error bar, from the games' variance."""
    games = wins + draws + losses
    if games == 0:
        return "no games"
    score = (wins + 0.5 * draws) / games
    if score <= 0.0 or score >= 1.0:
        return "Elo %s (no draw or loss on one side)" % ("+inf" if score >= 1.0 else "-inf")
    variance = (wins * (1 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score ** 2) / games
    margin = 1.96 * math.sqrt(variance / games)
    low, high = max(score - margin, 1e-6), min(score + margin, 1 - 1e-6)
    return "Elo %+.0f +- %.0f (95 %%)" % (elo_of(score) + 0.0, (elo_of(high) - elo_of(low)) / 2.0)


def percentile(values, fraction):
    """The value at that fraction of the sorted values; None for none."""
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))] if ordered else None


def print_summary(totals, args, loads, started):
    names = {role: totals.names.get(role, "?") for role in ("A", "B")}
    print()
    print("engine A: %s (%s%s)" % (names["A"], args.engine, "".join(", %s=%s" % o for o in args.option_pairs)))
    print("engine B: %s (%s%s)" % (names["B"], args.opponent or args.engine,
                                   "".join(", %s=%s" % o for o in args.opponent_pairs)))
    print("control %d ms + %d ms%s, %d at a time, %.0f s; load (1 min) %.1f-%.1f, mean %.1f, %d cores" % (
        args.base_ms, args.inc_ms, ", pondering" if args.ponder else "", args.concurrency,
        time.monotonic() - started, min(loads), max(loads), sum(loads) / len(loads), os.cpu_count() or 0))
    score = (totals.wins + 0.5 * totals.draws) / totals.games if totals.games else 0.0
    print("%d games, %d plies: A won %d, drawn %d, lost %d; score %.1f %%; %s" % (
        totals.games, totals.plies, totals.wins, totals.draws, totals.losses, 100.0 * score,
        elo_text(totals.wins, totals.draws, totals.losses)))
    print()

    def lag(figures, fraction):
        return "%.0f" % percentile(figures.lags_ms, fraction) if figures.lags_ms else "-"

    def lowest(figures):
        return "%.0f" % figures.lowest_clock_ms if figures.lowest_clock_ms is not None else "-"

    rows = [
        ("moves", lambda f: "%d" % f.moves),
        ("time losses", lambda f: "%d" % f.time_losses),
        ("losses the machine excuses", lambda f: "%d" % f.excused_losses),
        ("machine hold-up largest, ms", lambda f: "%.0f" % f.largest_held_up_ms),
        ("own time past its limit, ms", lambda f: "%.0f" % f.largest_past_limit_ms),
        ("lowest clock left, ms", lowest),
        ("largest share of the clock", lambda f: "%.3f" % f.largest_share),
        ("largest overrun past half, ms", lambda f: "%.0f" % max(f.largest_overrun_ms, 0.0)),
        ("lag median, ms", lambda f: lag(f, 0.5)),
        ("lag 99th percentile, ms", lambda f: lag(f, 0.99)),
        ("lag 99.9th percentile, ms", lambda f: lag(f, 0.999)),
        ("lag largest, ms", lambda f: "%.0f" % max(f.lags_ms) if f.lags_ms else "-"),
        ("slowest answer to isready, ms", lambda f: "%.0f" % f.slowest_answer_ms),
        ("slowest answer to stop, ms", lambda f: "%.0f" % f.slowest_stop_ms),
        ("stops unanswered for 10 s", lambda f: "%d" % f.hung_stops),
    ]
    print("%-30s %12s %12s" % ("", "engine A", "engine B"))
    for label, show in rows:
        print("%-30s %12s %12s" % (label, show(totals.figures["A"]), show(totals.figures["B"])))
    for role in ("A", "B"):
        figures = totals.figures[role]
        if figures.largest_share_at or figures.lowest_clock_at:
            print("engine %s: largest share at %s; lowest clock at %s" % (
                role, figures.largest_share_at or "-", figures.lowest_clock_at or "-"))


def read_log(path):
    records = {}
    try:
        with open(path) as log:
            for number, line in enumerate(log, 1):
                try:
                    record = json.loads(line)
                    records[record["game"]] = record
                except (ValueError, KeyError):
                    print("%s:%d: not a game record, skipped" % (path, number), file=sys.stderr)
    except FileNotFoundError:
        pass
    return records


def run_match(args, setups, openings, same_program):
    """Plays the games 1..args.games that the --log file (with --resume)
    lacks, engine A and B started from setups; returns the exit code: 1 on
    a fault or a time loss of an engine under test (A, and B when it is the
    same program), else 0."""

    totals = Totals()
    done = read_log(args.log) if args.resume else {}
    for number in sorted(done):
        if number <= args.games:
            totals.add(done[number])
    todo = [number for number in range(1, args.games + 1) if number not in done]
    if done:
        print("resuming: %d games in %s, %d to play" % (args.games - len(todo), args.log, len(todo)),
              file=sys.stderr, flush=True)
    log = open(args.log, "a") if args.log else None
    pgn = open(args.pgn, "a" if args.resume else "w") if args.pgn else None
    faults = []
    loads = [os.getloadavg()[0]]
    started = time.monotonic()

    def report(record):
        if "fault" in record:
            faults.append(record["fault"])
            print(record["fault"], flush=True)
            return
        totals.add(record)
        if log:
            log.write(json.dumps(record) + "\n")
            log.flush()
        if pgn:
            names = record["names"]
            white = "A" if record["white"] == "A" else "B"
            black = "B" if white == "A" else "A"
            pgn.write(pgn_text(record["moves"], record["result"], record["game"],
                               names.get(white) or "engine " + white, names.get(black) or "engine " + black,
                               record["fen"]))
            pgn.flush()
        print("game %d: engine %s as white, %s (%s) in %d plies, opening %d" % (
            record["game"], record["white"], record["result"], record["why"], record["plies"],
            record["opening"] + 1), flush=True)

    if args.concurrency == 1 or len(todo) <= 1:
        pending = iter(todo)
        play_games(setups, args, openings, lambda: next(pending, None), report)
    else:
        tasks, results = multiprocessing.Queue(), multiprocessing.Queue()
        workers = min(args.concurrency, len(todo))
        for number in todo:
            tasks.put(number)
        for _ in range(workers):
            tasks.put(None)
        processes = [multiprocessing.Process(target=worker, args=(setups, args, openings, tasks, results))
                     for _ in range(workers)]
        for process in processes:
            process.start()
        running = workers
        last_sample = time.monotonic()
        while running:
            try:
                record = results.get(timeout=5)
            except queue.Empty:
                if not any(process.is_alive() for process in processes):
                    faults.append("FAIL: the workers ended without reporting")
                    break
                record = None
            if time.monotonic() - last_sample >= 10:
                loads.append(os.getloadavg()[0])
                last_sample = time.monotonic()
            if record is None:
                continue
            if "worker done" in record:
                running -= 1
            else:
                report(record)
        for process in processes:
            process.join()
    loads.append(os.getloadavg()[0])
    if log:
        log.close()
    if pgn:
        pgn.close()

    if totals.games:
        print_summary(totals, args, loads, started)
    tested = ["A", "B"] if same_program else ["A"]
    losses = sum(totals.figures[role].time_losses + totals.figures[role].hung_stops for role in tested)
    if faults or losses:
        return 1
