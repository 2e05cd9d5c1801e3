"""The engine command line of the Python end-to-end checks, the counterpart
of engine_args.sh: `[--emulator <program>] <engine>`, where the emulator
(qemu for korvalent32 on a machine that cannot run it) starts the engine.
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))
from engine_pipe import command_argv  # noqa: E402


def engine_command(description):
    """The arguments read: the command that starts the engine."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--emulator", default="")
    parser.add_argument("engine")
    args = parser.parse_args()
    return command_argv(args.engine, args.emulator)


def run_session(command, work, session, timeout):
    """The engine started in work, the session's lines sent; all it wrote."""
    result = subprocess.run(command, cwd=work, input=session.encode(), stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=timeout, check=False)
    return result.stdout.decode(errors="replace")
