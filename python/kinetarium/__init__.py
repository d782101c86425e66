"""The Kinetarium from Python: load, make, change, run and measure mivon configurations, with
the same 80-bit results as the program and its batch tool ``kinetarium-cli``.

    import kinetarium as k

    c = k.load("square.miv")              # or k.figure("ring", count=12, radius="1")
    c.A[0] = k.number("5.5")              # slot 1; c.A, c.B, c.X ... c.W are numpy views
    c.dt = "0.0005"                       # a text is read as the batch tool reads --dt
    c.run("p", 10000)                     # in place; the same bits as kinetarium-cli run
    table = c.stats("p", 1000, every=10)  # the columns of kinetarium-cli stats
    for step, positions in c.frames("p", 1000, every=100):
        ...                               # positions: (live, 3) longdouble
    c.save("after.miv")
    c.run("p", 50000, archive="run.mivt") # the run's timeline, as run --archive writes it
    before = k.at("run.mivt", 12345)      # any step of it, as kinetarium-cli at restores it

Numbers. Every real is an 80-bit extended value (numpy.longdouble on this platform, which is the
same x87 type stored in 16 bytes), from the file through the run to the arrays: nothing is
rounded to a double on the way. Where a real is set, a text is read exactly as the batch tool
reads it, and a Python float is taken as the double it is. So ``c.dt = 0.001`` and
``c.dt = "0.001"`` differ: the first is the double nearest 0.001, the second the 80-bit value
nearest 0.001, as the window's dt box and ``--dt 0.001`` give it. ``number`` shows what a setter
makes of a value; ``number("0.001") - number(0.001)`` is about 2e-20.

Laws: "e", "p", "se", "sp" (the E-, P-, SE- and SP-Gravons) and "zero" (no interaction).

Errors: a missing file raises FileNotFoundError, one that may not be read or written
PermissionError, a number, option or file content that cannot be used ValueError, each with the
batch tool's message. A step that would make a value infinite or not a number raises
StepRefused, with the configuration at the last good step.

Long runs go in slices of at most a tenth of a second, with the interpreter's lock released
during each, so other threads go on and Ctrl+C raises KeyboardInterrupt after a whole step, the
configuration holding the state reached.
"""

from ._native import LAWS, MAX_THREADS
from .configuration import STATS_DTYPE, Configuration, StepRefused, at, figure, load, number

__all__ = ["Configuration", "StepRefused", "load", "figure", "at", "number", "LAWS", "MAX_THREADS", "STATS_DTYPE"]
