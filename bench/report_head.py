"""The head of the performance report: what it measures and how, the machine and the runs, and the
notes on what was measured with what and what was left out."""
import os


def head(f, w):
    d, m = f.data, f.data["machine"]
    w("# Performance report")
    w("")
    w("What the program costs on a terminal (CPU, bytes sent, wakeups and system calls while it waits, "
      "memory, start-up time) and what its library's pieces cost, each beside the same figure of programs "
      "that do the same job the usual way: **ncurses**, a program of this repository (bench/curses_pages.cpp) "
      "that draws the program's own screens with ncursesw, page by page; Debian's **whiptail** and **dialog**, "
      "asking the program's first question in an input box; a plain **busy poll** (bench/busy_poll.cpp), "
      "the naive way to wait for a key; and a **key floor** (bench/key_floor.c), the least any program can do "
      "for a typed key: raw mode, a byte read and the same byte written back. Each program runs in a "
      "pseudo-terminal that the harness (bench/measure_terminal.py, bench/measure_sessions.py) drives as a "
      "person would type; the library's figures come from the Google Benchmark programs bench/*_bench.cpp.")
    w("")
    w("Written by `make bench` (bench/report.py: the bench/measure_*.py modules measure, bench/write_report.py "
      "writes this file); do not edit by hand, run it again. It needs the Debian packages of tools/packages.sh, "
      "parts `build` and `bench`; with `libvterm-dev`, `strace`, `whiptail` and `dialog` as well it measures "
      "everything below (the notes say what it left out).")
    w("")
    w(f"Measured {m['date']} on {m['cpu']}, {m['cores']} cores, Linux {m['kernel']}; build type {m['build_type']}; "
      f"{len(d['rounds'])} runs, {d['took_s'] / 60:.1f} minutes. Every figure is the median of the runs, with the "
      f"lowest and highest in brackets; each run takes every program once, in an order that turns from run to "
      f"run, and a ratio is taken within a run, then its median over the runs. Goals are judged on the medians. "
      f"Figures vary from machine to machine: compare the columns of one report, not reports of different days.")
    w("")
    for n in notes(f):
        w("- " + n)
    w("")


def notes(f):
    """What was measured with what, and what was left out."""
    d, out = f.data, []
    if d["pay"] != os.path.join(d["build"], "pay"):
        out.append(f"The program measured in the terminal is `{d['pay']}`; the library benchmarks are those of "
                   f"`{d['build']}`.")
    if f.curses:
        out.append("The ncurses peer, bench/curses_pages.cpp, built with ncursesw, draws the pages of a scripted "
                   "session of the program (written by bench/pay_pages.cpp from the same keys the harness types), "
                   "a page for each key: the cells that changed into its window, each attribute as a colour pair, "
                   "the cursor where the program has it, one refresh. Cells are given as they look (a glyph in its "
                   "own background's colour, such as the shadow blocks, as a blank; a blank in the colours of the "
                   "cell before it), so that ncurses draws exactly what the program shows. In the ten-pass "
                   "session of the screens it marks the end of each page with a device control string that the "
                   "harness takes out.")
    elif not d["tools"]["curses"]:
        out.append("The ncurses peer (build/curses_pages and build/pay_pages; Debian package `libncurses-dev`) "
                   "was not built: pay is measured without it, and the goals set against it are not judged.")
    for name, peer in d["peers"].items():
        if name in f.peers:
            out.append(f"{name} ({peer['version'] or 'version unknown'}) is measured as a peer: "
                       f"`{' '.join(peer['command'][:2])} \"{d['question']}\" {' '.join(peer['command'][3:])}`.")
        else:
            out.append(f"{name} is not installed (Debian package `{name}`): left out.")
    if not d["tools"]["strace"]:
        out.append("strace is not installed (Debian package `strace`): no system-call counts.")
    if not d["tools"]["screen_text"]:
        out.append("libvterm could not be built against (Debian package `libvterm-dev`): the fields are not read "
                   "back, so lost keys are not checked.")
    if not d["tools"].get("key_floor"):
        out.append("The key floor (bench/key_floor.c) could not be built: the single keys have no floor, and "
                   "the goal set against it is not judged.")
    t = d["terminal"]
    out.append(f"Each program runs in an {t['cols']}x{t['rows']} pseudo-terminal with TERM={t['term']} and "
               "LANG=C.UTF-8, and without the variables of a remote login (SSH_CONNECTION, SSH_CLIENT, SSH_TTY) "
               "of the shell the report was started from. The harness answers the terminal questions a program "
               "asks at once, as xterm 379 does ("
               + ", ".join(f"{q} `{a}`" for q, a in t["answers"]) + "; the kitty keyboard protocol's question "
               "goes unanswered, as xterm leaves it), so that a start-up that waits for the answers is timed "
               "fairly; only the start-up is timed on silent terminals as well (below). pay's bytes for each "
               "screen are the renderer's own, measured in the process (below).")
    for name in f.cols + [n for n in ("key floor", "busy poll") if f.runs.has(n)]:
        errors = [r[name]["error"] for r in d["rounds"] if "error" in r.get(name, {})]
        if errors:
            out.append(f"**{name} failed in {len(errors)} of {len(d['rounds'])} runs** (left out of those runs' "
                       f"figures): {errors[0]}.")
    return out
