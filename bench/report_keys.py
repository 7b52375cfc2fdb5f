"""The report's section on keys: a paste and single keys typed, their CPU, rate and echo, whether the
field kept them, and the ratios against the key floor, the best peer, whiptail and ncurses."""
from figures import M, cell, med, table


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
