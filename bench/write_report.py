"""The performance report written from its measurements: the plain data bench/report.py gathers
(the terminal sessions' runs, the start-up launches, the library's benchmarks, the renderer's bytes
for the program's pages, and the machine), turned into bench/README.md, a section at a time. Measures
nothing itself, so that a report can be written again from measurements kept with --save."""
import os

from figures import M, Runs, cell, fmt_ns, good, idle, med, medians_verdict, ns, pick, table, verdict

# The program's screens by their names in its scripted session (tools/session.h), as the report calls them.
SCREEN_NAMES = {
    "splash": "the splash", "title": "the title", "period": "the pay-period question",
    "period error": "a field's error message", "period field": "the field again, after the message",
    "rate": "the hourly-rate question", "hours": "the hours question", "pause": "the space-bar pause",
    "report": "the report", "continue": "the continue prompt", "period again": "the pay-period question, again",
    "farewell": "the closing", "prosper": "the closing's last line",
}
NUMBERS = {1: "one", 2: "two", 3: "three", 4: "four", 5: "five", 6: "six", 7: "seven", 8: "eight", 9: "nine",
           10: "ten"}
IDLE_AT = (("splash", "the splash"), ("title", "the title"), ("prompt", "a question prompt"),
           ("pause", "the space-bar pause"), ("continue", "the continue prompt"))


class Facts:
    """The measurements, and what every section reads from them."""

    def __init__(self, data):
        self.data = data
        self.runs = Runs(data["rounds"])
        self.gb = data["google"]["results"]
        self.up = data["startup"]
        self.peers = [n for n in data["peers"] if self.runs.has(n)]
        self.cols = [n for n in ("pay", "ncurses", *self.peers) if self.runs.has(n)]
        self.curses = self.runs.has("ncurses")
        self.cheapest = "whiptail" if self.runs.has("whiptail") else None
        self.floor = self.runs.has("key floor")
        self.terms = list(self.up)   # the terminals the launches were timed on, the answering one first
        self.term_label = {t: data.get("terminals", {}).get(t, {}).get("label", f"the {t} terminal")
                           for t in self.terms}
        self.sc = screens_figures(data, self.runs)
        self.passes = NUMBERS.get(data["passes"], str(data["passes"]))   # in words

    def launches(self, term, name, key):
        """The figure KEY of each launch of NAME on the terminal TERM (None for one that did not draw)."""
        return [pick(r, key) for r in self.up.get(term, {}).get(name, [])]

    def less_floor(self, term, name, key):
        """Each launch less the floor's launch of the same turn on the same terminal."""
        f = self.launches(term, "floor", key)
        if not f or name not in self.up.get(term, {}):
            return []
        return [None if a is None or b is None else a - b for a, b in zip(self.launches(term, name, key), f)]

    def best_peer(self, key):
        """The peer (ncurses among them) with the lowest median of the single-key figure KEY, or None."""
        have = [(med(self.runs.vals(n, M[key])), n) for n in self.cols[1:]]
        have = [(v, n) for v, n in have if v is not None]
        return min(have)[1] if have else None

    def bench(self, name, per=1):
        return fmt_ns([ns(b) for b in self.gb.get(name, [])], per)

    def conversion(self):
        """REAL_TO_STR's time over to_chars', within each repetition."""
        r2s, tc = self.gb.get("BM_REAL_TO_STR_2"), self.gb.get("BM_TO_CHARS_FIXED_2")
        return [ns(a) / ns(b) for a, b in zip(r2s, tc)] if r2s and tc else []


def screens_figures(data, runs):
    """The ten-pass session's pages: their screens, pay's bytes, and the
    median over the runs of ncurses' bytes (None where no run has the page); None without pay's."""
    pp = data.get("pages")
    if not pp or len(pp["bytes"]) != len(pp["screens"]):
        return None
    labels = [SCREEN_NAMES.get(s, s) for s in pp["screens"]]
    got = [r for r in runs.vals("ncurses", "screens") if r and len(r) == len(labels)]
    nc = [med([r[i] for r in got]) for i in range(len(labels))] if got else [None] * len(labels)
    return {"labels": labels, "off": pp["bytes"],
            "ncurses": [None if v is None else int(round(v)) for v in nc]}


# ---- The head of the report -------------------------------------------------------------------------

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


# ---- Goals ------------------------------------------------------------------------------------------

