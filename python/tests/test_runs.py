"""Runs from Python give the batch tool's bits: records, observables, frames and refused steps."""

import threading

import numpy as np
import pytest

import kinetarium as k
from conftest import LAW_NAMES, meeting_pair, mixed_record, read_bytes, run_cli, same_bits

STEPS = 300


@pytest.mark.parametrize("threads", [1, 2])
@pytest.mark.parametrize("law", LAW_NAMES)
def test_a_run_gives_the_batch_tools_record(tmp_path, mixed, law, threads):
    run_cli("run", mixed, "--law", law, "--steps", STEPS, "--threads", threads, "-o", tmp_path / "cli.miv")
    c = k.load(mixed)
    c.run(law, STEPS, threads=threads)
    c.save(tmp_path / "python.miv")
    expected = read_bytes(tmp_path / "cli.miv")
    assert read_bytes(tmp_path / "python.miv") == expected
    assert c.to_bytes() == expected
    assert c.step == STEPS
    # The close pair went at the first step; the raw flag byte 7 of slot 9 was kept.
    assert list(c.gravon[[5, 6, 8]]) == [0, 0, 7]


def test_the_fixture_moves_and_annihilates(mixed):
    c = k.load(mixed)
    before = c.to_bytes()
    c.run("e", 1)
    assert c.to_bytes() != before
    assert c.live == 9


@pytest.mark.parametrize("law", ["e", "sp"])
def test_many_short_runs_equal_one_long_one(tmp_path, mixed, law):
    run_cli("run", mixed, "--law", law, "--steps", 40, "-o", tmp_path / "cli.miv")
    c = k.load(mixed)
    for step in range(40):
        c.run(law, 1, threads=1 + step % 2)  # the threads may change from one call to the next
    c.run(law, 0)
    assert c.step == 40
    assert c.to_bytes() == read_bytes(tmp_path / "cli.miv")


def test_values_written_through_the_arrays_count_in_the_next_run(tmp_path, mixed):
    c = k.load(mixed)
    c.run("p", 5)
    c.X[0] += k.number("0.125")
    c.W[2] = "-0.25"
    c.gravon[4] = 1  # slot 5 comes back to life where its values are
    c.dt = "0.0005"
    c.save(tmp_path / "edited.miv")
    run_cli("run", tmp_path / "edited.miv", "--law", "p", "--steps", 20, "-o", tmp_path / "cli.miv")
    c.run("p", 20)
    assert c.to_bytes() == read_bytes(tmp_path / "cli.miv")


def test_a_copy_runs_apart_from_its_original(mixed):
    c = k.load(mixed)
    twin = c.copy()
    c.run("se", 10)
    assert twin.step == 0 and twin.to_bytes() == read_bytes(mixed)
    twin.run("se", 10)
    assert twin.to_bytes() == c.to_bytes() and twin.step == 10


def parse_csv(text):
    lines = text.splitlines()
    return lines[0].split(","), [line.split(",") for line in lines[1:]]


@pytest.mark.parametrize("steps, every", [(12, 1), (50, 7), (3, 5)])
def test_stats_hold_the_batch_tools_observables(mixed, steps, every):
    _, out, _ = run_cli("stats", mixed, "--law", "se", "--steps", steps, "--every", every)
    header, rows = parse_csv(out)
    table = k.load(mixed).stats("se", steps, every=every)
    assert list(table.dtype.names) == header
    assert len(table) == len(rows) == 1 + steps // every
    for row, cells in zip(table, rows):
        for name, cell in zip(header, cells):
            if name in ("step", "live"):
                assert row[name] == int(cell)
            elif cell == "":
                assert np.isnan(row[name])
            else:
                assert same_bits(row[name], k.number(cell)), (name, row[name], cell)


def test_stats_leave_missing_values_as_nan(tmp_path):
    one = mixed_record()
    for slot in range(1, 17):
        one.gravon(slot, 1 if slot == 3 else 0)
    table = k.load(one.save(tmp_path / "one.miv")).stats("zero", 2)
    assert (table["live"] == 1).all() and np.isnan(table["min_distance"]).all()
    assert not np.isnan(table["com_x"]).any()
    empty = k.Configuration().stats("e", 1)
    assert np.isnan(empty["com_x"]).all() and (empty["kinetic_energy"] == 0).all()


