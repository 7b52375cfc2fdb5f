#!/usr/bin/env python3
"""The performance report: every benchmark of the project in one run, each figure beside its goal.

Runs build/pay in a pseudo-terminal beside an ncurses program of the project's own that draws pay's
pages (bench/curses_pages.cpp, fed by bench/pay_pages.cpp) and beside Debian's whiptail and dialog
(bench/terminal_bench.py), in rounds that take each program in turn; times the start-up; runs the
Google Benchmark programs build/*_bench; prints the report and writes it to bench/README.md. Whatever
is missing (a peer, strace, libvterm, ncursesw) is left out and the report says so. `make bench`
builds everything first.
Usage: bench/report.py [--build DIR] [--pay PATH] [--runs N] [--idle S] [--no-write]
  --pay PATH   measure that program in the terminal instead of DIR/pay (the benchmarks stay DIR's)
"""
import datetime, hashlib, json, os, platform, statistics, subprocess, sys, tempfile, time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HERE = os.path.join(ROOT, "bench")
sys.path.insert(0, HERE)
import terminal_bench as tb  # noqa: E402

HELPERS = os.path.join(tempfile.gettempdir(), f"pay-bench-{os.getuid()}")

# What the program sent on the branch point of this report (commit cab2dbc), counted by this
# report's terminal sessions and by the shared harness alike: the goal is these or fewer.
BASELINE = {"splash_bytes": 794, "title_bytes": 836, "question_bytes": 231, "digit_most": 9, "digit_total": 17}


def log(*a):
    print(*a, file=sys.stderr, flush=True)


def compile_to(binary, source, cmd):
    """CMD (with {out}) builds SOURCE into BINARY when it is older; written aside and renamed, so
    that two reports at once never see half a file. Returns BINARY, or None if it cannot be built."""
    if os.path.exists(binary) and os.path.getmtime(binary) >= os.path.getmtime(source):
        return binary
    os.makedirs(os.path.dirname(binary), exist_ok=True)
    tmp = f"{binary}.{os.getpid()}"
    r = subprocess.run([c.replace("{out}", tmp) for c in cmd], capture_output=True, text=True)
    if r.returncode != 0:
        log(f"cannot build {os.path.basename(binary)}: {r.stderr.strip()[:300]}")
        return None
    os.replace(tmp, binary)
    return binary


def pages(build, keys, times=()):
    """The pages of a scripted session of build/pay_pages typing KEYS, written into the build folder
    (a file of its own for each set of keys); (the file, what the renderer sends for each page) or
    None."""
    tool = os.path.join(build, "pay_pages")
    if not os.path.exists(tool):
        return None
    folder = os.path.join(build, "bench-pages")
    os.makedirs(folder, exist_ok=True)
    name = os.path.join(folder, hashlib.sha1(keys + repr(times).encode()).hexdigest()[:16])
    with open(name + ".keys", "wb") as f:
        f.write(keys)
    r = subprocess.run([tool, name + ".keys", name + ".pages", *map(str, times)], capture_output=True, text=True,
                       timeout=300)
    if r.returncode != 0:
        log(f"pay_pages: {r.stderr.strip()[:300]}")
        return None
    return name + ".pages", json.loads(r.stdout)


def build_helpers(build):
    """The busy-poll loop and the libvterm screen reader, built from bench/ into a folder of /tmp; the
    ncurses peer of the build with the pages it draws. Missing ones are None."""
    out = {"busy": None, "screen_text": None, "curses": None, "curses_screens": None, "pay_pages": None}
    # Linked statically, so that the floor holds no loading of shared libraries.
    src = os.path.join(HERE, "busy_poll.cpp")
    flags = ["c++", "-O2", "-std=c++20", "-Wall", "-Wextra", "-Werror", "-o", "{out}", src]
    out["busy"] = (compile_to(os.path.join(HELPERS, "busy_poll"), src, flags + ["-static"])
                   or compile_to(os.path.join(HELPERS, "busy_poll"), src, flags))
    src = os.path.join(HERE, "screen_text.c")
    pc = subprocess.run(["pkg-config", "--cflags", "--libs", "vterm"], capture_output=True, text=True)
    if pc.returncode == 0:
        out["screen_text"] = compile_to(os.path.join(HELPERS, "screen_text"), src,
                                        ["cc", "-O2", "-std=c11", "-Wall", "-Wextra", "-Werror", "-o", "{out}", src]
                                        + pc.stdout.split())
    keys = pages(build, tb.key_session_keys())
    steps = tb.ten_pass_steps()
    screens = pages(build, b"".join(k for k, _ in steps), tb.TIMES_MS)
    if screens:
        out["pay_pages"] = screens[1]
    curses = os.path.join(build, "curses_pages")
    if os.path.exists(curses) and keys and screens:
        out["curses"] = [curses, keys[0]]
        out["curses_screens"] = [curses, "--marks", screens[0]]
    return out


# ---- Figures over runs ------------------------------------------------------------------------------

def good(vals):
    return [v for v in vals if v is not None]


def spread(vals):
    v = good(vals)
    return (min(v), statistics.median(v), max(v)) if v else None


def med(vals):
    s = spread(vals)
    return s[1] if s else None