def goals_cpu(f, goal):
    """CPU per key against whiptail's and the key floor's, and the renderer's time per typed digit."""
    runs = f.runs
    for key, label in (("paste_cpu", "a paste of 4,000 keys"), ("single_cpu", "500 keys typed one by one")):
        goal(f"CPU per key, {label}: below whiptail's", cell(runs.vals("pay", M[key]), 1, " us"),
             f"whiptail {cell(runs.vals(f.cheapest, M[key]), 1, ' us')}" if f.cheapest else "whiptail not measured",
             medians_verdict(runs.vals("pay", M[key]), runs.vals(f.cheapest, M[key]), strict=True,
                             whose="whiptail's") if f.cheapest else "not judged")
    single, floor = M["single_cpu"], runs.vals("key floor", M["single_cpu"])
    goal("CPU per key, 500 keys typed one by one: within 1.1x of the key floor's",
         cell(runs.vals("pay", single), 1, " us"),
         f"key floor {cell(floor, 1, ' us')} x 1.1" if f.floor else "key floor not measured",
         medians_verdict(runs.vals("pay", single), runs.vals("key floor", single), 1.1, whose="the key floor's")
         if f.floor else "not judged")
    digit = f.gb.get("BM_RENDER_TYPED_DIGIT_DIFF")
    digit_us = med([ns(b) / 9 / 1000 for b in digit]) if digit else None
    goal("Rendering one typed digit: at most 2 us", fmt_ns([ns(b) for b in digit], 9) if digit else "-", "2 us",
         verdict(digit_us, 2.0, " us", d=2))


def goals_idle(f, goal):
    """Wakeups and system calls while the program waits."""
    wakes = {k: f.runs.vals("pay", idle(k, "wakeups_per_s")) for k, _ in IDLE_AT}
    calls = {k: f.runs.vals("pay", idle(k, "syscalls_per_s")) for k, _ in IDLE_AT}

    def judged(k, limit):
        return "; ".join(f"{what} {verdict(med(v), limit, '/s')}" for what, v in (("wakeups", wakes[k]),
                                                                                 ("calls", calls[k]))
                         if med(v) is not None) or "not judged"

    for k, label in IDLE_AT[2:]:
        goal(f"Idle at {label}: 0 wakeups and 0 system calls per second",
             f"{cell(wakes[k])} wakeups/s, {cell(calls[k])} calls/s", "0, 0", judged(k, 0.0))
    tol = 1.0 / f.data["idle_s"]
    for k, label in IDLE_AT[:2]:
        goal(f"Idle at {label}: no more than its own 100 ms steps (10 per second)",
             f"{cell(wakes[k])} wakeups/s, {cell(calls[k])} calls/s",
             f"10, 10 (+{tol:g}: a step at the window's edge)", judged(k, 10.0 + tol))


def goal_pages(f, goal):
    """Every page of the ten-pass session, against ncurses' bytes for it."""
    text = "Every screen costs at most ncurses' bytes for the same screen"
    sc = f.sc
    if not sc:
        goal(text, "-", "-", "not judged")
        return
    over = [i for i, (a, c) in enumerate(zip(sc["off"], sc["ncurses"])) if c is not None and a > c]
    if over:
        worst = max(over, key=lambda i: sc["off"][i] - sc["ncurses"][i])
        judged = (f"**missed**: most over by {sc['off'][worst] - sc['ncurses'][worst]} bytes "
                  f"({sc['labels'][worst] or 'typing'})")
    else:
        judged = "met" if None not in sc["ncurses"] else "not judged"
    goal(text, f"{len(over)} of {len(sc['off'])} pages over ncurses'; {sum(sc['off']):,} bytes in all",
         f"ncurses, the same pages: {sum(c for c in sc['ncurses'] if c is not None):,} bytes in all", judged)


def goals_bytes(f, goal):
    """The resize that changes nothing, the storm, and the bytes of the first screens and digits
    against ncurses' for the same."""
    runs = f.runs
    resize = runs.vals("pay", "resize_bytes")
    goal("A resize that leaves the size as it was sends nothing", cell(resize, 0, " bytes"), "0 bytes",
         verdict(med(resize), 0, " bytes", d=0))
    goal_pages(f, goal)
    redraws = runs.vals("pay", M["storm_redraws"])
    wrong = not all(v for v in runs.vals("pay", "storm", "right") if v is not None)
    goal("A storm of 100 size changes costs at most a tenth of 100 full redraws",
         f"{cell(runs.vals('pay', 'storm', 'storm_bytes'), 0, ' bytes')}: {cell(redraws, 1)} full redraws",
         f"10 full redraws ({cell(runs.vals('pay', 'storm', 'redraw_bytes'), 0, ' bytes')} each)",
         verdict(med(redraws), 10.0, " redraws") + ("; **the screen was wrong after it**" if wrong else ""))
    for key, label in (("splash_bytes", "Bytes of the splash"), ("title_bytes", "Bytes of the title"),
                       ("question_bytes", "Bytes of the first question"),
                       (M["digit_most"], "Bytes, most for one of nine typed digits"),
                       (M["digit_total"], "Bytes, all nine typed digits")):
        goal(f"{label}: at most ncurses' for the same", cell(runs.vals("pay", key), 0),
             f"ncurses {cell(runs.vals('ncurses', key), 0)}" if f.curses else "ncurses not measured",
             medians_verdict(runs.vals("pay", key), runs.vals("ncurses", key), whose="ncurses'") if f.curses
             else "not judged")


