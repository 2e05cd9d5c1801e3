"""Where a self-play move's time went, for the match runner and
scripts/time_report.py: the fields of a move in the --log file, Korvalent's
own account of a move (the "info string time ..." line before its bestmove
in UCI's debug mode), the kernel's view of the same move, and each
engine's figures of its time use over a game and a run.

The kernel's view is the evidence a time loss is judged on. At the start of
a move's clock (the go or the ponderhit) and again when its bestmove line
has been read, the harness reads /proc/<pid>/task/<tid>/schedstat of every
thread of the engine's process and of the processes it started (processor
time and time runnable but waiting for a processor, in ns), the same of
its own process, and the steal time of every processor from /proc/stat.
The engine's own account is reported only: it is what the engine says of
itself.
"""

import os
import time

# The fields of one move in a game record's "move_log" list, in order:
# ply; its time on the harness's clock and the clock it had (ms); 1 after a
# ponderhit; from the engine's account (None without one): its own time,
# what was left of its hard limit, nodes, processor time, longest pause
# between two looks at the clock, long pauses added up; lag (the harness's
# time minus the account's); from the kernel (None without schedstat): the
# engine's processor time, its run-queue wait (the longest of one thread),
# the time its busiest thread was asleep, its voluntary switches (a call
# that slept), the harness's run-queue wait, the largest steal of one
# processor; and the time between the account line and the bestmove line
# as the harness read them.
MOVE_LOG_FIELDS = ("ply", "spent_ms", "clock_ms", "ponder_hit",
                   "own_ms", "limit_ms", "nodes", "cpu_ms", "pause_ms", "long_pauses_ms", "lag_ms",
                   "engine_cpu_ms", "engine_wait_ms", "engine_asleep_ms", "engine_sleeps", "harness_wait_ms",
                   "steal_ms", "account_to_bestmove_ms")

KERNEL_FIELDS = ("engine_cpu_ms", "engine_wait_ms", "engine_asleep_ms", "engine_sleeps", "harness_wait_ms",
                 "steal_ms")


def move_of(entry):
    """A move_log entry as a dict of MOVE_LOG_FIELDS (missing ones None)."""
    return dict(zip(MOVE_LOG_FIELDS, list(entry) + [None] * (len(MOVE_LOG_FIELDS) - len(entry))))


# ---------------------------------------------------------------------------
# The engine's account:
#   info string time 152 ms since go, hard limit left 888 ms, nodes 221607,
#   cpu 152 ms, longest pause between clock looks 2 ms,
#   pauses of 50 ms or more 0 ms in all
# ("no time limit" in place of the limit for a search without one).

ACCOUNT_PREFIX = "info string time "


def parse_account(text):
    """The figures of an account line as a dict, or None for another line:
    own_ms, since ("go" or "ponderhit"), limit_ms (None without a limit),
    nodes, cpu_ms, pause_ms (the longest) and long_pauses_ms (all long ones
    added up; 0 when not given)."""
    if not text.startswith(ACCOUNT_PREFIX):
        return None
    account = {"limit_ms": None, "long_pauses_ms": 0}
    try:
        for part in text[len(ACCOUNT_PREFIX) - len("time "):].split(","):
            words = part.split()
            if words[0] == "time":
                account["own_ms"], account["since"] = int(words[1]), words[-1]
            elif words[:3] == ["hard", "limit", "left"]:
                account["limit_ms"] = int(words[3])
            elif words[0] == "nodes" and len(words) == 2:
                account["nodes"] = int(words[1])
            elif words[0] == "cpu":
                account["cpu_ms"] = int(words[1])
            elif words[:2] == ["longest", "pause"]:
                account["pause_ms"] = int(words[-2])
            elif words[:1] == ["pauses"]:
                account["long_pauses_ms"] = int(words[-4])
    except (IndexError, ValueError):
        return None
    needed = ("own_ms", "since", "nodes", "cpu_ms", "pause_ms")
    return account if all(key in account for key in needed) else None


def searched_past_limit_ms(own_ms, limit_ms, pause_ms, long_pauses_ms):
    """By the engine's account, how far it went on beyond what was left of
    its hard limit, the time between its looks at the clock (its longest
    pause, or its long pauses added up when they are more) left out (ms, 0
    or more; 0 without a limit)."""
    if own_ms is None or limit_ms is None:
        return 0.0
    return max(0.0, own_ms - max(pause_ms or 0, long_pauses_ms or 0) - limit_ms)