def num(v, d):
    return f"{v:,.{d}f}" if abs(v) >= 1000 else f"{v:.{d}f}"


def cell(vals, d=1, unit=""):
    """'median (min-max)' of the runs; the median alone when they agree."""
    s = spread(vals)
    if s is None:
        return "-"
    lo, m, hi = (num(x, d) for x in s)
    return f"{m}{unit}" if lo == hi else f"{m}{unit} ({lo}–{hi})"


def pick(result, *path):
    for p in path:
        if result is None:
            return None
        try:
            result = result[p] if not callable(p) else p(result)
        except (KeyError, IndexError, TypeError, ZeroDivisionError, statistics.StatisticsError):
            return None
    return result


def p99(vals):
    """Nearest rank."""
    v = sorted(vals)
    return v[max(0, -(-99 * len(v) // 100) - 1)] if v else None


M = {   # the figures of one session
    "paste_cpu": lambda r: r["paste"]["cpu_us_per_key"],
    "paste_rate": lambda r: r["paste"]["keys_per_s"],
    "single_cpu": lambda r: r["singles"]["cpu_us"] / r["singles"]["keys"],
    "lat_median": lambda r: statistics.median(r["singles"]["latency_ms"]),
    "lat_p99": lambda r: p99(r["singles"]["latency_ms"]),
    "single_bytes": lambda r: statistics.mean(r["singles"]["bytes"]),
    "digit_most": lambda r: max(r["digit_bytes"]),
    "digit_total": lambda r: sum(r["digit_bytes"]),
}


class Runs:
    """The rounds of terminal sessions, by program."""

    def __init__(self, rounds):
        self.rounds = rounds

    def vals(self, prog, *path):
        return [pick(r.get(prog), *path) for r in self.rounds]

    def ratios(self, a, b, *path):
        out = []
        for r in self.rounds:
            x, y = pick(r.get(a), *path), pick(r.get(b), *path)
            out.append(x / y if x is not None and y else None)
        return out

    def has(self, prog):
        return any(prog in r for r in self.rounds)


def idle(kind, key):
    return lambda r: r["idle"][kind][key]


# ---- Start-up ---------------------------------------------------------------------------------------

def startup_once(cmd):
    """Time from launch to the first byte and to the end of the first frame (no output for 100 ms)."""
    t0 = time.perf_counter()
    s = tb.Session(cmd)
    try:
        got, first = s.wait_quiet(0.1, 5.0)
        return ((first - t0) * 1000, (s.last_out - t0) * 1000) if got else None
    finally:
        s.close()


def startup(cmds, launches=20):
    """Launches of each program in turn; lists of first-byte and whole-frame times by program."""
    out = {name: ([], []) for name in cmds}
    names = list(cmds)
    for i in range(launches):
        k = i % len(names)
        for name in names[k:] + names[:k]:
            got = startup_once(cmds[name]) or (None, None)   # kept in turn, so that launches pair up
            out[name][0].append(got[0])
            out[name][1].append(got[1])
    return out


# ---- Google Benchmark -------------------------------------------------------------------------------

def run_google(build, reps):
    """Every build/*_bench program, REPS repetitions each, interleaved at random; the runs by
    benchmark name, in repetition order."""
    results, progs = {}, []
    for name in sorted(os.listdir(build)):
        path = os.path.join(build, name)
        if name.endswith("_bench") and os.access(path, os.X_OK) and os.path.isfile(path):
            progs.append(name)
            log(f"running {name}")
            out = subprocess.run([path, "--benchmark_format=json", f"--benchmark_repetitions={reps}",
                                  "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.1"],
                                 capture_output=True, text=True, timeout=600).stdout
            try:
                data = json.loads(out)
            except json.JSONDecodeError:
                continue
            for b in data.get("benchmarks", []):
                if b.get("run_type") == "iteration":
                    results.setdefault(b["run_name"], []).append(b)
    for runs in results.values():
        runs.sort(key=lambda b: b.get("repetition_index", 0))
    return results, progs


def ns(b):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
    return b["cpu_time"] * scale


def fmt_ns(vals, per=1):
    s = spread([v / per for v in vals])
    if s is None:
        return "-"
    unit, div = ("ns", 1) if s[1] < 1000 else ("us", 1000)
    lo, m, hi = (f"{x / div:.{1 if unit == 'ns' else 2}f}" for x in s)
    return f"{m} {unit}" if lo == hi else f"{m} {unit} ({lo}–{hi})"


# ---- Verdicts ---------------------------------------------------------------------------------------

def verdict(v, limit, unit="", strict=False, d=1):
    """Met or missed, and by how much, for a median V against LIMIT."""
    if v is None or limit is None:
        return "not judged"
    ok = v < limit if strict else v <= limit
    if ok:
        return "met"
    return f"**missed** by {num(v - limit, d)}{unit}"


def ratio_verdict(v, limit=1.0, strict=False, whose="the reference"):
    """For a median of per-run ratios."""
    if v is None:
        return "not judged"
    ok = v < limit if strict else v <= limit
    if ok:
        return f"met: {v:.2f}x {whose}"
    return f"**missed**: {v:.2f}x {whose}, {100 * (v / limit - 1):.1f} % over"


# ---- The report -------------------------------------------------------------------------------------

def table(head, rows):
    lines = ["| " + " | ".join(head) + " |", "|" + "|".join("---" for _ in head) + "|"]
    lines += ["| " + " | ".join("-" if c is None else str(c) for c in r) + " |" for r in rows]
    return "\n".join(lines)


def cpu_model():
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def build_type(build):
    try:
        for line in open(os.path.join(build, "CMakeCache.txt")):
            if line.startswith("CMAKE_BUILD_TYPE:"):
                return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return "unknown"


def version(cmd):
    try:
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=10)
        return (r.stdout + r.stderr).strip().splitlines()[0]
    except (OSError, IndexError, subprocess.SubprocessError):
        return None


def kept(runs, prog, what):
    """'n of m runs' in which the field read as it should after WHAT, or why not checked."""
    v = runs.vals(prog, what, "kept")
    if not good(v):
        return "not checked"
    return f"{sum(1 for x in v if x)} of {len(good(v))} runs"


def report(build, pay, rounds_n, idle_s):
    helpers = build_helpers(build)
    progs = tb.programs(pay, helpers["curses"], helpers["busy"])
    names = [n for n, _ in progs]
    peers = [n for n in tb.PEERS if n in names]
    t_start = time.time()
    rounds = []
    for i in range(rounds_n):
        rounds.append(tb.round_of(progs, i, idle_s, idle_s, helpers["screen_text"], log))
        if helpers["curses_screens"] and "error" not in rounds[-1].get("ncurses", {"error": 1}):
            log(f"run {i + 1}: ncurses, the ten-pass screens")
            try:
                rounds[-1]["ncurses"]["screens"] = tb.screens_session(helpers["curses_screens"])
            except Exception as e:   # noqa: BLE001 - reported, the rest goes on
                log(f"run {i + 1}: ncurses screens failed: {e!r}")
    runs = Runs(rounds)
    log("start-up")
    up_cmds = {"pay": [pay]}
    if helpers["curses"]:
        up_cmds["ncurses"] = helpers["curses"]
    if helpers["busy"]:
        up_cmds["floor"] = [helpers["busy"]]
    up = startup(up_cmds)
    gb, gprogs = run_google(build, 5)
    took = time.time() - t_start

    cols = [n for n in ("pay", "ncurses", *peers) if runs.has(n)]
    have_curses = runs.has("ncurses")
    cheapest = "whiptail" if runs.has("whiptail") else None

    out = []
    w = out.append
    w("# Performance report")
    w("")
    w("Written by `make bench` (bench/report.py, bench/terminal_bench.py); do not edit by hand, run it again.")
    w("")
    w(f"Measured {datetime.date.today().isoformat()} on {cpu_model()}, {os.cpu_count()} cores, "
      f"Linux {platform.release()}; build type {build_type(build)}; {len(rounds)} runs, {took / 60:.1f} minutes. "
      f"Every figure is the median of the runs, with the lowest and highest in brackets; each run takes every "
      f"program once, in an order that turns from run to run, and a ratio is taken within a run, then its "
      f"median over the runs. Goals are judged on the medians. Figures vary from machine to machine: "
      f"compare the columns of one report, not reports of different days.")
    w("")
    notes = []
    if pay != os.path.join(build, "pay"):
        notes.append(f"The program measured in the terminal is `{pay}`; the library benchmarks are those of `{build}`.")
    if have_curses:
        notes.append("The ncurses peer is the project's own bench/curses_pages.cpp, built with ncursesw: it draws "
                     "the pages of a scripted session of the program (written by bench/pay_pages.cpp from the same "
                     "keys the harness types), a page for each key: the cells that changed into its window, each "
                     "attribute as a colour pair, the cursor where the program has it, one refresh. Cells are "
                     "given as they look (a glyph in its own background's colour, such as the shadow blocks, as "
                     "a blank; a blank in the colours of the cell before it), so that ncurses draws exactly what "
                     "the program shows. In the ten-pass session of the screens it marks the end of each page with "
                     "a device control string that the harness takes out.")
    elif not helpers["curses"]:
        notes.append("The ncurses peer (build/curses_pages and build/pay_pages; Debian package `libncurses-dev`) "
                     "was not built: pay is measured without it, and the goals set against it are not judged.")
    for name in tb.PEERS:
        if name in peers:
            notes.append(f"{name} ({version([name, '--version']) or 'version unknown'}) is measured as a peer: "
                         f"`{' '.join(tb.PEERS[name][:2])} \"{tb.QUESTION}\" 10 60`.")
        else:
            notes.append(f"{name} is not installed (Debian package `{name}`): left out.")
    if not tb.STRACE:
        notes.append("strace is not installed (Debian package `strace`): no system-call counts.")
    if not helpers["screen_text"]:
        notes.append("libvterm could not be built against (Debian package `libvterm-dev`): the fields are not read "
                     "back, so lost keys are not checked.")
    notes.append(f"Each program runs in an 80x25 pseudo-terminal with TERM={tb.TERM} and LANG=C.UTF-8. The harness "
                 "answers the terminal questions a program asks as xterm 379 does (XTVERSION `XTerm(379)`, DA2 "
                 "`>41;379;0c`, DA1 `?62;22c`), so that a start-up that waits for the answers is timed fairly; "
                 "pay, which then takes the terminal for one that repeats characters well, may use the repeat "
                 "sequence here. Its bytes without the repeat are the renderer's own, measured in the process "
                 "(below).")
    for name in names:
        errors = [r[name]["error"] for r in rounds if "error" in r.get(name, {})]
        if errors:
            notes.append(f"**{name} failed in {len(errors)} of {len(rounds)} runs** (left out of those runs' "
                         f"figures): {errors[0]}.")
    for n in notes:
        w("- " + n)
    w("")

    # ---- Goals ----
    def r_lat(key):
        return runs.ratios("pay", "ncurses", M[key]) if have_curses else []

    pay_idle = {k: runs.vals("pay", idle(k, "wakeups_per_s")) for k in ("splash", "title", "prompt", "pause", "continue")}
    pay_calls = {k: runs.vals("pay", idle(k, "syscalls_per_s")) for k in pay_idle}
    rows = []

    def goal(text, figure, against, judged):
        rows.append((text, figure, against, judged))

    for key, label in (("paste_cpu", "a paste of 4,000 keys"), ("single_cpu", "500 keys typed one by one")):
        ratio = med(runs.ratios("pay", cheapest, M[key])) if cheapest else None
        goal(f"CPU per key, {label}: below whiptail's", cell(runs.vals("pay", M[key]), 1, " us"),
             f"whiptail {cell(runs.vals(cheapest, M[key]), 1, ' us')}" if cheapest else "whiptail not measured",
             ratio_verdict(ratio, strict=True, whose="whiptail's"))
    digit = gb.get("BM_RENDER_TYPED_DIGIT_DIFF")
    digit_us = med([ns(b) / 9 / 1000 for b in digit]) if digit else None
    goal("Rendering one typed digit: at most 2 us", fmt_ns([ns(b) for b in digit], 9) if digit else "-", "2 us",
         verdict(digit_us, 2.0, " us", d=2))
    for k, label in (("prompt", "a question prompt"), ("pause", "the space-bar pause"), ("continue", "the continue prompt")):
        wake, calls = med(pay_idle[k]), med(pay_calls[k])
        goal(f"Idle at {label}: 0 wakeups and 0 system calls per second",
             f"{cell(pay_idle[k])} wakeups/s, {cell(pay_calls[k])} calls/s", "0, 0",
             "; ".join(f"{what} {verdict(v, 0.0, '/s')}" for what, v in (("wakeups", wake), ("calls", calls))
                       if v is not None) or "not judged")
    tol = 1.0 / idle_s
    for k in ("splash", "title"):
        wake, calls = med(pay_idle[k]), med(pay_calls[k])
        goal(f"Idle at the {k}: no more than its own 100 ms steps (10 per second)",
             f"{cell(pay_idle[k])} wakeups/s, {cell(pay_calls[k])} calls/s", f"10, 10 (+{tol:g}: a step at the window's edge)",
             "; ".join(f"{what} {verdict(v, 10.0 + tol, '/s')}" for what, v in (("wakeups", wake), ("calls", calls))
                       if v is not None) or "not judged")
    resize = runs.vals("pay", "resize_bytes")
    goal("A resize that leaves the size as it was sends nothing", cell(resize, 0, " bytes"), "0 bytes",
         verdict(med(resize), 0, " bytes", d=0))
    sc = screens_figures(runs, helpers)
    if sc:
        over = [i for i, (a, c) in enumerate(zip(sc["off"], sc["ncurses"])) if c is not None and a > c]
        goal("With no REP, every screen costs at most ncurses' bytes for the same screen",
             f"{len(over)} of {len(sc['off'])} pages over ncurses'; {sum(sc['off']):,} bytes in all",
             f"ncurses, the same pages: {sum(c for c in sc['ncurses'] if c is not None):,} bytes in all",
             "met" if not over and None not in sc["ncurses"] else
             "not judged" if not over else
             f"**missed**: most over by {max(sc['off'][i] - sc['ncurses'][i] for i in over)} bytes "
             f"({sc['labels'][max(over, key=lambda i: sc['off'][i] - sc['ncurses'][i])] or 'typing'})")
    else:
        goal("With no REP, every screen costs at most ncurses' bytes for the same screen", "-", "-", "not judged")
    redraws = runs.vals("pay", lambda r: r["storm"]["storm_bytes"] / r["storm"]["redraw_bytes"])
    goal("A storm of 100 size changes costs at most a tenth of 100 full redraws",
         f"{cell(runs.vals('pay', 'storm', 'storm_bytes'), 0, ' bytes')}: {cell(redraws, 1)} full redraws",
         f"10 full redraws ({cell(runs.vals('pay', 'storm', 'redraw_bytes'), 0, ' bytes')} each)",
         verdict(med(redraws), 10.0, " redraws") + ("" if all(v for v in runs.vals("pay", "storm", "right")
                                                            if v is not None) else "; **the screen was wrong after it**"))
    for key, label in (("splash_bytes", "the splash"), ("title_bytes", "the title"), ("question_bytes", "the first question")):
        v = runs.vals("pay", key)
        goal(f"Bytes of {label}: today's or fewer", cell(v, 0), str(BASELINE[key]), verdict(med(v), BASELINE[key], d=0))
    for key, label in (("digit_most", "most for one of nine typed digits"), ("digit_total", "all nine typed digits")):
        v = runs.vals("pay", M[key])
        goal(f"Bytes, {label}: today's or fewer", cell(v, 0), str(BASELINE[key]), verdict(med(v), BASELINE[key], d=0))
    for key, label in (("lat_median", "median"), ("lat_p99", "99th percentile")):
        goal(f"Key to echo over 500 keys, {label}: no worse than ncurses'",
             cell(runs.vals("pay", M[key]), 3, " ms"),
             f"ncurses {cell(runs.vals('ncurses', M[key]), 3, ' ms')}" if have_curses else "ncurses not measured",
             ratio_verdict(med(r_lat(key)), whose="ncurses'") if have_curses else "not judged")
    limit = [None if a is None else 1.1 * a for a in runs.vals("ncurses", "hwm_kb")] if have_curses else []
    mem_ratio = runs.ratios("pay", "ncurses", "hwm_kb") if have_curses else []
    over = [None if p is None or l is None else p - l for p, l in zip(runs.vals("pay", "hwm_kb"), limit)]
    goal("Peak memory over a ten-pass session: at most ncurses' + 10 %", cell(runs.vals("pay", "hwm_kb"), 0, " KB"),
         f"ncurses {cell(runs.vals('ncurses', 'hwm_kb'), 0, ' KB')} + 10 % = {cell(limit, 0, ' KB')}"
         if have_curses else "ncurses not measured",
         (verdict(med(over), 0, " KB", d=0) + f" ({cell(mem_ratio, 3, 'x')} ncurses', within each run)")
         if have_curses else "not judged")

    def less_floor(name, i):
        """Each launch less the floor's launch of the same turn."""
        f = up.get("floor")
        if not f or name not in up:
            return []
        return [None if a is None or b is None else a - b for a, b in zip(up[name][i], f[i])]

    own_frame = less_floor("pay", 1)
    goal("Start-up, the whole first frame less the harness floor: at most 5 ms", cell(own_frame, 2, " ms"), "5 ms",
         verdict(med(own_frame), 5.0, " ms", d=2))
    r2s, tc = gb.get("BM_REAL_TO_STR_2"), gb.get("BM_TO_CHARS_FIXED_2")
    conv = [ns(a) / ns(b) for a, b in zip(r2s, tc)] if r2s and tc else []
    goal("REAL_TO_STR within 3x of std::to_chars", cell(conv, 2, "x"), "3x", verdict(med(conv), 3.0, "x", d=2))

    w("## Goals")
    w("")
    w("Each goal beside the figure it is judged on. Nothing here fails a build: these are figures to read.")
    w("")
    w(table(["goal", "pay", "against", "verdict"], rows))
    w("")

    # ---- Idle ----
    w("## Idle")
    w("")
    w(f"While each program waits for a key: CPU from /proc/PID/task/*/schedstat (nanoseconds), wakeups as "
      f"context switches (voluntary and not, /proc/PID/task/*/status), both over {idle_s:g} s; then system calls "
      f"over another {idle_s:g} s under `strace -f -p` (after the first window, since attaching wakes the program; "
      f"the call each thread sits in when strace attaches began before the window and is not counted). "
      f"pay's splash and title wait in 100 ms steps of their own; everywhere else it waits for a key. "
      f"ncurses, which draws pay's pages, waits for a key everywhere; it and the peers are measured at their field.")
    w("")
    rows = []
    kinds = (("splash", "the splash"), ("title", "the title"), ("prompt", "a question prompt"),
             ("pause", "the space-bar pause"), ("continue", "the continue prompt"))
    for k, label in kinds:
        rows.append(("pay", label, cell(runs.vals("pay", idle(k, "wakeups_per_s"))),
                     cell(runs.vals("pay", idle(k, "syscalls_per_s"))), cell(runs.vals("pay", idle(k, "cpu_us_per_s"))),
                     cell(runs.vals("pay", idle(k, "bytes")), 0), calls_seen(runs, "pay", k)))
    for n in cols[1:] + (["busy poll"] if runs.has("busy poll") else []):
        where = {"ncurses": "the first question's field", "busy poll": "its line (bench/busy_poll.cpp)"}.get(n, "its input box")
        rows.append((n, where, cell(runs.vals(n, idle("prompt", "wakeups_per_s"))),
                     cell(runs.vals(n, idle("prompt", "syscalls_per_s"))), cell(runs.vals(n, idle("prompt", "cpu_us_per_s"))),
                     cell(runs.vals(n, idle("prompt", "bytes")), 0), calls_seen(runs, n, "prompt")))
    w(table(["program", "waiting at", "wakeups/s", "system calls/s", "CPU (us/s)", "bytes sent", "calls seen (last run)"],
            rows))
    w("")

    # ---- Keys ----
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
      "ncurses gets the same keys in the same session and draws, for each, the page pay showed after it.")
    w("")
    rows = [
        ("paste: CPU per key (us)", *[cell(runs.vals(n, M["paste_cpu"]), 2) for n in cols]),
        ("paste: keys per second", *[cell(runs.vals(n, M["paste_rate"]), 0) for n in cols]),
        ("paste: field as expected afterwards", *[kept(runs, n, "paste") for n in cols]),
        ("500 single keys: CPU per key (us)", *[cell(runs.vals(n, M["single_cpu"]), 2) for n in cols]),
        ("500 single keys: key to echo, median (ms)", *[cell(runs.vals(n, M["lat_median"]), 3) for n in cols]),
        ("500 single keys: key to echo, 99th percentile (ms)", *[cell(runs.vals(n, M["lat_p99"]), 3) for n in cols]),
        ("500 single keys: key to echo, slowest (ms)",
         *[cell(runs.vals(n, "singles", "latency_ms", max), 3) for n in cols]),
        ("500 single keys: bytes per key, mean", *[cell(runs.vals(n, M["single_bytes"]), 1) for n in cols]),
        ("500 single keys: keys with no echo within 1 s", *[cell(runs.vals(n, "singles", "silent"), 0) for n in cols]),
        ("500 single keys: field as expected afterwards",
         *[kept(runs, n, "singles") for n in cols]),
    ]
    w(table(["figure", *cols], rows))
    w("")
    if cheapest or have_curses:
        rows = []
        for ref in ([cheapest] if cheapest else []) + (["ncurses"] if have_curses else []):
            for key, label in (("paste_cpu", "paste, CPU per key"), ("single_cpu", "single keys, CPU per key"),
                               ("lat_median", "key to echo, median"), ("lat_p99", "key to echo, 99th percentile")):
                rows.append((f"pay / {ref}", label, cell(runs.ratios("pay", ref, M[key]), 2, "x")))
        w("Ratios within each run:")
        w("")
        w(table(["ratio", "figure", "median (min–max)"], rows))
        w("")

    # ---- Screens ----
    w("## Screens and bytes")
    w("")
    w("Bytes sent for each screen, up to 0.3 s without output after it began (the way the shared harness "
      "counts them), and for each of nine digits typed one by one into the empty field (up to 50 ms of quiet "
      "after each). Then the size of the terminal set again as it was (TIOCSWINSZ with the same size) and a "
      "SIGWINCH sent: the bytes in the half second after, at the field. The goal column holds what the "
      "program sent when this report was set up (commit cab2dbc): today's figures or fewer.")
    w("")
    show = [n for n in ("pay", "ncurses") if runs.has(n)]
    rows = [(label, *[cell(runs.vals(n, key), 0) for n in show], BASELINE.get(key, "-"))
            for key, label in (("splash_bytes", "first screen, the splash"), ("title_bytes", "second screen, the title"),
                               ("question_bytes", "third screen, the first question"))]
    rows.append(("one typed digit, most of nine", *[cell(runs.vals(n, M["digit_most"]), 0) for n in show],
                 BASELINE["digit_most"]))
    rows.append(("nine typed digits, all together", *[cell(runs.vals(n, M["digit_total"]), 0) for n in show],
                 BASELINE["digit_total"]))
    rows.append(("the same size set again, and SIGWINCH", *[cell(runs.vals(n, "resize_bytes"), 0) for n in show], 0))
    w(table(["bytes", *show, "goal"], rows))
    w("")
    last = rounds[-1]
    w("Bytes of each typed digit, last run: " + "; ".join(f"{n} {pick(last.get(n), 'digit_bytes')}" for n in show) + ".")
    if peers:
        w("The peers' input box: " + "; ".join(
            f"{n} {cell(runs.vals(n, 'screen_bytes'), 0)} bytes, {cell(runs.vals(n, 'resize_bytes'), 0)} bytes "
            f"after the same size and SIGWINCH" for n in peers) + ".")
    w("")

    # ---- Screens of a ten-pass session ----
    if sc:
        start = [None if a is None else a - sc["on"][0] for a in runs.vals("pay", "splash_bytes")]
        w("## Screens of a ten-pass session")
        w("")
        w("Every page of a session of ten passes: the splash, the title, the three questions with their "
          "answers typed (the first pass with a field's error message: `7`, BackSpace, `-1` and Enter, a key, "
          "then the field put right), the space-bar pause, the report and the continue prompt, and at the end No "
          "and the closing's two pages; "
          f"{len(sc['off'])} pages. pay's figures are the renderer's own: what term_output::RENDER sends for each "
          "page from the one before (bench/pay_pages.cpp, the program on the scripted console), for an "
          "xterm-256color (16 colours, back-colour erase, erase-characters, line insert and delete), without the "
          "repeat sequence (as for every terminal the program does not know to repeat well: mosh, tmux, GNU "
          "screen, VTE, PuTTY...) and with it (as for one that does). ncurses' figures are what curses_pages sent "
          "for the same page in its pseudo-terminal (the median of the runs). Its splash holds what initscr sends "
          "once (the alternate screen, the keypad, the scroll region); pay's splash here holds none of what pay "
          "sends once at start (its keypad, Meta-key and mouse modes"
          + (f": {cell(start, 0)} bytes in its terminal session, its first screen there less the renderer's"
             if good(start) else "") + ").")
        w("")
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
                         fig("on"), fig("ncurses"),
                         "yes" if not over else f"**no**: {len(over)} of {len(at)}, most "
                         f"+{max(sc['off'][i] - sc['ncurses'][i] for i in over)}"))
        total = [sum(sc[k]) if None not in sc[k] else None for k in ("off", "on", "ncurses")]
        rows.append(("the whole session", len(sc["off"]), *[f"{t:,}" if t is not None else "-" for t in total],
                     "yes" if total[2] is not None and total[0] <= total[2] else "no"))
        w(table(["page", "times", "pay, no repeat", "pay, repeat", "ncurses", "no repeat at most ncurses"], rows))
        w("")
        w("A screen that comes more than once shows the bytes of its first time and of all its times together; "
          "the last column compares every time on its own.")
        w("")

    # ---- Size changes ----
    w("## Size changes")
    w("")
    w("At the first question (the peers' input box): the terminal's size set to 81x26 and back to 80x25, one "
      "change at a time, each followed by 0.3 s of quiet (the second is a whole redraw at the size the storm "
      "ends on); then a storm of 100 size changes, 81x26 and 80x25 in turn 1 ms apart, ending on 80x25, as a "
      "window being dragged (the kernel sends each SIGWINCH): its bytes and CPU (schedstat) up to 0.3 s of quiet "
      "after it, the time from its last change to its last byte, and whether the screen then shows the question "
      "(read back through libvterm).")
    w("")
    storm_cols = [n for n in cols if any(pick(r.get(n), "storm") for r in rounds)]

    def right(n):
        v = runs.vals(n, "storm", "right")
        return f"{sum(1 for x in v if x)} of {len(good(v))} runs" if good(v) else "not checked"

    rows = [("one change, to 81x26: bytes", *[cell(runs.vals(n, "storm", "one_bytes"), 0) for n in storm_cols]),
            ("one change back, to 80x25 (a full redraw): bytes",
             *[cell(runs.vals(n, "storm", "redraw_bytes"), 0) for n in storm_cols]),
            ("storm of 100: bytes", *[cell(runs.vals(n, "storm", "storm_bytes"), 0) for n in storm_cols]),
            ("storm of 100: in full redraws",
             *[cell(runs.vals(n, lambda r: r["storm"]["storm_bytes"] / r["storm"]["redraw_bytes"]), 1)
               for n in storm_cols]),
            ("storm of 100: CPU (ms)", *[cell(runs.vals(n, "storm", "storm_cpu_ms"), 2) for n in storm_cols]),
            ("storm of 100: last byte after the last change (ms)",
             *[cell(runs.vals(n, "storm", "settle_ms"), 1) for n in storm_cols]),
            ("storm of 100: the screen right afterwards", *[right(n) for n in storm_cols])]
    w(table(["figure", *storm_cols], rows))
    w("")
    still = [n for n in storm_cols if med(runs.vals(n, "storm", "redraw_bytes")) == 0]
    if still:
        w(", ".join(still) + " sent nothing after the first change, neither for the change back nor for the storm: "
          "the screen stays as drawn for 81x26.")
        w("")

    # ---- Memory ----
    w("## Memory")
    w("")
    w("Peak resident memory (VmHWM of /proc/PID/status). pay's session is the whole of the above: the splash, the "
      "title, the typing at the first question, then ten passes of the three questions, the pause, the report and "
      "the continue prompt (the peak is read at the tenth continue prompt; the stack of saved windows is full "
      "after the eighth report). ncurses goes through the same session, drawing pay's pages; the peers show "
      "their input box and take the keys: their figures are those of much less work.")
    w("")
    rows = [("pay, after one pass", cell(runs.vals("pay", "hwm_one_pass_kb"), 0), ""),
            ("pay, after ten passes", cell(runs.vals("pay", "hwm_kb"), 0),
             f"{sum(1 for v in runs.vals('pay', 'passes') if v == 10)} of {len(rounds)} runs reached the tenth "
             "continue prompt" if all(runs.vals("pay", "passes_checked")) else "the screens were not read back")]
    for n in cols[1:]:
        rows.append((n, cell(runs.vals(n, "hwm_kb"), 0), "the same session, pay's pages drawn" if n == "ncurses"
                     else "its input box and the keys"))
    if have_curses:
        rows.append(("pay / ncurses, within each run", cell(mem_ratio, 2, "x"), "goal: at most 1.10x"))
    w(table(["peak memory (KB)", "figure", ""], rows))
    w("")

    # ---- Start-up ----
    w("## Start-up")
    w("")
    n = len(good(up["pay"][0]))
    w(f"{n} launches of each program, taken in turn. The first frame ends when no byte has come for 100 ms; its "
      f"time is that of its last byte. The floor is what the harness itself takes, from its fork through the exec "
      f"to the first byte of a program that writes at once (bench/busy_poll.cpp, linked statically); a program's "
      f"own start-up is its time less the floor's in the same turn (below zero: within the noise), and the goal "
      f"is judged on that.")
    w("")
    up_cols = [c for c in ("pay", "ncurses", "floor") if c in up]
    rows = [("launch to first byte (ms)", *[cell(up[c][0], 2) for c in up_cols]),
            ("launch to the whole first frame (ms)", *[cell(up[c][1], 2) for c in up_cols]),
            ("first byte, less the floor (ms)", *[cell(less_floor(c, 0), 2) if c != "floor" else "" for c in up_cols]),
            ("whole first frame, less the floor (ms)", *[cell(less_floor(c, 1), 2) if c != "floor" else ""
                                                         for c in up_cols])]
    w(table(["figure", *up_cols], rows))
    w("")

    # ---- Library ----
    w("## Library")
    w("")
    w("Google Benchmark programs `build/*_bench` (" + ", ".join(gprogs) + "); CPU time per operation over five "
      "repetitions, interleaved at random.")
    w("")

    def t(name, per=1):
        return fmt_ns([ns(b) for b in gb.get(name, [])], per)

    rows = [("REAL_TO_STR(x, 2), money values", t("BM_REAL_TO_STR_2")),
            ("std::to_chars(x, fixed, 2)", t("BM_TO_CHARS_FIXED_2")),
            ("std::to_chars(x, fixed, 2) into a std::string", t("BM_TO_CHARS_FIXED_2_STRING")),
            ("REAL_TO_STR / to_chars, within each repetition", cell(conv, 2, "x")),
            ("FIXED_TEXT(x, 2, 12), a report figure", t("BM_FIXED_TEXT_2_W12"))]
    adapters = (("VGA", 0), ("CGA", 1), ("MONO", 2))
    for a, i in adapters:
        rows.append((f"MKWIN, report window, saving what it covers, {a}", t(f"BM_MKWIN_SAVING/{i}")))
    for a, i in adapters:
        rows.append((f"MKWIN, report window on a full stack, {a}", t(f"BM_MKWIN_FULL_STACK/{i}")))
    for a, i in adapters:
        rows.append((f"PARTSAVE + PARTRESTORE, whole screen, {a}", t(f"BM_PARTSAVE_PARTRESTORE_FULL_SCREEN/{i}")))
    for a, i in adapters[:2]:
        rows.append((f"FASTWRITE, 80 characters, {a}" + (" (retrace wait per access)" if a == "CGA" else ""),
                     t(f"BM_FASTWRITE_80/{i}")))
    rows.append(("RENDER, one typed digit, diff", t("BM_RENDER_TYPED_DIGIT_DIFF", 9)))
    rows.append(("RENDER, one typed digit, full repaint", t("BM_RENDER_TYPED_DIGIT_FULL_REPAINT", 9)))
    w(table(["benchmark", "time"], rows))
    w("")

    # ---- Naive forms ----
    w("## The naive forms")
    w("")
    w("What the program's ways save, each beside the plain way of doing the same job.")
    w("")

    def counter(name, key):
        return cell([b.get(key) for b in gb.get(name, [])], 1)

    diff, full = "BM_RENDER_TYPED_DIGIT_DIFF", "BM_RENDER_TYPED_DIGIT_FULL_REPAINT"
    rows = [("idle CPU at a prompt (us per second)", cell(runs.vals("pay", idle("prompt", "cpu_us_per_s"))),
             "a plain busy poll, bench/busy_poll.cpp, same sessions", cell(runs.vals("busy poll", idle("prompt", "cpu_us_per_s")), 0)),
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
      "harness's keys, rendered for an xterm-256color with console/term_output.h; the terminal figures above count "
      "what the program really sent. A full repaint costs little on a screen change (one erase clears the old "
      "screen), but every update pays it again.")
    w("")
    return "\n".join(out)