def goals_ncurses(f, goal):
    """Key-to-echo latency and peak memory against ncurses'."""
    runs = f.runs
    for key, label in (("lat_median", "median"), ("lat_p99", "99th percentile")):
        goal(f"Key to echo over 500 keys, {label}: no worse than ncurses'", cell(runs.vals("pay", M[key]), 3, " ms"),
             f"ncurses {cell(runs.vals('ncurses', M[key]), 3, ' ms')}" if f.curses else "ncurses not measured",
             medians_verdict(runs.vals("pay", M[key]), runs.vals("ncurses", M[key]), whose="ncurses'") if f.curses
             else "not judged")
    text = f"Peak memory over a {f.passes}-pass session: at most ncurses' + 10 %"
    if not f.curses:
        goal(text, cell(runs.vals("pay", "hwm_kb"), 0, " KB"), "ncurses not measured", "not judged")
        return
    nc = med(runs.vals("ncurses", "hwm_kb"))
    goal(text, cell(runs.vals("pay", "hwm_kb"), 0, " KB"),
         f"ncurses {cell(runs.vals('ncurses', 'hwm_kb'), 0, ' KB')} + 10 % = "
         + (f"{1.1 * nc:,.0f} KB" if nc is not None else "-"),
         medians_verdict(runs.vals("pay", "hwm_kb"), runs.vals("ncurses", "hwm_kb"), 1.1, whose="ncurses'")
         + f" ({cell(runs.ratios('pay', 'ncurses', 'hwm_kb'), 3, 'x')} ncurses', within each run)")


def goals_start(f, goal):
    """Launch to the first drawing byte against ncurses' on each terminal, start-up less the floor, and
    the number conversion against the C++ library's."""
    for term in f.terms:
        mine, nc = f.launches(term, "pay", "drawing_ms"), f.launches(term, "ncurses", "drawing_ms")
        goal(f"Launch to the first drawing byte on {f.term_label[term]}: at most ncurses'", cell(mine, 2, " ms"),
             f"ncurses {cell(nc, 2, ' ms')}" if good(nc) else "ncurses not measured",
             medians_verdict(mine, nc, whose="ncurses'") if good(nc) else "not judged")
    if f.terms:
        own = f.less_floor(f.terms[0], "pay", "frame_ms")
        goal(f"Start-up on {f.term_label[f.terms[0]]}, the whole first frame less the harness floor: at most 5 ms",
             cell(own, 2, " ms"), "5 ms", verdict(med(own), 5.0, " ms", d=2))
    conv = f.conversion()
    goal("REAL_TO_STR within 3x of std::to_chars", cell(conv, 2, "x"), "3x", verdict(med(conv), 3.0, "x", d=2))


def goals(f, w):
    rows = []

    def goal(text, figure, against, judged):
        rows.append((text, figure, against, judged))

    for part in (goals_cpu, goals_idle, goals_bytes, goals_ncurses, goals_start):
        part(f, goal)
    w("## Goals")
    w("")
    w("Each goal beside the figure it is judged on. Nothing here fails a build: these are figures to read.")
    w("")
    w(table(["goal", "pay", "against", "verdict"], rows))
    w("")


# ---- Idle -------------------------------------------------------------------------------------------

def calls_seen(runs, prog, kind):
    calls = pick(runs.rounds[-1].get(prog), "idle", kind, "calls")
    if calls is None:
        return "-"
    return ", ".join(f"{k} {v}" for k, v in sorted(calls.items(), key=lambda kv: -kv[1])) or "none"


def idle_row(runs, prog, where, k):
    return (prog, where, *[cell(runs.vals(prog, idle(k, key)), d) for key, d in
                           (("wakeups_per_s", 1), ("syscalls_per_s", 1), ("cpu_us_per_s", 1), ("bytes", 0))],
            calls_seen(runs, prog, k))


