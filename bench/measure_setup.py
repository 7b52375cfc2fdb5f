"""What the measurements of the performance report stand on: the small programs built from bench/
(the busy-poll loop, the key floor and the libvterm screen reader, into the build folder), the
program's scripted session and its pages from build/pay_pages, and a description of the machine and
of the peers.
Everything is returned as plain data; whatever is missing is None.
"""
import datetime, hashlib, json, os, platform, subprocess, sys

HERE = os.path.dirname(os.path.abspath(__file__))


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


def build_busy_poll(folder):
    """The busy-poll loop, linked statically where it can be, so that the floor holds no loading of
    shared libraries."""
    src = os.path.join(HERE, "busy_poll.cpp")
    flags = ["c++", "-O2", "-std=c++20", "-Wall", "-Wextra", "-Werror", "-o", "{out}", src]
    binary = os.path.join(folder, "busy_poll")
    return compile_to(binary, src, flags + ["-static"]) or compile_to(binary, src, flags)


def build_key_floor(folder):
    """The key floor: raw mode, a byte read and written back, nothing else."""
    src = os.path.join(HERE, "key_floor.c")
    return compile_to(os.path.join(folder, "key_floor"), src,
                      ["cc", "-O2", "-std=c11", "-Wall", "-Wextra", "-Werror", "-o", "{out}", src])


def build_screen_text(folder):
    """The screen reader on libvterm, or None without it."""
    src = os.path.join(HERE, "screen_text.c")
    pc = subprocess.run(["pkg-config", "--cflags", "--libs", "vterm"], capture_output=True, text=True)
    if pc.returncode != 0:
        return None
    return compile_to(os.path.join(folder, "screen_text"), src,
                      ["cc", "-O2", "-std=c11", "-Wall", "-Wextra", "-Werror", "-o", "{out}", src] + pc.stdout.split())


def session_steps(build):
    """The pieces of the program's scripted session (build/pay_pages --steps), each a list of steps
    (keys as a terminal sends them, the screen they bring, milliseconds); None without the tool."""
    tool = os.path.join(build, "pay_pages")
    if not os.path.exists(tool):
        return None
    r = subprocess.run([tool, "--steps"], capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        log(f"pay_pages --steps: {r.stderr.strip()[:300]}")
        return None
    return {part: [(k.encode("latin-1"), screen, ms) for k, screen, ms in steps]
            for part, steps in json.loads(r.stdout).items()}


def pages(build, keys, times=()):
    """The pages of a scripted session of build/pay_pages typing KEYS, written into the build folder
    (a file of its own for each set of keys); (the file, what the renderer sends for each page) or
    None."""
    tool = os.path.join(build, "pay_pages")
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


def machine(build):
    """The day, the processor, the kernel and the build type."""
    return {"date": datetime.date.today().isoformat(), "cpu": cpu_model(), "cores": os.cpu_count(),
            "kernel": platform.release(), "build_type": build_type(build)}
