#!/usr/bin/env python3
"""The terminal measurements of the performance report: each program in an 80x25 pseudo-terminal.

One *run* takes a session of every program, one after the other in an order that turns from run to
run, and types the single keys to all of them in turn, key by key, so that whatever else the machine
does lands on all of them alike; the report takes figures over several runs and compares programs
within a run.

The ncurses peer is bench/curses_pages.cpp: it draws, with ncursesw, the pages of a scripted session of
the program itself (written by bench/pay_pages.cpp from the very keys the harness types), a page for
each key, so that every figure of it is that of ncurses drawing the program's own screens.

What a session measures, through /proc (nanoseconds of CPU from /proc/PID/task/*/schedstat, context
switches from /proc/PID/task/*/status, VmHWM) and strace:
  - the bytes of each screen, counted as the shared harness counts them (up to 0.3 s of quiet);
  - idle: CPU, wakeups (context switches) and system calls per second while the program waits;
  - a resize that leaves the size as it was (the same winsize set again, and a SIGWINCH): bytes sent;
  - one real size change and back, then a storm of 100 (80x25 and 81x26 in turn, 1 ms apart, ending
    on 80x25): bytes, CPU, the time to settle, and whether the screen is right afterwards;
  - a paste of 4,000 keys into the field: CPU per key, keys per second, and whether a key was lost,
    told from the field on the final screen (read back through libvterm by bench/screen_text.c);
  - 500 keys typed one by one: CPU per key, key-to-echo latency (bytes echoed, keys never echoed);
  - peak memory.
And once per run, the ncurses peer through a ten-pass session of the program's screens (with a field's
error message and the closing): the bytes of each page, told apart by the marks it writes.

The harness answers the program's questions as an xterm would (XTVERSION, DA2 and DA1), so that its
start-up waits for nothing.

Usage: bench/terminal_bench.py [--pay PATH] [--idle S]   (one run, printed as JSON)
"""
import collections, fcntl, json, os, re, select, shutil, signal, struct, subprocess, sys, tempfile, termios, time

ROWS, COLS = 25, 80
TERM = "xterm-256color"
STRACE = shutil.which("strace")

# What curses_pages writes after each page it draws: a device control string that terminals ignore.
MARK = b"\x1bPpage\x1b\\"

# The answers of an xterm (patch 379) to XTVERSION (CSI > q), DA2 (CSI > c) and DA1 (CSI c).
ANSWERS = [(re.compile(rb"\x1b\[>0?q"), b"\x1bP>|XTerm(379)\x1b\\"),
           (re.compile(rb"\x1b\[>0?c"), b"\x1b[>41;379;0c"),
           (re.compile(rb"\x1b\[0?c"), b"\x1b[?62;22c")]

# The paste: "1234", then digit-BackSpace pairs. A lost digit lets its BackSpace eat the 4, a lost
# BackSpace leaves its digit: either way the field no longer reads 1234 alone.
PAIR_DIGITS = b"56789"
BS = b"\x7f"   # what xterm's BackSpace sends (kbs of xterm-256color)


def pairs(n):
    return b"".join(bytes([PAIR_DIGITS[i % len(PAIR_DIGITS)]]) + BS for i in range(n))


PASTE = b"1234" + pairs(1998)          # 4,000 keys
SINGLES = [bytes([k]) for k in pairs(250)]   # 500 keys
assert len(PASTE) == 4000 and len(SINGLES) == 500

# The keys of one pass of the questions, and of the session that measures the keys: the splash and the
# title, nine digits typed and taken back, the paste, the single keys, the field emptied, ten passes.
PASS = [b"1", b"\r", b"1", b"0", b"\r", b"4", b"5", b"\r", b" ", b" "]
FIRST_KEYS = [b"x", b"x"]
DIGITS = [bytes([d]) for d in b"123456789"]
PASSES = 10


def key_session_keys():
    keys = FIRST_KEYS + DIGITS + [BS] * 9 + [PASTE] + SINGLES + [BS] * 4
    for n in range(PASSES):
        keys += ([b"y"] if n else []) + PASS
    return b"".join(keys)


