"""Configurations: loading, figures, the values as numpy arrays, runs, observables and frames."""

import ctypes
import decimal
import operator
import threading
import warnings

import numpy as np

from . import _native
from ._native import lib

# A run is made in slices of at most this long, so that Ctrl+C is seen between two of them.
_SLICE_MICROSECONDS = 100_000
# Rows of observables are gathered in blocks of at most this many.
_ROWS_PER_BLOCK = 4096
_LAW_CODES = {name: code for code, name in enumerate(_native.LAWS)}
_LONGDOUBLE = np.dtype(np.longdouble)
_STEP_LIMIT = 2**63 - 1


def _stats_dtype():
    offsets = (ctypes.c_int64 * len(_native.STATS_COLUMNS))()
    size = ctypes.c_int64()
    lib.kin_stats_layout(offsets, ctypes.byref(size))
    formats = [np.int64 if name in ("step", "live") else np.longdouble for name in _native.STATS_COLUMNS]
    return np.dtype({"names": list(_native.STATS_COLUMNS), "formats": formats, "offsets": list(offsets),
                     "itemsize": size.value})


STATS_DTYPE = _stats_dtype()


class StepRefused(ArithmeticError):
    """A step would have made a value infinite or not a number; the run stopped before it.

    The configuration holds the state after the last good step, as the batch tool's output does.

    Attributes:
        step: the number the refused step would have had.
        reason: why, as the batch tool says it ("mivons 1 and 2 are at one place", "the motion of
            mivon 3 is no longer finite (overflow)").
        slots: the slots named in the reason: the two mivons at one place, or the first one whose
            motion overflowed.
        stats: for ``Configuration.stats``, the table up to the last good state; otherwise None.
    """

    def __init__(self, message, step, reason, slots, stats=None):
        super().__init__(message)
        self.step = step
        self.reason = reason
        self.slots = slots
        self.stats = stats


def number(value):
    """The 80-bit value that a setter of this module makes of ``value``, as a numpy longdouble.

    A text is read exactly as the batch tool reads ``--dt``: blanks around it, an optional sign,
    digits with at most one full stop and an optional exponent, correctly rounded to the nearest
    80-bit value; anything else, or a number beyond the range, raises ValueError ("'0,5' is not a
    valid floating point value"). A Python int is rounded to the nearest 80-bit value (exact up to
    2**64). A float is the double it is, exactly: ``number(0.1)`` is 0.1000000000000000055511151231257827,
    ``number("0.1")`` is the 80-bit value nearest one tenth. numpy floats and longdoubles are
    taken as they are.
    """
    if isinstance(value, str):
        return _read_text(value)
    if isinstance(value, (bool, np.bool_)):
        raise TypeError("expected a number or a text, not a bool")
    if isinstance(value, (float, np.floating)):
        return np.longdouble(value)
    if isinstance(value, decimal.Decimal):
        return _read_text(str(value))
    try:
        whole = operator.index(value)
    except TypeError:
        raise TypeError(f"expected a number or a text, not {type(value).__name__}") from None
    return _read_text(str(whole))


def _read_text(text):
    if "\0" in text:
        raise ValueError(f"'{text}' is not a valid floating point value")
    out = np.zeros((), dtype=np.longdouble)
    _native.check(lib.kin_read_number(text.encode("utf-8", "surrogateescape"), out.ctypes.data))
    return out[()]


def _numbers(values, count):
    """``count`` 80-bit values from one value or a sequence of ``count``, each read as number() reads it."""
    if isinstance(values, np.ndarray) and values.dtype.kind == "f":
        return np.broadcast_to(values.astype(np.longdouble), (count,))
    if isinstance(values, str) or np.ndim(values) == 0:
        return np.full(count, number(values), dtype=np.longdouble)
    items = list(values)
    if len(items) != count:
        raise ValueError(f"expected {count} values, not {len(items)}")
    return np.array([number(item) for item in items], dtype=np.longdouble)


class _Memory:
    """A block of a configuration's memory as numpy sees it; it keeps the configuration alive."""

    def __init__(self, owner, address, dtype, shape):
        self._owner = owner
        self.__array_interface__ = {"version": 3, "shape": shape, "typestr": np.dtype(dtype).str,
                                    "data": (address, False)}


