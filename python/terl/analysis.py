"""One case through the accurate engine."""

import json
import os

import numpy as np

from . import _terl
from .results import Results

# terlfile's default requested accuracy, so that results equal those of terlfile --case.
DEFAULT_TOLERANCE = 1e-6


def _json_value(value):
    # numpy numbers and arrays in a case dict are written as plain JSON numbers and lists.
    if isinstance(value, np.generic):
        return value.item()
    if isinstance(value, np.ndarray):
        return value.tolist()
    raise TypeError(f"a case cannot hold {type(value).__name__} values")


def case_source(case):
    """The case as (JSON text, file name or "") for the library's own parser."""
    if isinstance(case, dict):
        return json.dumps(case, default=_json_value, allow_nan=False), ""
    if isinstance(case, (str, os.PathLike)):
        with open(case, "rb") as f:
            return f.read(), os.fspath(case)
    raise TypeError(f"a case is a dict in the JSON case format or a path, not {type(case).__name__}")


def analyse(case, tolerance=DEFAULT_TOLERANCE, threads=1):
    """Evaluates one case: a dict in the JSON case format or a path to a case file.

    Returns Results (numpy arrays per column). A bad value or malformed JSON raises
    ValueError with terlfile's message. threads > 1 spreads the points of this one case over
    worker threads (0: every core); the results do not depend on it. The GIL is released while
    the engine runs.
    """
    text, file = case_source(case)
    return Results(_terl.analyse_text(text, file, tolerance, threads))
