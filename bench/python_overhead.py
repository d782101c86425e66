#!/usr/bin/python3
"""What driving a run from Python costs against the batch tool, on one thread.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_overhead.py build/kinetarium-cli

For the easy square (4 mivons, the cheapest step, where overhead shows most) and a random cloud of
48 (the dearest), each under the E law: the time per step of one long batch run (its start-up and
files subtracted), of c.run(law, 1) called once per step, and of c.run(law, 1000). Times are
processor time (what a busy machine's other work leaves out), each the best of several rounds,
interleaved, so that a shared machine disturbs the ratios little; its load is printed with them.
"""

import os
import resource
import subprocess
import sys
import tempfile
import time

import kinetarium as k

ROUNDS = 7


def children_seconds():
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    return used.ru_utime + used.ru_stime


def cli_seconds(cli, start, steps, output):
    began = children_seconds()
    subprocess.run([cli, "run", start, "--law", "e", "--steps", str(steps), "--threads", "1", "--quiet",
                    "-o", output], check=True)
    return children_seconds() - began


def python_seconds(start, steps, per_call):
    c = k.load(start)
    began = time.process_time()
    for _ in range(steps // per_call):
        c.run("e", per_call, threads=1)
    return time.process_time() - began


def measure(cli, start, steps, output):
    best = {"cli start": float("inf"), "cli": float("inf"), "python 1": float("inf"), "python 1000": float("inf")}
    for _ in range(ROUNDS):
        best["cli start"] = min(best["cli start"], cli_seconds(cli, start, 0, output))
        best["cli"] = min(best["cli"], cli_seconds(cli, start, steps, output))
        best["python 1"] = min(best["python 1"], python_seconds(start, steps // 10, 1) * 10)
        best["python 1000"] = min(best["python 1000"], python_seconds(start, steps, 1000))
    cli_step = (best["cli"] - best["cli start"]) / steps
    return {
        "batch tool, per step (us)": cli_step * 1e6,
        "batch tool, start-up and files (ms)": best["cli start"] * 1e3,
        "c.run(law, 1) per step (us)": best["python 1"] / steps * 1e6,
        "c.run(law, 1000) per step (us)": best["python 1000"] / steps * 1e6,
        "ratio, 1 step per call": best["python 1"] / steps / cli_step,
        "ratio, 1000 steps per call": best["python 1000"] / steps / cli_step,
    }


def main():
    cli = sys.argv[1] if len(sys.argv) > 1 else "kinetarium-cli"
    with tempfile.TemporaryDirectory() as folder:
        square = os.path.join(folder, "square.miv")
        cloud = os.path.join(folder, "cloud.miv")
        subprocess.run([cli, "new", square], check=True)
        subprocess.run([cli, "new", cloud, "--figure", "random", "--count", "48", "--radius", "3"], check=True)
        output = os.path.join(folder, "out.miv")
        print("load before:", os.getloadavg())
        for name, start, steps in (("easy square, 4 mivons", square, 200_000), ("random cloud, 48 mivons", cloud, 10_000)):
            print(f"{name}, {steps} steps:")
            for label, value in measure(cli, start, steps, output).items():
                print(f"  {label:40} {value:10.3f}")
        print("load after:", os.getloadavg())


if __name__ == "__main__":
    main()