def idle_section(f, w):
    s = f.data["idle_s"]
    w("## Idle")
    w("")
    w(f"While each program waits for a key: CPU from /proc/PID/task/*/schedstat (nanoseconds), wakeups as "
      f"context switches (voluntary and not, /proc/PID/task/*/status), both over {s:g} s; then system calls "
      f"over another {s:g} s under `strace -f -p` (after the first window, since attaching wakes the program; "
      f"the call each thread sits in when strace attaches began before the window and is not counted). "
      f"pay's splash and title wait in 100 ms steps of their own; everywhere else it waits for a key. "
      f"ncurses, which draws pay's pages, waits for a key everywhere; it and the peers are measured at their field.")
    w("")
    rows = [idle_row(f.runs, "pay", label, k) for k, label in IDLE_AT]
    for n in f.cols[1:] + (["busy poll"] if f.runs.has("busy poll") else []):
        where = {"ncurses": "the first question's field", "busy poll": "its line (bench/busy_poll.cpp)"}
        rows.append(idle_row(f.runs, n, where.get(n, "its input box"), "prompt"))
    w(table(["program", "waiting at", "wakeups/s", "system calls/s", "CPU (us/s)", "bytes sent",
             "calls seen (last run)"], rows))
    w("")


# ---- Keys -------------------------------------------------------------------------------------------

def keys_section(f, w):
    runs, cols = f.runs, f.cols
    w("## Keys")
    w("")
    w("At the first question (the peers' field alike): a paste of 4,000 keys written at once, "
      "`1234` and then 1,998 pairs of a digit and BackSpace, so that a lost digit lets its BackSpace eat the 4 and "
      "a lost BackSpace leaves its digit; afterwards the final screen, read back through libvterm "
      "(bench/screen_text.c), must show the field as `1234`; the paste's CPU is taken from "
      "/proc/PID/task/*/schedstat before and after, and its keys per second count up to the later of the last "
      "key read and the last byte sent. Then 500 keys typed one by one (250 more pairs), to every program in "
      "turn, key by key, so that the machine's hiccups meet them alike: each key after the echo of the one "
      "before (up to 2 ms of quiet) and a 2 ms pause; its CPU counted from just before the key to the end of "
      "that pause, its latency from the key to the first byte of its echo. "
      "ncurses gets the same keys in the same session and draws, for each, the page pay showed after it. "
      "The key floor takes the single keys alike, among the others, and writes each byte back as it came "
      "(its field is not read back: a terminal shows no BackSpace written as it is).")
    w("")
    cols = cols + (["key floor"] if f.floor else [])
    rows = [
        ("paste: CPU per key (us)", *[cell(runs.vals(n, M["paste_cpu"]), 2) for n in cols]),
        ("paste: keys per second", *[cell(runs.vals(n, M["paste_rate"]), 0) for n in cols]),
        ("paste: field as expected afterwards", *[runs.count(n, "paste", "kept") for n in cols]),
        ("500 single keys: CPU per key (us)", *[cell(runs.vals(n, M["single_cpu"]), 2) for n in cols]),
        ("500 single keys: key to echo, median (ms)", *[cell(runs.vals(n, M["lat_median"]), 3) for n in cols]),
        ("500 single keys: key to echo, 99th percentile (ms)", *[cell(runs.vals(n, M["lat_p99"]), 3) for n in cols]),
        ("500 single keys: key to echo, slowest (ms)",
         *[cell(runs.vals(n, "singles", "latency_ms", max), 3) for n in cols]),
        ("500 single keys: bytes per key, mean", *[cell(runs.vals(n, M["single_bytes"]), 1) for n in cols]),
        ("500 single keys: keys with no echo within 1 s", *[cell(runs.vals(n, "singles", "silent"), 0) for n in cols]),
        ("500 single keys: field as expected afterwards", *[runs.count(n, "singles", "kept") for n in cols]),
    ]
    w(table(["figure", *cols], rows))
    w("")
    floor_ratios(f, w)
    key_ratios(f, w)


def of_medians(vals, ref_vals):
    a, b = med(vals), med(ref_vals)
    return f"{a / b:.2f}x" if a is not None and b else "-"


