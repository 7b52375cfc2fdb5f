"""The sessions of the performance report: what each program goes through in its pseudo-terminal.

One *run* takes a session of every program, one after the other in an order that turns from run to
run, and types the single keys to all of them in turn, key by key, so that whatever else the machine
does lands on all of them alike; the report takes figures over several runs and compares programs
within a run.

The program's keys are its scripted session's (tools/session.h, as build/pay_pages --steps prints
them: a list of steps (keys, screen, milliseconds) for each piece). The ncurses peer is
bench/curses_pages.cpp: it draws, with ncursesw, the pages of a scripted session of the program (written
by bench/pay_pages.cpp from the very keys typed here), a page for each key, so that every figure of it
is that of ncurses drawing the program's own screens.

What a session measures (measure_terminal.Session):
  - the bytes of each screen, up to 0.3 s of quiet;
  - idle: CPU, wakeups (context switches) and system calls per second while the program waits;
  - a resize that leaves the size as it was (the same winsize set again, and a SIGWINCH): bytes sent;
  - one real size change and back, then a storm of 100 (80x25 and 81x26 in turn, 1 ms apart, ending
    on 80x25): bytes, CPU, the time to settle, and whether the screen is right afterwards;
  - a paste of 4,000 keys into the field: CPU per key, keys per second, and whether a key was lost,
    told from the field on the final screen;
  - 500 keys typed one by one: CPU per key, key-to-echo latency (bytes echoed, keys never echoed),
    also for the key floor (bench/key_floor.c: raw mode, a byte read and written back), the least any
    program can do for a key;
  - peak memory.
And once per run, the ncurses peer through the ten-pass session of the program's screens (with a
field's error message and the closing): the bytes of each page, told apart by the marks it writes.
Apart from the runs, the start-up: launches of every program in turn, on an answering terminal and on
silent ones, each timed to the first byte, to the first byte that draws and to the end of the first
frame (startup()).
Everything is returned as plain data (dicts, lists and numbers).
"""
import select, shutil, time

from measure_terminal import Session, contains, drawing_start, now, shows

# The paste: "1234", then digit-BackSpace pairs. A lost digit lets its BackSpace eat the 4, a lost
# BackSpace leaves its digit: either way the field no longer reads 1234 alone.
PAIR_DIGITS = b"56789"
BS = b"\x7f"   # what xterm's BackSpace sends (kbs of xterm-256color)


def pairs(n):
    return b"".join(bytes([PAIR_DIGITS[i % len(PAIR_DIGITS)]]) + BS for i in range(n))


PASTE = b"1234" + pairs(1998)          # 4,000 keys
SINGLES = [bytes([k]) for k in pairs(250)]   # 500 keys
assert len(PASTE) == 4000 and len(SINGLES) == 500

QUESTION = "How often do you get paid?  1 Week or 2 Weeks?"
PEERS = {
    "whiptail": ["whiptail", "--inputbox", QUESTION, "10", "60"],
    "dialog": ["dialog", "--inputbox", QUESTION, "10", "60"],
}

# What the screen must hold after the step that brings it, in each pass of the program's session.
CHECKS = {"report": "total earnings", "continue": "Continue"}


def keys_of(steps):
    return b"".join(k for k, _, _ in steps)


def key_session_keys(steps):
    """The keys of the session that measures the keys: the splash and the title, nine digits typed
    and taken back, the paste, the single keys, the field emptied, the passes."""
    digits = steps["digits"]
    return (keys_of(steps["opening"]) + keys_of(digits) + BS * len(digits) + PASTE + b"".join(SINGLES)
            + BS * 4 + keys_of(steps["passes"]))


