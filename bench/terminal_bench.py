#!/usr/bin/env python3
"""The terminal front end measured beside the ncursesw anchor, in one run.

Runs ../shared/anchors/measure.py (relative to the project root) on build/pay
and on the anchor, built outside the tree into /tmp, and prints both side by
side with the goals.  Usage: bench/terminal_bench.py [--binary PATH] [--idle S]
"""
import os, subprocess, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report import ANCHOR_BIN, ANCHOR_SRC, ROOT, measure_once as measure  # noqa: E402


def main():
    args = sys.argv[1:]
    binary, idle = os.path.join(ROOT, "build", "pay"), 5.0
    while args:
        if args[0] == "--binary": binary = args[1]; args = args[2:]
        elif args[0] == "--idle": idle = float(args[1]); args = args[2:]
        else: sys.exit(__doc__)
    if not os.path.exists(ANCHOR_BIN) or os.path.getmtime(ANCHOR_BIN) < os.path.getmtime(ANCHOR_SRC):
        subprocess.run(["cc", "-O2", "-o", ANCHOR_BIN, ANCHOR_SRC, "-lncursesw"], check=True)
    ours, anchor = measure([binary], idle), measure([ANCHOR_BIN], idle)

    def digit(m):
        d = m.get("digit_bytes") or []
        return max(d) if d else None

    rows = [
        ("first byte (ms)", "first_byte_ms", "<= 5", lambda v, a: v is not None and v <= 5),
        ("splash screen (bytes)", "splash_bytes", "<= anchor", lambda v, a: v is not None and a is not None and v <= a),
        ("title screen (bytes)", "title_bytes", "<= anchor", lambda v, a: v is not None and a is not None and v <= a),
        ("question screen (bytes)", "question_bytes", "<= anchor", lambda v, a: v is not None and a is not None and v <= a),
        ("typed digit, most (bytes)", digit, "<= 12", lambda v, a: v is not None and v <= 12),
        ("key to echo, median (ms)", "latency_ms_median", "<= 0.5", lambda v, a: v is not None and v <= 0.5),
        ("key to echo, most (ms)", "latency_ms_max", "", None),
        ("idle CPU (% of a core)", "idle_cpu_percent", "<= 0.2", lambda v, a: v is not None and v <= 0.2),
        ("peak memory (KB)", "peak_rss_kb", "<= 5120", lambda v, a: v is not None and v <= 5120),
    ]
    print(f"{'':28}{'pay':>12}{'ncursesw':>12}  goal")
    for label, key, goal, ok in rows:
        v = key(ours) if callable(key) else ours.get(key)
        a = key(anchor) if callable(key) else anchor.get(key)
        mark = "" if ok is None else ("  met" if ok(v, a) else "  NOT MET")
        print(f"{label:28}{str(v):>12}{str(a):>12}  {goal}{mark}")
    print("digits, pay:      ", ours.get("digit_bytes"))
    print("digits, ncursesw: ", anchor.get("digit_bytes"))


if __name__ == "__main__":
    main()