def floor_ratios(f, w):
    """The single keys' CPU and echo against the key floor and against the best peer: the ratio of the
    medians (what goals are judged on) and the ratios within each run."""
    if not f.floor and len(f.cols) < 2:
        return
    runs, rows = f.runs, []
    for key, label, d in (("single_cpu", "CPU per key (us)", 2), ("lat_median", "key to echo, median (ms)", 3),
                          ("lat_p99", "key to echo, 99th percentile (ms)", 3)):
        peer = f.best_peer(key)
        mine = runs.vals("pay", M[key])
        rows.append((label, cell(mine, d), cell(runs.vals("key floor", M[key]), d),
                     of_medians(mine, runs.vals("key floor", M[key])),
                     cell(runs.ratios("pay", "key floor", M[key]), 2, "x"),
                     f"{peer} {cell(runs.vals(peer, M[key]), d)}" if peer else "-",
                     of_medians(mine, runs.vals(peer, M[key])) if peer else "-",
                     cell(runs.ratios("pay", peer, M[key]), 2, "x") if peer else "-"))
    w("The single keys against the key floor and against the best peer (of ncurses and the peers, the one "
      "with the lowest median of that figure): the ratio of the medians, on which goals are judged, and the "
      "median (lowest–highest) of the ratios within each run.")
    w("")
    w(table(["500 single keys", "pay", "key floor", "pay ÷ key floor", "within each run", "best peer",
             "pay ÷ best peer", "within each run"], rows))
    w("")


def key_ratios(f, w):
    refs = ([f.cheapest] if f.cheapest else []) + (["ncurses"] if f.curses else [])
    if not refs:
        return
    rows = []
    for ref in refs:
        for key, label in (("paste_cpu", "paste, CPU per key"), ("single_cpu", "single keys, CPU per key"),
                           ("lat_median", "key to echo, median"), ("lat_p99", "key to echo, 99th percentile")):
            rows.append((f"pay / {ref}", label, cell(f.runs.ratios("pay", ref, M[key]), 2, "x")))
    w("Ratios within each run:")
    w("")
    w(table(["ratio", "figure", "median (min–max)"], rows))
    w("")


# ---- Screens ----------------------------------------------------------------------------------------

def bytes_section(f, w):
    runs = f.runs
    w("## Screens and bytes")
    w("")
    w("Bytes sent for each screen, up to 0.3 s without output after it began, and for each of nine digits typed "
      "one by one into the empty field (up to 50 ms of quiet after each). Then the size of the terminal set "
      "again as it was (TIOCSWINSZ with the same size) and a SIGWINCH sent: the bytes in the half second after, "
      "at the field. ncurses draws the same screens: pay's pages.")
    w("")
    show = [n for n in ("pay", "ncurses") if runs.has(n)]
    rows = [(label, *[cell(runs.vals(n, key), 0) for n in show])
            for key, label in (("splash_bytes", "first screen, the splash"),
                               ("title_bytes", "second screen, the title"),
                               ("question_bytes", "third screen, the first question"),
                               (M["digit_most"], "one typed digit, most of nine"),
                               (M["digit_total"], "nine typed digits, all together"),
                               ("resize_bytes", "the same size set again, and SIGWINCH"))]
    w(table(["bytes", *show], rows))
    w("")
    last = runs.rounds[-1]
    w("Bytes of each typed digit, last run: "
      + "; ".join(f"{n} {pick(last.get(n), 'digit_bytes')}" for n in show) + ".")
    if f.peers:
        w("The peers' input box: " + "; ".join(
            f"{n} {cell(runs.vals(n, 'screen_bytes'), 0)} bytes, {cell(runs.vals(n, 'resize_bytes'), 0)} bytes "
            f"after the same size and SIGWINCH" for n in f.peers) + ".")
    w("")


def page_rows(sc):
    """A row for each screen of the ten-pass session (all typing in a field as one), and the whole."""
    rows, seen = [], {}
    for i, label in enumerate(sc["labels"]):
        seen.setdefault(label, []).append(i)
    for label, at in seen.items():
        def fig(key):
            vals = [sc[key][i] for i in at]
            if None in vals:
                return "-"
            if label == "":
                return f"most {max(vals)}, {sum(vals):,} in all"
            return f"{vals[0]:,}" if len(vals) == 1 else f"{vals[0]:,} ({sum(vals):,} in all)"
        over = [i for i in at if sc["ncurses"][i] is not None and sc["off"][i] > sc["ncurses"][i]]
        rows.append((label or "typing in a field (a digit, the sign, BackSpace), a key", len(at), fig("off"),
                     fig("ncurses"),
                     "yes" if not over else f"**no**: {len(over)} of {len(at)}, most "
                     f"+{max(sc['off'][i] - sc['ncurses'][i] for i in over)}"))
    total = [sum(sc[k]) if None not in sc[k] else None for k in ("off", "ncurses")]
    rows.append(("the whole session", len(sc["off"]), *[f"{t:,}" if t is not None else "-" for t in total],
                 "yes" if total[1] is not None and total[0] <= total[1] else "no"))
    return rows


