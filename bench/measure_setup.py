"""What the measurements of the performance report stand on: the small programs of bench/ that
CMake builds into the build folder (the busy-poll loop, the key floor and the libvterm screen reader),
the program's scripted session and its pages from build/pay_pages, and a description of the machine and
of the peers.
Everything is returned as plain data; whatever is missing is None.
"""
import datetime, hashlib, json, os, platform, subprocess, sys


def log(*a):
    print(*a, file=sys.stderr, flush=True)


# The small programs of bench/ the measurements run, each a CMake target of the same name built into
# the build folder (make bench builds them all), and what building it needs.
HELPERS = {
    "busy_poll": "the busy-poll loop of bench/busy_poll.cpp",
    "key_floor": "the key floor of bench/key_floor.c",
    "screen_text": "the screen reader of bench/screen_text.c, a target only where libvterm is (Debian package "
                   "libvterm-dev)",
}


def helper(build, name):
    """The program of the target NAME in the build folder BUILD; None, and which target to build, when it
    is not there."""
    binary = os.path.join(build, name)
    if os.access(binary, os.X_OK):
        return binary
    log(f"no {binary}, {HELPERS[name]}: measured without it; build the target {name} "
        f"(`cmake --build {build} --target {name}`), as make bench does")
    return None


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