# ---------------------------------------------------------------------------
# The kernel's view.

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def _process_tree(pid):
    """pid and every process it started, and theirs."""
    tree, todo = [], [pid]
    while todo:
        current = todo.pop()
        tree.append(current)
        try:
            for task in os.listdir("/proc/%d/task" % current):
                with open("/proc/%d/task/%s/children" % (current, task)) as children:
                    todo.extend(int(child) for child in children.read().split())
        except OSError:
            pass
    return tree


def thread_times(pid, with_children):
    """{tid: [cpu_ns, wait_ns]} of every thread of process pid (and of the
    processes it started), or None when the kernel does not tell."""
    times = {}
    for process in _process_tree(pid) if with_children else [pid]:
        try:
            tasks = os.listdir("/proc/%d/task" % process)
        except OSError:
            continue
        for task in tasks:
            try:
                with open("/proc/%d/task/%s/schedstat" % (process, task)) as schedstat:
                    fields = schedstat.read().split()
                times[int(task)] = [int(fields[0]), int(fields[1])]
            except (OSError, IndexError, ValueError):
                continue
    return times or None


def voluntary_switches(pid):
    """Times the process gave up the processor of its own (it slept in a
    call), summed over its threads; 0 when not told."""
    total = 0
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/status" % (pid, task)) as status:
                for line in status:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
    except (OSError, ValueError):
        pass
    return total


def steal_ticks():
    """Steal time of each processor (clock ticks), or None."""
    try:
        with open("/proc/stat") as stat:
            return [int(line.split()[8]) for line in stat if line.startswith("cpu") and line[3].isdigit()]
    except (OSError, IndexError, ValueError):
        return None


class KernelReading:
    """What the kernel says of the engine's processes, the harness and the
    processors at one moment."""

    def __init__(self, engine_pid):
        self.at = time.monotonic()
        self.engine_pid = engine_pid
        self.engine = thread_times(engine_pid, with_children=True)
        self.engine_switches = voluntary_switches(engine_pid)
        self.harness = thread_times(os.getpid(), with_children=False)
        self.steal = steal_ticks()


def kernel_figures(start, end):
    """The kernel's figures of the time between two readings (a dict of
    KERNEL_FIELDS in ms but engine_sleeps, a count), or None when either
    lacks the engine's or the harness's schedstat."""
    if not (start and end and start.engine and end.engine and start.harness and end.harness):
        return None
    # A process replaced on the way is not the one the first reading saw.
    if start.engine_pid != end.engine_pid:
        return None
    elapsed_ns = (end.at - start.at) * 1e9

    def deltas(before, after):
        return {tid: [a - b for a, b in zip(after[tid], before.get(tid, [0, 0]))] for tid in after}

    engine = deltas(start.engine, end.engine)
    harness = deltas(start.harness, end.harness)
    busiest = max(engine.values(), key=lambda figures: figures[0] + figures[1])
    steal = 0.0
    if start.steal and end.steal and len(start.steal) == len(end.steal):
        steal = max(a - b for a, b in zip(end.steal, start.steal)) * 1000.0 / CLOCK_TICKS
    return {"engine_cpu_ms": sum(cpu for cpu, _ in engine.values()) / 1e6,
            "engine_wait_ms": max(wait for _, wait in engine.values()) / 1e6,
            "engine_asleep_ms": max(0.0, elapsed_ns - busiest[0] - busiest[1]) / 1e6,
            "engine_sleeps": end.engine_switches - start.engine_switches,
            "harness_wait_ms": max(wait for _, wait in harness.values()) / 1e6,
            "steal_ms": steal}


def kernel_excuse_ms(figures):
    """The time the kernel shows the move held up by the machine: the
    engine's run-queue wait, the harness's, and steal; None without
    schedstat."""
    if figures is None:
        return None
    return figures["engine_wait_ms"] + figures["harness_wait_ms"] + figures["steal_ms"]


def loss_excused(figures, over_ms):
    """True when a move over its clock by over_ms was held up by the machine
    for at least that long, on the kernel's evidence. The engine's processor
    time, its sleep in calls of its own and any delay between its account
    and its bestmove line are its own; without schedstat nothing is
    excused."""
    held_up = kernel_excuse_ms(figures)
    return held_up is not None and held_up >= over_ms


# ---------------------------------------------------------------------------
# Figures of one engine's time use in a match: per game, then summed over
# the run.

