"""A program in an 80x25 pseudo-terminal, driven and measured for the performance report.

A Session starts a program in a pseudo-terminal of its own, keeps everything it sends, answers the
terminal questions it asks at once, as an xterm would (XTVERSION, DA2, DA1, the modifyOtherKeys level
and the BackSpace mode, so that a start-up waits for nothing), or, as a silent terminal, answers none,
types keys into it, changes the terminal's size, and reads, through /proc, what the program spends:
nanoseconds of CPU (/proc/PID/task/*/schedstat), context switches (/proc/PID/task/*/status), peak
memory (VmHWM), and, under strace, its system calls. What the screen shows is read back through
libvterm (bench/screen_text.c); where in the output the drawing begins, past the questions and the
settings that change nothing on the screen, is told by drawing_start(). Every figure is returned as
plain numbers; nothing here writes a report.
"""
import collections, fcntl, os, re, select, shutil, signal, struct, subprocess, tempfile, termios, time

ROWS, COLS = 25, 80
TERM = "xterm-256color"
STRACE = shutil.which("strace")

# What curses_pages writes after each page it draws: a device control string that terminals ignore.
MARK = b"\x1bPpage\x1b\\"

# The answers of an xterm (patch 379) to XTVERSION (CSI > q), DA2 (CSI > c),
# DA1 (CSI c), XTQMODKEYS for modifyOtherKeys (CSI ? 4 m) and DECRQM for the BackSpace mode (CSI ? 67
# $ p): the question, its pattern, the answer, and the answer as the report shows it. Like xterm, the
# harness leaves the kitty keyboard protocol's question (CSI ? u) unanswered.
ANSWERS = [("XTVERSION", re.compile(rb"\x1b\[>0?q"), b"\x1bP>|XTerm(379)\x1b\\", "XTerm(379)"),
           ("DA2", re.compile(rb"\x1b\[>0?c"), b"\x1b[>41;379;0c", ">41;379;0c"),
           ("DA1", re.compile(rb"\x1b\[0?c"), b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
            "?64;1;2;6;9;15;16;17;18;21;22;28c"),
           ("XTQMODKEYS", re.compile(rb"\x1b\[\?4m"), b"\x1b[>4;1m", ">4;1m"),
           ("DECRQM 67", re.compile(rb"\x1b\[\?67\$p"), b"\x1b[?67;2$y", "?67;2$y")]

# What tells a program it runs over a remote login; the harness's pseudo-terminal is local, so these
# are never passed on from the shell the report was started in (a session may set them itself).
REMOTE_VARS = ("SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY")


def now():
    return time.perf_counter()


def env_for(term, extra=None):
    env = {k: v for k, v in os.environ.items()
           if k not in ("LINES", "COLUMNS") + REMOTE_VARS and not k.startswith("LC_")}
    env["TERM"] = term
    env["LANG"] = "C.UTF-8"
    env.update(extra or {})
    return env


