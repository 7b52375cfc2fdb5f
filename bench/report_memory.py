"""The report's section on memory: the peak resident memory of each program's session."""
from figures import cell, table


def memory_section(f, w):
    runs, n_passes = f.runs, f.data["passes"]
    w("## Memory")
    w("")
    w("Peak resident memory (VmHWM of /proc/PID/status). pay's session is the whole of the above: the splash, the "
      f"title, the typing at the first question, then {f.passes} passes of the three questions, the pause, the "
      "report and the continue prompt (the peak is read at the last continue prompt; the stack of saved windows "
      "is full after the eighth report). ncurses goes through the same session, drawing pay's pages; the peers "
      "show their input box and take the keys: their figures are those of much less work.")
    w("")
    reached = (f"{sum(1 for v in runs.vals('pay', 'passes') if v == n_passes)} of {len(runs.rounds)} runs reached "
               "the last continue prompt" if all(runs.vals("pay", "passes_checked"))
               else "the screens were not read back")
    rows = [("pay, after one pass", cell(runs.vals("pay", "hwm_one_pass_kb"), 0), ""),
            (f"pay, after {f.passes} passes", cell(runs.vals("pay", "hwm_kb"), 0), reached)]
    for n in f.cols[1:]:
        rows.append((n, cell(runs.vals(n, "hwm_kb"), 0), "the same session, pay's pages drawn" if n == "ncurses"
                     else "its input box and the keys"))
    if f.curses:
        rows.append(("pay / ncurses, within each run", cell(runs.ratios("pay", "ncurses", "hwm_kb"), 2, "x"),
                     "goal: at most 1.10x"))
    w(table(["peak memory (KB)", "figure", ""], rows))
    w("")