def test_stats_continue_the_step_count_and_the_configuration(mixed):
    c = k.load(mixed)
    c.run("e", 10)
    table = c.stats("e", 9, every=3)
    assert list(table["step"]) == [10, 13, 16, 19]
    assert same_bits(table["time"][1], np.longdouble(13) * c.dt)
    reference = k.load(mixed)
    reference.run("e", 19)
    assert c.to_bytes() == reference.to_bytes()
    now = c.observables()
    assert now["step"] == 19 and all(same_bits(now[name], table[-1][name]) for name in table.dtype.names[1:])


def parse_trajectory(text):
    """(step, positions) of each frame of an extended-XYZ trajectory."""
    lines = text.splitlines()
    frames, at = [], 0
    while at < len(lines):
        count = int(lines[at])
        step = int(lines[at + 1].split("step=")[1].split()[0])
        rows = [line.split()[1:4] for line in lines[at + 2:at + 2 + count]]
        frames.append((step, [[k.number(cell) for cell in row] for row in rows]))
        at += 2 + count
    return frames


def test_frames_hold_the_batch_tools_trajectory(tmp_path, mixed):
    run_cli("run", mixed, "--law", "sp", "--steps", 20, "--every", 6, "-o", tmp_path / "cli.miv",
            "--trajectory", tmp_path / "cli.xyz")
    expected = parse_trajectory((tmp_path / "cli.xyz").read_text())
    c = k.load(mixed)
    frames = list(c.frames("sp", 20, 6))
    assert [step for step, _ in frames] == [step for step, _ in expected] == [0, 6, 12, 18]
    for (_, positions), (_, rows) in zip(frames, expected):
        assert positions.dtype == np.longdouble and positions.shape == (len(rows), 3)
        assert all(same_bits(a, b) for a, b in zip(positions.ravel(), np.array(rows).ravel()))
    # The steps after the last frame were made too.
    assert c.to_bytes() == read_bytes(tmp_path / "cli.miv")


def test_a_refused_step_stops_where_the_batch_tool_stops(tmp_path):
    start = meeting_pair().save(tmp_path / "pair.miv")
    code, _, err = run_cli("run", start, "--law", "e", "--steps", 10, "-o", tmp_path / "cli.miv", check=False)
    assert code == 3
    c = k.load(start)
    with pytest.raises(k.StepRefused) as refused:
        c.run("e", 10)
    assert refused.value.step == 3 and refused.value.slots == (1, 2)
    assert refused.value.reason == "mivons 1 and 2 are at one place"
    assert err.startswith(f"kinetarium-cli: Step 3: {refused.value.reason};")
    assert str(refused.value) == "Step 3: mivons 1 and 2 are at one place; the configuration holds the state after step 2"
    assert c.step == 2
    assert c.to_bytes() == read_bytes(tmp_path / "cli.miv")


def test_refused_stats_keep_the_rows_up_to_the_last_good_state(tmp_path):
    start = meeting_pair().save(tmp_path / "pair.miv")
    c = k.load(start)
    with pytest.raises(k.StepRefused) as refused:
        c.stats("p", 10)
    assert list(refused.value.stats["step"]) == [0, 1, 2]
    assert c.step == 2


def test_an_overflow_names_the_mivon(tmp_path):
    huge = mixed_record().dt(np.finfo(np.longdouble).max).ann_on(0).slot("U", 2, np.longdouble(4))
    c = k.load(huge.save(tmp_path / "huge.miv"))
    with pytest.raises(k.StepRefused) as refused:
        c.run("zero", 5)
    assert refused.value.step == 1 and refused.value.slots == (2,)
    assert refused.value.reason == "the motion of mivon 2 is no longer finite (overflow)"
    assert c.step == 0 and c.to_bytes() == read_bytes(tmp_path / "huge.miv")


def test_configurations_run_side_by_side_in_threads(mixed):
    starts = [k.load(mixed) for _ in range(4)]
    expected = []
    for c, law in zip([s.copy() for s in starts], LAW_NAMES):
        c.run(law, 200)
        expected.append(c.to_bytes())
    failures = []

    def run(c, law):
        try:
            c.run(law, 200, threads=2)
        except Exception as error:  # reported below: an exception in a thread is otherwise lost
            failures.append(error)

    workers = [threading.Thread(target=run, args=(c, law)) for c, law in zip(starts, LAW_NAMES)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    assert failures == []
    assert [c.to_bytes() for c in starts] == expected
