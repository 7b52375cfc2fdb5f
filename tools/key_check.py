#!/usr/bin/env python3
"""Types PC keys into real terminals and checks what the terminal front end
makes of them.

Under Xvfb, each terminal named (xterm, kitty, urxvt, konsole, vte, alacritty,
st, zutty, mlterm, foot; all by default) runs build/key_reader, which writes
every keyboard-buffer entry it gets as "character/scan"; xdotool types the
keys one at a time, with NumLock set as the key needs. foot runs on Wayland
instead, in sway on its headless backend, typed into with wtype. Each key's
entries are compared with what a PC BIOS gives for it. Prints per terminal
how many came right and, for the rest, what came; with --why the keys are
typed again with the reader writing the bytes the terminal sent, and each
key that came wrong is shown with its bytes and the other keys that send
the same (keys no bytes can tell apart), or "nothing" (a key the terminal
keeps for itself or does not send).

Needs the Debian packages xvfb, xdotool, numlockx and the terminals (xterm,
kitty, rxvt-unicode, konsole, xfce4-terminal, alacritty, stterm, zutty,
mlterm; for foot also sway and wtype); it is a check by hand, not
a test (the terminals keep some keys for themselves).

    python3 tools/key_check.py [--reader build/key_reader] [--why] [TERMINAL ...]
"""
import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

ROWS = [("1234567890-=", 2), ("!@#$%^&*()_+", 2), ("qwertyuiop[]", 16), ("QWERTYUIOP{}", 16),
        ("asdfghjkl;'`", 30), ('ASDFGHJKL:"~', 30), ("\\zxcvbnm,./", 43), ("|ZXCVBNM<>?", 43)]


def scan_of(ch):
    """The scan code of the key that types ch on a US PC keyboard."""
    for row, first in ROWS:
        if ch in row:
            return first + row.index(ch)
    return {" ": 57}[ch]


def code(ch, scan):
    """A keyboard-buffer entry as key_reader writes it."""
    return "%d/%d" % (ch, scan)


def typing_keys(add):
    """The keys that type characters, alone and with Shift, Ctrl and Alt."""
    punct = {"minus": "-", "equal": "=", "bracketleft": "[", "bracketright": "]", "backslash": "\\",
             "semicolon": ";", "apostrophe": "'", "grave": "`", "comma": ",", "period": ".", "slash": "/"}
    shifted = dict(zip("1234567890-=[]\\;'`,./", "!@#$%^&*()_+{}|:\"~<>?"))
    for c in "abcdefghijklmnopqrstuvwxyz":
        add(c, code(ord(c), scan_of(c)))
        add("shift+" + c, code(ord(c.upper()), scan_of(c)))
        add("ctrl+" + c, "BREAK" if c == "c" else code(ord(c) & 31, scan_of(c)))
        add("alt+" + c, code(0, scan_of(c)))
    for d in "1234567890":
        add(d, code(ord(d), scan_of(d)))
        add("shift+" + d, code(ord(shifted[d]), scan_of(d)))
        add("alt+" + d, code(0, scan_of(d) + 118))
    for name, c in punct.items():
        add(name, code(ord(c), scan_of(c)))
        add("shift+" + name, code(ord(shifted[c]), scan_of(c)))
        add("alt+" + name, code(0, scan_of(c) + 118 if c in "-=" else scan_of(c)))
    for name, entry in [("ctrl+minus", "31/12"), ("ctrl+2", "0/3"), ("ctrl+6", "30/7"),
                        ("ctrl+bracketleft", "27/26"), ("ctrl+bracketright", "29/27"),
                        ("ctrl+backslash", "28/43"),
                        ("space", "32/57"), ("shift+space", "32/57"), ("ctrl+space", "32/57"),
                        ("alt+space", "32/57"),
                        ("Return", "13/28"), ("shift+Return", "13/28"), ("ctrl+Return", "10/28"),
                        ("alt+Return", "0/28"),
                        ("Tab", "9/15"), ("shift+Tab", "0/15"), ("ctrl+Tab", "0/148"), ("alt+Tab", "0/165"),
                        ("BackSpace", "8/14"), ("shift+BackSpace", "8/14"), ("ctrl+BackSpace", "127/14"),
                        ("alt+BackSpace", "0/14"),
                        ("Escape", "27/1"), ("shift+Escape", "27/1"), ("alt+Escape", "0/1")]:
        add(name, entry)


