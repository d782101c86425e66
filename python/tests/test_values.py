"""The arrays are views that keep every bit; texts are read as the batch tool reads them; figures
are the batch tool's figures."""

import decimal
import gc
import inspect
import pydoc

import numpy as np
import pytest

import kinetarium as k
from conftest import (FIELD_OFFSETS, GRAVON_OFFSET, Record, extended_bytes, extended_from_bytes, mixed_record,
                      read_bytes, run_cli, same_bits)

ONE_AND_A_BIT = np.longdouble(1) + np.longdouble(2) ** -63  # the last bit of the significand
ONE_AND_A_BIT_TEXT = "1.000000000000000000108420217248550443400745280086994171142578125"


def test_the_arrays_are_views_of_slot_1_to_48(mixed):
    c = k.load(mixed)
    record = mixed_record()
    for field in "ABXYZVUW":
        view = getattr(c, field)
        assert view.dtype == np.longdouble and view.shape == (48,)
        assert all(same_bits(view[slot - 1], record.value(field, slot)) for slot in range(1, 49))
        assert getattr(c, field) is view  # the same view each time
    assert c.gravon.dtype == np.uint8 and list(c.gravon[:9]) == [1, 1, 1, 1, 0, 1, 1, 0, 7]
    c.V[47] = 3
    assert extended_from_bytes(c.to_bytes()[FIELD_OFFSETS["V"] + 470:][:10]) == 3


@pytest.mark.parametrize("field", list("ABXYZVUW"))
def test_the_last_bit_survives_the_arrays_and_the_file(tmp_path, field):
    c = k.Configuration()
    getattr(c, field)[47] = ONE_AND_A_BIT
    getattr(c, field)[0] = -ONE_AND_A_BIT
    c.save(tmp_path / "bit.miv")
    raw = read_bytes(tmp_path / "bit.miv")
    offset = FIELD_OFFSETS[field]
    assert raw[offset + 470:offset + 480] == extended_bytes(ONE_AND_A_BIT)
    assert raw[offset:offset + 10] == extended_bytes(-ONE_AND_A_BIT)
    again = k.load(tmp_path / "bit.miv")
    assert same_bits(getattr(again, field)[47], ONE_AND_A_BIT) and same_bits(getattr(again, field)[0], -ONE_AND_A_BIT)


def test_the_last_bit_survives_dt_and_the_annihilation_distance(tmp_path):
    c = k.Configuration()
    c.dt = ONE_AND_A_BIT
    c.ann_distance = ONE_AND_A_BIT_TEXT
    assert isinstance(c.dt, np.longdouble) and isinstance(c.ann_distance, np.longdouble)
    assert same_bits(c.dt, ONE_AND_A_BIT) and same_bits(c.ann_distance, ONE_AND_A_BIT)
    c.save(tmp_path / "bit.miv")
    raw = read_bytes(tmp_path / "bit.miv")
    assert raw[0:10] == raw[10:20] == extended_bytes(ONE_AND_A_BIT)


def cli_reading(tmp_path, text):
    """The dt that the batch tool makes of a text (run --steps 0 --dt TEXT), or its message."""
    start = Record().save(tmp_path / "zero.miv")
    code, _, err = run_cli("run", start, "--law", "e", "--steps", 0, "--dt", text, "-o", tmp_path / "dt.miv",
                           check=False)
    if code != 0:
        return err.splitlines()[0].removeprefix("kinetarium-cli: ")
    return extended_from_bytes(read_bytes(tmp_path / "dt.miv")[10:20])


@pytest.mark.parametrize("text", ["0.001", " 1.5 ", "-2E-3", "+.5", "5.", "1e-4950", "1e-5000",
                                  "123456789012345678901234567890", ONE_AND_A_BIT_TEXT])
def test_texts_are_read_as_the_batch_tool_reads_them(tmp_path, text):
    expected = cli_reading(tmp_path, text)
    c = k.Configuration()
    c.dt = text
    assert same_bits(c.dt, expected) and same_bits(k.number(text), expected)
    c.A = text
    assert all(same_bits(value, expected) for value in c.A)


@pytest.mark.parametrize("text", ["0,1", "inf", "nan", "0x10", "1e99999", "1.2.3", "1e", "- 1", "1_0"])
def test_texts_the_batch_tool_refuses_are_refused_with_its_message(tmp_path, text):
    message = cli_reading(tmp_path, text)
    assert message == f"'{text}' is not a valid floating point value"
    c = k.Configuration()
    for assign in (lambda: setattr(c, "dt", text), lambda: setattr(c, "ann_distance", text),
                   lambda: setattr(c, "X", text), lambda: k.number(text)):
        with pytest.raises(ValueError) as error:
            assign()
        assert str(error.value) == message
    assert c.to_bytes() == bytes(3912)


def test_a_float_is_the_double_it_is_and_a_text_the_nearest_extended(tmp_path):
    c = k.Configuration()
    c.dt = 0.001
    as_float = c.dt
    c.dt = "0.001"
    as_text = c.dt
    assert not same_bits(as_float, as_text)
    assert same_bits(as_float, np.longdouble(np.float64(0.001)))
    assert same_bits(as_text, cli_reading(tmp_path, "0.001"))
    # A float's exact decimal expansion, typed in full, is the same double.
    assert same_bits(k.number(decimal.Decimal(0.001)), as_float)


