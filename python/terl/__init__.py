"""Layered-elastic analysis of road pavements.

analyse(case)           one case (dict in the JSON case format, or a path) -> Results
classic(deck)           a classic deck (text or path) -> the report's rows
study(cases, client)    many cases, in order, on this machine's cores or a dask cluster
backcalculate(case)     layer moduli from the deflection basins of a back case's drops
"""

from .analysis import DEFAULT_TOLERANCE, analyse
from .back import DEFAULT_NOISE, BackResults, backcalculate
from .classic import CLASSIC_COLUMNS, classic
from .results import COLUMNS, Results
from .study import study

__all__ = ["analyse", "classic", "study", "backcalculate", "Results", "BackResults", "COLUMNS",
           "CLASSIC_COLUMNS", "DEFAULT_TOLERANCE", "DEFAULT_NOISE"]
