#!/usr/bin/env python3
"""The performance report: every benchmark of the project in one run, each figure beside its goal.

Runs the terminal harness (../shared/anchors/measure.py) on build/pay, on the ncursesw anchor and on
a plain busy-poll loop, times the program's start-up, runs the Google Benchmark programs build/*_bench,
prints the report and writes it to bench/README.md.  `make bench` builds everything first.
Usage: bench/report.py [--build DIR] [--runs N] [--idle S] [--no-write]
"""
import datetime, json, os, platform, pty, select, signal, statistics, subprocess, sys, time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HERE = os.path.join(ROOT, "bench")


def find_anchors():
    """../shared/anchors from the project root; from a worktree further down, the nearest above it."""
    d = ROOT
    while True:
        a = os.path.join(os.path.dirname(d), "shared", "anchors")
        if os.path.isdir(a) or os.path.dirname(d) == d:
            return a
        d = os.path.dirname(d)


ANCHORS = os.environ.get("PAY_ANCHORS") or find_anchors()
MEASURE = os.path.join(ANCHORS, "measure.py")
ANCHOR_SRC = os.path.join(ANCHORS, "ncurses_screens.c")
ANCHOR_BIN = "/tmp/ncurses_screens"


def log(*a):
    print(*a, file=sys.stderr, flush=True)


def stale(binary, source):
    return not os.path.exists(binary) or os.path.getmtime(binary) < os.path.getmtime(source)


def build_helpers(build):
    """The anchor, built outside the tree as its README says, and the busy-poll loop, into the build."""
    if stale(ANCHOR_BIN, ANCHOR_SRC):
        subprocess.run(["cc", "-O2", "-o", ANCHOR_BIN, ANCHOR_SRC, "-lncursesw"], check=True)
    busy = os.path.join(build, "busy_poll")
    src = os.path.join(HERE, "busy_poll.cpp")
    if stale(busy, src):
        subprocess.run(["c++", "-O2", "-std=c++20", "-Wall", "-Wextra", "-Werror", "-o", busy, src], check=True)
    return busy


# ---- Terminal ---------------------------------------------------------------------------------------

def measure_once(cmd, idle):
    out = subprocess.run([sys.executable, MEASURE, "--idle", str(idle), "--"] + cmd,
                         capture_output=True, text=True, timeout=180).stdout.strip()
    return json.loads(out.splitlines()[-1]) if out else {}


def measure(cmd, idle, runs):
    """Medians over RUNS runs of the harness; byte counts are the same every run, the first is kept."""
    got = [measure_once(cmd, idle) for _ in range(runs)]
    got = [g for g in got if g] or [{}]
    m = dict(got[0])
    for key in ("first_byte_ms", "latency_ms_median", "latency_ms_max", "idle_cpu_percent", "peak_rss_kb"):
        vals = [g[key] for g in got if g.get(key) is not None]
        if vals:
            m[key] = round(statistics.median(vals), 3)
    m["runs"] = len(got)
    return m


def startup(cmd, launches=20):
    """Time from launch to the first byte and to the end of the first frame (no output for 100 ms)."""
    firsts, frames = [], []
    for _ in range(launches):
        t0 = time.perf_counter()
        pid, fd = pty.fork()
        if pid == 0:
            import fcntl, struct, termios
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.environ["TERM"] = "xterm-256color"
            os.execvp(cmd[0], cmd)
        first = last = None
        end = t0 + 5.0
        while time.perf_counter() < end:
            r, _, _ = select.select([fd], [], [], 0.1)
            if not r:
                if first is not None:
                    break
                continue
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            now = time.perf_counter()
            first = first or now
            last = now
        os.kill(pid, signal.SIGTERM)
        try:
            os.waitpid(pid, 0)
        except ChildProcessError:
            pass
        os.close(fd)
        if first is not None:
            firsts.append((first - t0) * 1000)
            frames.append((last - t0) * 1000)
    if not firsts:
        return {}
    return {"first_ms": round(statistics.median(firsts), 2), "frame_ms": round(statistics.median(frames), 2),
            "frame_ms_max": round(max(frames), 2), "launches": len(firsts)}


# ---- Google Benchmark -------------------------------------------------------------------------------

