#!/usr/bin/env python3
"""The terminal measurements of the performance report: each program in an 80x25 pseudo-terminal.

One *run* takes a session of every program, one after the other in an order that turns from run to
run, and types the single keys to all of them in turn, key by key, so that whatever else the machine
does lands on all of them alike; the report takes figures over several runs and compares programs
within a run.

What a session measures, through /proc (nanoseconds of CPU from /proc/PID/task/*/schedstat, context
switches from /proc/PID/task/*/status, VmHWM) and strace:
  - the bytes of each screen, counted as the shared harness counts them (up to 0.3 s of quiet);
  - idle: CPU, wakeups (context switches) and system calls per second while the program waits;
  - a resize that leaves the size as it was (the same winsize set again, and a SIGWINCH): bytes sent;
  - a paste of 4,000 keys into the field: CPU per key, keys per second, and whether a key was lost,
    told from the field on the final screen (read back through libvterm by bench/screen_text.c);
  - 500 keys typed one by one: CPU per key, key-to-echo latency (bytes echoed, keys never echoed);
  - peak memory.

Usage: bench/terminal_bench.py [--pay PATH] [--idle S]   (one run, printed as JSON)
"""
import collections, fcntl, json, os, re, select, shutil, signal, struct, subprocess, sys, tempfile, termios, time

ROWS, COLS = 25, 80
TERM = "xterm-256color"
STRACE = shutil.which("strace")

# The paste: "1234", then digit-BackSpace pairs. A lost digit lets its BackSpace eat the 4, a lost
# BackSpace leaves its digit: either way the field no longer reads 1234 alone.
PAIR_DIGITS = b"56789"
BS = b"\x7f"   # what xterm's BackSpace sends (kbs of xterm-256color)


def pairs(n):
    return b"".join(bytes([PAIR_DIGITS[i % len(PAIR_DIGITS)]]) + BS for i in range(n))


PASTE = b"1234" + pairs(1998)          # 4,000 keys
SINGLES = [bytes([k]) for k in pairs(250)]   # 500 keys
assert len(PASTE) == 4000 and len(SINGLES) == 500


def now():
    return time.perf_counter()


def env_for(term):
    env = {k: v for k, v in os.environ.items() if k not in ("LINES", "COLUMNS") and not k.startswith("LC_")}
    env["TERM"] = term
    env["LANG"] = "C.UTF-8"
    return env


class Session:
    """One program in a pseudo-terminal of its own; everything it sends is kept in `transcript`."""

    def __init__(self, cmd, rows=ROWS, cols=COLS, term=TERM):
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
        self.transcript += chunk
        return chunk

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
                self.last_out = now()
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


class FreshTypist:
    """Types single keys PER at a time into fresh sessions, each opened by START at its field:
    for a program that echoes only its first few keys."""

    def __init__(self, start, keys, per):
        self.start, self.keys, self.per, self.session, self.typed = start, keys, per, None, 0
        self.first_bytes = []   # the echo of each key into the first session

    def press(self, i):
        if self.session is None or self.typed == self.per:
            self.close()
            self.session, self.typed = self.start(), 0
        self.typed += 1
        got = self.session.press(self.keys[i])
        if i < self.per:
            self.first_bytes.append(got[1])
        return got

    def close(self):
        if self.session:
            self.session.close()
            self.session = None


# A session is a generator: it measures up to its field, yields a typist there, and, once the single
# keys are typed, goes on to its end and returns its figures.