class Session:
    """One program in a pseudo-terminal of its own; everything it sends is kept in `transcript`."""

    def __init__(self, cmd, rows=ROWS, cols=COLS, term=TERM, marked=False, answers=True, env=None, stamped=False):
        """ANSWERS: whether the terminal answers the questions (False: a silent one); ENV: variables
        set for the program; STAMPED: the time of every read is kept in `reads`."""
        master, slave = os.openpty()
        self.winsize = struct.pack("HHHH", rows, cols, 0, 0)
        fcntl.ioctl(slave, termios.TIOCSWINSZ, self.winsize)
        env = env_for(term, env)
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
        self.answers = answers
        self.reads = [] if stamped else None   # (the transcript's length after a read, its time)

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
        if chunk and self.reads is not None:
            self.reads.append((len(self.transcript), self.last_out))
        return chunk

    def read_time(self, offset):
        """When the byte at OFFSET of the transcript was read (a stamped session), or None."""
        for end, t in self.reads or ():
            if offset < end:
                return t
        return None

    def _answer(self, chunk):
        """Answers the terminal questions in CHUNK as the terminal would, in their order."""
        if not self.answers:
            return
        seen = self._asked + chunk
        found = sorted((m.start(), reply) for _, pat, reply, _ in ANSWERS for m in pat.finditer(seen)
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

    def wait_raw(self, limit=5.0):
        """Waits until the program has taken its terminal out of canonical mode (a program that writes
        nothing at start); False if it did not within LIMIT seconds."""
        end = now() + limit
        while now() < end and self.alive():
            if not termios.tcgetattr(self.slave)[3] & termios.ICANON:
                return True
            self.drain_for(0.001)
        return False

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
            counts = count_calls(path)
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


def count_calls(path):
    """The count of each system call in strace's output file PATH, less the first call seen of each
    thread (the one it was blocked in when strace attached)."""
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
    return counts


# ---- Where the drawing begins ----------------------------------------------------------------------

# The control sequences that change what the screen shows, by final byte: the erases (ED, EL, and with
# "?" DECSED, DECSEL), ECH, ICH, DCH, IL, DL, REP, SU and SD; and by intermediate and final: SL, SR,
# DECIC, DECDC, and the rectangles filled or erased (DECFRA, DECERA, DECSERA). Any other sequence
# changes no cell.
DRAWING_FINALS = {"": set(b"JKX@PLMbST"), "?": set(b"JK")}
DRAWING_INTERMEDIATES = {b" @", b" A", b"'}", b"'~", b"$x", b"$z", b"${"}
# The private modes whose switch changes what is shown: DECCOLM (clears the screen), reverse video,
# and the alternate screen's three forms.
DRAWING_MODES = {3, 5, 47, 1047, 1049}
# Questions, for naming the ones asked: a CSI sequence's prefix, parameters (a pattern) and final.
QUESTIONS = [("kitty keyboard flags (CSI ? u)", "?", rb"", b"u"), ("XTVERSION (CSI > q)", ">", rb"0?", b"q"),
             ("DA2 (CSI > c)", ">", rb"0?", b"c"), ("DA1 (CSI c)", "", rb"0?", b"c"),
             ("DA3 (CSI = c)", "=", rb"0?", b"c"),
             ("XTQMODKEYS (CSI ? 4 m)", "?", rb"\d+", b"m"), ("DECRQM (CSI ? Ps $ p)", "?", rb"\d+\$", b"p"),
             ("DECRQM (CSI Ps $ p)", "", rb"\d+\$", b"p"), ("DSR (CSI 5 n, CSI 6 n)", "", rb"[56]", b"n"),
             ("DECXCPR (CSI ? 6 n)", "?", rb"6", b"n"), ("XTWINOPS report (CSI Ps t)", "", rb"1[1-9]|2[01]", b"t")]


def _sequence_end(data, i):
    """The end of the escape sequence at DATA[i] (an ESC), or None if it is cut short."""
    if i + 1 >= len(data):
        return None
    kind = data[i + 1]
    if kind == 0x5B:   # CSI: parameters and intermediates, then a final byte
        j = i + 2
        while j < len(data) and 0x20 <= data[j] <= 0x3F:
            j += 1
        return j + 1 if j < len(data) else None
    if kind in (0x50, 0x5D, 0x58, 0x5E, 0x5F):   # DCS, OSC, SOS, PM, APC: a string up to ST (or BEL)
        for j in range(i + 2, len(data)):
            if data[j] == 0x07 and kind == 0x5D:
                return j + 1
            if data[j] == 0x1B and j + 1 < len(data) and data[j + 1] == 0x5C:
                return j + 2
        return None
    j = i + 1   # ESC, intermediates, a final byte (charsets, keypad modes, DECALN, RIS...)
    while j < len(data) and 0x20 <= data[j] <= 0x2F:
        j += 1
    return j + 1 if j < len(data) else None


def _draws(seq):
    """Whether the escape sequence SEQ changes what the screen shows."""
    if seq[1:2] != b"[":
        return seq in (b"\x1bc", b"\x1b#8")   # RIS, DECALN
    body, final = seq[2:-1], seq[-1]
    prefix = chr(body[0]) if body[:1] in (b"?", b">", b"=", b"<") else ""
    params = body[len(prefix):]
    inter = bytes(b for b in params if 0x20 <= b <= 0x2F)
    if inter:   # DECRQM, the cursor's style and the like, but for a few
        return prefix == "" and inter + bytes([final]) in DRAWING_INTERMEDIATES
    if final in DRAWING_FINALS.get(prefix, ()):
        return True
    if prefix == "?" and final in b"hl":
        return any(p.isdigit() and int(p) in DRAWING_MODES for p in params.decode("latin-1").split(";"))
    return False


def question_of(seq):
    """The name of the question SEQ asks, or None."""
    if seq[:2] == b"\x1bP" and seq[2:4] in (b"+q", b"$q"):
        return "XTGETTCAP (DCS + q)" if seq[2:3] == b"+" else "DECRQSS (DCS $ q)"
    if seq[:2] == b"\x1b]" and re.search(rb";\?(\x07|\x1b\\)$", seq):
        return "OSC colour query"
    if seq[:2] != b"\x1b[":
        return None
    body, final = seq[2:-1], seq[-1:]
    for name, prefix, params, fin in QUESTIONS:
        if fin == final and body[:len(prefix)] == prefix.encode() and re.fullmatch(params, body[len(prefix):]):
            return name
    return None


def drawing_start(data):
    """Where the drawing begins in DATA, a program's output from its start: the offset of the first
    byte of the first character or sequence that changes what the screen shows (a printable
    character, an erase, an insert or delete, a repeat, a scroll, a rectangle filled or erased, a
    switch of the alternate screen, RIS, DECALN), and the questions asked before it, in their order.
    Everything else before it (the questions, modes, colours, cursor motion, titles, the keyboard
    protocol's settings, other controls) changes nothing on the screen and is passed over, wherever
    it stands. The offset is None while
    DATA holds no drawing yet (or ends in a sequence cut short)."""
    asked, i = [], 0
    while i < len(data):
        b = data[i]
        if b == 0x1B:
            end = _sequence_end(data, i)
            if end is None:
                return None, asked
            seq = bytes(data[i:end])
            if _draws(seq):
                return i, asked
            q = question_of(seq)
            if q:
                asked.append(q)
            i = end
        elif b >= 0x20 and b != 0x7F:   # printable, UTF-8 included
            return i, asked
        else:
            i += 1
    return None, asked


def shows(screen, text):
    """Whether TEXT stands on the screen exactly once, with no digit next to it."""
    if screen is None:
        return None
    pat = re.compile(r"(?<![0-9])" + re.escape(text) + r"(?![0-9])")
    return sum(len(pat.findall(row)) for row in screen) == 1


def contains(screen, text):
    return None if screen is None else any(text in row for row in screen)