# The ten-pass session of the screens, each key with the page it brings ("" for typing in a field):
# the first pass with a field's error message, the last answer No and the closing's two pages, which
# come by time (1 s after the key and 5 s after that).
def ten_pass_steps():
    steps = [(b"x", "the title"), (b"x", "the pay-period question")]
    steps += [(k, "") for k in (b"7", BS, b"-", b"1")]
    steps += [(b"\r", "a field's error message"), (b"x", "the field again, after the message")]
    steps += [(k, "") for k in (BS, BS, b"1")]
    for n in range(PASSES):
        if n:
            steps += [(b"y", "the pay-period question, again"), (b"1", "")]
        steps += [(b"\r", "the hourly-rate question"), (b"1", ""), (b"0", ""), (b"\r", "the hours question"),
                  (b"4", ""), (b"5", ""), (b"\r", "the space-bar pause"), (b" ", "the report"),
                  (b" ", "the continue prompt")]
    steps.append((b"n", "the closing"))
    return steps


TIMED = ["the closing's last line"]
TIMES_MS = [1000, 5000]


def now():
    return time.perf_counter()


def env_for(term):
    env = {k: v for k, v in os.environ.items() if k not in ("LINES", "COLUMNS") and not k.startswith("LC_")}
    env["TERM"] = term
    env["LANG"] = "C.UTF-8"
    return env


