"""Timelines from Python: an archived run writes the batch tool's bytes, and `at` restores its steps."""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import warnings

import pytest

import kinetarium as k
import kinetarium.configuration
from conftest import meeting_pair, read_bytes, run_cli


def cli_archive(tmp_path, start, law, steps, every, threads=1):
    """The archive and result that `kinetarium-cli run --archive` writes for a run."""
    archive, result = tmp_path / "cli.mivt", tmp_path / "cli.miv"
    code, _, err = run_cli("run", start, "--law", law, "--steps", steps, "--threads", threads, "--archive", archive,
                           "--archive-every", every, "-o", result, check=False)
    return code, err, read_bytes(archive), read_bytes(result)


@pytest.fixture
def one_step_slices(monkeypatch):
    """Runs go in slices of one step each, as when every step is slow or the machine is busy."""
    monkeypatch.setattr(kinetarium.configuration, "_SLICE_MICROSECONDS", 1)


@pytest.mark.parametrize("law, steps, every, threads", [("se", 60, 7, 1), ("e", 40, 1000, 2), ("sp", 33, 1, 2)])
@pytest.mark.parametrize("slices", ["whole", "one step each"])
def test_an_archived_run_writes_the_batch_tools_archive(tmp_path, mixed, request, law, steps, every, threads, slices):
    if slices == "one step each":
        request.getfixturevalue("one_step_slices")
    code, _, archive, result = cli_archive(tmp_path, mixed, law, steps, every, threads)
    assert code == 0
    c = k.load(mixed)
    c.run(law, steps, threads=threads, archive=tmp_path / "python.mivt", archive_every=every)
    assert read_bytes(tmp_path / "python.mivt") == archive
    assert c.to_bytes() == result
    # The fixture's close pair annihilates at the first step: the archive holds the event.
    run_cli("verify", tmp_path / "python.mivt")
    _, info, _ = run_cli("info", tmp_path / "python.mivt")
    assert "annihilations: 1" in info


def test_a_refused_step_ends_the_archive_as_the_batch_tool_ends_it(tmp_path):
    start = meeting_pair().save(tmp_path / "pair.miv")
    code, _, archive, result = cli_archive(tmp_path, start, "e", 10, 1)
    assert code == 3
    c = k.load(start)
    with pytest.raises(k.StepRefused):
        c.run("e", 10, archive=tmp_path / "python.mivt", archive_every=1)
    assert read_bytes(tmp_path / "python.mivt") == archive
    assert c.step == 2 and c.to_bytes() == result


def test_an_archive_continues_the_step_count(tmp_path, mixed):
    c = k.load(mixed)
    c.run("p", 15)
    c.run("p", 20, archive=tmp_path / "later.mivt", archive_every=4)
    _, info, _ = run_cli("info", tmp_path / "later.mivt")
    assert info.splitlines()[0] == "steps 15 to 35"
    for step in (15, 16, 24, 35):
        assert k.at(tmp_path / "later.mivt", step).step == step
    assert k.at(tmp_path / "later.mivt", 35).to_bytes() == c.to_bytes()


def test_at_restores_what_the_batch_tools_at_restores(tmp_path, mixed):
    archive = tmp_path / "run.mivt"
    k.load(mixed).run("se", 50, archive=archive, archive_every=16)
    for step in (0, 1, 15, 16, 17, 49, 50):
        run_cli("at", archive, "--step", step, "-o", tmp_path / "cli.miv")
        c = k.at(archive, step, threads=1 + step % 2)
        assert c.step == step
        assert c.to_bytes() == read_bytes(tmp_path / "cli.miv"), step
    # A restored state runs on as the original run did.
    c = k.at(archive, 17)
    c.run("se", 33)
    assert c.to_bytes() == k.at(archive, 50).to_bytes()


def cli_message(*args):
    code, _, err = run_cli(*args, check=False)
    assert code != 0
    return err.splitlines()[0].removeprefix("kinetarium-cli: ")


