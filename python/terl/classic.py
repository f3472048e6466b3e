"""A classic deck's report rows."""

import os
import warnings

import numpy as np

from . import _terl

# The report's columns, and whether a row is the second one (the layer below) of a point on
# an interface, the row the report marks with "L".
CLASSIC_COLUMNS = ("Z", "R", "SigmaZ", "SigmaT", "SigmaR", "TaoRZ", "DispZ", "epZ", "epT", "epR",
                   "below_interface")


def _deck_source(deck):
    """(the deck's text, the path it was read from or "" for text). A deck's text has several
    lines; a path has none."""
    if isinstance(deck, bytes):
        return deck, ""
    if isinstance(deck, str) and "\n" in deck:
        return deck.encode(), ""
    if isinstance(deck, (str, os.PathLike)):
        with open(deck, "rb") as f:
            return f.read(), os.fspath(deck)
    raise TypeError(f"a deck is its text or a path, not {type(deck).__name__}")


def classic(deck, accurate=False):
    """The rows of the report terlfile writes for a classic deck (its text, or a path).

    Returns a numpy structured array with the report's columns Z, R (mm), SigmaZ, SigmaT,
    SigmaR, TaoRZ (MPa), DispZ (mm), epZ, epT, epR, and below_interface (the second row of a
    point on an interface, marked "L" in the report). The values are the single-precision
    numbers the report prints (to its four digits). accurate=True gives the rows of
    terlfile --accurate. A deck terlfile refuses raises ValueError with terlfile's message,
    the place in it named by the path given ('line 3, file "deck.txt"') or, for text, as
    "line 3 of the deck"; its warnings are issued as UserWarning.
    """
    text, path = _deck_source(deck)
    arrays, messages = _terl.classic_rows(text, bool(accurate), path)
    for message in messages:
        warnings.warn(message, UserWarning, stacklevel=2)
    out = np.empty(len(arrays["Z"]), dtype=[(name, arrays[name].dtype) for name in CLASSIC_COLUMNS])
    for name in CLASSIC_COLUMNS:
        out[name] = arrays[name]
    return out