class Session:
    """One program in a pseudo-terminal of its own; everything it sends is kept in `transcript`."""

    def __init__(self, cmd, rows=ROWS, cols=COLS, term=TERM, marked=False):
        master, slave = os.openpty()
        self.winsize = struct.pack("HHHH", rows, cols, 0, 0)
        fcntl.ioctl(slave, termios.TIOCSWINSZ, self.winsize)
        env = env_for(term)
        pid = os.fork()
        if pid == 0:
            try:
                os.close(master)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for i in (0, 1, 2):
                    os.dup2(slave, i)
                if slave > 2:
                    os.close(slave)
                os.execvpe(cmd[0], cmd, env)
            finally:
                os._exit(127)
        self.t_start = now()
        self.pid, self.fd, self.slave = pid, master, slave   # the slave stays open here for FIONREAD
        os.set_blocking(master, False)
        self.transcript = bytearray()
        self.last_out = None     # when the latest byte came
        self.status = None
        self.marked = marked     # the program writes MARK after each page: kept out of the transcript
        self.marks = []          # where each mark came: its offset in the transcript
        self._held = b""         # the end of a read that may begin a mark
        self._asked = b""        # the end of the output so far, for questions cut between reads

    # ---- Output ----

    def alive(self):
        if self.status is None:
            try:
                p, st = os.waitpid(self.pid, os.WNOHANG)
            except ChildProcessError:
                p, st = self.pid, 0
            if p:
                self.status = st
        return self.status is None

    def _read(self):
        try:
            chunk = os.read(self.fd, 65536)
        except BlockingIOError:
            return b""
        except OSError:
            return None
        self._answer(chunk)
        chunk = self._unmark(chunk)
        if chunk:
            self.last_out = now()
        self.transcript += chunk
        return chunk

    def _answer(self, chunk):
        """Answers the terminal questions in CHUNK as the terminal would, in their order."""
        seen = self._asked + chunk
        found = sorted((m.start(), reply) for pat, reply in ANSWERS for m in pat.finditer(seen)
                       if m.end() > len(self._asked))
        for _, reply in found:
            os.write(self.fd, reply)
        self._asked = seen[-8:]

    def _unmark(self, chunk):
        """CHUNK without the marks, each noted where it stood."""
        if not self.marked:
            return chunk
        data, out = self._held + chunk, bytearray()
        self._held = b""
        while True:
            i = data.find(MARK)
            if i < 0:
                break
            out += data[:i]
            self.marks.append(len(self.transcript) + len(out))
            data = data[i + len(MARK):]
        for k in range(min(len(MARK) - 1, len(data)), 0, -1):
            if MARK.startswith(data[-k:]):
                self._held, data = data[-k:], data[:-k]
                break
        return bytes(out + data)

    def until_marks(self, n, limit=10.0):
        """Reads until N marks in all have come; False if they did not within LIMIT seconds."""
        end = now() + limit
        while len(self.marks) < n and now() < end:
            r, _, _ = select.select([self.fd], [], [], 0.1)
            if r and self._read() is None:
                break
            if not r and not self.alive():
                break
        return len(self.marks) >= n

    def wait_quiet(self, quiet, limit=10.0, need_output=True):
        """Output until none has come for QUIET seconds (after some came, when NEED_OUTPUT);
        returns (bytes, time of the first byte or None)."""
        got, first, end = bytearray(), None, now() + limit
        while now() < end:
            r, _, _ = select.select([self.fd], [], [], quiet)
            if not r:
                if got or not need_output or not self.alive():
                    break
                continue
            chunk = self._read()
            if chunk is None:
                break
            if chunk:
                first = first or self.last_out
            got += chunk
        return bytes(got), first

    def drain_for(self, seconds):
        """Keeps reading for SECONDS, so the program is never held up on output; returns the bytes."""
        got, end = 0, now() + seconds
        while True:
            left = end - now()
            if left <= 0:
                return got
            r, _, _ = select.select([self.fd], [], [], min(left, 0.1))
            if r:
                chunk = self._read()
                got += len(chunk or b"")

    # ---- Input ----

    def send(self, data):
        view = memoryview(data)
        while view:
            r, w, _ = select.select([self.fd], [self.fd], [], 1.0)
            if r:
                self._read()
            if w:
                try:
                    view = view[os.write(self.fd, view):]
                except BlockingIOError:
                    pass
            elif not self.alive():
                raise RuntimeError("the program ended")

    def unread(self):
        """Bytes typed that the program has not read yet."""
        return struct.unpack("i", fcntl.ioctl(self.slave, termios.FIONREAD, b"\0\0\0\0"))[0]

    def key(self, data, quiet=0.04, limit=5.0):
        """A key (or a few) and the screen that answers it."""
        self.send(data)
        return self.wait_quiet(quiet, limit)[0]

    # ---- /proc ----

    def _tasks(self):
        try:
            return os.listdir(f"/proc/{self.pid}/task")
        except OSError:
            return []

    def sched(self):
        """(nanoseconds on a CPU, context switches), all threads together."""
        ns = switches = 0
        for t in self._tasks():
            try:
                ns += int(open(f"/proc/{self.pid}/task/{t}/schedstat").read().split()[0])
                for line in open(f"/proc/{self.pid}/task/{t}/status"):
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
            except (OSError, ValueError, IndexError):
                pass
        return ns, switches

    def hwm_kb(self):
        try:
            for line in open(f"/proc/{self.pid}/status"):
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        except OSError:
            pass
        return None

    # ---- Measurements ----

    def idle(self, seconds, strace_seconds):
        """While the program waits: CPU (us per second), wakeups per second, bytes it sent, then
        system calls per second over a second window under strace (the strace window comes after,
        since attaching wakes the program)."""
        self.drain_for(0.05)
        (c0, s0), t0 = self.sched(), now()
        sent = self.drain_for(seconds)
        (c1, s1), t1 = self.sched(), now()
        out = {"cpu_us_per_s": (c1 - c0) / 1e3 / (t1 - t0), "wakeups_per_s": (s1 - s0) / (t1 - t0),
               "bytes": sent}
        calls = self.syscalls(strace_seconds)
        if calls is not None:
            out["syscalls_per_s"], out["calls"] = calls
        return out

    def syscalls(self, seconds):
        """System calls per second under `strace -f -p` and the count of each call, or None. The
        call each thread is blocked in when strace attaches began before the window and is not
        counted (for a thread that was running then, one real call is missed)."""
        if not STRACE or seconds <= 0 or not self.alive():
            return None
        fd, path = tempfile.mkstemp(prefix="pay-bench-strace-")
        os.close(fd)
        p = subprocess.Popen([STRACE, "-f", "-o", path, "-p", str(self.pid)], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            said, end = b"", now() + 5.0
            while b"attached" not in said and now() < end and p.poll() is None:
                r, _, _ = select.select([p.stderr], [], [], 0.1)
                if r:
                    said += os.read(p.stderr.fileno(), 4096)
            if b"attached" not in said:
                return None
            t0 = now()
            self.drain_for(seconds)
            t1 = now()
            p.send_signal(signal.SIGINT)
            p.wait(timeout=10)
            counts, seen = collections.Counter(), set()
            for line in open(path, errors="replace"):
                m = re.match(r"(\d+)\s+(.*)", line)
                pid, rest = (m.group(1), m.group(2)) if m else (None, line)
                if rest.startswith(("<...", "---", "+++")):
                    continue
                name = re.match(r"([a-z_0-9]+)\(", rest)
                if not name:
                    continue
                if pid not in seen:
                    seen.add(pid)
                    continue
                counts[name.group(1)] += 1
            return sum(counts.values()) / (t1 - t0), dict(counts)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            p.stderr.close()
            os.unlink(path)

    def resize_same(self):
        """The size set again as it is, and a SIGWINCH: the bytes sent in the half second after."""
        self.drain_for(0.05)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, self.winsize)
        os.kill(self.pid, signal.SIGWINCH)
        return self.drain_for(0.5)

    def resize_to(self, rows, cols, quiet=0.3):
        """The terminal's size set (the kernel sends the SIGWINCH): the bytes until QUIET seconds pass
        without output."""
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        return len(self.wait_quiet(quiet, 5.0, need_output=False)[0])

    def storm(self, helper, shows, changes=100, gap=0.001):
        """One size change to a row and a column more and one back, then CHANGES of them in turn, GAP
        seconds apart and ending on the first size, as a window dragged about: the bytes and CPU of the
        storm up to 0.3 s of quiet after it, the time from its last change to its last byte, and
        whether the screen then shows SHOWS."""
        self.drain_for(0.05)
        r = {"one_bytes": self.resize_to(ROWS + 1, COLS + 1), "redraw_bytes": self.resize_to(ROWS, COLS)}
        (c0, _), n0 = self.sched(), len(self.transcript)
        for i in range(changes):
            big = i % 2 == 0
            fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS + big, COLS + big, 0, 0))
            self.drain_for(gap)
        t_last = now()
        self.wait_quiet(0.3, 10.0, need_output=False)
        c1, _ = self.sched()
        r["storm_bytes"] = len(self.transcript) - n0
        r["storm_cpu_ms"] = (c1 - c0) / 1e6
        r["settle_ms"] = max(0.0, (self.last_out - t_last) * 1000) if self.last_out and self.last_out > t_last else 0.0
        r["right"] = contains(self.screen(helper), shows)
        return r

    def paste(self, keys, settle=0.3, limit=60.0):
        """KEYS written at once, as fast as the terminal takes them. CPU per key over the whole
        paste; keys per second up to the later of the last key read and the last byte sent."""
        self.drain_for(0.05)
        (c0, _), t0 = self.sched(), now()
        self.send(keys)
        last_in = last_out = now()
        end = t0 + limit
        while now() < end:
            r, _, _ = select.select([self.fd], [], [], 0.001)
            t = now()
            if r and self._read():
                last_out = t
            if self.unread():
                last_in = t
            elif t - max(last_in, last_out) > settle:
                break
        c1, _ = self.sched()
        took = max(last_in, last_out) - t0
        return {"cpu_us_per_key": (c1 - c0) / 1e3 / len(keys), "keys_per_s": len(keys) / took if took > 0 else None}

    def press(self, key, quiet=0.002, pause=0.002):
        """One key alone: (milliseconds to the first byte of its echo or None, bytes of the echo,
        nanoseconds of CPU). The echo is read to its end (QUIET seconds without output), then
        a PAUSE; the CPU is counted from just before the key to the end of the pause."""
        c0, _ = self.sched()
        t0 = now()
        os.write(self.fd, key)
        echo, first = self.wait_quiet(quiet, 1.0)
        time.sleep(pause)
        c1, _ = self.sched()
        return (None if first is None else (first - t0) * 1000), len(echo), c1 - c0

    def screen(self, helper):
        """The screen as a terminal shows it after everything sent so far (rows of text), or None."""
        if not helper:
            return None
        r = subprocess.run([helper, str(ROWS), str(COLS)], input=bytes(self.transcript), capture_output=True,
                           timeout=30)
        return r.stdout.decode("utf-8", "replace").splitlines() if r.returncode == 0 else None

    def close(self):
        if self.alive():
            os.kill(self.pid, signal.SIGTERM)
            end = now() + 2.0
            while self.alive() and now() < end:
                self.drain_for(0.02)
            if self.alive():
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
        os.close(self.fd)
        os.close(self.slave)