class TimeFigures:
    def __init__(self):
        self.moves = 0
        self.time_losses = 0
        # Lost on time, but the kernel shows the engine's processes and the
        # harness waiting for a processor, or the processors stolen from,
        # for at least the time the move was over. Reported, not a fault.
        self.excused_losses = 0
        # Largest time (ms) an engine's own account shows it going on beyond
        # what was left of its hard limit, its pauses left out.
        self.largest_past_limit_ms = 0.0
        # Largest time (ms) a move was held up by the machine, on the
        # kernel's evidence (run-queue waits and steal).
        self.largest_held_up_ms = 0.0
        # One entry per move of this game (not summed over a run), for the
        # log: move_times.MOVE_LOG_FIELDS.
        self.move_log = []
        self.hung_stops = 0
        self.lowest_clock_ms = None
        self.lowest_clock_at = ""
        self.largest_share = 0.0
        self.largest_share_at = ""
        self.largest_overrun_ms = 0.0
        self.slowest_answer_ms = 0.0  # to "isready"
        self.slowest_stop_ms = 0.0
        self.lags_ms = []

    def note_account(self, ply, spent_ms, clock_ms, ponder_hit, account, kernel, account_to_bestmove_ms):
        """Logs a move with the engine's own account (None when it gives
        none) and the kernel's figures (None without schedstat); returns
        the time the engine did not count itself, or None."""
        own = account or {}
        lag = spent_ms - own["own_ms"] if account else None
        move = dict(own, **(kernel or {}))
        move.update(ply=ply, spent_ms=spent_ms, clock_ms=clock_ms, ponder_hit=int(ponder_hit), lag_ms=lag,
                    account_to_bestmove_ms=account_to_bestmove_ms)
        self.move_log.append([round(move[key], 1) if isinstance(move.get(key), float) else move.get(key)
                              for key in MOVE_LOG_FIELDS])
        if account:
            self.largest_past_limit_ms = max(self.largest_past_limit_ms, searched_past_limit_ms(
                own["own_ms"], own["limit_ms"], own["pause_ms"], own["long_pauses_ms"]))
        held_up = kernel_excuse_ms(kernel)
        if held_up is not None:
            self.largest_held_up_ms = max(self.largest_held_up_ms, held_up)
        return lag

    def note_move(self, spent_ms, clock_ms, where):
        self.moves += 1
        share = spent_ms / clock_ms if clock_ms > 0 else float("inf")
        if share > self.largest_share:
            self.largest_share, self.largest_share_at = share, "%s, %.0f of %.0f ms" % (where, spent_ms, clock_ms)
        self.largest_overrun_ms = max(self.largest_overrun_ms, spent_ms - clock_ms / 2.0)
        left = clock_ms - spent_ms
        if self.lowest_clock_ms is None or left < self.lowest_clock_ms:
            self.lowest_clock_ms, self.lowest_clock_at = left, where

    def note_answer(self, ms):
        self.slowest_answer_ms = max(self.slowest_answer_ms, ms)

    def note_stop(self, ms):
        self.slowest_stop_ms = max(self.slowest_stop_ms, ms)

    def merge(self, other):
        self.moves += other.moves
        self.time_losses += other.time_losses
        self.excused_losses += other.excused_losses
        self.largest_past_limit_ms = max(self.largest_past_limit_ms, other.largest_past_limit_ms)
        self.largest_held_up_ms = max(self.largest_held_up_ms, other.largest_held_up_ms)
        self.hung_stops += other.hung_stops
        if other.lowest_clock_ms is not None and (self.lowest_clock_ms is None
                                                   or other.lowest_clock_ms < self.lowest_clock_ms):
            self.lowest_clock_ms, self.lowest_clock_at = other.lowest_clock_ms, other.lowest_clock_at
        if other.largest_share > self.largest_share:
            self.largest_share, self.largest_share_at = other.largest_share, other.largest_share_at
        self.largest_overrun_ms = max(self.largest_overrun_ms, other.largest_overrun_ms)
        self.slowest_answer_ms = max(self.slowest_answer_ms, other.slowest_answer_ms)
        self.slowest_stop_ms = max(self.slowest_stop_ms, other.slowest_stop_ms)
        self.lags_ms.extend(other.lags_ms)

    def to_json(self):
        figures = dict(self.__dict__)
        figures["lags_ms"] = [round(lag, 1) for lag in self.lags_ms]
        return figures

    @classmethod
    def from_json(cls, data):
        figures = cls()
        figures.__dict__.update(data)
        return figures