class _Owned:
    """The library's configuration, freed when nothing uses it any more (no Configuration, no view)."""

    def __init__(self, address):
        if not address:
            raise MemoryError("out of memory")
        self.address = address
        self._free = lib.kin_free  # still at hand when the module is torn down at exit

    def view(self, address, dtype, shape):
        return np.asarray(_Memory(self, address, dtype, shape))

    def __del__(self):
        self._free(self.address)


class _SlotField:
    """A per-slot field: a writable numpy view of 48 values into the configuration, slot 1 first."""

    def __init__(self, name, meaning):
        self.name = name
        self.__doc__ = (f"{meaning} of slots 1..48.\n\n"
                        f"A numpy longdouble view of shape (48,) into the configuration: ``c.{name}[0]`` is\n"
                        f"slot 1. ``c.{name} = values`` writes one value or 48 into it; each may be a text,\n"
                        f"read as the batch tool reads numbers. A single element written through numpy\n"
                        f"(``c.{name}[0] = ...``) takes what numpy makes of the value: write\n"
                        f"``number(text)`` there for the batch tool's reading.")

    def __get__(self, configuration, owner=None):
        if configuration is None:
            return self
        return configuration._views[self.name]

    def __set__(self, configuration, values):
        configuration._views[self.name][...] = _numbers(values, 48)


class _Setting:
    """A real setting of the configuration, read as a numpy longdouble and set as ``number`` reads."""

    def __init__(self, name, doc):
        self.name = name
        self.__doc__ = doc

    def __get__(self, configuration, owner=None):
        if configuration is None:
            return self
        return configuration._views[self.name][()]

    def __set__(self, configuration, value):
        configuration._views[self.name][()] = number(value)