def shows(screen, text):
    """Whether TEXT stands on the screen exactly once, with no digit next to it."""
    if screen is None:
        return None
    pat = re.compile(r"(?<![0-9])" + re.escape(text) + r"(?![0-9])")
    return sum(len(pat.findall(row)) for row in screen) == 1


def contains(screen, text):
    return None if screen is None else any(text in row for row in screen)


# ---- The programs ----------------------------------------------------------------------------------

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

def pay_session(cmd, idle, strace_idle, helper, idle_at=("splash", "title", "prompt", "pause", "continue")):
    """From the splash through ten passes of the questions and reports, typing key_session_keys():
    pay, or the ncurses peer drawing pay's pages of the same keys; idle where IDLE_AT says."""
    s = Session(cmd)
    r = {"idle": {}}

    def rest(where):
        if where in idle_at:
            r["idle"][where] = s.idle(idle, strace_idle)

    try:
        splash, first = s.wait_quiet(0.3, 5.0)
        r["first_byte_ms"] = (first - s.t_start) * 1000 if first else None
        r["splash_bytes"] = len(splash)
        rest("splash")
        r["title_bytes"] = len(s.key(FIRST_KEYS[0], 0.3))
        rest("title")
        r["question_bytes"] = len(s.key(FIRST_KEYS[1], 0.3))
        # Nine digits into the empty field, one by one, as the harness types them; then taken back.
        r["digit_bytes"] = [len(s.key(d, 0.05)) for d in DIGITS]
        for _ in range(9):
            s.key(BS)
        rest("prompt")
        r["resize_bytes"] = s.resize_same()
        r["storm"] = s.storm(helper, QUESTION)
        r["paste"] = s.paste(PASTE)
        r["paste"]["kept"] = shows(s.screen(helper), "1234")
        s.drain_for(0.05)
        yield Typist(s, SINGLES)
        r["singles_kept"] = shows(s.screen(helper), "1234")
        for _ in range(4):
            s.key(BS)
        done = 0
        for n in range(PASSES):
            if n:
                s.key(b"y")
            for k in PASS[:-2]:
                s.key(k)
            if n == 0:
                rest("pause")
            s.key(PASS[-2])
            if contains(s.screen(helper), "total earnings") is False:
                break
            s.key(PASS[-1])
            if contains(s.screen(helper), "Continue") is False:
                break
            if n == 0:
                rest("continue")
                r["hwm_one_pass_kb"] = s.hwm_kb()
            done += 1
        r["passes"] = done
        r["passes_checked"] = helper is not None
        r["hwm_kb"] = s.hwm_kb()
    finally:
        s.close()
    return r


