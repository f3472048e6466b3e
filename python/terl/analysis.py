"""One case through the accurate engine."""

import os

from . import _terl
from .inputs import case_text, positive_number, whole_number
from .results import Results

# terlfile's default requested accuracy, so that results equal those of terlfile --case.
DEFAULT_TOLERANCE = 1e-6

# The most threads a run may ask for (the engine's count is an unsigned int).
_MOST_THREADS = 2**32 - 1


def case_source(case):
    """The case as (JSON text, file name or "") for the library's own parser."""
    if isinstance(case, dict):
        return case_text(case), ""
    if isinstance(case, str) and case.lstrip().startswith("{"):
        # A path never looks like this; JSON text pasted as a string does.
        raise TypeError("a case is a dict in the JSON case format or a path: give JSON text as "
                        "json.loads(text)")
    if isinstance(case, (str, os.PathLike)):
        with open(case, "rb") as f:
            return f.read(), os.fspath(case)
    raise TypeError(f"a case is a dict in the JSON case format or a path, not {type(case).__name__}")


def check_tolerance(tolerance):
    """tolerance as a float within the engine's range (1e-10 to 1e-2), else TypeError or
    ValueError."""
    tolerance = positive_number("tolerance", tolerance)
    _terl.check_options(tolerance)
    return tolerance


def analyse(case, tolerance=DEFAULT_TOLERANCE, threads=1):
    """Evaluates one case: a dict in the JSON case format or a path to a case file.

    Returns Results (numpy arrays per column). A bad value or malformed JSON raises
    ValueError with terlfile's message; a value of a kind a case cannot hold, TypeError.
    threads > 1 spreads the points of this one case over worker threads (0: every core); the
    results do not depend on it. The GIL is released while the engine runs; Ctrl-C stops the
    run within a fraction of a second and raises KeyboardInterrupt.
    """
    tolerance = check_tolerance(tolerance)
    threads = whole_number("threads", threads, 0, _MOST_THREADS)
    text, file = case_source(case)
    return Results(_terl.analyse_text(text, file, tolerance, threads))