@pytest.mark.parametrize("value", [7, 2**63 + 1, 2**64 + 3, -(10**30), np.int64(-5), np.uint64(2**64 - 1)])
def test_whole_numbers_are_rounded_once_to_the_nearest_extended(value):
    assert same_bits(k.number(value), k.number(str(int(value))))


@pytest.mark.parametrize("value", [True, None, b"1", [1.0], 1j])
def test_what_is_no_number_is_refused(value):
    with pytest.raises(TypeError):
        k.number(value)


def test_a_field_takes_one_value_or_48(mixed):
    c = k.load(mixed)
    c.B = [str(slot) + ".5" for slot in range(1, 49)]
    assert c.B[0] == 1.5 and c.B[47] == 48.5
    c.Z = np.arange(48, dtype=np.float64) / 4
    assert c.Z[47] == np.longdouble(47) / 4
    c.U = 0.1
    assert all(same_bits(value, np.longdouble(0.1)) for value in c.U)
    before = c.to_bytes()
    with pytest.raises(ValueError):
        c.A = ["1"] * 47
    with pytest.raises(ValueError):
        c.A = ["1"] * 47 + ["x"]
    assert c.to_bytes() == before


def test_flags_keep_their_raw_bytes(tmp_path, mixed):
    record = mixed_record().ann_on(5)
    c = k.load(record.save(tmp_path / "raw.miv"))
    assert c.ann_on is True and c.gravon[8] == 7
    c.save(tmp_path / "again.miv")
    again = read_bytes(tmp_path / "again.miv")
    assert again == bytes(record.bytes)  # flag bytes 5 and 7 and the reserved bytes 1, 2, 3 kept
    assert again[20] == 5 and again[21:24] == bytes((1, 2, 3)) and again[GRAVON_OFFSET + 8] == 7
    c.ann_on = False
    c.gravon = np.arange(48) % 2 == 0
    raw = c.to_bytes()
    assert raw[20] == 0 and list(raw[GRAVON_OFFSET:GRAVON_OFFSET + 4]) == [1, 0, 1, 0]
    with pytest.raises(ValueError):
        c.gravon = 256
    with pytest.raises(ValueError):
        c.gravon = 0.5


def test_an_empty_configuration_is_a_record_of_zeros():
    c = k.Configuration()
    assert c.to_bytes() == bytes(3912) and c.live == 0 and c.step == 0 and c.ann_on is False


def test_views_keep_the_configuration_alive(mixed):
    a = k.load(mixed).A
    dt = k.load(mixed).dt
    gc.collect()
    assert a[0] == 5
    a[0] = 6
    assert a[0] == 6 and same_bits(dt, np.longdouble(1) / 4096)


# The same figure from Python and from `kinetarium-cli new`.
FIGURES = [
    (("square",), {}, []),
    (("ring",), {"count": 12, "radius": "1"}, ["--figure", "ring", "--count", "12", "--radius", "1"]),
    (("polyhedron",), {"count": 20, "radius": "0.8", "A_odd": "5", "A_even": 6, "spin": "2", "ann": True},
     ["--figure", "polyhedron", "--count", "20", "--radius", "0.8", "--A-odd", "5", "--A-even", "6", "--spin", "2",
      "--ann", "on"]),
    (("lattice",), {"count": 27, "spacing": "0.5", "dt": "0.001", "ann_distance": "0.02", "ann": "on", "A": "4"},
     ["--figure", "lattice", "--count", "27", "--spacing", "0.5", "--dt", "0.001", "--ann-distance", "0.02",
      "--ann", "on", "--A", "4"]),
    (("random",), {"seed": 7, "speed": "0.1", "min_distance": "0.05", "B": "1.25"},
     ["--figure", "random", "--seed", "7", "--speed", "0.1", "--min-distance", "0.05", "--B", "1.25"]),
    (("random",), {"count": 10, "seed": 2**64 - 1, "radius": 2},
     ["--figure", "random", "--count", "10", "--seed", str(2**64 - 1), "--radius", "2"]),
    # A float is the double it is: its exact decimal expansion, typed in full.
    (("ring",), {"radius": 0.1, "spin": np.longdouble(1) / 3},
     ["--figure", "ring", "--radius", str(decimal.Decimal(0.1)),
      "--spin", np.format_float_positional(np.longdouble(1) / 3, unique=True)]),
]


@pytest.mark.parametrize("args, options, cli_options", FIGURES)
def test_figures_are_the_batch_tools_figures(tmp_path, args, options, cli_options):
    run_cli("new", tmp_path / "cli.miv", *cli_options)
    c = k.figure(*args, **options)
    assert c.step == 0
    assert c.to_bytes() == read_bytes(tmp_path / "cli.miv")


def test_help_reads_well():
    text = pydoc.render_doc(k, renderer=pydoc.plaintext)
    for name in k.__all__:
        assert name in text
    assert 'c.dt = 0.001' in text and 'c.dt = "0.001"' in text
    public = [k.load, k.figure, k.number, k.Configuration, k.StepRefused]
    public += [member for name, member in inspect.getmembers(k.Configuration) if not name.startswith("_")]
    for member in public:
        assert inspect.getdoc(member), member
