"""The report's section on size changes: one change and back, and a storm of 100, with their bytes, CPU
and settling time, and whether the screen was right afterwards."""
from figures import M, cell, med, pick, table


def storm_section(f, w):
    runs = f.runs
    w("## Size changes")
    w("")
    w("At the first question (the peers' input box): the terminal's size set to 81x26 and back to 80x25, one "
      "change at a time, each followed by 0.3 s of quiet (the second is a whole redraw at the size the storm "
      "ends on); then a storm of 100 size changes, 81x26 and 80x25 in turn 1 ms apart, ending on 80x25, as a "
      "window being dragged (the kernel sends each SIGWINCH): its bytes and CPU (schedstat) up to 0.3 s of quiet "
      "after it, the time from its last change to its last byte, and whether the screen then shows the question "
      "(read back through libvterm).")
    w("")
    cols = [n for n in f.cols if any(pick(r.get(n), "storm") for r in runs.rounds)]

    def row(label, *path, d=0):
        return (label, *[cell(runs.vals(n, *path), d) for n in cols])

    rows = [row("one change, to 81x26: bytes", "storm", "one_bytes"),
            row("one change back, to 80x25 (a full redraw): bytes", "storm", "redraw_bytes"),
            row("storm of 100: bytes", "storm", "storm_bytes"),
            row("storm of 100: in full redraws", M["storm_redraws"], d=1),
            row("storm of 100: CPU (ms)", "storm", "storm_cpu_ms", d=2),
            row("storm of 100: last byte after the last change (ms)", "storm", "settle_ms", d=1),
            ("storm of 100: the screen right afterwards", *[runs.count(n, "storm", "right") for n in cols])]
    w(table(["figure", *cols], rows))
    w("")
    still = [n for n in cols if med(runs.vals(n, "storm", "redraw_bytes")) == 0]
    if still:
        w(", ".join(still) + " sent nothing after the first change, neither for the change back nor for the storm: "
          "the screen stays as drawn for 81x26.")
        w("")
