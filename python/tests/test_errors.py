"""Failures raise the exception that fits, with the batch tool's message, and change nothing."""

import os
import shutil
import subprocess
import sys
import tempfile

import pytest

import kinetarium as k
from conftest import Record, mixed_record, read_bytes, run_cli


def cli_message(*args):
    code, _, err = run_cli(*args, check=False)
    assert code != 0
    return err.splitlines()[0].removeprefix("kinetarium-cli: ")


@pytest.fixture
def places(tmp_path):
    short = tmp_path / "short.miv"
    short.write_bytes(bytes(3911))
    (tmp_path / "long.miv").write_bytes(bytes(mixed_record().bytes) + b"x")
    (tmp_path / "folder").mkdir()
    return tmp_path


# What load meets, the exception it raises, and the batch tool's message (show reads as load does).
LOAD_CASES = [("missing.miv", FileNotFoundError), ("no-folder/a.miv", FileNotFoundError),
              ("folder", PermissionError), ("short.miv", ValueError), ("long.miv", ValueError)]


@pytest.mark.parametrize("name, exception", LOAD_CASES)
def test_load_failures_say_what_the_batch_tool_says(places, name, exception):
    path = places / name
    message = cli_message("show", path)
    assert message.startswith(f"'{path}': ")
    with pytest.raises(exception) as error:
        k.load(path)
    if isinstance(error.value, OSError):
        assert error.value.strerror == message.removeprefix(f"'{path}': ")
        assert error.value.filename == str(path)
    else:
        assert str(error.value) == message


SAVE_CASES = [("no-folder/a.miv", FileNotFoundError), ("folder", PermissionError), ("/dev/full", OSError)]


@pytest.mark.parametrize("name, exception", SAVE_CASES)
def test_save_failures_say_what_the_batch_tool_says(places, name, exception):
    path = places / name
    message = cli_message("new", path)
    with pytest.raises(exception) as error:
        k.figure().save(path)
    assert error.value.strerror == message.removeprefix(f"'{path}': ")
    assert error.value.filename == str(path)


def test_a_name_with_a_nul_is_refused(tmp_path):
    with pytest.raises(ValueError):
        k.load(str(tmp_path / "a\0b.miv"))
    with pytest.raises(ValueError):
        k.figure().save(str(tmp_path / "a\0b.miv"))
    assert os.listdir(tmp_path) == []


def test_save_replaces_the_file_whole(tmp_path):
    path = tmp_path / "a.miv"
    path.write_bytes(b"old")
    c = k.load(mixed_record().save(tmp_path / "start.miv"))
    c.save(path)
    assert read_bytes(path) == c.to_bytes()
    assert sorted(os.listdir(tmp_path)) == ["a.miv", "start.miv"]  # no temporary file left


AS_NOBODY = """
import sys, kinetarium as k
try:
    if sys.argv[1] == "load":
        k.load(sys.argv[2])
    else:
        k.figure().save(sys.argv[2])
except Exception as error:
    print(type(error).__name__, error.strerror, sep="\\n")
"""


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root to act as another user")
def test_files_an_ordinary_user_may_not_touch_stay_as_they_were():
    folder = tempfile.mkdtemp(prefix="kinetarium-python-")
    try:
        os.chmod(folder, 0o755)  # anyone may look in, only root may add a file
        kept = os.path.join(folder, "kept.miv")
        Record().dt(1).save(kept)
        os.chmod(kept, 0o644)
        secret = os.path.join(folder, "secret.miv")
        Record().save(secret)
        os.chmod(secret, 0o600)
        for action, path in (("save", kept), ("save", os.path.join(folder, "new.miv")), ("load", secret)):
            done = subprocess.run([sys.executable, "-c", AS_NOBODY, action, path], capture_output=True, text=True,
                                  user=65534, group=65534, env=os.environ, timeout=60)
            assert done.stdout.splitlines() == ["PermissionError", "File access denied"], done.stderr
        assert read_bytes(kept) == bytes(Record().dt(1).bytes)
        assert sorted(os.listdir(folder)) == ["kept.miv", "secret.miv"]
    finally:
        shutil.rmtree(folder)


