"""The library's benchmarks for the performance report: every Google Benchmark program build/*_bench,
its runs returned as plain data (Google Benchmark's own JSON records, by benchmark name)."""
import json, os, subprocess, sys


def run_google(build, reps):
    """Every build/*_bench program, REPS repetitions each, interleaved at random; the runs by
    benchmark name, in repetition order, and the programs run."""
    results, progs = {}, []
    for name in sorted(os.listdir(build)):
        path = os.path.join(build, name)
        if name.endswith("_bench") and os.access(path, os.X_OK) and os.path.isfile(path):
            progs.append(name)
            print(f"running {name}", file=sys.stderr, flush=True)
            out = subprocess.run([path, "--benchmark_format=json", f"--benchmark_repetitions={reps}",
                                  "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.1"],
                                 capture_output=True, text=True, timeout=600).stdout
            try:
                data = json.loads(out)
            except json.JSONDecodeError:
                continue
            for b in data.get("benchmarks", []):
                if b.get("run_type") == "iteration":
                    results.setdefault(b["run_name"], []).append(b)
    for runs in results.values():
        runs.sort(key=lambda b: b.get("repetition_index", 0))
    return {"results": results, "programs": progs}