def run_google(build):
    """Every build/*_bench program, three repetitions each; the medians by benchmark name."""
    results, progs = {}, []
    for name in sorted(os.listdir(build)):
        path = os.path.join(build, name)
        if name.endswith("_bench") and os.access(path, os.X_OK):
            progs.append(name)
            log(f"running {name}")
            out = subprocess.run([path, "--benchmark_format=json", "--benchmark_repetitions=3",
                                  "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.2"],
                                 capture_output=True, text=True, timeout=600).stdout
            try:
                data = json.loads(out)
            except json.JSONDecodeError:
                continue
            for b in data.get("benchmarks", []):
                if b.get("aggregate_name") == "median":
                    b["program"] = name
                    results[b["run_name"]] = b
    return results, progs


def ns(b):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
    return b["cpu_time"] * scale


def fmt_ns(v):
    if v is None:
        return "-"
    return f"{v:.1f} ns" if v < 1000 else f"{v / 1000:.2f} us"


# ---- The report -------------------------------------------------------------------------------------

def mark(ok):
    return "-" if ok is None else ("met" if ok else "**NOT MET**")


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


def report(build, runs, idle):
    busy = build_helpers(build)
    pay = os.path.join(build, "pay")
    log("terminal: pay")
    ours = measure([pay], idle, runs)
    log("terminal: ncursesw anchor")
    anchor = measure([ANCHOR_BIN], idle, runs)
    log("terminal: busy poll")
    naive = measure([busy], idle, 1)
    log("start-up")
    up_ours, up_anchor, up_floor = startup([pay]), startup([ANCHOR_BIN]), startup([busy])
    gb, progs = run_google(build)

    def le(v, goal):
        return None if v is None else v <= goal

    def digit_most(m):
        d = m.get("digit_bytes") or []
        return max(d) if d else None

    out = []
    out.append("# Performance report")
    out.append("")
    out.append("Written by `make bench` (bench/report.py); do not edit by hand, run it again.")
    out.append("")
    out.append(f"Measured {datetime.date.today().isoformat()} on {cpu_model()}, {os.cpu_count()} cores, "
               f"Linux {platform.release()}; build type {build_type(build)}. The anchor is the ncursesw program "
               f"of the shared anchors, measured in the same run by the same harness. Figures vary from machine "
               f"to machine: compare the columns of one run, not runs of different days.")
    out.append("")

    out.append("## Terminal")
    out.append("")
    out.append(f"The harness runs each program in an 80x25 pseudo-terminal (TERM=xterm-256color): the first "
               f"screen, a key, the second, a key, the third, nine digits typed one by one, then {idle:g} s idle "
               f"at the prompt. Times and idle CPU are medians of {ours.get('runs', 0)} runs; idle CPU is counted in "
               f"clock ticks, so its resolution is {100.0 / (os.sysconf('SC_CLK_TCK') * idle):.2g} %.")
    out.append("")
    rows = []

    def row(label, key, goal_text, ok):
        v = key(ours) if callable(key) else ours.get(key)
        a = key(anchor) if callable(key) else anchor.get(key)
        rows.append((label, v, a, goal_text, mark(ok(v, a)) if ok else "-"))

    row("idle CPU at a prompt (% of one core)", "idle_cpu_percent", "<= 0.2", lambda v, a: le(v, 0.2))
    row("key to echo, median (ms)", "latency_ms_median", "<= 0.5", lambda v, a: le(v, 0.5))
    row("key to echo, slowest of nine (ms)", "latency_ms_max", "", None)
    row("bytes per typed digit, most of nine", digit_most, "<= 12", lambda v, a: le(v, 12))
    for label, key in (("first screen, splash (bytes)", "splash_bytes"), ("second screen, title (bytes)", "title_bytes"),
                       ("third screen, first question (bytes)", "question_bytes")):
        row(label, key, "<= anchor", lambda v, a: None if v is None or a is None else v <= a)
    row("launch to first byte, harness included (ms)", "first_byte_ms", "see Start-up", None)
    row("peak memory (KB)", "peak_rss_kb", "<= 5120", lambda v, a: le(v, 5120))
    out.append(table(["figure", "pay", "ncursesw", "goal", ""], rows))
    out.append("")
    out.append(f"Bytes of each typed digit: pay {ours.get('digit_bytes')}, ncursesw {anchor.get('digit_bytes')}.")
    out.append("")

    out.append("## Start-up")
    out.append("")
    n = up_ours.get("launches", 0)
    out.append(f"{n} launches each; medians. The first frame ends when no byte has come for 100 ms; its time is "
               f"that of its last byte. The floor is what the harness itself takes, from its fork through the "
               f"exec to the first byte of a program that writes at once (bench/busy_poll.cpp); a program's own "
               f"start-up is its time less the floor, and the goal is judged on that. Peak memory is the "
               f"resident high-water mark after the whole terminal run.")
    out.append("")

    def less_floor(m, key):
        v, f = m.get(key), up_floor.get("first_ms")
        return None if v is None or f is None else round(max(v - f, 0.0), 2)

    own_first, own_frame = less_floor(up_ours, "first_ms"), less_floor(up_ours, "frame_ms")
    rows = [
        ("launch to first byte (ms)", up_ours.get("first_ms"), up_anchor.get("first_ms"), up_floor.get("first_ms"),
         "", "-"),
        ("launch to the whole first frame (ms)", up_ours.get("frame_ms"), up_anchor.get("frame_ms"),
         up_floor.get("frame_ms"), "", "-"),
        ("... slowest launch (ms)", up_ours.get("frame_ms_max"), up_anchor.get("frame_ms_max"), None, "", "-"),
        ("first byte, less the floor (ms)", own_first, less_floor(up_anchor, "first_ms"), None, "<= 5",
         mark(le(own_first, 5))),
        ("whole first frame, less the floor (ms)", own_frame, less_floor(up_anchor, "frame_ms"), None, "<= 5",
         mark(le(own_frame, 5))),
        ("peak memory (KB)", ours.get("peak_rss_kb"), anchor.get("peak_rss_kb"), None, "<= 5120",
         mark(le(ours.get("peak_rss_kb"), 5120))),
    ]
    out.append(table(["figure", "pay", "ncursesw", "floor", "goal", ""], rows))
    out.append("")

    out.append("## Library")
    out.append("")
    out.append("Google Benchmark programs `build/*_bench` (" + ", ".join(progs) + "); CPU time per "
               "operation, median of three repetitions.")
    out.append("")

    def g(name):
        return gb.get(name)

    def t(name):
        b = g(name)
        return ns(b) if b else None

    rows = []
    r2s, tc, tcs = t("BM_REAL_TO_STR_2"), t("BM_TO_CHARS_FIXED_2"), t("BM_TO_CHARS_FIXED_2_STRING")
    ratio = round(r2s / tc, 2) if r2s and tc else None
    ratio_s = round(r2s / tcs, 2) if r2s and tcs else None
    rows.append(("REAL_TO_STR(x, 2), money values", fmt_ns(r2s), "", ""))
    rows.append(("std::to_chars(x, fixed, 2)", fmt_ns(tc), "", ""))
    rows.append(("std::to_chars(x, fixed, 2) into a std::string", fmt_ns(tcs), "", ""))
    rows.append(("REAL_TO_STR / to_chars", f"{ratio}x" if ratio else None, "<= 3x", mark(le(ratio, 3))))
    rows.append(("REAL_TO_STR / to_chars into a string", f"{ratio_s}x" if ratio_s else None, "", "-"))
    rows.append(("FIXED_TEXT(x, 2, 12), a report figure", fmt_ns(t("BM_FIXED_TEXT_2_W12")), "", ""))
    adapters = (("VGA", 0), ("CGA", 1), ("MONO", 2))
    for a, i in adapters:
        rows.append((f"MKWIN, report window, saving what it covers, {a}", fmt_ns(t(f"BM_MKWIN_SAVING/{i}")), "", ""))
    for a, i in adapters:
        rows.append((f"MKWIN, report window on a full stack, {a}", fmt_ns(t(f"BM_MKWIN_FULL_STACK/{i}")), "", ""))
    for a, i in adapters:
        rows.append((f"PARTSAVE + PARTRESTORE, whole screen, {a}",
                     fmt_ns(t(f"BM_PARTSAVE_PARTRESTORE_FULL_SCREEN/{i}")), "", ""))
    for a, i in adapters[:2]:
        rows.append((f"FASTWRITE, 80 characters, {a}" + (" (retrace wait per access)" if a == "CGA" else ""),
                     fmt_ns(t(f"BM_FASTWRITE_80/{i}")), "", ""))
    diff, full = g("BM_RENDER_TYPED_DIGIT_DIFF"), g("BM_RENDER_TYPED_DIGIT_FULL_REPAINT")
    rows.append(("RENDER, one typed digit, diff", fmt_ns(ns(diff) / 9) if diff else None, "", ""))
    rows.append(("RENDER, one typed digit, full repaint", fmt_ns(ns(full) / 9) if full else None, "", ""))
    out.append(table(["benchmark", "time", "goal", ""], rows))
    out.append("")

    out.append("## The naive forms")
    out.append("")
    out.append("What the program's ways save, each beside the plain way of doing the same job.")
    out.append("")

    def counter(b, key):
        return round(b[key], 1) if b and key in b else None

    rows = [
        ("idle CPU at a prompt (% of one core)", ours.get("idle_cpu_percent"),
         "a plain busy poll, bench/busy_poll.cpp, same harness", naive.get("idle_cpu_percent")),
        ("bytes per typed digit, mean of nine (renderer)", counter(diff, "bytes_per_digit"),
         "a full repaint on every update (RENDER from an unknown screen)", counter(full, "bytes_per_digit")),
        ("bytes per typed digit, most of nine (renderer)", counter(diff, "most_bytes"),
         "a full repaint on every update", counter(full, "most_bytes")),
    ]
    for label, i in (("title", 1), ("first question", 2)):
        d, f = g(f"BM_RENDER_SCREEN/screen:{i}/full:0"), g(f"BM_RENDER_SCREEN/screen:{i}/full:1")
        rows.append((f"bytes of the {label} screen (renderer)", counter(d, "bytes"), "drawn from an unknown screen",
                     counter(f, "bytes")))
    out.append(table(["figure", "pay", "naive form", "naive"], rows))
    out.append("")
    out.append("The renderer's figures come from build/render_bench: the program's own screens from a scripted "
               "run of the harness's keys, rendered for an xterm-256color with console/term_output.h; the "
               "terminal figures above count what the program really sent. A full repaint costs little on a "
               "screen change (one erase clears the old screen), but every update pays it again.")
    out.append("")

    goals = [
        ("idle CPU <= 0.2 %", le(ours.get("idle_cpu_percent"), 0.2)),
        ("key-to-echo median <= 0.5 ms", le(ours.get("latency_ms_median"), 0.5)),
        ("<= 12 bytes per typed digit", le(digit_most(ours), 12)),
        ("first three screens <= anchor", all(ours.get(k) is not None and anchor.get(k) is not None
                                               and ours[k] <= anchor[k]
                                               for k in ("splash_bytes", "title_bytes", "question_bytes"))),
        ("first frame <= 5 ms (less the harness floor)", le(own_frame, 5)),
        ("peak memory <= 5 MB", le(ours.get("peak_rss_kb"), 5120)),
        ("REAL_TO_STR within 3x of to_chars", le(ratio, 3)),
    ]
    out.append("## Goals")
    out.append("")
    out.append(table(["goal", ""], [(name, mark(ok)) for name, ok in goals]))
    out.append("")
    return "\n".join(out)


def main():
    args = sys.argv[1:]
    build, runs, idle, write = os.path.join(ROOT, "build"), 3, 10.0, True
    while args:
        if args[0] == "--build": build = os.path.abspath(args[1]); args = args[2:]
        elif args[0] == "--runs": runs = int(args[1]); args = args[2:]
        elif args[0] == "--idle": idle = float(args[1]); args = args[2:]
        elif args[0] == "--no-write": write = False; args = args[1:]
        else: sys.exit(__doc__)
    if not os.path.exists(os.path.join(build, "pay")):
        sys.exit(f"no {build}/pay: run make build first")
    text = report(build, runs, idle)
    print(text)
    if write:
        with open(os.path.join(HERE, "README.md"), "w") as f:
            f.write(text)
        log("written to bench/README.md")


if __name__ == "__main__":
    main()
