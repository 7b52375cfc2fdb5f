"""The goals of the performance report, each beside the figure it is judged on and its verdict: CPU per
key, idle wakeups and calls, bytes, key-to-echo latency and memory against ncurses', start-up, and the
number conversion."""
from figures import M, cell, fmt_ns, good, idle, med, medians_verdict, ns, table, verdict
from report_facts import IDLE_AT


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
