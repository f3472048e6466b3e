"""What a caller hands the package, checked before the library sees it: a case dict turned into
JSON text with every value JSON cannot carry refused by name, and the numeric options."""

import json
import math
import numbers
import re

import numpy as np

# The case reader's own limit on nesting; a dict nested deeper (or one that holds itself) is
# refused here before Python's recursion limit is reached.
MAX_NESTING = 64


def _short(text, limit=60):
    return text if len(text) <= limit else text[:limit] + "..."


def _int_text(value):
    # An int too large for a double, in a few digits: 10**400 is "1e400".
    digits = str(abs(value))
    mantissa = digits[0]
    rest = digits[1:6].rstrip("0")
    if rest:
        mantissa += "." + rest
    return f"{'-' if value < 0 else ''}{mantissa}e{len(digits) - 1}"


def _not_finite(item, text):
    return ValueError(f"{item} = {text} is not a finite number")


def _number(value, item):
    """A number as JSON can carry it (a finite double, or an int within a double's range)."""
    if isinstance(value, (bool, np.bool_)):
        # JSON's true and false: the case reader refuses them where a number is needed.
        return bool(value)
    if isinstance(value, (int, np.integer)):
        value = int(value)
        try:
            float(value)
        except OverflowError:
            raise _not_finite(item, _int_text(value)) from None
        return value
    # numpy floats of every width (np.longdouble has no Python equivalent), Python floats and
    # other real numbers (Fraction).
    if isinstance(value, np.floating) and not np.isfinite(value):
        raise _not_finite(item, str(value))
    try:
        with np.errstate(over="ignore"):
            number = float(value)
    except OverflowError:
        number = math.inf
    if not math.isfinite(number):
        raise _not_finite(item, _short(str(value), 20))
    return number


def _plain(value, item, depth):
    """value as plain dicts, lists, str, bool, None and finite numbers; item names it."""
    if isinstance(value, (dict, list, tuple, np.ndarray)) and depth > MAX_NESTING:
        raise ValueError(f"{_short(item)} is nested more than {MAX_NESTING} deep")
    if isinstance(value, dict):
        plain = {}
        for key, v in value.items():
            if not isinstance(key, str):
                # As json writes them: 7 is "7"; the reader then names an unknown key.
                try:
                    key = next(iter(json.loads(json.dumps({key: None}))))
                except TypeError:
                    raise TypeError(f"{_short(item or 'the case')} has a key of type {type(key).__name__}; "
                                    "the keys of a case are text") from None
            plain[key] = _plain(v, f"{item}.{key}" if item else key, depth + 1)
        return plain
    if isinstance(value, (list, tuple)):
        return [_plain(v, f"{item}[{i}]", depth + 1) for i, v in enumerate(value)]
    if isinstance(value, np.ndarray):
        return _plain(value.tolist(), item, depth)
    if value is None or isinstance(value, (str, np.str_)):
        return None if value is None else str(value)
    if isinstance(value, (numbers.Real, np.bool_, np.integer, np.floating)):
        return _number(value, item)
    raise TypeError(f"{_short(item)}: a case cannot hold {type(value).__name__} values")


def _usual(value):
    # numpy numbers and arrays a double holds; anything else goes to the careful walk.
    if isinstance(value, (np.integer, np.bool_)):
        return value.item()
    if isinstance(value, np.floating) and value.dtype.itemsize <= 8:
        return float(value)
    if isinstance(value, np.ndarray) and value.dtype.kind in "biuf" and value.dtype.itemsize <= 8:
        return value.tolist()
    raise TypeError


# A run of digits this long may be an int beyond a double's range.
_LONG_DIGITS = re.compile(r"[0-9]{300}")


def case_text(case):
    """A case dict as JSON text for the library's reader. ValueError for a number JSON cannot
    carry (NaN, infinities, beyond a double's range) and TypeError for a value of a kind a case
    cannot hold, both naming the item (layers[0].E)."""
    # The usual case goes through json's own encoder; whatever it cannot take, and any int
    # that may be too large, through the walk that names the item.
    try:
        text = json.dumps(case, default=_usual, allow_nan=False)
    except (ValueError, TypeError, OverflowError, RecursionError):
        text = None
    if text is None or _LONG_DIGITS.search(text):
        text = json.dumps(_plain(case, "", 1), allow_nan=False)
    return text


def positive_number(name, value):
    """value as a float: a finite number above 0, else TypeError or ValueError naming it."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} is a number, not {type(value).__name__}")
    try:
        number = float(value)
    except OverflowError:
        number = math.inf
    if not (math.isfinite(number) and number > 0):
        raise ValueError(f"{name} = {_short(str(value))} is not a finite number above 0")
    return number


def whole_number(name, value, least, most=None):
    """value as an int of at least least (and at most most), else TypeError or ValueError
    naming it."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} is a whole number, not {type(value).__name__}")
    value = int(value)
    if value < least or (most is not None and value > most):
        allowed = f"{name} >= {least}" if most is None else f"{least} <= {name} <= {most}"
        raise ValueError(f"{name} = {_short(str(value))} is outside {allowed}")
    return value
