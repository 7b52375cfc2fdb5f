"""The report's sections on screens: the bytes of the first screens and of typed digits, and the bytes of
every page of the ten-pass session against ncurses' for the same page."""
from figures import M, cell, good, pick, table


def bytes_section(f, w):
    runs = f.runs
    w("## Screens and bytes")
    w("")
    w("Bytes sent for each screen, up to 0.3 s without output after it began, and for each of nine digits typed "
      "one by one into the empty field (up to 50 ms of quiet after each). Then the size of the terminal set "
      "again as it was (TIOCSWINSZ with the same size) and a SIGWINCH sent: the bytes in the half second after, "
      "at the field. ncurses draws the same screens: pay's pages.")
    w("")
    show = [n for n in ("pay", "ncurses") if runs.has(n)]
    rows = [(label, *[cell(runs.vals(n, key), 0) for n in show])
            for key, label in (("splash_bytes", "first screen, the splash"),
                               ("title_bytes", "second screen, the title"),
                               ("question_bytes", "third screen, the first question"),
                               (M["digit_most"], "one typed digit, most of nine"),
                               (M["digit_total"], "nine typed digits, all together"),
                               ("resize_bytes", "the same size set again, and SIGWINCH"))]
    w(table(["bytes", *show], rows))
    w("")
    last = runs.rounds[-1]
    w("Bytes of each typed digit, last run: "
      + "; ".join(f"{n} {pick(last.get(n), 'digit_bytes')}" for n in show) + ".")
    if f.peers:
        w("The peers' input box: " + "; ".join(
            f"{n} {cell(runs.vals(n, 'screen_bytes'), 0)} bytes, {cell(runs.vals(n, 'resize_bytes'), 0)} bytes "
            f"after the same size and SIGWINCH" for n in f.peers) + ".")
    w("")


def page_rows(sc):
    """A row for each screen of the ten-pass session (all typing in a field as one), and the whole."""
    rows, seen = [], {}
    for i, label in enumerate(sc["labels"]):
        seen.setdefault(label, []).append(i)
    for label, at in seen.items():
        def fig(key):
            vals = [sc[key][i] for i in at]
            if None in vals:
                return "-"
            if label == "":
                return f"most {max(vals)}, {sum(vals):,} in all"
            return f"{vals[0]:,}" if len(vals) == 1 else f"{vals[0]:,} ({sum(vals):,} in all)"
        over = [i for i in at if sc["ncurses"][i] is not None and sc["off"][i] > sc["ncurses"][i]]
        rows.append((label or "typing in a field (a digit, the sign, BackSpace), a key", len(at), fig("off"),
                     fig("ncurses"),
                     "yes" if not over else f"**no**: {len(over)} of {len(at)}, most "
                     f"+{max(sc['off'][i] - sc['ncurses'][i] for i in over)}"))
    total = [sum(sc[k]) if None not in sc[k] else None for k in ("off", "ncurses")]
    rows.append(("the whole session", len(sc["off"]), *[f"{t:,}" if t is not None else "-" for t in total],
                 "yes" if total[1] is not None and total[0] <= total[1] else "no"))
    return rows


def pages_section(f, w):
    sc = f.sc
    if not sc:
        return
    start = [None if a is None else a - sc["off"][0] for a in f.runs.vals("pay", "splash_bytes")]
    w(f"## Screens of a {f.passes}-pass session")
    w("")
    w(f"Every page of a session of {f.passes} passes: the splash, the title, the three questions with "
      "their answers typed (the first pass with a field's error message: `7`, BackSpace, `-1` and Enter, a key, "
      "then the field put right), the space-bar pause, the report and the continue prompt, and at the end No "
      f"and the closing's two pages; {len(sc['off'])} pages (the keys of tools/session.h). pay's figures are the "
      "renderer's own: what term_output::RENDER sends for each page from the one before (bench/pay_pages.cpp, "
      "the program on the scripted console), for an xterm-256color (16 colours, back-colour erase, "
      "erase-characters, line insert and delete). ncurses' figures are what curses_pages sent for the same page in its pseudo-terminal (the "
      "median of the runs). Its splash holds what initscr sends once (the alternate screen, the keypad, the "
      "scroll region); pay's splash here holds none of what pay sends once at start (its keypad, Meta-key and "
      "mouse modes" + (f": {cell(start, 0)} bytes in its terminal session, its first screen there less the "
                        "renderer's" if good(start) else "") + ").")
    w("")
    w(table(["page", "times", "pay", "ncurses", "at most ncurses"], page_rows(sc)))
    w("")
    w("A screen that comes more than once shows the bytes of its first time and of all its times together; "
      "the last column compares every time on its own.")
    w("")