# kinetarium.figure and `kinetarium-cli new` refuse the same choices with the same words.
FIGURE_MISTAKES = [
    ({"shape": "ring", "spacing": "1"}, ["--figure", "ring", "--spacing", "1"]),
    ({"shape": "ring", "radius": "x"}, ["--figure", "ring", "--radius", "x"]),
    ({"shape": "ring", "count": 49}, ["--figure", "ring", "--count", "49"]),
    ({"shape": "ring", "count": 0}, ["--figure", "ring", "--count", "0"]),
    ({"shape": "polyhedron", "count": 5}, ["--figure", "polyhedron", "--count", "5"]),
    ({"shape": "ring", "radius": 0}, ["--figure", "ring", "--radius", "0"]),
    ({"shape": "ring", "seed": 3}, ["--figure", "ring", "--seed", "3"]),
    ({"shape": "random", "seed": "x"}, ["--figure", "random", "--seed", "x"]),
    ({"shape": "random", "seed": 2**64}, ["--figure", "random", "--seed", str(2**64)]),
    ({"shape": "random", "radius": "0.1", "min_distance": "0.1"},
     ["--figure", "random", "--radius", "0.1", "--min-distance", "0.1"]),
    ({"shape": "random", "speed": "-1"}, ["--figure", "random", "--speed", "-1"]),
    ({"shape": "ring", "spin": "1", "speed": "1"}, ["--figure", "ring", "--spin", "1", "--speed", "1"]),
    ({"shape": "square", "count": 5}, ["--count", "5"]),
    ({"shape": "square", "ann": "maybe"}, ["--ann", "maybe"]),
]


@pytest.mark.parametrize("options, cli_options", FIGURE_MISTAKES)
def test_figure_mistakes_say_what_the_batch_tool_says(tmp_path, options, cli_options):
    message = cli_message("new", tmp_path / "cli.miv", *cli_options)
    with pytest.raises(ValueError) as error:
        k.figure(**options)
    assert str(error.value) == message


@pytest.mark.parametrize("call, exception", [
    (lambda: k.figure("bogus"), ValueError),
    (lambda: k.figure("ring", count=1.5), TypeError),
    (lambda: k.figure("ring", count=True), TypeError),
    (lambda: k.figure("ring", radius=[1]), TypeError),
    (lambda: k.figure(3), TypeError),
])
def test_figure_refuses_what_is_no_option(call, exception):
    with pytest.raises(exception):
        call()


@pytest.mark.parametrize("method", ["run", "stats", "frames"])
@pytest.mark.parametrize("arguments, exception", [
    (("x", 1), ValueError),
    (("E", 1), ValueError),
    (("e", -1), ValueError),
    (("e", 1.5), TypeError),
    (("e", 2**63), ValueError),
    (("e", 1, None, 0), ValueError),
    (("e", 1, None, 5), ValueError),
])
def test_run_arguments_are_checked_before_any_step(mixed, method, arguments, exception):
    c = k.load(mixed)
    law, steps, *rest = arguments
    every, threads = rest if rest else (None, None)
    keywords = {"threads": threads}
    if method != "run" and every is not None:
        keywords["every"] = every
    with pytest.raises(exception):
        result = getattr(c, method)(law, steps, **keywords)
        if method == "frames":
            next(result)
    assert c.step == 0 and c.to_bytes() == read_bytes(mixed)


@pytest.mark.parametrize("method", ["stats", "frames"])
def test_every_is_a_whole_number_from_1(mixed, method):
    c = k.load(mixed)
    with pytest.raises(ValueError, match="every: expected a whole number from 1"):
        getattr(c, method)("e", 5, every=0)
    assert c.step == 0


def test_a_configuration_runs_on_one_thread_at_a_time(mixed):
    c = k.load(mixed)
    frames = c.frames("e", 10, 2)
    next(frames)
    with c._exclusive:
        with pytest.raises(RuntimeError):
            c.run("e", 1)
        with pytest.raises(RuntimeError):
            next(frames)
    c.run("e", 1)
    assert c.step == 1