def pages_section(f, w):
    sc = f.sc
    if not sc:
        return
    start = [None if a is None else a - sc["off"][0] for a in f.runs.vals("pay", "splash_bytes")]
    w(f"## Screens of a {f.passes}-pass session")
    w("")
    w(f"Every page of a session of {f.passes} passes: the splash, the title, the three questions with "
      "their answers typed (the first pass with a field's error message: `7`, BackSpace, `-1` and Enter, a key, "
      "then the field put right), the space-bar pause, the report and the continue prompt, and at the end No "
      f"and the closing's two pages; {len(sc['off'])} pages (the keys of tools/session.h). pay's figures are the "
      "renderer's own: what term_output::RENDER sends for each page from the one before (bench/pay_pages.cpp, "
      "the program on the scripted console), for an xterm-256color (16 colours, back-colour erase, "
      "erase-characters, line insert and delete). ncurses' figures are what curses_pages sent for the same page in its pseudo-terminal (the "
      "median of the runs). Its splash holds what initscr sends once (the alternate screen, the keypad, the "
      "scroll region); pay's splash here holds none of what pay sends once at start (its keypad, Meta-key and "
      "mouse modes" + (f": {cell(start, 0)} bytes in its terminal session, its first screen there less the "
                        "renderer's" if good(start) else "") + ").")
    w("")
    w(table(["page", "times", "pay", "ncurses", "at most ncurses"], page_rows(sc)))
    w("")
    w("A screen that comes more than once shows the bytes of its first time and of all its times together; "
      "the last column compares every time on its own.")
    w("")


# ---- Size changes -----------------------------------------------------------------------------------

def storm_section(f, w):
    runs = f.runs
    w("## Size changes")
    w("")
    w("At the first question (the peers' input box): the terminal's size set to 81x26 and back to 80x25, one "
      "change at a time, each followed by 0.3 s of quiet (the second is a whole redraw at the size the storm "
      "ends on); then a storm of 100 size changes, 81x26 and 80x25 in turn 1 ms apart, ending on 80x25, as a "
      "window being dragged (the kernel sends each SIGWINCH): its bytes and CPU (schedstat) up to 0.3 s of quiet "
      "after it, the time from its last change to its last byte, and whether the screen then shows the question "
      "(read back through libvterm).")
    w("")
    cols = [n for n in f.cols if any(pick(r.get(n), "storm") for r in runs.rounds)]

    def row(label, *path, d=0):
        return (label, *[cell(runs.vals(n, *path), d) for n in cols])

    rows = [row("one change, to 81x26: bytes", "storm", "one_bytes"),
            row("one change back, to 80x25 (a full redraw): bytes", "storm", "redraw_bytes"),
            row("storm of 100: bytes", "storm", "storm_bytes"),
            row("storm of 100: in full redraws", M["storm_redraws"], d=1),
            row("storm of 100: CPU (ms)", "storm", "storm_cpu_ms", d=2),
            row("storm of 100: last byte after the last change (ms)", "storm", "settle_ms", d=1),
            ("storm of 100: the screen right afterwards", *[runs.count(n, "storm", "right") for n in cols])]
    w(table(["figure", *cols], rows))
    w("")
    still = [n for n in cols if med(runs.vals(n, "storm", "redraw_bytes")) == 0]
    if still:
        w(", ".join(still) + " sent nothing after the first change, neither for the change back nor for the storm: "
          "the screen stays as drawn for 81x26.")
        w("")


# ---- Memory and start-up ----------------------------------------------------------------------------

def memory_section(f, w):
    runs, n_passes = f.runs, f.data["passes"]
    w("## Memory")
    w("")
    w("Peak resident memory (VmHWM of /proc/PID/status). pay's session is the whole of the above: the splash, the "
      f"title, the typing at the first question, then {f.passes} passes of the three questions, the pause, the "
      "report and the continue prompt (the peak is read at the last continue prompt; the stack of saved windows "
      "is full after the eighth report). ncurses goes through the same session, drawing pay's pages; the peers "
      "show their input box and take the keys: their figures are those of much less work.")
    w("")
    reached = (f"{sum(1 for v in runs.vals('pay', 'passes') if v == n_passes)} of {len(runs.rounds)} runs reached "
               "the last continue prompt" if all(runs.vals("pay", "passes_checked"))
               else "the screens were not read back")
    rows = [("pay, after one pass", cell(runs.vals("pay", "hwm_one_pass_kb"), 0), ""),
            (f"pay, after {f.passes} passes", cell(runs.vals("pay", "hwm_kb"), 0), reached)]
    for n in f.cols[1:]:
        rows.append((n, cell(runs.vals(n, "hwm_kb"), 0), "the same session, pay's pages drawn" if n == "ncurses"
                     else "its input box and the keys"))
    if f.curses:
        rows.append(("pay / ncurses, within each run", cell(runs.ratios("pay", "ncurses", "hwm_kb"), 2, "x"),
                     "goal: at most 1.10x"))
    w(table(["peak memory (KB)", "figure", ""], rows))
    w("")