@pytest.fixture
def archives(tmp_path, mixed):
    good = tmp_path / "good.mivt"
    k.load(mixed).run("e", 5, archive=good, archive_every=1)
    damaged = bytearray(read_bytes(good))
    damaged[100] ^= 1
    (tmp_path / "damaged.mivt").write_bytes(damaged)
    (tmp_path / "folder.mivt").mkdir()
    return tmp_path


@pytest.mark.parametrize("name, step, exception", [
    ("missing.mivt", 0, FileNotFoundError),
    ("folder.mivt", 0, PermissionError),
    ("damaged.mivt", 0, ValueError),
    ("good.mivt", 6, ValueError),
])
def test_at_fails_as_the_batch_tool_fails(archives, name, step, exception):
    path = archives / name
    message = cli_message("at", path, "--step", step, "-o", archives / "out.miv")
    with pytest.raises(exception) as error:
        k.at(path, step)
    if isinstance(error.value, OSError):
        assert message == f"'{path}': {error.value.strerror}"
        assert error.value.filename == str(path)
    else:
        assert str(error.value) == message


def test_at_takes_a_whole_step_number(archives):
    with pytest.raises(ValueError, match="step: expected a whole number from 0 to"):
        k.at(archives / "good.mivt", -1)
    with pytest.raises(TypeError):
        k.at(archives / "good.mivt", 1.0)


def test_at_reads_a_torn_archive_up_to_its_last_whole_record(tmp_path, mixed):
    whole = tmp_path / "whole.mivt"
    k.load(mixed).run("e", 5, archive=whole, archive_every=2)
    torn = tmp_path / "torn.mivt"
    torn.write_bytes(read_bytes(whole)[:-100])  # the end checkpoint of step 5 cut short
    _, _, err = run_cli("at", torn, "--step", 4, "-o", tmp_path / "cli.miv")
    with pytest.warns(RuntimeWarning) as warned:
        c = k.at(torn, 4)
    assert [str(w.message) for w in warned] == [err.strip().removeprefix("kinetarium-cli: warning: ")]
    assert "ends in an incomplete record" in str(warned[0].message)
    assert c.to_bytes() == read_bytes(tmp_path / "cli.miv")
    with pytest.raises(ValueError, match="which holds steps 0 to 4"):
        k.at(torn, 5)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        k.at(whole, 5)  # a whole file warns of nothing


def test_an_archive_that_cannot_be_opened_makes_no_step(tmp_path, mixed):
    c = k.load(mixed)
    message = cli_message("run", mixed, "--law", "e", "--steps", 5, "-o", tmp_path / "out.miv",
                          "--archive", tmp_path / "no-folder" / "run.mivt")
    with pytest.raises(FileNotFoundError) as error:
        c.run("e", 5, archive=tmp_path / "no-folder" / "run.mivt")
    assert message == f"'{error.value.filename}': {error.value.strerror}"
    with pytest.raises(OSError) as error:
        c.run("e", 5, archive="/dev/full")
    assert error.value.strerror == "Disk full"
    assert c.step == 0 and c.to_bytes() == read_bytes(mixed)
    # No archive is left open: the next run may have one.
    c.run("e", 5, archive=tmp_path / "run.mivt")
    assert k.at(tmp_path / "run.mivt", 5).to_bytes() == c.to_bytes()


def test_an_archive_on_a_terminal_is_refused(mixed):
    controller, terminal = os.openpty()
    try:
        c = k.load(mixed)
        with pytest.raises(ValueError, match="is a terminal: a timeline file is binary"):
            c.run("e", 5, archive=f"/dev/fd/{terminal}")
        with pytest.raises(ValueError, match="is a terminal: a configuration is binary"):
            c.save(f"/dev/fd/{terminal}")
        assert c.step == 0
        os.set_blocking(controller, False)
        with pytest.raises(BlockingIOError):
            os.read(controller, 100)  # nothing reached the terminal
    finally:
        os.close(controller)
        os.close(terminal)