class Configuration:
    """A configuration of 48 mivon slots: the potential parameters, positions, velocities and
    gravon flags, the time differential and the annihilation settings, and a step counter.

    ``Configuration()`` is empty: every value 0, no live mivon, annihilation off. ``load`` reads a
    file, ``figure`` makes a figure, ``copy`` duplicates.

    Per-slot values are numpy views into the configuration: ``c.A`` … ``c.W`` (longdouble, shape
    (48,), ``c.A[0]`` is slot 1) and ``c.gravon`` (the raw flag bytes). Writing into them changes
    the configuration; a run then starts from what they hold.
    """

    A = _SlotField("A", "Potential parameter A (it shapes the force the mivon exerts on the others)")
    B = _SlotField("B", "Potential parameter B")
    X = _SlotField("X", "Position along x")
    Y = _SlotField("Y", "Position along y")
    Z = _SlotField("Z", "Position along z")
    V = _SlotField("V", "Velocity along x")
    U = _SlotField("U", "Velocity along y")
    W = _SlotField("W", "Velocity along z")
    dt = _Setting("dt", """The time differential of a step, a numpy longdouble.

Set it to a number or a text: ``c.dt = "0.001"`` is the 80-bit value nearest 0.001, as --dt
0.001 gives it; ``c.dt = 0.001`` is the double nearest 0.001, which differs in the last 11 bits.""")
    ann_distance = _Setting("ann_distance", """The annihilation distance, a numpy longdouble.

Two live mivons of opposite slot parity with equal A and B annihilate when they are closer than
this along each axis. Set it as dt.""")

    def __init__(self):
        """An empty configuration: every value 0, no live mivon, annihilation off, step 0."""
        self._adopt(lib.kin_new())

    @classmethod
    def _from_address(cls, address):
        configuration = cls.__new__(cls)
        configuration._adopt(address)
        return configuration

    def _adopt(self, address):
        owned = _Owned(address)
        self._owned = owned
        self._handle = ctypes.c_void_p(address)
        self._exclusive = _Exclusive()
        self._views = {name: owned.view(lib.kin_slot_values(address, code), np.longdouble, (48,))
                       for code, name in enumerate(_native.FIELDS)}
        self._views["gravon"] = owned.view(lib.kin_gravon(address), np.uint8, (48,))
        self._views["dt"] = owned.view(lib.kin_dt(address), np.longdouble, ())
        self._views["ann_distance"] = owned.view(lib.kin_ann_distance(address), np.longdouble, ())
        self._ann_on = owned.view(lib.kin_ann_on(address), np.uint8, ())
        self._steps_made = ctypes.c_int64()
        self._fault = _native.Fault()

    @property
    def gravon(self):
        """Gravon flags of slots 1..48: a numpy uint8 view, 0 for an empty slot, anything else for
        a live mivon. Bytes other than 0 and 1 that came from a file are kept as they are."""
        return self._views["gravon"]

    @gravon.setter
    def gravon(self, flags):
        values = np.broadcast_to(np.asarray(flags), (48,))
        if values.dtype.kind == "b":
            values = values.astype(np.uint8)
        if values.dtype.kind not in "iu" or values.min() < 0 or values.max() > 255:
            raise ValueError("gravon flags are bytes: whole numbers from 0 to 255, or bools")
        self._views["gravon"][...] = values

    @property
    def ann_on(self):
        """Whether annihilation is on, a bool."""
        return bool(self._ann_on[()])

    @ann_on.setter
    def ann_on(self, on):
        self._ann_on[()] = 1 if on else 0

    @property
    def step(self):
        """The number of steps made since the configuration was loaded or made (copies keep it)."""
        return lib.kin_step_count(self._handle)

    @property
    def live(self):
        """The number of live mivons."""
        return int(np.count_nonzero(self.gravon))

    def copy(self):
        """An independent copy: values, flags, settings, the record's reserved bytes, the step count."""
        return Configuration._from_address(lib.kin_copy(self._handle))

    def __copy__(self):
        """copy.copy(c) is c.copy(): a configuration shares nothing with another."""
        return self.copy()

    def __deepcopy__(self, memo):
        """copy.deepcopy(c) is c.copy()."""
        return self.copy()

    def save(self, path):
        """Writes the configuration file (3912 bytes) as the batch tool writes its output.

        The file is checked first, then written to a temporary file beside it that replaces it
        only when complete: a failure leaves the old file as it was. As for every output of the
        batch tool, a file that may be written but not replaced (in a folder that takes no new
        file) is rewritten in place; "-", /dev/stdout and /dev/fd/N are that open descriptor; a
        FIFO or a device is written to directly, a FIFO once it has a reader (Ctrl+C stops the
        wait). A terminal is refused: the record is binary.

        Raises FileNotFoundError for a missing folder, PermissionError for a file or folder that
        may not be written, OSError for other failures, with the batch tool's message.
        """
        raw, name = _native.encoded_path(path)
        _native.open_output(lambda: lib.kin_save(self._handle, raw), name)

    def to_bytes(self):
        """The 3912 bytes that ``save`` would write."""
        out = ctypes.create_string_buffer(_native.RECORD_SIZE)
        lib.kin_record_bytes(self._handle, out)
        return out.raw

    def run(self, law, steps, threads=None, *, archive=None, archive_every=1000):
        """Advances the configuration in place by ``steps`` steps under ``law``.

        law: "e", "p", "se", "sp" (the E-, P-, SE- and SP-Gravons) or "zero" (no interaction).
        threads: 1 to 4 threads share each step; None uses the CPUs this process may run on, at
        most 4. The bits are the same whatever the count.

        First every slot's working copies are set from the values that the views show, so that
        what was written into them counts. The steps continue the step count. The result is the
        same, bit for bit, as ``kinetarium-cli run`` with the same steps.

        archive: a timeline file (.mivt) to write the run into, as ``kinetarium-cli run --archive
        PATH --archive-every K`` writes it (the same bytes for the same run): the start state, a
        checkpoint at every step count that is a multiple of ``archive_every`` (default 1000),
        every annihilation, the state reached and a refused step. ``at`` restores any step of it.
        The file is an output as ``save``'s is; it takes its place when the run ends, however it
        ends, so a refused step or Ctrl+C leaves an archive of the whole steps made.

        A step that would make a value infinite or not a number raises StepRefused, with the
        configuration at the last good step. Ctrl+C raises KeyboardInterrupt within a tenth of a
        second, after a whole step: the configuration is consistent and holds the state reached.
        An archive that cannot be written stops the run after the step it failed in and raises
        OSError, with the batch tool's message; the old file at its place stays as it was.
        """
        law_code, steps, threads = _law(law), _whole(steps, "steps", 0), _threads(threads)
        if archive is not None:
            raw, name = _native.encoded_path(archive)
            every = _whole(archive_every, "archive_every", 1)
        with self._exclusive:
            lib.kin_sync(self._handle)
            if archive is None:
                self._advance(law_code, threads, steps, None)
                return
            handle = ctypes.c_void_p()
            refused = None
            try:
                _native.open_output(
                    lambda: lib.kin_archive_open(self._handle, raw, law_code, every, ctypes.byref(handle)), name)
                self._advance(law_code, threads, steps, None)
            except StepRefused:
                refused = ctypes.byref(self._fault)
                raise
            finally:
                # Also after Ctrl+C: the archive ends with the state reached and takes its place.
                if handle.value:
                    _native.check(lib.kin_archive_close(handle, refused), name)

    def observables(self):
        """The observables of the state as it is: one row of ``stats`` (a numpy record with the
        columns of ``kinetarium-cli stats``), for the current step."""
        row = np.empty((), dtype=STATS_DTYPE)
        lib.kin_measure(self._handle, row.ctypes.data)
        return row[()]

    def stats(self, law, steps, every=1, threads=None):
        """Runs as ``run`` does and returns the observables as a numpy structured array.

        One row for the state before the run and one after every ``every``-th step, with the
        columns of ``kinetarium-cli stats``: step, live (int64), time (step × dt), kinetic_energy,
        momentum_x, momentum_y, momentum_z, momentum, com_x, com_y, com_z, max_speed, min_distance
        (longdouble). A value that does not exist (the centre of mass without a live mivon, the
        minimum distance with fewer than two) is NaN, where the CSV leaves its cell empty.

        A refused step raises StepRefused; its ``stats`` holds the table up to the last good state.
        """
        law_code, steps, threads = _law(law), _whole(steps, "steps", 0), _threads(threads)
        every = _whole(every, "every", 1)
        with self._exclusive:
            lib.kin_sync(self._handle)
            blocks = []
            remaining_rows = 1 + steps // every
            table = _native.Table(every=every, origin=self.step)

            def new_block():
                block = np.empty(min(remaining_rows, _ROWS_PER_BLOCK), dtype=STATS_DTYPE)
                blocks.append(block)
                table.rows, table.capacity, table.count = block.ctypes.data, len(block), 0
                return block

            lib.kin_measure(self._handle, new_block().ctypes.data)
            table.count = 1
            remaining_rows -= 1
            remaining_steps = steps

            def gathered():
                blocks[-1] = blocks[-1][:table.count]
                return np.concatenate(blocks) if len(blocks) > 1 else blocks[0]

            try:
                while remaining_steps > 0:
                    if remaining_rows == 0:
                        self._advance(law_code, threads, remaining_steps, None)
                        break
                    if table.count == table.capacity:
                        new_block()
                    before = table.count
                    remaining_steps -= self._advance(law_code, threads, remaining_steps, table, slices=1)
                    remaining_rows -= table.count - before
            except StepRefused as refused:
                refused.stats = gathered()
                raise
            return gathered()

    def frames(self, law, steps, every=1, threads=None):
        """Runs as ``run`` does and yields ``(step, positions)`` for the state before the run and
        after every ``every``-th step.

        positions is a new (live, 3) longdouble array of x, y, z, one row per live mivon in slot
        order (the slots ``numpy.flatnonzero(c.gravon) + 1`` at that moment). The run advances as
        the frames are taken; values written into the views between two frames count from the
        next step on. Steps after the last frame are made when the iteration ends.
        """
        law_code, steps, threads = _law(law), _whole(steps, "steps", 0), _threads(threads)
        every = _whole(every, "every", 1)
        return self._frames(law_code, steps, every, threads)

    def _frames(self, law_code, steps, every, threads):
        remaining = steps
        yield self.step, self._positions()
        while remaining > 0:
            part = min(every, remaining)
            with self._exclusive:
                lib.kin_sync(self._handle)
                self._advance(law_code, threads, part, None)
            remaining -= part
            if part == every:
                yield self.step, self._positions()

    def _positions(self):
        live = self.gravon != 0
        return np.stack((self.X[live], self.Y[live], self.Z[live]), axis=1)

    def _advance(self, law_code, threads, steps, table, slices=None):
        """Makes up to ``steps`` steps in slices of at most a tenth of a second (``slices`` of them
        at most); returns the steps made. Between two slices the interpreter handles signals."""
        made = 0
        table_pointer = ctypes.byref(table) if table is not None else None
        while made < steps:
            result = lib.kin_run(self._handle, law_code, threads, steps - made, _SLICE_MICROSECONDS, table_pointer,
                                 ctypes.byref(self._steps_made), ctypes.byref(self._fault))
            made += self._steps_made.value
            if result == _native.STEP_REFUSED:
                raise self._refusal()
            _native.check(result)
            if slices is not None:
                slices -= 1
                if slices == 0:
                    break
        return made

    def _refusal(self):
        fault = self._fault
        message = _native.last_error()
        reason = message.split(": ", 1)[1]
        slots = (fault.first, fault.second) if fault.kind == 0 else (fault.first,)
        return StepRefused(f"{message}; the configuration holds the state after step {self.step}", fault.step,
                           reason, slots)

    def __repr__(self):
        return (f"<kinetarium.Configuration: {self.live} live mivons, dt {self.dt}, "
                f"annihilation {'on' if self.ann_on else 'off'}, step {self.step}>")