def ten_pass_pages(steps):
    """The ten-pass session of the screens, a page for each key and each step of time: the splash,
    the field's error, the passes and the closing. Returns the pages' screens (the start's first, ""
    for typing in a field), the keys in their order, and the times as build/pay_pages takes them: the
    first for the last key's page (that long after the key), each further one a page of time."""
    screens, keys, times = [steps["opening"][0][1]], [], []
    for k, screen, after in steps["opening"][1:] + steps["field_error"] + steps["passes"] + steps["closing"]:
        assert not times or not k, "the pages of time come after every key"
        assert k or times, "the last key's page is taken by time when pages of time follow"
        for i in range(len(k)):
            keys.append(k[i:i + 1])
            screens.append(screen if i == len(k) - 1 else "")
        if not k:
            screens.append(screen)
        if after:
            times.append(after)
    return screens, keys, times


class Typist:
    """Types single keys into one session that waits at its field."""

    def __init__(self, session, keys):
        self.session, self.keys = session, keys

    def press(self, i):
        return self.session.press(self.keys[i])

    def close(self):
        pass


# A session is a generator: it measures up to its field, yields a typist there, and, once the single
# keys are typed, goes on to its end and returns its figures.

def opening(s, r, steps, rest):
    """The splash, the title and the first question, then nine digits into the empty field, one by
    one, each with the bytes that answer it, and taken back."""
    splash, first = s.wait_quiet(0.3, 5.0)
    r["first_byte_ms"] = (first - s.t_start) * 1000 if first else None
    r["splash_bytes"] = len(splash)
    rest("splash")
    (title, _, _), (question, _, _) = steps["opening"][1:3]
    r["title_bytes"] = len(s.key(title, 0.3))
    rest("title")
    r["question_bytes"] = len(s.key(question, 0.3))
    r["digit_bytes"] = [len(s.key(d, 0.05)) for d, _, _ in steps["digits"]]
    for _ in steps["digits"]:
        s.key(BS)
    rest("prompt")


def at_field(s, r, helper):
    """At the field: the same size set again, the storm of size changes and the paste."""
    r["resize_bytes"] = s.resize_same()
    r["storm"] = s.storm(helper, QUESTION)
    r["paste"] = s.paste(PASTE)
    r["paste"]["kept"] = shows(s.screen(helper), "1234")
    s.drain_for(0.05)


def passes(s, r, steps, helper, rest):
    """The passes of the questions, key by key, each report and continue prompt checked on the screen
    (when it can be read back); idle at the first pause and continue prompt."""
    done = 0
    for keys, screen, _ in steps["passes"]:
        for i in range(len(keys)):
            s.key(keys[i:i + 1])
        if screen == "pause" and done == 0:
            rest("pause")
        if screen in CHECKS and contains(s.screen(helper), CHECKS[screen]) is False:
            break
        if screen == "continue":
            if done == 0:
                rest("continue")
                r["hwm_one_pass_kb"] = s.hwm_kb()
            done += 1
    r["passes"] = done
    r["passes_checked"] = helper is not None
    r["hwm_kb"] = s.hwm_kb()


def pay_session(cmd, steps, idle, strace_idle, helper, idle_at=("splash", "title", "prompt", "pause", "continue")):
    """From the splash through the passes of the questions and reports, typing key_session_keys():
    pay, or the ncurses peer drawing pay's pages of the same keys; idle where IDLE_AT says."""
    s = Session(cmd)
    r = {"idle": {}}

    def rest(where):
        if where in idle_at:
            r["idle"][where] = s.idle(idle, strace_idle)

    try:
        opening(s, r, steps, rest)
        at_field(s, r, helper)
        yield Typist(s, SINGLES)
        r["singles_kept"] = shows(s.screen(helper), "1234")
        for _ in range(4):
            s.key(BS)
        passes(s, r, steps, helper, rest)
    finally:
        s.close()
    return r


def screens_session(cmd, keys, timed):
    """The ncurses peer through the ten-pass session of the screens: KEYS, each bringing a page, then
    TIMED pages that come by time; the bytes of each page, from the start to the last."""
    s = Session(cmd, marked=True)
    try:
        want = 1 + len(keys) + timed
        if not s.until_marks(1, 5.0):
            raise RuntimeError("no first page")
        for i, k in enumerate(keys):
            s.send(k)
            if not s.until_marks(i + 2, 5.0):
                raise RuntimeError(f"no page after key {i + 1}")
        if not s.until_marks(want, 5.0):
            raise RuntimeError("the pages that come by time did not come")
        ends = s.marks[:want]
        return [b - a for a, b in zip([0] + ends[:-1], ends)]
    finally:
        s.close()


