"""The private C library beside this package, and the translation of its failures.

Every real crosses the interface through a pointer to an 80-bit long double (a numpy longdouble
in memory): ctypes would turn a long double passed by value into a double.
"""

import ctypes
import os
import time

# In a folder of its own, so that nothing takes the library for a module of the package.
LIBRARY_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "libs", "libkinetarium_c.so")
INTERFACE_VERSION = 2

OK, FILE_ERROR, BAD_VALUE, STEP_REFUSED, NO_MEMORY, NO_READER = range(6)
FIELDS = ("A", "B", "X", "Y", "Z", "V", "U", "W")
LAWS = ("e", "p", "se", "sp", "zero")
MAX_THREADS = 4
RECORD_SIZE = 3912
STATS_COLUMNS = ("step", "time", "live", "kinetic_energy", "momentum_x", "momentum_y", "momentum_z", "momentum",
                 "com_x", "com_y", "com_z", "max_speed", "min_distance")


class Table(ctypes.Structure):
    """Where a run writes its rows of observables (KinTable)."""

    _fields_ = [("rows", ctypes.c_void_p), ("capacity", ctypes.c_int64), ("count", ctypes.c_int64),
                ("every", ctypes.c_int64), ("origin", ctypes.c_int64)]


class Fault(ctypes.Structure):
    """Why a step was refused (KinStepFault)."""

    _fields_ = [("step", ctypes.c_int64), ("kind", ctypes.c_int32), ("first", ctypes.c_int32),
                ("second", ctypes.c_int32)]


def _open():
    library = ctypes.CDLL(LIBRARY_PATH)
    handle, code, text = ctypes.c_void_p, ctypes.c_int32, ctypes.c_char_p
    pointer, i64, i32 = ctypes.c_void_p, ctypes.c_int64, ctypes.c_int32
    prototypes = {
        "kin_interface_version": (i32, []),
        "kin_last_error": (ctypes.c_char_p, []),
        "kin_last_error_number": (i32, []),
        "kin_new": (handle, []),
        "kin_copy": (handle, [handle]),
        "kin_free": (None, [handle]),
        "kin_load": (code, [text, ctypes.POINTER(handle)]),
        "kin_save": (code, [handle, text]),
        "kin_figure": (code, [text, i32, ctypes.POINTER(text), ctypes.POINTER(text), ctypes.POINTER(pointer),
                              ctypes.POINTER(handle)]),
        "kin_slot_values": (pointer, [handle, i32]),
        "kin_gravon": (pointer, [handle]),
        "kin_dt": (pointer, [handle]),
        "kin_ann_distance": (pointer, [handle]),
        "kin_ann_on": (pointer, [handle]),
        "kin_step_count": (i64, [handle]),
        "kin_read_number": (code, [text, pointer]),
        "kin_record_bytes": (None, [handle, pointer]),
        "kin_automatic_threads": (i32, []),
        "kin_sync": (None, [handle]),
        "kin_stats_layout": (None, [ctypes.POINTER(i64), ctypes.POINTER(i64)]),
        "kin_measure": (None, [handle, pointer]),
        "kin_run": (code, [handle, i32, i32, i64, i64, ctypes.POINTER(Table), ctypes.POINTER(i64),
                           ctypes.POINTER(Fault)]),
        "kin_archive_open": (code, [handle, text, i32, i64, ctypes.POINTER(handle)]),
        "kin_archive_close": (code, [handle, ctypes.POINTER(Fault)]),
        "kin_state_at": (code, [text, i64, i32, ctypes.POINTER(handle)]),
        "kin_last_warning": (ctypes.c_char_p, []),
    }
    for name, (result, arguments) in prototypes.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    version = library.kin_interface_version()
    if version != INTERFACE_VERSION:
        raise ImportError(f"{LIBRARY_PATH} has interface {version}; this package needs {INTERFACE_VERSION}")
    return library


lib = _open()


def last_error():
    """The message of the library's last failure on this thread."""
    return lib.kin_last_error().decode("utf-8", "replace")


def last_warning():
    """What the library's last look into a timeline file on this thread warned of, or ""."""
    return lib.kin_last_warning().decode("utf-8", "replace")


def check(result, path=None):
    """Raises the exception that a result of the library stands for; a step refused is the caller's.

    File failures become OSError with the errno that fits the batch tool's message, so that a
    missing file is a FileNotFoundError and a file that may not be written a PermissionError.
    """
    if result == OK:
        return
    message = last_error()
    if result == FILE_ERROR:
        raise OSError(lib.kin_last_error_number(), message, path)
    if result == BAD_VALUE:
        raise ValueError(f"'{path}': {message}" if path is not None else message)
    if result == NO_MEMORY:
        raise MemoryError(message)
    raise RuntimeError(f"the library answered {result}: {message}")


def encoded_path(path):
    """A path as the library takes it: the bytes of the file system's name; the text for messages."""
    name = os.fspath(path)
    raw = os.fsencode(name)
    if b"\0" in raw:
        raise ValueError(f"{name!r}: a file name cannot hold a NUL character")
    return raw, os.fsdecode(name)


def encoded_text(text, what):
    """A text for the library, which ends it at the first NUL: one that holds a NUL is refused."""
    if "\0" in text:
        raise ValueError(f"{what}: {text!r} holds a NUL character")
    return text.encode("utf-8", "surrogateescape")


def check_named(result, path):
    """As ``check``, for a failure whose message, when it is not a file's, names the file itself."""
    check(result, path if result == FILE_ERROR else None)


# How often an output that is a FIFO is tried again while it waits for its reader.
_READER_POLL_SECONDS = 0.05


def open_output(call, path):
    """Calls ``call()``, the library's save or archive opening, until the output it names can be
    opened: a FIFO without a reader is tried again a few times a second, sleeping between the
    tries, so that Ctrl+C ends the wait with KeyboardInterrupt and nothing written."""
    while True:
        result = call()
        if result != NO_READER:
            check_named(result, path)
            return
        time.sleep(_READER_POLL_SECONDS)
