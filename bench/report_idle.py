"""The report's section on idle: what each program costs while it waits for a key (wakeups, system
calls, CPU, bytes), at each of the places where the program waits."""
from figures import cell, idle, pick, table
from report_facts import IDLE_AT


def calls_seen(runs, prog, kind):
    calls = pick(runs.rounds[-1].get(prog), "idle", kind, "calls")
    if calls is None:
        return "-"
    return ", ".join(f"{k} {v}" for k, v in sorted(calls.items(), key=lambda kv: -kv[1])) or "none"


def idle_row(runs, prog, where, k):
    return (prog, where, *[cell(runs.vals(prog, idle(k, key)), d) for key, d in
                           (("wakeups_per_s", 1), ("syscalls_per_s", 1), ("cpu_us_per_s", 1), ("bytes", 0))],
            calls_seen(runs, prog, k))


def idle_section(f, w):
    s = f.data["idle_s"]
    w("## Idle")
    w("")
    w(f"While each program waits for a key: CPU from /proc/PID/task/*/schedstat (nanoseconds), wakeups as "
      f"context switches (voluntary and not, /proc/PID/task/*/status), both over {s:g} s; then system calls "
      f"over another {s:g} s under `strace -f -p` (after the first window, since attaching wakes the program; "
      f"the call each thread sits in when strace attaches began before the window and is not counted). "
      f"pay's splash and title wait in 100 ms steps of their own; everywhere else it waits for a key. "
      f"ncurses, which draws pay's pages, waits for a key everywhere; it and the peers are measured at their field.")
    w("")
    rows = [idle_row(f.runs, "pay", label, k) for k, label in IDLE_AT]
    for n in f.cols[1:] + (["busy poll"] if f.runs.has("busy poll") else []):
        where = {"ncurses": "the first question's field", "busy poll": "its line (bench/busy_poll.cpp)"}
        rows.append(idle_row(f.runs, n, where.get(n, "its input box"), "prompt"))
    w(table(["program", "waiting at", "wakeups/s", "system calls/s", "CPU (us/s)", "bytes sent",
             "calls seen (last run)"], rows))
    w("")