def peer_session(cmd, idle, strace_idle, helper):
    """A peer's input box: idle at it, the resize, the paste and the single keys."""
    s = Session(cmd)
    r = {"idle": {}}
    try:
        screen, first = s.wait_quiet(0.3, 5.0)
        r["first_byte_ms"] = (first - s.t_start) * 1000 if first else None
        r["screen_bytes"] = len(screen)
        r["idle"]["prompt"] = s.idle(idle, strace_idle)
        at_field(s, r, helper)
        yield Typist(s, SINGLES)
        r["singles_kept"] = shows(s.screen(helper), "1234")
        r["hwm_kb"] = s.hwm_kb()
    finally:
        s.close()
    return r


def floor_session(cmd):
    """The key floor: it writes nothing at start, so the keys wait until it has put the terminal in
    raw mode (before that the line discipline would echo them itself)."""
    s = Session(cmd)
    try:
        if not s.wait_raw():
            raise RuntimeError("the terminal was not put in raw mode")
        yield Typist(s, SINGLES)
    finally:
        s.close()
    return {}


def busy_session(cmd, idle):
    """The naive key loop: what it burns while waiting."""
    s = Session(cmd)
    try:
        s.wait_quiet(0.1, 5.0)
        r = {"idle": {"prompt": s.idle(idle, 0)}}
    finally:
        s.close()
    return r
    yield   # a session like the others, with no keys to type


def programs(pay, steps, curses, busy, floor=None):
    """(name, function) of every program there is to measure; what is missing is left out. CURSES is
    the ncurses peer's command, drawing the pages of key_session_keys(STEPS); FLOOR the key floor."""
    out = [("pay", lambda i, st, h: pay_session([pay], steps, i, st, h))]
    if curses:
        out.append(("ncurses", lambda i, st, h: pay_session(curses, steps, i, st, h, idle_at=("prompt",))))
    for name, cmd in PEERS.items():
        if shutil.which(cmd[0]):
            out.append((name, lambda i, st, h, cmd=cmd: peer_session(cmd, i, st, h)))
    if floor:
        out.append(("key floor", lambda i, st, h: floor_session([floor])))
    if busy:
        out.append(("busy poll", lambda i, st, h: busy_session([busy], min(i, 0.5))))
    return out


# ---- A run -----------------------------------------------------------------------------------------

class Round:
    """The sessions of one run, by program: the generators, the typists at their fields, and the
    figures of those done (or {"error": why} for one that failed)."""

    def __init__(self, index, log):
        self.index, self.log = index, log
        self.gens, self.typists, self.got = {}, {}, {}

    def failed(self, name, e):
        self.log(f"run {self.index + 1}: {name} failed: {e!r}")
        self.got[name] = {"error": repr(e)}
        t = self.typists.pop(name, None)
        if t:
            t.close()

    def start(self, name, run, *args):
        """The program's session up to its field."""
        self.log(f"run {self.index + 1}: {name}")
        self.gens[name] = run(*args)
        try:
            self.typists[name] = next(self.gens[name])
        except StopIteration as e:
            self.got[name] = e.value
        except Exception as e:   # noqa: BLE001 - one program's failure is reported, the others go on
            self.failed(name, e)

    def type_singles(self):
        """The single keys to every program at its field in turn, key by key; their records by program."""
        keys = {n: {"latency_ms": [], "bytes": [], "cpu_ns": 0, "keys": 0, "silent": 0} for n in self.typists}
        for i in range(len(SINGLES)):
            names = list(self.typists)
            j = i % len(names) if names else 0
            for n in names[j:] + names[:j]:
                try:
                    lat, size, ns = self.typists[n].press(i)
                except Exception as e:   # noqa: BLE001
                    self.failed(n, e)
                    continue
                rec = keys[n]
                if lat is None:
                    rec["silent"] += 1
                else:
                    rec["latency_ms"].append(lat)
                rec["bytes"].append(size)
                rec["cpu_ns"] += ns
                rec["keys"] += 1
        return keys

    def finish(self, keys):
        """Each program typed to from its field to its end, with its single keys' record."""
        for n in list(self.typists):
            self.typists[n].close()
            try:
                next(self.gens[n])
                raise RuntimeError(f"{n}: a session yields once")
            except StopIteration as e:
                self.got[n] = e.value
                self.got[n]["singles"] = dict(keys[n], kept=self.got[n].pop("singles_kept", None),
                                              cpu_us=keys[n]["cpu_ns"] / 1e3)
            except Exception as e:   # noqa: BLE001
                self.failed(n, e)

    def close(self):
        for g in self.gens.values():
            g.close()