def screens_session(cmd):
    """The ncurses peer through the ten-pass session of the screens (ten_pass_steps()): the bytes of
    each page, from the start to the closing's last line."""
    s = Session(cmd, marked=True)
    try:
        steps = ten_pass_steps()
        want = 1 + len(steps) + len(TIMED)
        if not s.until_marks(1, 5.0):
            raise RuntimeError("no first page")
        for i, (k, _) in enumerate(steps):
            s.send(k)
            if not s.until_marks(i + 2, 5.0):
                raise RuntimeError(f"no page after key {i + 1}")
        if not s.until_marks(want, 5.0):
            raise RuntimeError("the closing's pages did not come")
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
        r["resize_bytes"] = s.resize_same()
        r["storm"] = s.storm(helper, QUESTION)
        r["paste"] = s.paste(PASTE)
        r["paste"]["kept"] = shows(s.screen(helper), "1234")
        s.drain_for(0.05)
        yield Typist(s, SINGLES)
        r["singles_kept"] = shows(s.screen(helper), "1234")
        r["hwm_kb"] = s.hwm_kb()
    finally:
        s.close()
    return r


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


QUESTION = "How often do you get paid?  1 Week or 2 Weeks?"
PEERS = {
    "whiptail": ["whiptail", "--inputbox", QUESTION, "10", "60"],
    "dialog": ["dialog", "--inputbox", QUESTION, "10", "60"],
}


