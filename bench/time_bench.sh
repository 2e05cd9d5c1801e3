#!/usr/bin/env bash
# Time keeping, a benchmark rather than a test, in two parts. First, on the
# machine as it is, bench/time_limits.py: how late the engine is past its
# time limits and how fast it answers isready, stop and ponderhit during a
# search. Then under load: ponder games at 2 s + 0.1 s while busy loops hold
# the machine at about two and a half times its cores. Passes when
# time_limits.py keeps its goals, no engine loses on time (a loss that the
# kernel's evidence excuses is reported but still counts here) and no move
# takes more than 0.6 of the clock it had.
#
# For every move the log holds the kernel's figures from the go or the
# ponderhit to the bestmove (scripts/lib/move_times.py): the engine's processor
# time, its run-queue wait and the time its busiest thread was asleep, the
# harness's run-queue wait and steal. At the end every stall is listed: a
# move whose time on the harness's clock exceeds the engine's processor
# time by 100 ms or more, with what the kernel puts the difference down to.
#
#   bench/time_bench.sh [ENGINE] [GAMES] [AT_A_TIME] [BUSY_LOOPS] [LOG]
#
# Defaults: build/korvalent64, 100 games, 4 at a time, 12 busy loops (the
# 8-core setting; scale the loops with the cores), run.jsonl in a fresh
# directory under /tmp. scripts/time_report.py LOG tells where the time went.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
engine=$(realpath "${1:-$root/build/korvalent64}")
games=${2:-100}
at_a_time=${3:-4}
loops=${4:-12}
log=${5:-$(mktemp -d /tmp/korvalent-time-bench-XXXXXX)/run.jsonl}
limit_share=0.6

status=0
echo "time_bench: the time limits and the answers during a search, $(nproc) cores"
python3 "$root/bench/time_limits.py" --engine "$engine" || status=1

busy=()
stop_loops() { if [ ${#busy[@]} -gt 0 ]; then kill "${busy[@]}" 2>/dev/null || true; fi; }
trap stop_loops EXIT
for _ in $(seq "$loops"); do
    (while :; do :; done) &
    busy+=($!)
done

echo "time_bench: $games games, $at_a_time at a time, $loops busy loops on $(nproc) cores; log $log"
python3 "$root/scripts/selfplay.py" --engine "$engine" --games "$games" --concurrency "$at_a_time" \
    --base-ms 2000 --inc-ms 100 --max-plies 100 --ponder --log "$log" --resume || status=$?
stop_loops
busy=()

python3 "$root/scripts/time_report.py" "$log" --top 5 || status=1

# Every move's share of its clock, every time loss and every stall, from the log.
PYTHONPATH="$root/scripts/lib" python3 - "$log" "$limit_share" <<'EOF' || status=1
import json, sys
from move_times import move_of
path, limit = sys.argv[1], float(sys.argv[2])
STALL_MS = 100
worst, losses, stalls, moves = (0.0, ""), 0, 0, 0
held = []
for line in open(path):
    record = json.loads(line)
    for role, figures in record["figures"].items():
        losses += figures.get("time_losses", 0)
        stalls += figures.get("excused_losses", 0)
        for entry in figures.get("move_log", []):
            m = move_of(entry)
            moves += 1
            where = "game %d ply %d, engine %s" % (record["game"], m["ply"], role)
            if m["clock_ms"] > 0 and m["spent_ms"] / m["clock_ms"] > worst[0]:
                worst = (m["spent_ms"] / m["clock_ms"], "%s: %.0f of %.0f ms" % (where, m["spent_ms"], m["clock_ms"]))
            if m["engine_cpu_ms"] is not None and m["spent_ms"] - m["engine_cpu_ms"] >= STALL_MS:
                held.append((m["spent_ms"] - m["engine_cpu_ms"], where, m))
print("time_bench: %d moves; %d of them spent %d ms or more beyond the engine's processor time:" % (
    moves, len(held), STALL_MS))
print("  beyond  spent    cpu engine-wait asleep sleeps harness-wait steal account-to-bestmove  where")
for beyond, where, m in sorted(held, key=lambda h: h[0], reverse=True):
    print("  %6.0f %6.0f %6.0f %11.0f %6.0f %6d %12.0f %5.0f %19s  %s" % (
        beyond, m["spent_ms"], m["engine_cpu_ms"], m["engine_wait_ms"], m["engine_asleep_ms"],
        m["engine_sleeps"], m["harness_wait_ms"], m["steal_ms"],
        "-" if m["account_to_bestmove_ms"] is None else "%.0f" % m["account_to_bestmove_ms"], where))
print("time_bench: largest share of the clock %.3f (%s); time losses %d, excused by the kernel %d" % (
    worst[0], worst[1] or "-", losses, stalls))
sys.exit(0 if worst[0] <= limit and losses == 0 and stalls == 0 else 1)
EOF
echo "time_bench: $([ $status -eq 0 ] && echo passed || echo FAILED)"
exit $status
