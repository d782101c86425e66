"""Shared fixtures: the batch tool beside the module, and configuration files built byte by byte at
their documented offsets, so that a fixture does not depend on the code under test."""

import os
import subprocess

import numpy as np
import pytest

CLI = os.environ.get("KINETARIUM_CLI", "kinetarium-cli")
RECORD_SIZE = 3912
FIELD_OFFSETS = {"A": 24, "B": 504, "X": 984, "Y": 1464, "Z": 1944, "V": 2424, "U": 2904, "W": 3384}
GRAVON_OFFSET = 3864
LAW_NAMES = ("e", "p", "se", "sp", "zero")


def extended_bytes(value):
    """The 10 bytes of an 80-bit value, as numpy holds it (little-endian, padded to 16)."""
    return np.array(value, dtype=np.longdouble).tobytes()[:10]


def extended_from_bytes(raw):
    return np.frombuffer(raw + bytes(6), dtype=np.longdouble)[0]


def same_bits(a, b):
    return extended_bytes(a) == extended_bytes(b)


class Record:
    """A configuration record assembled at its offsets."""

    def __init__(self):
        self.bytes = bytearray(RECORD_SIZE)

    def put(self, offset, value):
        self.bytes[offset:offset + 10] = extended_bytes(value)
        return self

    def ann_distance(self, value):
        return self.put(0, value)

    def dt(self, value):
        return self.put(10, value)

    def ann_on(self, byte):
        self.bytes[20] = byte
        return self

    def reserved(self, a, b, c):
        self.bytes[21:24] = bytes((a, b, c))
        return self

    def gravon(self, slot, byte):
        self.bytes[GRAVON_OFFSET + slot - 1] = byte
        return self

    def slot(self, field, slot, value):
        return self.put(FIELD_OFFSETS[field] + 10 * (slot - 1), value)

    def mivon(self, slot, a, b, x, y, z, v=0, u=0, w=0, flag=1):
        for field, value in zip("ABXYZVUW", (a, b, x, y, z, v, u, w)):
            self.slot(field, slot, np.longdouble(value))
        return self.gravon(slot, flag)

    def value(self, field, slot):
        offset = FIELD_OFFSETS[field] + 10 * (slot - 1)
        return extended_from_bytes(bytes(self.bytes[offset:offset + 10]))

    def save(self, path):
        with open(path, "wb") as file:
            file.write(self.bytes)
        return path


def third(n):
    """n / 3 at 80 bits: a value with every significand bit in use."""
    return np.longdouble(n) / np.longdouble(3)


def mixed_record():
    """Eleven live mivons of different kinds (one with a raw flag byte 7), a dead slot with values,
    a close pair of opposite parity (slots 6 and 7) with equal parameters that annihilates at the
    first step when annihilation is on, and reserved bytes that must be carried over."""
    record = Record().dt(np.longdouble(1) / np.longdouble(4096)).ann_distance(np.longdouble(1) / 64)
    record.reserved(1, 2, 3).ann_on(1)
    record.mivon(1, 5, 1.5, 0.3, 0, 0, 0, 0.2, 0)
    record.mivon(2, 4, 1.25, -0.3, 0.1, 0, 0, -0.1, 0.05)
    record.mivon(3, 6, 2, 0, 0.4, 0.1)
    record.mivon(4, 5, 1.5, 0, -0.35, -0.1, third(1) / 10, 0, 0)
    record.mivon(5, 9, 9, 7, 7, 7, 1, 1, 1, flag=0)
    record.mivon(6, 3, 1, 0.9, 0.9, 0.9)
    record.mivon(7, 3, 1, 0.9 + 1 / 512, 0.9, 0.9)
    record.mivon(9, 2, 0.5, -0.5, -0.5, 0.5, flag=7)
    record.mivon(10, third(7), third(2), 0.6, -0.6, 0.2)
    record.mivon(12, 1, 0.75, -0.7, 0.3, -0.4, 0, 0, -0.1)
    record.mivon(13, 5, 1.5, 0.1, 0.8, -0.6)
    record.mivon(16, 2.5, 1, -0.2, -0.9, 0.7, 0.05, 0, 0)
    return record


def meeting_pair():
    """Mivons with A = 0 exert no force: slots 1 and 2 meet exactly at x = 1 after step 2 (dt 0.5),
    and step 3 then divides by their zero distance; slot 4 rests far away."""
    record = Record().dt(0.5).ann_distance(0.01)
    record.mivon(1, 0, 1, 0, 0, 0, 1, 0, 0)
    record.mivon(2, 0, 1, 2, 0, 0, -1, 0, 0)
    record.mivon(4, 0, 1, 5, 5, 5)
    return record


def run_cli(*args, check=True):
    """Runs the batch tool; returns (exit code, standard output, standard error)."""
    done = subprocess.run([CLI, *map(str, args)], capture_output=True, text=True, timeout=300)
    if check and done.returncode != 0:
        raise AssertionError(f"kinetarium-cli {' '.join(map(str, args))} ended with {done.returncode}: {done.stderr}")
    return done.returncode, done.stdout, done.stderr


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


@pytest.fixture
def mixed(tmp_path):
    return mixed_record().save(tmp_path / "mixed.miv")
