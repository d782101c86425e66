"""The sweep example runs and writes what a direct run of each configuration gives."""

import csv
import importlib.util
import os
import subprocess
import sys

import kinetarium as k
from conftest import mixed_record, same_bits

EXAMPLE = os.path.join(os.environ.get("KINETARIUM_EXAMPLES", "examples"), "sweep_a.py")


def test_the_sweep_writes_one_row_per_value_of_a(tmp_path):
    start = mixed_record().save(tmp_path / "start.miv")
    output = tmp_path / "sweep.csv"
    done = subprocess.run([sys.executable, EXAMPLE, start, "--law", "p", "--steps", "30", "--from", "1",
                           "--to", "2", "--values", "5", "-o", output], capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    with open(output, newline="") as file:
        rows = list(csv.DictReader(file))
    assert [row["A"] for row in rows] == ["1", "1.25", "1.5", "1.75", "2"]
    for row in rows:
        c = k.load(start)
        c.A[c.gravon != 0] = row["A"]
        c.run("p", 30)
        last = c.observables()
        assert int(row["steps"]) == 30 and row["refused"] == "" and int(row["live"]) == last["live"]
        for name in ("kinetic_energy", "momentum", "max_speed", "min_distance"):
            assert same_bits(k.number(row[name]), last[name]), name
    has_matplotlib = importlib.util.find_spec("matplotlib") is not None
    assert (tmp_path / "sweep.png").exists() == has_matplotlib