def function_and_editing_keys(add):
    """F1 to F12 and the cursor keys, alone and with Shift, Ctrl and Alt."""
    for i in range(12):
        plain = 59 + i if i < 10 else 133 + i - 10
        shift = 84 + i if i < 10 else 135 + i - 10
        ctrl = 94 + i if i < 10 else 137 + i - 10
        alt = 104 + i if i < 10 else 139 + i - 10
        f = "F%d" % (i + 1)
        for prefix, scan in [("", plain), ("shift+", shift), ("ctrl+", ctrl), ("alt+", alt)]:
            add(prefix + f, code(0, scan))
    editing = [("Up", 72, 141, 152), ("Down", 80, 145, 160), ("Left", 75, 115, 155), ("Right", 77, 116, 157),
               ("Home", 71, 119, 151), ("End", 79, 117, 159), ("Prior", 73, 132, 153), ("Next", 81, 118, 161),
               ("Insert", 82, 146, 162), ("Delete", 83, 147, 163)]
    for name, plain, ctrl, alt in editing:
        add(name, code(0, plain))
        add("shift+" + name, code(0, plain))
        add("ctrl+" + name, code(0, ctrl))
        add("alt+" + name, code(0, alt))


def keypad_keys(add):
    """The keypad's keys, with NumLock on and off as each needs."""
    pad_scans = [82, 79, 80, 81, 75, 76, 77, 71, 72, 73]
    for d in range(10):
        add("KP_%d" % d, code(ord(str(d)), pad_scans[d]), True)
    add("KP_Decimal", "46/83", True)
    for name, scan in [("KP_Home", 71), ("KP_Up", 72), ("KP_Prior", 73), ("KP_Left", 75), ("KP_Begin", 76),
                       ("KP_Right", 77), ("KP_End", 79), ("KP_Down", 80), ("KP_Next", 81), ("KP_Insert", 82),
                       ("KP_Delete", 83)]:
        add(name, code(0, scan), False)
    for numlock in (True, False):
        for name, ch, scan, ctrl, alt in [("KP_Add", "+", 78, "0/144", "0/78"),
                                          ("KP_Subtract", "-", 74, "0/142", "0/74"),
                                          ("KP_Multiply", "*", 55, "0/150", "0/55"),
                                          ("KP_Divide", "/", 224, "0/149", "0/164"),
                                          ("KP_Enter", "\r", 224, "10/224", "0/166")]:
            add(name, code(ord(ch), scan), numlock)
            add("ctrl+" + name, ctrl, numlock)
            add("alt+" + name, alt, numlock)


def keys():
    """(xdotool key, NumLock wanted or None, the PC's entry) for each key."""
    out = []
    def add(name, entry, numlock=None):
        out.append((name, numlock, entry))
    typing_keys(add)
    function_and_editing_keys(add)
    keypad_keys(add)
    return out


def terminal_command(*words):
    """A terminal's command line: WORDS, then the reader's."""
    return lambda reader: list(words) + reader


