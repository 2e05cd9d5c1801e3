"""One engine process on pipes, started and spoken to the way a GUI does:
lines to its standard input, lines read from its standard output (its
standard error merged in) with a deadline, never a blocking read without
one. Every harness that holds a conversation with an engine uses it.

An engine runs in a working directory: one given, or a fresh empty one of
its own (with the files it is given) that goes when the engine quits well
and stays for study when it fails."""

import os
import select
import shlex
import shutil
import subprocess
import tempfile
import time


class EngineDied(Exception):
    """The engine cannot go on: it would not start, its output ended, it
    gave no awaited answer in time, or it ended badly after "quit"."""


def command_argv(command, emulator=None):
    """The argument list of an engine command: a path that exists is one
    word, blanks and all (made absolute, since the engine runs in its own
    directory); anything else is a command line. An emulator goes first."""
    argv = [command] if os.path.exists(command) else shlex.split(command)
    if os.path.exists(argv[0]):
        argv[0] = os.path.abspath(argv[0])
    return ([emulator] if emulator else []) + argv


class EnginePipe:
    """An engine process. command is a path or a command line; name is how
    faults and logs call it; workdir None gives it a fresh directory holding
    files (name -> bytes)."""

    def __init__(self, command, name="engine", workdir=None, files=None, emulator=None):
        self.name = name
        self.own_workdir = not workdir
        self.workdir = workdir or tempfile.mkdtemp(prefix="korvalent-engine-")
        if self.own_workdir:
            for file_name, data in (files or {}).items():
                with open(os.path.join(self.workdir, file_name), "wb") as f:
                    f.write(data)
        try:
            self.process = subprocess.Popen(command_argv(command, emulator), cwd=self.workdir,
                                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                            stderr=subprocess.STDOUT, bufsize=0)
        except OSError as error:
            raise EngineDied("%s: cannot start %r: %s" % (name, command, error.strerror))
        self.buffer = b""
        self.log = []  # the last lines both ways, "> " sent and "< " read

    def send(self, line):
        """Sends one line; returns the moment it was sent."""
        self.log.append("> " + line)
        try:
            self.process.stdin.write((line + "\n").encode())
        except BrokenPipeError:
            raise EngineDied("%s: its input closed while sending %r" % (self.name, line))
        return time.monotonic()

    def close_input(self):
        """Ends the engine's input, as a GUI that goes away does."""
        try:
            self.process.stdin.close()
        except BrokenPipeError:
            pass

    def has_line(self):
        """True when a whole line has been read but not yet taken."""
        return b"\n" in self.buffer

    def read_line(self, deadline):
        """The next line, or None when the deadline (time.monotonic())
        passes first; the end of the engine's output is EngineDied."""
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if not ready:
                return None
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                raise EngineDied("%s: output ended (exit code %s)" % (self.name, self.process.poll()))
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        text = line.decode(errors="replace").rstrip("\r")
        self.log.append("< " + text)
        del self.log[:-200]
        self.note_line(text)
        return text

    def note_line(self, text):
        """Called with every line read: a harness that keeps figures from
        the engine's output (its accounts, its speed) overrides it."""

    def wait_for(self, prefix, seconds, forbidden=None):
        """Reads up to the first line beginning with prefix and returns it; a
        line beginning with forbidden on the way is a fault."""
        deadline = time.monotonic() + seconds
        while True:
            line = self.read_line(deadline)
            if line is None:
                raise EngineDied("%s: no %r within %.1f s" % (self.name, prefix, seconds))
            if forbidden and line.startswith(forbidden):
                raise EngineDied("%s: unexpected %r while waiting for %r" % (self.name, line, prefix))
            if line.startswith(prefix):
                return line

    def print_log_tail(self, lines=12):
        print("--- last lines of %s:\n%s" % (self.name, "\n".join(line[:300] for line in self.log[-lines:])),
              flush=True)

    def quit(self):
        """"quit": the engine must end with exit code 0 within 10 s; its own
        working directory goes."""
        self.send("quit")
        try:
            code = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise EngineDied("%s: did not end after quit" % self.name)
        if code != 0:
            raise EngineDied("%s: exit code %d after quit" % (self.name, code))
        self.remove_workdir()

    def remove_workdir(self):
        if self.own_workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
