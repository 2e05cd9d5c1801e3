"""One game between two UCI engines, played the way a GUI plays it: the
script relays the moves, keeps both clocks, lets the engines ponder and
checks every bestmove against its own chess model. A UciPlayer is an
engine process with the figures of its time use."""

import time

from engine_pipe import EngineDied, EnginePipe
from move_times import (ACCOUNT_PREFIX, KERNEL_FIELDS, KernelReading, TimeFigures, kernel_excuse_ms,
                        kernel_figures, loss_excused, parse_account)


class EngineSetup:
    """How to start one engine: its command, working directory and options,
    the program it runs under (an emulator) and the files its fresh working
    directory gets (name -> bytes)."""

    def __init__(self, command, workdir, options, emulator=None, files=None):
        self.command, self.workdir, self.options = command, workdir, options
        self.emulator, self.files = emulator, files or {}


class UciPlayer(EnginePipe):
    """One engine in a match. setup is an EngineSetup or just the engine's
    path; ponder switches on the engine's Ponder option when it has one."""

    def __init__(self, setup, name, ponder=False):
        if isinstance(setup, str):
            setup = EngineSetup(setup, None, [])
        super().__init__(setup.command, name, setup.workdir, setup.files, setup.emulator)
        self.setup, self.ponder = setup, ponder
        self.id_name = ""
        self.figures = TimeFigures()
        self.last_time_ms = None  # "time" of the last info line since the last go
        self.account = None  # the engine's own account of its last move's time
        self.account_at = None  # when the harness read it

    def note_line(self, text):
        if text.startswith(ACCOUNT_PREFIX):
            self.account = parse_account(text)
            self.account_at = time.monotonic()
        elif text.startswith("info "):
            words = text.split()
            if "time" in words[:-1]:
                try:
                    self.last_time_ms = int(words[words.index("time") + 1])
                except ValueError:
                    pass

    def answer(self, command, prefix, forbidden=None):
        """Sends command and reads up to its answer, keeping the longest
        answer time seen."""
        sent = self.send(command)
        line = self.wait_for(prefix, 10, forbidden=forbidden)
        self.figures.note_answer((time.monotonic() - sent) * 1000.0)
        return line

    def go(self, command):
        self.last_time_ms = None
        self.account = None
        self.account_at = None
        self.send(command)

    def stop_search(self):
        """Ends a ponder search with "stop"; a process that answers nothing
        within 10 s is counted and replaced."""
        sent = self.send("stop")
        if self.wait_for_bestmove(10) is None:
            self.figures.hung_stops += 1
            print("%s: no bestmove within 10 s of stop" % self.name, flush=True)
            self.print_log_tail()
            self.restart()
        self.figures.note_stop((time.monotonic() - sent) * 1000.0)

    def wait_for_bestmove(self, seconds):
        """The bestmove line, or None when the engine gives none in time."""
        try:
            return self.wait_for("bestmove", seconds)
        except EngineDied:
            if self.process.poll() is not None:
                raise
            return None

    def restart(self):
        """A fresh process in place of one that hangs in a search."""
        self.kill()
        self.remove_workdir()
        figures = self.figures
        self.__init__(self.setup, self.name, self.ponder)
        self.figures = figures
        self.start()

    def sync(self):
        """isready / readyok: any bestmove on the way is a stray one."""
        self.answer("isready", "readyok", forbidden="bestmove")

    def start(self):
        self.send("uci")
        deadline = time.monotonic() + 10
        options = set()
        while True:
            line = self.read_line(deadline)
            if line is None:
                raise EngineDied("%s: no 'uciok' within 10 s" % self.name)
            if line.startswith("id name "):
                self.id_name = line[len("id name "):].strip()
            elif line.startswith("option name "):
                options.add(line[len("option name "):].split(" type ")[0].strip().lower())
            elif line.startswith("uciok"):
                break
        # In debug mode Korvalent gives its own account of every move's time.
        self.send("debug on")
        for name, value in self.setup.options:
            self.send("setoption name %s value %s" % (name, value))
        if self.ponder and "ponder" in options:
            self.send("setoption name Ponder value true")
        self.sync()


def bestmove_of(line):
    words = line.split()
    best = words[1] if len(words) > 1 else ""
    ponder = words[3] if len(words) > 3 and words[2] == "ponder" else None
    return best, ponder


def go_command(clocks, increment_ms, ponder=False, depth=None):
    if depth:
        return "go depth %d" % depth
    return "go %swtime %d btime %d winc %d binc %d" % (
        "ponder " if ponder else "", max(clocks[0], 0), max(clocks[1], 0), increment_ms, increment_ms)


def game_result(position, plies, max_plies):
    """The result of a finished game and why, or None while it goes on."""
    if not position.legal_moves():
        if position.in_check():
            return ("0-1" if position.white else "1-0"), "mate"
        return "1/2-1/2", "stalemate"
    reason = position.draw_reason()
    if reason:
        return "1/2-1/2", reason
    if plies >= max_plies:
        return "1/2-1/2", "adjudicated at %d plies" % max_plies
    return None


def lost_on_time(players, pondering, side):
    """Ends a game the side to move lost on time; the other side's ponder
    search, if any, ends unused. Returns the result."""
    other = 1 - side
    if pondering[other] is not None:
        players[other].stop_search()
    return ("0-1" if side == 0 else "1-0"), "%s lost on time" % ("white" if side == 0 else "black")