# Each terminal: its command line, how long to wait for what a key sends
# (some draw slowly under Xvfb), and the keys not typed there because the
# terminal acts on them in a way that disturbs the keys after (opening a
# screen, a view, a menu or its help); those count as kept by the terminal.
TERMINALS = {
    "xterm": dict(command=terminal_command("xterm", "-geometry", "100x30", "-e")),
    "kitty": dict(command=terminal_command("kitty", "-o", "initial_window_width=100c", "-o",
                                           "initial_window_height=30c", "-o", "remember_window_size=no")),
    # Its scrollback search, on Alt-S by default, would take the keys after it.
    "urxvt": dict(command=terminal_command("urxvt", "-geometry", "100x30", "-xrm",
                                           "URxvt.perl-ext-common: default,-searchable-scrollback", "-e")),
    # Ctrl with the keypad's * splits its view, starting the reader again.
    "konsole": dict(command=terminal_command("konsole", "--nofork", "-e"), wait=0.3,
                    keeps=["ctrl+KP_Multiply"]),
    # A VTE terminal; gnome-terminal would need its server on a session bus.
    # Without its menu bar Alt with a letter opens no menu; F1 opens its
    # help, F10 its menu, Shift-F10 the context menu (as in every GTK program).
    "vte": dict(command=terminal_command("xfce4-terminal", "--disable-server", "--hide-menubar",
                                         "--hide-toolbar", "--geometry", "100x30", "-x"),
                wait=0.2, keeps=["F1", "F10", "shift+F10"]),
    "alacritty": dict(command=terminal_command("alacritty", "-e"), wait=0.2),
    "st": dict(command=terminal_command("st", "-g", "100x30", "-e")),
    "zutty": dict(command=terminal_command("zutty", "-geometry", "100x30", "-e")),
    # Shift-F1 to Shift-F7 and Ctrl-F1 to Ctrl-F4 open, close and switch
    # screens and ptys of mlterm's own.
    "mlterm": dict(command=terminal_command("mlterm", "-g", "100x30", "-e"), wait=0.3,
                   keeps=["shift+F%d" % i for i in range(1, 8)] + ["ctrl+F%d" % i for i in range(1, 5)]),
    # On Wayland: in sway on its headless backend, with no key bindings,
    # typed into with wtype (which sends the keypad's keys as their own
    # symbols, so NumLock is not needed), as nobody where the tool runs as
    # root (wlroots will not run as root).
    "foot": dict(command=terminal_command("foot"), wayland=True, wait=0.2),
}


def lines(log):
    try:
        with open(log) as f:
            return f.read().split()
    except OSError:
        return []


def wtype_args(name):
    """wtype's arguments for an xdotool key name such as ctrl+shift+a."""
    parts = name.split("+")
    mods = [{"ctrl": "ctrl", "shift": "shift", "alt": "alt"}[m] for m in parts[:-1]]
    # Its keyboard lives only while it runs, and a key typed at once after
    # it was made, or with it gone at once after, is lost.
    args = ["-s", "30"]
    for m in mods:
        args += ["-M", m]
    args += ["-k", parts[-1]]
    for m in reversed(mods):
        args += ["-m", m]
    return args + ["-s", "100"]


