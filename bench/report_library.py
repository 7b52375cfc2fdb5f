"""The report's sections on the library (the Google Benchmark figures) and on the naive forms (the
program's ways beside the plain way of doing the same job)."""
from figures import cell, idle, table


def library_section(f, w):
    t = f.bench
    w("## Library")
    w("")
    w("Google Benchmark programs `build/*_bench` (" + ", ".join(f.data["google"]["programs"]) + "); CPU time per "
      "operation over five repetitions, interleaved at random.")
    w("")
    rows = [("REAL_TO_STR(x, 2), money values", t("BM_REAL_TO_STR_2")),
            ("std::to_chars(x, fixed, 2)", t("BM_TO_CHARS_FIXED_2")),
            ("std::to_chars(x, fixed, 2) into a std::string", t("BM_TO_CHARS_FIXED_2_STRING")),
            ("REAL_TO_STR / to_chars, within each repetition", cell(f.conversion(), 2, "x")),
            ("FIXED_TEXT(x, 2, 12), a report figure", t("BM_FIXED_TEXT_2_W12"))]
    adapters = (("VGA", 0), ("CGA", 1), ("MONO", 2))
    for label, name in (("MKWIN, report window, saving what it covers", "BM_MKWIN_SAVING"),
                        ("MKWIN, report window on a full stack", "BM_MKWIN_FULL_STACK"),
                        ("PARTSAVE + PARTRESTORE, whole screen", "BM_PARTSAVE_PARTRESTORE_FULL_SCREEN")):
        rows += [(f"{label}, {a}", t(f"{name}/{i}")) for a, i in adapters]
    for a, i in adapters[:2]:
        rows.append((f"FASTWRITE, 80 characters, {a}" + (" (retrace wait per access)" if a == "CGA" else ""),
                     t(f"BM_FASTWRITE_80/{i}")))
    rows.append(("RENDER, one typed digit, diff", t("BM_RENDER_TYPED_DIGIT_DIFF", 9)))
    rows.append(("RENDER, one typed digit, full repaint", t("BM_RENDER_TYPED_DIGIT_FULL_REPAINT", 9)))
    w(table(["benchmark", "time"], rows))
    w("")


def naive_section(f, w):
    runs = f.runs
    w("## The naive forms")
    w("")
    w("What the program's ways save, each beside the plain way of doing the same job.")
    w("")

    def counter(name, key):
        return cell([b.get(key) for b in f.gb.get(name, [])], 1)

    diff, full = "BM_RENDER_TYPED_DIGIT_DIFF", "BM_RENDER_TYPED_DIGIT_FULL_REPAINT"
    rows = [("idle CPU at a prompt (us per second)", cell(runs.vals("pay", idle("prompt", "cpu_us_per_s"))),
             "a plain busy poll, bench/busy_poll.cpp, same sessions",
             cell(runs.vals("busy poll", idle("prompt", "cpu_us_per_s")), 0)),
            ("bytes per typed digit, mean of nine (renderer)", counter(diff, "bytes_per_digit"),
             "a full repaint on every update (RENDER from an unknown screen)", counter(full, "bytes_per_digit")),
            ("bytes per typed digit, most of nine (renderer)", counter(diff, "most_bytes"),
             "a full repaint on every update", counter(full, "most_bytes"))]
    for label, i in (("title", 1), ("first question", 2)):
        rows.append((f"bytes of the {label} screen (renderer)", counter(f"BM_RENDER_SCREEN/screen:{i}/full:0", "bytes"),
                     "drawn from an unknown screen", counter(f"BM_RENDER_SCREEN/screen:{i}/full:1", "bytes")))
    w(table(["figure", "pay", "naive form", "naive"], rows))
    w("")
    w("The renderer's figures come from build/render_bench: the program's own screens from a scripted run of the "
      "harness's keys (tools/session.h), rendered for an xterm-256color with the program's renderer, "
      "term_output::RENDER; the terminal figures above count what the program really sent. A full repaint costs "
      "little on a screen change (one erase clears the old screen), but every update pays it again.")
    w("")