class _Exclusive:
    """Keeps a configuration to one run at a time: a second thread is told, not made to wait."""

    def __init__(self):
        self._lock = threading.Lock()

    def __enter__(self):
        if not self._lock.acquire(blocking=False):
            raise RuntimeError("the configuration is running in another thread")
        return self

    def __exit__(self, *exception):
        self._lock.release()


def _law(law):
    if not isinstance(law, str) or law not in _LAW_CODES:
        raise ValueError(f"law: {law!r} is not one of e, p, se, sp, zero")
    return _LAW_CODES[law]


def _whole(value, what, lowest):
    whole = _integer(value, what)
    if not lowest <= whole <= _STEP_LIMIT:
        raise ValueError(f"{what}: expected a whole number from {lowest} to {_STEP_LIMIT}, not {whole}")
    return whole


def _integer(value, what):
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{what}: expected a whole number, not a bool")
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{what}: expected a whole number, not {value!r}") from None


def _threads(threads):
    if threads is None:
        return 0
    count = _integer(threads, "threads")
    if not 1 <= count <= _native.MAX_THREADS:
        raise ValueError(f"threads: expected a whole number from 1 to {_native.MAX_THREADS}, not {count}")
    return count


def load(path):
    """Reads a configuration file (.miv) into a new Configuration, at step 0.

    Raises FileNotFoundError for a missing file, PermissionError for one that may not be read,
    ValueError for a file that is not one record long ("Read beyond end of file", "not a
    configuration file: 4000 bytes (a configuration holds 3912)"), with the batch tool's messages.
    """
    raw, name = _native.encoded_path(path)
    address = ctypes.c_void_p()
    _native.check(lib.kin_load(raw, ctypes.byref(address)), name)
    return Configuration._from_address(address.value)


