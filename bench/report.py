#!/usr/bin/env python3
"""The performance report: every benchmark of the project in one run, each figure beside its goal.

Measures, then writes. Runs build/pay in a pseudo-terminal beside an ncurses program of the project's
own that draws pay's pages (bench/curses_pages.cpp, fed by bench/pay_pages.cpp) and beside Debian's
whiptail and dialog, in rounds that take each program in turn (bench/measure_sessions.py on
bench/measure_terminal.py), with a key floor of its own (bench/key_floor.c) taking the single keys
beside them; times the start-up of each on an answering terminal and on silent ones; runs the Google
Benchmark programs build/*_bench (bench/measure_library.py); then turns the measurements into the
report (bench/write_report.py, with a module for each section: bench/report_*.py), prints it and writes
it to bench/README.md. Whatever is missing (a peer, strace, libvterm, ncursesw) is left out and the
report says so. `make bench` builds everything first.
Usage: bench/report.py [--build DIR] [--pay PATH] [--runs N] [--launches N] [--idle S] [--no-write]
                       [--save FILE | --load FILE]
  --launches N launches of each program on each terminal for the start-up (20)
  --pay PATH   measure that program in the terminal instead of DIR/pay (the benchmarks stay DIR's)
  --save FILE  keep the measurements in FILE (JSON)
  --load FILE  measure nothing: write the report from the measurements kept in FILE
"""
import json, os, shutil, sys, time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HERE = os.path.join(ROOT, "bench")
sys.path.insert(0, HERE)
import measure_library, measure_sessions as ms, measure_setup as setup, measure_terminal as mt  # noqa: E402
import write_report  # noqa: E402

log = setup.log


def prepare(build):
    """The helper programs, the program's scripted session and the pages the ncurses peer draws."""
    steps = setup.session_steps(build)
    if steps is None:
        sys.exit(f"no {build}/pay_pages: run make bench")
    t = {"busy": setup.helper(build, "busy_poll"), "screen_text": setup.helper(build, "screen_text"), "steps": steps,
         "floor": setup.helper(build, "key_floor"), "curses": None, "curses_screens": None, "pages": None}
    keys = setup.pages(build, ms.key_session_keys(steps))
    screens, t["ten_keys"], times = ms.ten_pass_pages(steps)
    ten = setup.pages(build, b"".join(t["ten_keys"]), times)
    t["timed"] = len(screens) - 1 - len(t["ten_keys"])   # the pages that come by time alone
    if ten:
        t["pages"] = {"screens": screens, "bytes": ten[1]["bytes"]}
    curses = os.path.join(build, "curses_pages")
    if os.path.exists(curses) and keys and ten:
        t["curses"] = [curses, keys[0]]
        t["curses_screens"] = [curses, "--marks", ten[0]]
    return t


def terminal_rounds(t, pay, rounds_n, idle_s):
    """The rounds of terminal sessions, each with the ncurses peer's ten-pass pages."""
    progs = ms.programs(pay, t["steps"], t["curses"], t["busy"], t["floor"])
    rounds = []
    for i in range(rounds_n):
        rounds.append(ms.round_of(progs, i, idle_s, idle_s, t["screen_text"], log))
        if t["curses_screens"] and "error" not in rounds[-1].get("ncurses", {"error": 1}):
            log(f"run {i + 1}: ncurses, the ten-pass screens")
            try:
                rounds[-1]["ncurses"]["screens"] = ms.screens_session(t["curses_screens"], t["ten_keys"], t["timed"])
            except Exception as e:   # noqa: BLE001 - reported, the rest goes on
                log(f"run {i + 1}: ncurses screens failed: {e!r}")
    return rounds


def measure(build, pay, rounds_n, idle_s, launches=20):
    """Everything the report shows, as plain data."""
    t_start = time.time()
    t = prepare(build)
    rounds = terminal_rounds(t, pay, rounds_n, idle_s)
    log("start-up")
    up_cmds = {"pay": [pay]}
    if t["curses"]:
        up_cmds["ncurses"] = t["curses"]
    for name, cmd in ms.PEERS.items():
        if shutil.which(cmd[0]):
            up_cmds[name] = cmd
    if t["busy"]:
        up_cmds["floor"] = [t["busy"]]
    up = ms.startup(up_cmds, launches)
    google = measure_library.run_google(build, 5)
    return {
        "build": build, "pay": pay, "idle_s": idle_s, "took_s": time.time() - t_start,
        "machine": setup.machine(build),
        "terminal": {"rows": mt.ROWS, "cols": mt.COLS, "term": mt.TERM,
                     "answers": [(q, shown) for q, _, _, shown in mt.ANSWERS]},
        "question": ms.QUESTION,
        "peers": {name: {"command": cmd, "version": setup.version([name, "--version"])}
                  for name, cmd in ms.PEERS.items()},
        "tools": {"curses": bool(t["curses"]), "screen_text": bool(t["screen_text"]), "strace": bool(mt.STRACE),
                  "key_floor": bool(t["floor"])},
        "terminals": ms.TERMINALS,
        "passes": sum(1 for _, screen, _ in t["steps"]["passes"] if screen == "continue"),
        "pages": t["pages"], "rounds": rounds, "startup": up, "google": google,
    }


def main():
    args = sys.argv[1:]
    build, pay, runs, idle_s, write, save, load = os.path.join(ROOT, "build"), None, 5, 1.0, True, None, None
    launches = 20
    while args:
        if args[0] == "--build": build = os.path.abspath(args[1]); args = args[2:]
        elif args[0] == "--pay": pay = os.path.abspath(args[1]); args = args[2:]
        elif args[0] == "--runs": runs = int(args[1]); args = args[2:]
        elif args[0] == "--launches": launches = int(args[1]); args = args[2:]
        elif args[0] == "--idle": idle_s = float(args[1]); args = args[2:]
        elif args[0] == "--no-write": write = False; args = args[1:]
        elif args[0] == "--save": save = args[1]; args = args[2:]
        elif args[0] == "--load": load = args[1]; args = args[2:]
        else: sys.exit(__doc__)
    if load:
        with open(load) as f:
            data = json.load(f)
    else:
        pay = pay or os.path.join(build, "pay")
        if not os.path.exists(pay):
            sys.exit(f"no {pay}: run make build first")
        data = measure(build, pay, runs, idle_s, launches)
    if save:
        with open(save, "w") as f:
            json.dump(data, f, indent=1)
    text = write_report.report(data)
    print(text)
    if write:
        with open(os.path.join(HERE, "README.md"), "w") as f:
            f.write(text)
        log("written to bench/README.md")


if __name__ == "__main__":
    main()