def screens_figures(runs, helpers):
    """The ten-pass session's pages: their labels, pay's bytes without and with the repeat, and the
    median over the runs of ncurses' bytes (None where no run has the page); None without pay's."""
    pp = helpers.get("pay_pages")
    if not pp:
        return None
    labels = ["the splash"] + [label for _, label in tb.ten_pass_steps()] + tb.TIMED
    got = [r for r in runs.vals("ncurses", "screens") if r and len(r) == len(labels)]
    nc = [med([r[i] for r in got]) for i in range(len(labels))] if got else [None] * len(labels)
    if len(pp["rep_off"]) != len(labels):
        return None
    return {"labels": labels, "off": pp["rep_off"], "on": pp["rep_on"],
            "ncurses": [None if v is None else int(round(v)) for v in nc]}


def calls_seen(runs, prog, kind):
    calls = pick(runs.rounds[-1].get(prog), "idle", kind, "calls")
    if calls is None:
        return "-"
    return ", ".join(f"{k} {v}" for k, v in sorted(calls.items(), key=lambda kv: -kv[1])) or "none"


def main():
    args = sys.argv[1:]
    build, pay, runs, idle_s, write = os.path.join(ROOT, "build"), None, 5, 1.0, True
    while args:
        if args[0] == "--build": build = os.path.abspath(args[1]); args = args[2:]
        elif args[0] == "--pay": pay = os.path.abspath(args[1]); args = args[2:]
        elif args[0] == "--runs": runs = int(args[1]); args = args[2:]
        elif args[0] == "--idle": idle_s = float(args[1]); args = args[2:]
        elif args[0] == "--no-write": write = False; args = args[1:]
        else: sys.exit(__doc__)
    pay = pay or os.path.join(build, "pay")
    if not os.path.exists(pay):
        sys.exit(f"no {pay}: run make build first")
    text = report(build, pay, runs, idle_s)
    print(text)
    if write:
        with open(os.path.join(HERE, "README.md"), "w") as f:
            f.write(text)
        log("written to bench/README.md")


if __name__ == "__main__":
    main()
