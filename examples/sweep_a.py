#!/usr/bin/python3
"""Sweeps the potential parameter A over a grid: runs a configuration once per value of A and
writes what each run ends with to a CSV file, and a plot when matplotlib is installed.

    python3 examples/sweep_a.py                      # a ring of 12, A from 1 to 10, E law
    python3 examples/sweep_a.py square.miv --law p --steps 5000 --from 2 --to 8 --values 25 -o p.csv

Each value of A is a text, read as the batch tool reads --A, so the grid holds the 80-bit values
nearest the decimals it prints, not the doubles nearest them.
"""

import argparse
import csv
import decimal
import sys

import kinetarium as k

COLUMNS = ("A", "steps", "refused", "live", "kinetic_energy", "momentum", "max_speed", "min_distance")


def grid(start, stop, values):
    """values evenly spaced decimals from start to stop, as exact texts."""
    first, last = decimal.Decimal(start), decimal.Decimal(stop)
    if values == 1:
        return [str(first)]
    return [str(first + (last - first) * i / (values - 1)) for i in range(values)]


def sweep(start, law, steps, a_values):
    """One row per value of A: the observables that the run ends with."""
    rows = []
    for a in a_values:
        c = start.copy()
        live = c.gravon != 0
        c.A[live] = k.number(a)
        refused = ""
        try:
            c.run(law, steps)
        except k.StepRefused as stop:
            refused = stop.reason
        last = c.observables()
        rows.append({"A": a, "steps": c.step, "refused": refused, "live": int(last["live"]),
                     **{name: str(last[name]) for name in COLUMNS[4:]}})
    return rows


def plot(rows, path, law):
    try:
        import matplotlib
    except ImportError:
        print("matplotlib is not installed: no plot (Debian: apt install python3-matplotlib)", file=sys.stderr)
        return False
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    a = [float(row["A"]) for row in rows]
    figure, axes = plt.subplots(2, 1, sharex=True, figsize=(7, 6))
    axes[0].plot(a, [float(row["kinetic_energy"]) for row in rows], "o-")
    axes[0].set_ylabel("kinetic energy")
    axes[1].plot(a, [float(row["min_distance"] or "nan") for row in rows], "o-")
    axes[1].set_ylabel("closest approach")
    axes[1].set_xlabel("A")
    axes[0].set_title(f"after {rows[0]['steps']} steps under the {law.upper()} law")
    figure.tight_layout()
    figure.savefig(path)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input", nargs="?", help="configuration to start from (default: a ring of 12)")
    parser.add_argument("--law", default="e", choices=k.LAWS)
    parser.add_argument("--steps", type=int, default=2000)
    parser.add_argument("--from", dest="start", default="1")
    parser.add_argument("--to", dest="stop", default="10")
    parser.add_argument("--values", type=int, default=10)
    parser.add_argument("-o", "--output", default="sweep.csv")
    parser.add_argument("--plot", default=None, help="the plot's PNG (default: the CSV's name with .png)")
    options = parser.parse_args()

    start = k.load(options.input) if options.input else k.figure("ring", count=12, radius="1")
    rows = sweep(start, options.law, options.steps, grid(options.start, options.stop, options.values))
    with open(options.output, "w", newline="") as file:
        writer = csv.DictWriter(file, fieldnames=COLUMNS)
        writer.writeheader()
        writer.writerows(rows)
    picture = options.plot or options.output.removesuffix(".csv") + ".png"
    if plot(rows, picture, options.law):
        print(f"wrote {options.output} and {picture}")
    else:
        print(f"wrote {options.output}")


if __name__ == "__main__":
    main()
