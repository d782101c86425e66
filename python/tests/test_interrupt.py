"""Ctrl+C during a long run raises KeyboardInterrupt after a whole step, the state consistent."""

import os
import signal
import subprocess
import sys

import pytest

from conftest import read_bytes, run_cli

# Runs until interrupted, then saves what it reached and prints its step count.
LONG_RUN = """
import sys
import kinetarium as k
c = k.load(sys.argv[1])
kind, out = sys.argv[2], sys.argv[3]
print("running", flush=True)
try:
    if kind == "run":
        c.run("se", 2_000_000_000, threads=int(sys.argv[4]))
    elif kind == "archive":
        c.run("se", 2_000_000_000, threads=int(sys.argv[4]), archive=out + ".mivt", archive_every=500)
    elif kind == "stats":
        c.stats("se", 2_000_000_000, every=1000)
    else:
        for step, positions in c.frames("se", 2_000_000_000, every=1000):
            pass
except KeyboardInterrupt:
    c.save(out)
    print(c.step, flush=True)
    sys.exit(0)
print("the run ended without an interrupt", flush=True)
sys.exit(1)
"""


def interrupted(script, *args):
    """Runs a script in a child interpreter, presses Ctrl+C once it has said "running" and half a
    second has passed, and gives what it printed after that; it must end with status 0."""
    child = subprocess.Popen([sys.executable, "-c", script, *map(str, args)], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=os.environ)
    try:
        assert child.stdout.readline() == "running\n"
        # Let the run get going: a step of 48 mivons takes well under a millisecond.
        subprocess.run(["sleep", "0.5"])
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=60)
    finally:
        child.kill()
    assert child.returncode == 0, out + err
    return out


@pytest.mark.parametrize("kind, threads", [("run", 1), ("run", 2), ("stats", 1), ("frames", 1), ("archive", 2)])
def test_ctrl_c_stops_a_long_run_after_a_whole_step(tmp_path, kind, threads):
    start = tmp_path / "cloud.miv"
    run_cli("new", start, "--figure", "random", "--count", "48", "--seed", "5", "--speed", "0.05")
    reached = tmp_path / "reached.miv"
    steps = int(interrupted(LONG_RUN, start, kind, reached, threads).split()[0])
    assert steps > 0
    # The state reached is the batch tool's state after as many steps: whole steps, nothing torn.
    run_cli("run", start, "--law", "se", "--steps", steps, "-o", tmp_path / "cli.miv")
    assert read_bytes(reached) == read_bytes(tmp_path / "cli.miv")
    if kind == "archive":
        # The archive ends with the state reached, as the batch tool's archive of as many steps.
        run_cli("run", start, "--law", "se", "--steps", steps, "-o", tmp_path / "cli.miv", "--archive",
                tmp_path / "cli.mivt", "--archive-every", 500)
        assert read_bytes(f"{reached}.mivt") == read_bytes(tmp_path / "cli.mivt")


# Runs into a FIFO that nobody reads, until interrupted.
WAITING_RUN = """
import sys
import kinetarium as k
c = k.load(sys.argv[1])
print("running", flush=True)
try:
    c.run("e", 10, archive=sys.argv[2])
except KeyboardInterrupt:
    print("KeyboardInterrupt", c.step, flush=True)
"""


def test_ctrl_c_stops_the_wait_for_a_fifos_reader(tmp_path):
    start = tmp_path / "square.miv"
    run_cli("new", start)
    fifo = tmp_path / "run.fifo"
    os.mkfifo(fifo)
    assert interrupted(WAITING_RUN, start, fifo).split() == ["KeyboardInterrupt", "0"]  # no step was made