def play_game(engines, white_role, opening, args, game_number):
    """One game between engines {"A": ..., "B": ...}; returns (result, why,
    moves from the opening's start). Raises EngineDied on a fault."""
    position = opening.start()
    moves = list(opening.moves)
    clocks = [args.base_ms, args.base_ms]
    players = [engines[white_role], engines["B" if white_role == "A" else "A"]]  # by colour
    pondering = [None, None]  # the expected reply each side ponders on
    for engine in players:
        engine.send("ucinewgame")
        engine.sync()
    plies = 0
    while True:
        side = 0 if position.white else 1
        finished = game_result(position, plies, args.max_plies)
        if finished:
            # A ponder search still running owes its bestmove to "stop".
            for ponder_side in (0, 1):
                if pondering[ponder_side] is not None:
                    players[ponder_side].stop_search()
            return finished[0], finished[1], moves
        legal = position.legal_moves()

        engine = players[side]
        # The clock runs from the opponent's move on, through a "stop" that
        # ends a missed ponder search.
        started = time.monotonic()
        at_start = KernelReading(engine.process.pid)
        clock_at_start = clocks[side]
        ponder_hit = False
        if pondering[side] is not None:
            if moves and moves[-1] == pondering[side]:
                engine.send("ponderhit")
                ponder_hit = True
            else:
                # A miss: the ponder search ends with a move nobody plays,
                # and nothing may follow its bestmove.
                engine.stop_search()
                engine.sync()
                pondering[side] = None
        if pondering[side] is None:
            engine.send(opening.position_command(moves))
            engine.go(go_command([c - ((time.monotonic() - started) * 1000.0 if i == side else 0)
                                  for i, c in enumerate(clocks)], args.inc_ms, depth=args.depth))
        pondering[side] = None
        where = "game %d ply %d" % (game_number, len(moves) + 1)
        line = engine.wait_for_bestmove(max(clocks[side], 0) / 1000.0 + 10)
        spent_ms = (time.monotonic() - started) * 1000.0
        kernel = kernel_figures(at_start, KernelReading(engine.process.pid))
        if line is None:
            # Lost on time long ago: a search that "stop" cannot end either
            # needs a new process.
            engine.figures.note_move(spent_ms, clock_at_start, where + ", hung")
            engine.figures.time_losses += 1
            print("%s hung: no bestmove %.0f ms after its clock of %.0f ms ran out, in %s" % (
                engine.name, spent_ms - clock_at_start, clock_at_start, where), flush=True)
            engine.print_log_tail()
            engine.stop_search()
            result, why = lost_on_time(players, pondering, side)
            return result, why, moves
        best, ponder = bestmove_of(line)
        if best not in legal:
            raise EngineDied("%s: illegal bestmove %r after moves %s" % (engine.name, best, " ".join(moves)))
        engine.figures.note_move(spent_ms, clock_at_start, where)
        # The time the engine did not see: by its own account of the move
        # (from the go or the ponderhit), else from its last info line,
        # which only counts from this move's go.
        account = engine.account
        account_to_bestmove_ms = (started + spent_ms / 1000.0 - engine.account_at) * 1000.0 \
            if engine.account_at else None
        lag = engine.figures.note_account(len(moves) + 1, spent_ms, clock_at_start, ponder_hit, account, kernel,
                                          account_to_bestmove_ms)
        if lag is None and not ponder_hit and engine.last_time_ms is not None:
            lag = spent_ms - engine.last_time_ms
        if lag is not None:
            engine.figures.lags_ms.append(lag)
        clocks[side] -= spent_ms
        if clocks[side] < 0:
            over_ms = -clocks[side]
            text = "%s lost on time (%.0f ms over, the move took %.0f of %.0f ms) in %s" % (
                engine.name, over_ms, spent_ms, clock_at_start, where)
            if kernel:
                text += "; the kernel: engine cpu %.0f ms, run-queue wait %.0f ms, asleep %.0f ms (%d sleeps), " \
                        "harness run-queue wait %.0f ms, steal %.0f ms" % tuple(
                            kernel[key] for key in KERNEL_FIELDS)
            else:
                text += "; no schedstat of the kernel"
            if account:
                text += "; its own account: %d ms since %s, limit left %s ms, nodes %d, cpu %d ms, " \
                        "longest pause %d ms, long pauses %d ms in all" % (
                            account["own_ms"], account["since"], account["limit_ms"], account["nodes"],
                            account["cpu_ms"], account["pause_ms"], account["long_pauses_ms"])
            if account_to_bestmove_ms is not None:
                text += "; bestmove %.0f ms after the account" % account_to_bestmove_ms
            if loss_excused(kernel, over_ms):
                engine.figures.excused_losses += 1
                print(text + ": the machine held the move up for %.0f ms, no less than it was over "
                      "(reported, not a fault)" % kernel_excuse_ms(kernel), flush=True)
            else:
                engine.figures.time_losses += 1
                print(text, flush=True)
            result, why = lost_on_time(players, pondering, side)
            return result, why, moves
        clocks[side] += args.inc_ms
        position.make(best)
        moves.append(best)
        plies += 1
        if args.ponder and ponder:
            after = position.copy()
            if ponder in after.legal_moves():
                engine.send(opening.position_command(moves + [ponder]))
                engine.go(go_command(clocks, args.inc_ms, ponder=True))
                pondering[side] = ponder
        if pondering[side] is None:
            # Nothing may follow the bestmove: checked now, while no clock
            # runs, and not in the engine's next move.
            engine.sync()