def start(terminal, reader, log, env):
    """Starts the terminal running the reader; returns the process and how a key is typed there."""
    setup = TERMINALS[terminal]
    command = setup["command"](reader + [log])
    if not setup.get("wayland"):
        proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(log)
        window = subprocess.run(["xdotool", "search", "--sync", "--pid", str(proc.pid)], env=env,
                                capture_output=True, text=True).stdout.split()
        if not window:
            window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=env,
                                    capture_output=True, text=True).stdout.split()
        subprocess.run(["xdotool", "windowfocus", "--sync", window[-1]], env=env)
        state = {}

        def type_key(name, numlock):
            if numlock is not None and numlock != state.get("numlock"):
                subprocess.run(["numlockx", "on" if numlock else "off"], env=env)
                state["numlock"] = numlock
                time.sleep(0.1)
            subprocess.run(["xdotool", "key", name], env=env)
        return proc, type_key
    runtime = tempfile.mkdtemp(prefix="keys-wayland-", dir=os.path.dirname(log))
    as_user = []
    if os.getuid() == 0:
        os.chown(runtime, 65534, 65534)
        as_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
    wenv = dict(env, XDG_RUNTIME_DIR=runtime, HOME=runtime, WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                WLR_LIBINPUT_NO_DEVICES="1")
    wenv.pop("DISPLAY", None)
    config = os.path.join(runtime, "config")
    with open(config, "w") as f:
        f.write("exec %s\n" % shlex.join(command))
    proc = subprocess.Popen(as_user + ["sway", "-c", config], env=wenv, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    wait_for(log)
    sockets = [n for n in os.listdir(runtime) if n.startswith("wayland-") and not n.endswith(".lock")]
    wenv["WAYLAND_DISPLAY"] = sockets[0] if sockets else "wayland-0"

    def type_key(name, numlock):
        subprocess.run(as_user + ["wtype"] + wtype_args(name), env=wenv)
    return proc, type_key


def wait_for(log):
    for _ in range(100):
        if os.path.exists(log):
            break
        time.sleep(0.1)
    time.sleep(1.0)   # the start-up questions answered


def run(terminal, reader, env, raw):
    """Types every key; returns, for each, what the reader logged (entries, or with RAW the bytes)."""
    log = os.path.join(tempfile.mkdtemp(prefix="keys-"), "keys.log")
    os.chmod(os.path.dirname(log), 0o777)
    setup = TERMINALS[terminal]
    proc, type_key = start(terminal, [reader] + (["--bytes"] if raw else []), log, env)
    got = {}
    for name, want_numlock, _ in keys():
        if name in setup.get("keeps", []):
            continue
        before = len(lines(log))
        type_key(name, want_numlock)
        time.sleep(setup.get("wait", 0.12))
        got[(name, want_numlock)] = " ".join(l for l in lines(log)[before:] if l != "READY")
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
    shutil.rmtree(os.path.dirname(log), ignore_errors=True)
    return got


def check(terminal, reader, env, why):
    """Prints how many keys came right; for the rest what came (and with WHY, what the terminal sent)."""
    got = run(terminal, reader, env, False)
    sent = run(terminal, reader, env, True) if why else {}
    setup = TERMINALS[terminal]
    right, wrong = 0, []
    for name, numlock, want in keys():
        if name in setup.get("keeps", []):
            wrong.append((name, numlock, want, None))
        elif got[(name, numlock)] == want:
            right += 1
        else:
            wrong.append((name, numlock, want, got[(name, numlock)]))
    print("%s: %d of %d keys right" % (terminal, right, right + len(wrong)))
    by_bytes = {}
    for key, b in sent.items():
        if b:
            by_bytes.setdefault(b, []).append(key)
    for name, numlock, want, came in wrong:
        label = name + {True: " (NumLock on)", False: " (NumLock off)", None: ""}[numlock]
        if came is None:
            print("  %-36s not typed: the terminal acts on it" % label)
            continue
        line = "  %-36s want %-8s got %s" % (label, want, came or "(nothing)")
        if why:
            b = sent.get((name, numlock), "")
            others = [n for n, nl in by_bytes.get(b, []) if (n, nl) != (name, numlock)]
            line += "; sent %s" % (b or "nothing")
            if others:
                line += ", as " + ", ".join(others) + " do"
        print(line)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", default="build/key_reader")
    parser.add_argument("--why", action="store_true",
                        help="type the keys again, showing what the terminal sent for each that came wrong "
                             "and which other keys send the same")
    parser.add_argument("terminals", nargs="*", default=list(TERMINALS))
    args = parser.parse_args()
    reader = os.path.abspath(args.reader)
    display = ":%d" % (90 + os.getpid() % 9)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    env = dict(os.environ, DISPLAY=display, LANG="C.UTF-8")
    for name in ("TMUX", "STY", "COLORTERM", "TERM_PROGRAM", "VTE_VERSION", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    try:
        for terminal in args.terminals:
            check(terminal, reader, env, args.why)
    finally:
        xvfb.terminate()
    return 0


if __name__ == "__main__":
    sys.exit(main())