def at(path, step, threads=None):
    """The configuration after ``step`` steps of the run in a timeline file, as ``kinetarium-cli at``
    restores it: from the nearest checkpoint at or before the step, replayed bit for bit on
    ``threads`` threads (as ``run`` takes them). Its step count is ``step``.

    Raises FileNotFoundError or PermissionError for a file that cannot be read, ValueError for one
    that is damaged, that does not hold the step ("step 9 is not in 'run.mivt', which holds steps
    0 to 5") or that does not replay to it, with the batch tool's messages. A file cut short in
    the middle of a record (a run that was killed) is read up to its last whole record, with a
    RuntimeWarning that says so.
    """
    raw, name = _native.encoded_path(path)
    step = _whole(step, "step", 0)
    address = ctypes.c_void_p()
    _native.check_named(lib.kin_state_at(raw, step, _threads(threads), ctypes.byref(address)), name)
    configuration = Configuration._from_address(address.value)
    warning = _native.last_warning()
    if warning:
        warnings.warn(warning, RuntimeWarning, stacklevel=2)
    return configuration


_FIGURE_NUMBERS = ("radius", "spacing", "min_distance", "A", "A_odd", "A_even", "B", "spin", "speed", "dt",
                   "ann_distance")


def figure(shape="square", *, count=None, radius=None, spacing=None, min_distance=None, seed=None, A=None,
           A_odd=None, A_even=None, B=None, spin=None, speed=None, dt=None, ann_distance=None, ann=None):
    """A generated figure, as ``kinetarium-cli new --figure SHAPE ...`` writes it, at step 0.

    shape: "square" (the easy square: four mivons at rest), "ring", "polyhedron", "lattice" or
    "random". The options are those of the batch tool, with underscores for its dashes; an option
    left at None keeps the figure's default:

    count: number of mivons, 1 to 48; a polyhedron has 4, 6, 8, 12 or 20 (default 12, lattice 27,
        random 48; the square always 4).
    radius: of the ring, the polyhedron's sphere or the random cloud's ball (default 1).
    spacing: between neighbours of the lattice (default 0.5).
    min_distance: no two points of the random cloud closer than this (default radius/10).
    seed: of the random cloud and of speed (default 1), a whole number from 0 to 2**64 - 1.
    A, B: of every mivon (defaults 5 and 1.5); A_odd, A_even: A of the odd or the even slots.
    spin: turn the figure rigidly at this angular speed about the axis parallel to z through its
        centre of mass; speed: send every mivon off at this speed in a random direction, then
        remove the drift (not both).
    dt, ann_distance: the run settings (defaults 0.0001 and 0.01); ann: annihilation, True or
        False, or "on" or "off" (default off).

    Reals accept what ``number`` accepts: a text is read as the batch tool reads it, a float is the
    double it is. A choice that makes no figure raises ValueError with the batch tool's message
    ("--spacing applies to the lattice only").
    """
    names, texts, values = [], [], []
    holder = np.zeros(len(_FIGURE_NUMBERS), dtype=np.longdouble)

    def add(name, text=None, value_index=None):
        names.append(name.encode())
        texts.append(text)
        values.append(None if value_index is None else holder.ctypes.data + value_index * _LONGDOUBLE.itemsize)

    if not isinstance(shape, str):
        raise TypeError(f"shape: expected a text, not {type(shape).__name__}")
    for name, whole in (("count", count), ("seed", seed)):
        if whole is not None:
            add(name, _native.encoded_text(whole if isinstance(whole, str) else str(_integer(whole, name)), name))
    if ann is not None:
        if isinstance(ann, str):
            add("ann", _native.encoded_text(ann, "ann"))
        else:
            add("ann", b"on" if ann else b"off")
    given = {"radius": radius, "spacing": spacing, "min_distance": min_distance, "A": A, "A_odd": A_odd,
             "A_even": A_even, "B": B, "spin": spin, "speed": speed, "dt": dt, "ann_distance": ann_distance}
    for index, name in enumerate(_FIGURE_NUMBERS):
        value = given[name]
        if value is None:
            continue
        option = name.replace("_", "-")
        if isinstance(value, str):
            add(option, _native.encoded_text(value, name))
        else:
            holder[index] = number(value)
            add(option, value_index=index)
    count_given = len(names)
    address = ctypes.c_void_p()
    _native.check(lib.kin_figure(_native.encoded_text(shape, "shape"), count_given,
                                 (ctypes.c_char_p * count_given)(*names), (ctypes.c_char_p * count_given)(*texts),
                                 (ctypes.c_void_p * count_given)(*values), ctypes.byref(address)))
    return Configuration._from_address(address.value)