def test_a_reader_gone_stops_the_run_after_a_whole_step(tmp_path, mixed):
    fifo = tmp_path / "run.fifo"
    os.mkfifo(fifo)
    received = []

    def read_the_start_and_leave():
        with open(fifo, "rb") as reader:
            received.append(reader.read(4096))

    reader = threading.Thread(target=read_the_start_and_leave)
    reader.start()
    c = k.load(mixed)
    with pytest.raises(BrokenPipeError) as error:
        c.run("e", 10**9, archive=fifo, archive_every=1)
    reader.join()
    assert error.value.strerror == "its reader has gone"
    assert received[0].startswith(b"\x89MIVT")
    assert 0 < c.step < 10**9
    run_cli("run", mixed, "--law", "e", "--steps", c.step, "-o", tmp_path / "cli.miv")
    assert c.to_bytes() == read_bytes(tmp_path / "cli.miv")


def test_a_fifo_archive_waits_for_its_reader(tmp_path, mixed):
    fifo = tmp_path / "run.fifo"
    os.mkfifo(fifo)
    received = []

    def read_later():
        threading.Event().wait(0.3)
        with open(fifo, "rb") as reader:
            received.append(reader.read())

    reader = threading.Thread(target=read_later)
    reader.start()
    k.load(mixed).run("sp", 30, archive=fifo, archive_every=4)
    reader.join()
    k.load(mixed).run("sp", 30, archive=tmp_path / "file.mivt", archive_every=4)
    assert received == [read_bytes(tmp_path / "file.mivt")]


def test_a_figure_archived_and_restored(tmp_path):
    c = k.figure("random", count=20, seed=3, speed="0.1", ann=True, A_odd="5", A_even="5")
    start = c.copy()
    c.run("p", 120, archive=tmp_path / "cloud.mivt", archive_every=50)
    assert k.at(tmp_path / "cloud.mivt", 0).to_bytes() == start.to_bytes()
    middle = k.at(tmp_path / "cloud.mivt", 77)
    start.run("p", 77)
    assert middle.to_bytes() == start.to_bytes()
    with pytest.raises(ValueError, match="archive_every: expected a whole number from 1"):
        c.run("p", 1, archive=tmp_path / "x.mivt", archive_every=0)
    assert not (tmp_path / "x.mivt").exists()


# Runs with an archive until the file grows beyond the size limit, then says how it ended.
FULL_DISK_RUN = """
import resource, sys
import kinetarium as k
resource.setrlimit(resource.RLIMIT_FSIZE, (60000, 60000))
c = k.load(sys.argv[1])
try:
    c.run("e", 10**6, archive=sys.argv[2], archive_every=1)
except OSError as error:
    print(error.strerror, c.step, sep="\\n")
"""


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root to act as another user")
def test_an_archive_rewritten_in_place_keeps_its_whole_records(mixed):
    folder = tempfile.mkdtemp(prefix="kinetarium-python-")
    try:
        os.chmod(folder, 0o755)
        shutil.copy(mixed, os.path.join(folder, "start.miv"))
        os.chmod(os.path.join(folder, "start.miv"), 0o644)
        os.mkdir(os.path.join(folder, "ro"))
        kept = os.path.join(folder, "ro", "kept.mivt")
        with open(kept, "wb") as old:
            old.write(bytes(100000))
        os.chmod(kept, 0o666)
        os.chmod(os.path.join(folder, "ro"), 0o555)  # the file may be written, but not replaced
        done = subprocess.run([sys.executable, "-c", FULL_DISK_RUN, os.path.join(folder, "start.miv"), kept],
                              capture_output=True, text=True, user=65534, group=65534, env=os.environ, timeout=120)
        said, step = done.stdout.splitlines()
        assert said == "I/O error 27; the file was rewritten in place and holds the timeline up to its last whole record"
        _, report, _ = run_cli("verify", kept)
        last = int(report.split(" to ")[1].split(",")[0])
        assert 0 < last <= int(step)
        run_cli("run", mixed, "--law", "e", "--steps", last, "-o", os.path.join(folder, "cli.miv"))
        assert k.at(kept, last).to_bytes() == read_bytes(os.path.join(folder, "cli.miv"))
    finally:
        os.chmod(os.path.join(folder, "ro"), 0o755)
        shutil.rmtree(folder)
