"""Figures over the runs of the performance report, as the report shows them: medians with their
spread, ratios taken within a run, verdicts against goals, and Markdown tables. Works on the plain
data the measurements return; measures nothing itself."""
import statistics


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
    """RESULT[path[0]][path[1]]..., where a callable in PATH is applied instead; None where anything
    along the way is missing."""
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
    "storm_redraws": lambda r: r["storm"]["storm_bytes"] / r["storm"]["redraw_bytes"],
}


def idle(kind, key):
    return lambda r: r["idle"][kind][key]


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

    def count(self, prog, *path):
        """'n of m runs' in which the figure at PATH holds, or "not checked" where none was read."""
        v = self.vals(prog, *path)
        return f"{sum(1 for x in v if x)} of {len(good(v))} runs" if good(v) else "not checked"


# ---- Google Benchmark -------------------------------------------------------------------------------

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
    over = f"{100 * (v / limit - 1):.1f} % over" + ("" if limit == 1.0 else f" {limit:g}x")
    return f"**missed**: {v:.2f}x {whose}, {over}"


def medians_verdict(vals, ref_vals, limit=1.0, strict=False, whose="the reference"):
    """For the median of VALS against LIMIT times the median of REF_VALS: goals are judged on the
    medians, not on the ratios within a run (whose median may fall on the other side)."""
    a, b = med(vals), med(ref_vals)
    return ratio_verdict(a / b if a is not None and b else None, limit, strict, whose)


def table(head, rows):
    lines = ["| " + " | ".join(head) + " |", "|" + "|".join("---" for _ in head) + "|"]
    lines += ["| " + " | ".join("-" if c is None else str(c) for c in r) + " |" for r in rows]
    return "\n".join(lines)