def pay_session(cmd, idle, strace_idle, helper, passes=10):
    """pay from its splash through ten passes of the questions and reports."""
    s = Session(cmd)
    r = {"idle": {}}
    try:
        splash, first = s.wait_quiet(0.3, 5.0)
        r["first_byte_ms"] = (first - s.t_start) * 1000 if first else None
        r["splash_bytes"] = len(splash)
        r["idle"]["splash"] = s.idle(idle, strace_idle)
        r["title_bytes"] = len(s.key(b"x", 0.3))
        r["idle"]["title"] = s.idle(idle, strace_idle)
        r["question_bytes"] = len(s.key(b"x", 0.3))
        # Nine digits into the empty field, one by one, as the harness types them; then taken back.
        r["digit_bytes"] = [len(s.key(bytes([d]), 0.05)) for d in b"123456789"]
        for _ in range(9):
            s.key(BS)
        r["idle"]["prompt"] = s.idle(idle, strace_idle)
        r["resize_bytes"] = s.resize_same()
        r["paste"] = s.paste(PASTE)
        r["paste"]["kept"] = shows(s.screen(helper), "1234")
        s.drain_for(0.05)
        yield Typist(s, SINGLES)
        r["singles_kept"] = shows(s.screen(helper), "1234")
        for _ in range(4):
            s.key(BS)
        done = 0
        for n in range(passes):
            if n:
                s.key(b"y")
            s.key(b"1\r")
            s.key(b"10\r")
            s.key(b"45\r")
            if n == 0:
                r["idle"]["pause"] = s.idle(idle, strace_idle)
            s.key(b" ")
            if contains(s.screen(helper), "total earnings") is False:
                break
            s.key(b" ")
            if contains(s.screen(helper), "Continue") is False:
                break
            if n == 0:
                r["idle"]["continue"] = s.idle(idle, strace_idle)
                r["hwm_one_pass_kb"] = s.hwm_kb()
            done += 1
        r["passes"] = done
        r["passes_checked"] = helper is not None
        r["hwm_kb"] = s.hwm_kb()
    finally:
        s.close()
    return r


def anchor_session(cmd, idle, strace_idle, helper, per_session=11):
    """The ncursesw anchor: its three screens, idle at its field, the paste. It echoes only the
    first eleven digits and nothing else, so the single keys are digits typed eleven at a time
    into fresh sessions of it (each taken from its splash to its field first)."""
    s = Session(cmd)
    r = {"idle": {}}
    try:
        splash, first = s.wait_quiet(0.3, 5.0)
        r["first_byte_ms"] = (first - s.t_start) * 1000 if first else None
        r["splash_bytes"] = len(splash)
        r["title_bytes"] = len(s.key(b"x", 0.3))
        r["question_bytes"] = len(s.key(b"x", 0.3))
        r["idle"]["prompt"] = s.idle(idle, strace_idle)
        r["resize_bytes"] = s.resize_same()
        r["paste"] = s.paste(PASTE)
        r["paste"]["kept"] = shows(s.screen(helper), bytes(c for c in PASTE if 48 <= c <= 57)[:11].decode())
        r["hwm_kb"] = s.hwm_kb()
    finally:
        s.close()

    def fresh():
        f = Session(cmd)
        f.wait_quiet(0.02, 5.0)
        f.key(b"x", 0.02)
        f.key(b"x", 0.02)
        return f

    t = FreshTypist(fresh, [bytes([48 + (i + 1) % 10]) for i in range(len(SINGLES))], per_session)
    try:
        yield t
    finally:
        t.close()
    r["digit_bytes"] = t.first_bytes[:9]   # its first nine digits into the empty field
    return r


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


def programs(pay, anchor, busy):
    """(name, function) of every program there is to measure; what is missing is left out."""
    out = [("pay", lambda i, st, h: pay_session([pay], i, st, h))]
    if anchor:
        out.append(("ncursesw", lambda i, st, h: anchor_session([anchor], i, st, h)))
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
    helpers = report.build_helpers()
    progs = programs(pay, helpers["anchor"], None)
    got = round_of(progs, 0, idle, idle, helpers["screen_text"], lambda *a: print(*a, file=sys.stderr))
    for r in got.values():   # the single keys, shortened to their medians and totals
        k = r.get("singles")
        if k:
            lat = sorted(k.pop("latency_ms"))
            k["latency_ms_median"] = lat[len(lat) // 2] if lat else None
            k["bytes_total"] = sum(k.pop("bytes"))
    print(json.dumps(got, indent=1))


if __name__ == "__main__":
    main()
