"""What every section of the performance report reads from the measurements: the runs, the start-up
launches and the library's benchmarks (Facts), the ten-pass session's pages beside ncurses' bytes for
them, and the names the report gives the program's screens and the places where it waits."""
from figures import M, Runs, fmt_ns, med, ns, pick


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