def startup_section(f, w):
    up, terms = f.up, f.terms
    if not terms:
        return
    names = [c for c in ("pay", "ncurses", *f.data["peers"], "floor") if c in up[terms[0]]]
    n = len(good(f.launches(terms[0], "pay", "drawing_ms")))
    w("## Start-up")
    w("")
    w(f"{n} launches of each program on each terminal, every program and terminal taken in turn, in an order "
      "that turns from launch to launch. The terminals: *answering* (the harness answers the questions at once, "
      "as xterm 379 does: above), *silent* (it answers nothing: a terminal that knows none of the questions, or "
      "a link that loses them) and *silent over SSH* (the same, with SSH_CONNECTION set, as a program started "
      "over a remote login has it). Each launch is timed from just before its pseudo-terminal is opened. The "
      "**first byte** is the first the program sends, whatever it is (a question to the terminal as well). The "
      "**first drawing byte** is the first byte of the first character or control sequence that changes what "
      "the screen shows: a printable character; an erase (ED, EL, ECH, DECSED, DECSEL); an insert, delete, "
      "repeat or scroll (ICH, DCH, IL, DL, DECIC, DECDC, REP, SU, SD, SL, SR); a rectangle filled or erased "
      "(DECFRA, DECERA, DECSERA); a switch of the alternate screen, of column mode or of reverse video (private "
      "modes 47, 1047, 1049, 3, 5); RIS or DECALN. Whatever comes before it is passed "
      "over, wherever it stands: the questions (CSI ? u, CSI > q, CSI > c, CSI c, CSI ? 4 m, CSI ? 67 $ p and "
      "the others that ask: DA3, DSR, DECRQM, XTWINOPS reports, XTGETTCAP, DECRQSS, OSC colour queries) and "
      "the settings that change no cell (keypad, mouse and keyboard modes, colours and attributes, cursor "
      "motion and shape, the scroll region, titles, character sets). Its time is that of the harness's read "
      "that holds it: the harness reads as soon as output comes, so a program's one write is one read, and "
      "sequences written together share a time. The first frame ends when no byte has come for 100 ms once "
      "the drawing has begun; its time is that of its last byte. The floor is what the harness itself takes, "
      "from just before the pseudo-terminal through the fork and the exec to the first byte of a program that "
      "draws at once (bench/busy_poll.cpp, linked statically); a program's own start-up is its time less the "
      "floor's in the same turn on the same terminal (below zero: within the noise).")
    w("")
    rows = []
    for term in terms:
        def row(label, key, less=False):
            return (f"{term}: {label}", *[(cell(f.less_floor(term, c, key), 2) if c != "floor" else "") if less
                                          else cell(f.launches(term, c, key), 2) for c in names])
        rows += [row("launch to first byte (ms)", "first_ms"),
                 row("launch to first drawing byte (ms)", "drawing_ms"),
                 row("launch to the whole first frame (ms)", "frame_ms"),
                 row("first drawing byte, less the floor (ms)", "drawing_ms", True),
                 row("whole first frame, less the floor (ms)", "frame_ms", True),
                 (f"{term}: the first drawing byte in the first read",
                  *[f"{sum(1 for v in f.launches(term, c, 'reads_before') if v == 0)} of "
                    f"{len(good(f.launches(term, c, 'reads_before')))}" for c in names])]
    w(table(["figure", *names], rows))
    w("")
    for term in terms:
        asked = []
        for c in names:
            last = next((r for r in reversed(up[term].get(c, [])) if r), None)
            if last and last["asked"]:
                k = last["reads_before"]
                asked.append(f"{c} asked {', '.join(last['asked'])}, "
                             + ("all in the read that drew" if k == 0 else
                                f"in {k} read{'s' if k != 1 else ''} before the one that drew"))
        missing = [c for c in names if not good(f.launches(term, c, "drawing_ms"))]
        w(f"Before the first drawing byte on {f.term_label[term]}, last launch: "
          + ("; ".join(asked) + "; the others asked nothing." if asked else "no program asked anything.")
          + (f" No drawing within 5 s: {', '.join(missing)}." if missing else ""))
        w("")


# ---- The library ------------------------------------------------------------------------------------