def round_of(progs, index, idle, strace_idle, helper, log=lambda *a: None):
    """Every program once, in an order that turns with INDEX: each up to its field, then the single
    keys to all of them in turn, key by key (so that whatever else the machine does meets them alike),
    then each to its end. A program whose session fails gets {"error": why} for this run."""
    k = index % len(progs)
    r = Round(index, log)
    try:
        for name, run in progs[k:] + progs[:k]:
            r.start(name, run, idle, strace_idle, helper)
        log(f"run {index + 1}: single keys to " + ", ".join(r.typists))
        r.finish(r.type_singles())
    finally:
        r.close()
    return r.got


# ---- Start-up --------------------------------------------------------------------------------------

# The terminals a launch is timed on: one that answers the questions at once, as xterm does, and two
# that answer nothing (a terminal that knows none of them, or a link that loses them), the second
# with SSH_CONNECTION set, as a program started over a remote login has it.
TERMINALS = {
    "answering": {"answers": True, "env": {}, "label": "an answering terminal"},
    "silent": {"answers": False, "env": {}, "label": "a silent terminal"},
    "silent over SSH": {"answers": False, "env": {"SSH_CONNECTION": "127.0.0.1 50022 127.0.0.1 22"},
                        "label": "a silent terminal over SSH"},
}


def launch_once(cmd, terminal, quiet=0.1, limit=5.0):
    """One launch on TERMINAL (of TERMINALS), timed from just before its pseudo-terminal is opened:
    milliseconds to the first byte, to the first drawing byte (measure_terminal.drawing_start; the
    time of the read that holds it) and to the last byte of the first frame (the last before QUIET
    seconds without output, counted once the drawing has begun); its bytes, the reads before the one
    that holds the drawing byte, and the questions asked before it. None if nothing drew within LIMIT
    seconds."""
    t0 = now()
    s = Session(cmd, answers=terminal["answers"], env=terminal["env"], stamped=True)
    try:
        start, asked, end = None, [], t0 + limit
        while now() < end:
            r, _, _ = select.select([s.fd], [], [], quiet)
            if not r:
                if start is not None or not s.alive():
                    break
                continue
            if s._read() is None:
                break
            if start is None:
                start, asked = drawing_start(s.transcript)
        if start is None:
            return None
        drawn = s.read_time(start)
        return {"first_ms": (s.reads[0][1] - t0) * 1000, "drawing_ms": (drawn - t0) * 1000,
                "frame_ms": (s.last_out - t0) * 1000, "bytes": len(s.transcript),
                "reads_before": next(i for i, (e, _) in enumerate(s.reads) if start < e), "asked": asked}
    finally:
        s.close()


def startup(cmds, launches=20, terminals=TERMINALS):
    """LAUNCHES of every program of CMDS (name: command) on every terminal of TERMINALS, the pairs in
    an order that turns from launch to launch, so that the machine's moods meet them alike; the
    launches' records (or None) by terminal, then by program, in turn order."""
    out = {t: {name: [] for name in cmds} for t in terminals}
    pairs = [(t, name) for t in terminals for name in cmds]
    for i in range(launches):
        k = i % len(pairs)
        for t, name in pairs[k:] + pairs[:k]:
            out[t][name].append(launch_once(cmds[name], terminals[t]))
    return out