def programs(pay, curses, busy):
    """(name, function) of every program there is to measure; what is missing is left out. CURSES is
    the ncurses peer's command, drawing the pages of key_session_keys()."""
    out = [("pay", lambda i, st, h: pay_session([pay], i, st, h))]
    if curses:
        out.append(("ncurses", lambda i, st, h: pay_session(curses, i, st, h, idle_at=("prompt",))))
    for name, cmd in PEERS.items():
        if shutil.which(cmd[0]):
            out.append((name, lambda i, st, h, cmd=cmd: peer_session(cmd, i, st, h)))
    if busy:
        out.append(("busy poll", lambda i, st, h: busy_session([busy], min(i, 0.5))))
    return out


def round_of(progs, index, idle, strace_idle, helper, log=lambda *a: None):
    """Every program once, in an order that turns with INDEX: each up to its field, then the single
    keys to all of them in turn, key by key (so that whatever else the machine does meets them alike),
    then each to its end. A program whose session fails gets {"error": why} for this run."""
    k = index % len(progs)
    order = progs[k:] + progs[:k]
    gens, typists, got = {}, {}, {}

    def failed(name, e):
        log(f"run {index + 1}: {name} failed: {e!r}")
        got[name] = {"error": repr(e)}
        t = typists.pop(name, None)
        if t:
            t.close()

    try:
        for name, run in order:
            log(f"run {index + 1}: {name}")
            gens[name] = run(idle, strace_idle, helper)
            try:
                typists[name] = next(gens[name])
            except StopIteration as e:
                got[name] = e.value
            except Exception as e:   # noqa: BLE001 - one program's failure is reported, the others go on
                failed(name, e)
        log(f"run {index + 1}: single keys to " + ", ".join(typists))
        keys = {n: {"latency_ms": [], "bytes": [], "cpu_ns": 0, "keys": 0, "silent": 0} for n in typists}
        for i in range(len(SINGLES)):
            names = list(typists)
            j = i % len(names) if names else 0
            for n in names[j:] + names[:j]:
                try:
                    lat, size, ns = typists[n].press(i)
                except Exception as e:   # noqa: BLE001
                    failed(n, e)
                    continue
                rec = keys[n]
                if lat is None:
                    rec["silent"] += 1
                else:
                    rec["latency_ms"].append(lat)
                rec["bytes"].append(size)
                rec["cpu_ns"] += ns
                rec["keys"] += 1
        for n in list(typists):
            typists[n].close()
            try:
                next(gens[n])
                raise RuntimeError(f"{n}: a session yields once")
            except StopIteration as e:
                got[n] = e.value
                got[n]["singles"] = dict(keys[n], kept=got[n].pop("singles_kept", None),
                                         cpu_us=keys[n]["cpu_ns"] / 1e3)
            except Exception as e:   # noqa: BLE001
                failed(n, e)
    finally:
        for g in gens.values():
            g.close()
    return got


def main():
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import report
    args = sys.argv[1:]
    pay, idle = os.path.join(report.ROOT, "build", "pay"), 1.0
    while args:
        if args[0] == "--pay": pay = os.path.abspath(args[1]); args = args[2:]
        elif args[0] == "--idle": idle = float(args[1]); args = args[2:]
        else: sys.exit(__doc__)
    helpers = report.build_helpers(os.path.join(report.ROOT, "build"))
    progs = programs(pay, helpers["curses"], None)
    got = round_of(progs, 0, idle, idle, helpers["screen_text"], lambda *a: print(*a, file=sys.stderr))
    if helpers["curses_screens"]:
        got["ncurses"]["screens"] = screens_session(helpers["curses_screens"])
    got["pay_pages"] = helpers["pay_pages"]
    for r in got.values():   # the single keys, shortened to their medians and totals
        k = r.get("singles")
        if k:
            lat = sorted(k.pop("latency_ms"))
            k["latency_ms_median"] = lat[len(lat) // 2] if lat else None
            k["bytes_total"] = sum(k.pop("bytes"))
    print(json.dumps(got, indent=1))


if __name__ == "__main__":
    main()
