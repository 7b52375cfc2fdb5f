"""The report's section on start-up: launch to the first byte, the first drawing byte and the whole first
frame on each terminal, less the harness's floor, and what each program asked before it drew."""
from figures import cell, good, table


def startup_section(f, w):
    up, terms = f.up, f.terms
    if not terms:
        return
    names = [c for c in ("pay", "ncurses", *f.data["peers"], "floor") if c in up[terms[0]]]
    n = len(good(f.launches(terms[0], "pay", "drawing_ms")))
    w("## Start-up")
    w("")
    w(f"{n} launches of each program on each terminal, every program and terminal taken in turn, in an order "
      "that turns from launch to launch. The terminals: *answering* (the harness answers the questions at once, "
      "as xterm 379 does: above), *silent* (it answers nothing: a terminal that knows none of the questions, or "
      "a link that loses them) and *silent over SSH* (the same, with SSH_CONNECTION set, as a program started "
      "over a remote login has it). Each launch is timed from just before its pseudo-terminal is opened. The "
      "**first byte** is the first the program sends, whatever it is (a question to the terminal as well). The "
      "**first drawing byte** is the first byte of the first character or control sequence that changes what "
      "the screen shows: a printable character; an erase (ED, EL, ECH, DECSED, DECSEL); an insert, delete, "
      "repeat or scroll (ICH, DCH, IL, DL, DECIC, DECDC, REP, SU, SD, SL, SR); a rectangle filled or erased "
      "(DECFRA, DECERA, DECSERA); a switch of the alternate screen, of column mode or of reverse video (private "
      "modes 47, 1047, 1049, 3, 5); RIS or DECALN. Whatever comes before it is passed "
      "over, wherever it stands: the questions (CSI ? u, CSI > q, CSI > c, CSI c, CSI ? 4 m, CSI ? 67 $ p and "
      "the others that ask: DA3, DSR, DECRQM, XTWINOPS reports, XTGETTCAP, DECRQSS, OSC colour queries) and "
      "the settings that change no cell (keypad, mouse and keyboard modes, colours and attributes, cursor "
      "motion and shape, the scroll region, titles, character sets). Its time is that of the harness's read "
      "that holds it: the harness reads as soon as output comes, so a program's one write is one read, and "
      "sequences written together share a time. The first frame ends when no byte has come for 100 ms once "
      "the drawing has begun; its time is that of its last byte. The floor is what the harness itself takes, "
      "from just before the pseudo-terminal through the fork and the exec to the first byte of a program that "
      "draws at once (bench/busy_poll.cpp, linked statically); a program's own start-up is its time less the "
      "floor's in the same turn on the same terminal (below zero: within the noise).")
    w("")
    rows = []
    for term in terms:
        def row(label, key, less=False):
            return (f"{term}: {label}", *[(cell(f.less_floor(term, c, key), 2) if c != "floor" else "") if less
                                          else cell(f.launches(term, c, key), 2) for c in names])
        rows += [row("launch to first byte (ms)", "first_ms"),
                 row("launch to first drawing byte (ms)", "drawing_ms"),
                 row("launch to the whole first frame (ms)", "frame_ms"),
                 row("first drawing byte, less the floor (ms)", "drawing_ms", True),
                 row("whole first frame, less the floor (ms)", "frame_ms", True),
                 (f"{term}: the first drawing byte in the first read",
                  *[f"{sum(1 for v in f.launches(term, c, 'reads_before') if v == 0)} of "
                    f"{len(good(f.launches(term, c, 'reads_before')))}" for c in names])]
    w(table(["figure", *names], rows))
    w("")
    for term in terms:
        asked = []
        for c in names:
            last = next((r for r in reversed(up[term].get(c, [])) if r), None)
            if last and last["asked"]:
                k = last["reads_before"]
                asked.append(f"{c} asked {', '.join(last['asked'])}, "
                             + ("all in the read that drew" if k == 0 else
                                f"in {k} read{'s' if k != 1 else ''} before the one that drew"))
        missing = [c for c in names if not good(f.launches(term, c, "drawing_ms"))]
        w(f"Before the first drawing byte on {f.term_label[term]}, last launch: "
          + ("; ".join(asked) + "; the others asked nothing." if asked else "no program asked anything.")
          + (f" No drawing within 5 s: {', '.join(missing)}." if missing else ""))
        w("")