def library_section(f, w):
    t = f.bench
    w("## Library")
    w("")
    w("Google Benchmark programs `build/*_bench` (" + ", ".join(f.data["google"]["programs"]) + "); CPU time per "
      "operation over five repetitions, interleaved at random.")
    w("")
    rows = [("REAL_TO_STR(x, 2), money values", t("BM_REAL_TO_STR_2")),
            ("std::to_chars(x, fixed, 2)", t("BM_TO_CHARS_FIXED_2")),
            ("std::to_chars(x, fixed, 2) into a std::string", t("BM_TO_CHARS_FIXED_2_STRING")),
            ("REAL_TO_STR / to_chars, within each repetition", cell(f.conversion(), 2, "x")),
            ("FIXED_TEXT(x, 2, 12), a report figure", t("BM_FIXED_TEXT_2_W12"))]
    adapters = (("VGA", 0), ("CGA", 1), ("MONO", 2))
    for label, name in (("MKWIN, report window, saving what it covers", "BM_MKWIN_SAVING"),
                        ("MKWIN, report window on a full stack", "BM_MKWIN_FULL_STACK"),
                        ("PARTSAVE + PARTRESTORE, whole screen", "BM_PARTSAVE_PARTRESTORE_FULL_SCREEN")):
        rows += [(f"{label}, {a}", t(f"{name}/{i}")) for a, i in adapters]
    for a, i in adapters[:2]:
        rows.append((f"FASTWRITE, 80 characters, {a}" + (" (retrace wait per access)" if a == "CGA" else ""),
                     t(f"BM_FASTWRITE_80/{i}")))
    rows.append(("RENDER, one typed digit, diff", t("BM_RENDER_TYPED_DIGIT_DIFF", 9)))
    rows.append(("RENDER, one typed digit, full repaint", t("BM_RENDER_TYPED_DIGIT_FULL_REPAINT", 9)))
    w(table(["benchmark", "time"], rows))
    w("")


def naive_section(f, w):
    runs = f.runs
    w("## The naive forms")
    w("")
    w("What the program's ways save, each beside the plain way of doing the same job.")
    w("")

    def counter(name, key):
        return cell([b.get(key) for b in f.gb.get(name, [])], 1)

    diff, full = "BM_RENDER_TYPED_DIGIT_DIFF", "BM_RENDER_TYPED_DIGIT_FULL_REPAINT"
    rows = [("idle CPU at a prompt (us per second)", cell(runs.vals("pay", idle("prompt", "cpu_us_per_s"))),
             "a plain busy poll, bench/busy_poll.cpp, same sessions",
             cell(runs.vals("busy poll", idle("prompt", "cpu_us_per_s")), 0)),
            ("bytes per typed digit, mean of nine (renderer)", counter(diff, "bytes_per_digit"),
             "a full repaint on every update (RENDER from an unknown screen)", counter(full, "bytes_per_digit")),
            ("bytes per typed digit, most of nine (renderer)", counter(diff, "most_bytes"),
             "a full repaint on every update", counter(full, "most_bytes"))]
    for label, i in (("title", 1), ("first question", 2)):
        rows.append((f"bytes of the {label} screen (renderer)", counter(f"BM_RENDER_SCREEN/screen:{i}/full:0", "bytes"),
                     "drawn from an unknown screen", counter(f"BM_RENDER_SCREEN/screen:{i}/full:1", "bytes")))
    w(table(["figure", "pay", "naive form", "naive"], rows))
    w("")
    w("The renderer's figures come from build/render_bench: the program's own screens from a scripted run of the "
      "harness's keys (tools/session.h), rendered for an xterm-256color with the program's renderer, "
      "term_output::RENDER; the terminal figures above count what the program really sent. A full repaint costs "
      "little on a screen change (one erase clears the old screen), but every update pays it again.")
    w("")


def web_section(f, w):
    # bench/web_budget.mjs writes WEB.md (make web-bench, which make bench
    # runs first when the web page is built); its table is copied here.
    try:
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "WEB.md")) as page:
            rows = [line for line in page.read().splitlines() if line.startswith("|")]
    except OSError:
        rows = []
    w("## The web page")
    w("")
    if not rows:
        w("Not measured: build the page with `make web`, then `make web-bench` writes [WEB.md](WEB.md).")
        w("")
        return
    w("The program as a web page (`make web`) in headless Chromium, by bench/web_budget.mjs (`make web-bench`). "
      "[WEB.md](WEB.md) says how each figure was taken, on which machine and on which day.")
    w("")
    for row in rows:
        w(row)
    w("")


SECTIONS = (head, goals, web_section, idle_section, keys_section, bytes_section, pages_section, storm_section, memory_section,
            startup_section, library_section, naive_section)


def report(data):
    """The report's text from the measurements DATA (as bench/report.py gathers them)."""
    f, out = Facts(data), []
    for section in SECTIONS:
        section(f, out.append)
    return "\n".join(out)
