#!/usr/bin/env python3
"""Types PC keys into real X terminals and checks what the terminal front end
makes of them.

Under Xvfb, each terminal named (xterm, kitty, urxvt; all by default) runs
build/key_reader, which writes every keyboard-buffer entry it gets as
"character/scan"; xdotool types the keys one at a time, with NumLock set as
the key needs. Each key's entries are compared with what a PC BIOS gives for
it. Prints per terminal how many came right and, for the rest, what came.

Needs the Debian packages xvfb, xdotool, numlockx and the terminals; it is a
check by hand, not a test (the terminals keep some keys for themselves).

    python3 tools/key_check.py [--reader build/key_reader] [TERMINAL ...]
"""
import argparse
import os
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

TERMINALS = {
    "xterm": lambda reader, log: ["xterm", "-geometry", "100x30", "-e", reader, log],
    "kitty": lambda reader, log: ["kitty", "-o", "initial_window_width=100c", "-o", "initial_window_height=30c",
                                  "-o", "remember_window_size=no", reader, log],
    # Its scrollback search, on Alt-S by default, would take the keys after it.
    "urxvt": lambda reader, log: ["urxvt", "-geometry", "100x30", "-xrm",
                                  "URxvt.perl-ext-common: default,-searchable-scrollback", "-e", reader, log],
}


def lines(log):
    try:
        with open(log) as f:
            return f.read().split()
    except OSError:
        return []


def check(terminal, reader, env):
    log = tempfile.mktemp(prefix="keys-", suffix=".log")
    proc = subprocess.Popen(TERMINALS[terminal](reader, log), env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(log):
            break
        time.sleep(0.1)
    time.sleep(1.0)   # the start-up questions answered
    window = subprocess.run(["xdotool", "search", "--sync", "--pid", str(proc.pid)], env=env,
                            capture_output=True, text=True).stdout.split()
    if not window:
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", terminal], env=env,
                                capture_output=True, text=True).stdout.split()
    subprocess.run(["xdotool", "windowfocus", "--sync", window[-1]], env=env)
    right, wrong = 0, []
    numlock = None
    for name, want_numlock, want in keys():
        if want_numlock is not None and want_numlock != numlock:
            subprocess.run(["numlockx", "on" if want_numlock else "off"], env=env)
            numlock = want_numlock
            time.sleep(0.1)
        before = len(lines(log))
        subprocess.run(["xdotool", "key", name], env=env)
        time.sleep(0.12)
        got = " ".join(lines(log)[before:])
        if got == want:
            right += 1
        else:
            wrong.append((name, want, got))
    proc.terminate()
    proc.wait(timeout=10)
    os.unlink(log)
    return right, wrong


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", default="build/key_reader")
    parser.add_argument("terminals", nargs="*", default=list(TERMINALS))
    args = parser.parse_args()
    reader = os.path.abspath(args.reader)
    display = ":%d" % (90 + os.getpid() % 9)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    env = dict(os.environ, DISPLAY=display, LANG="C.UTF-8")
    for name in ("TMUX", "STY", "COLORTERM"):
        env.pop(name, None)
    try:
        for terminal in args.terminals:
            right, wrong = check(terminal, reader, env)
            print("%s: %d of %d keys right" % (terminal, right, right + len(wrong)))
            for name, want, got in wrong:
                print("  %-22s want %-8s got %s" % (name, want, got or "(nothing)"))
    finally:
        xvfb.terminate()
    return 0


if __name__ == "__main__":
    sys.exit(main())
