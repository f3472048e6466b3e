"""Layer moduli from deflection basins: the drops of a back case fitted one by one, on threads
of this process or in chunks over a dask.distributed cluster."""

import math
import os

import numpy as np

from . import _terl
from .analysis import DEFAULT_TOLERANCE, _MOST_THREADS, case_source, check_tolerance
from .inputs import positive_number, whole_number
from .threads import on_threads

# terlback's default deflection noise per sensor (micrometres) for the 95 % intervals.
DEFAULT_NOISE = 2.0

_CHUNKS_PER_WORKER = 4


def _fit_chunk(text, file, tolerance, noise, first, count, stop=None):
    """The drops [first, first + count) fitted; None when stop is set before they are done."""
    try:
        return _terl.back_fit(text, file, tolerance, noise, first, count, stop)
    except _terl.Stopped:
        return None


def _on_cluster(client, text, file, tolerance, noise, spans):
    # The case goes to the workers once, not in every task.
    shared = client.scatter(text, broadcast=True)
    n = len(spans)
    futures = client.map(_fit_chunk, [shared] * n, [file] * n, [tolerance] * n, [noise] * n,
                         [s[0] for s in spans], [s[1] for s in spans], pure=False)
    try:
        return client.gather(futures)
    except BaseException:
        client.cancel(futures)
        raise


class BackResults:
    """The fitted moduli of a back case's drops, one row per drop in the case's order.

    Columns are those of terlback's CSV file: id (text), E1..En (MPa, every layer, the fixed
    ones as given), E1_low, E1_high, ... (the 95 % interval of each modulus; [E, E] for a
    fixed one, [0, inf] for a layer the basin does not determine), rms_percent (the fit's RMS
    misfit over the sensors, %), converged, iterations, residual1_um.. (measured - computed
    deflection per sensor, micrometres); and beside them computed1_um.. (the fitted basin) and
    E1_at_bound.. (an unknown modulus that ended on its min or max). Read a column as
    ``r.E2`` or ``r["E2"]``; ``r.E``, ``r.E_low``, ``r.E_high``, ``r.at_bound``,
    ``r.residuals_um`` and ``r.computed_um`` are the same values as 2-D arrays (drop, layer
    or sensor).
    """

    def __init__(self, arrays, layers, sensors):
        self._tables = {name: arrays[name] for name in
                        ("E", "E_low", "E_high", "at_bound", "residuals_um", "computed_um")}
        self.layers = layers
        self.sensors = sensors
        columns = {"id": np.array(arrays["id"], dtype=str)}
        for i in range(layers):
            columns[f"E{i + 1}"] = arrays["E"][:, i]
        for i in range(layers):
            columns[f"E{i + 1}_low"] = arrays["E_low"][:, i]
            columns[f"E{i + 1}_high"] = arrays["E_high"][:, i]
        for name in ("rms_percent", "converged", "iterations"):
            columns[name] = arrays[name]
        for s in range(sensors):
            columns[f"residual{s + 1}_um"] = arrays["residuals_um"][:, s]
        for s in range(sensors):
            columns[f"computed{s + 1}_um"] = arrays["computed_um"][:, s]
        for i in range(layers):
            columns[f"E{i + 1}_at_bound"] = arrays["at_bound"][:, i]
        self._arrays = columns
        self.columns = tuple(columns)

    def __getitem__(self, name):
        return self._arrays[name]

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        if name in self._tables:
            return self._tables[name]
        try:
            return self._arrays[name]
        except KeyError:
            raise AttributeError(f"BackResults has no column {name!r}") from None

    def __len__(self):
        return len(self._arrays["id"])

    def __repr__(self):
        return f"<terl.BackResults: {len(self)} drops, {self.layers} layers, {self.sensors} sensors>"

    def to_records(self):
        """The rows as a numpy structured array with the column names."""
        out = np.empty(len(self), dtype=[(name, self._arrays[name].dtype) for name in self.columns])
        for name in self.columns:
            out[name] = self._arrays[name]
        return out

    def to_dataframe(self):
        """The rows as a pandas DataFrame (needs pandas)."""
        import pandas

        return pandas.DataFrame({name: self._arrays[name] for name in self.columns})


def _joined(parts):
    names = ("E", "E_low", "E_high", "at_bound", "rms_percent", "converged", "iterations",
             "residuals_um", "computed_um")
    arrays = {name: np.concatenate([p[name] for p in parts]) for name in names}
    arrays["id"] = [i for p in parts for i in p["id"]]
    return arrays


def backcalculate(case, client=None, tolerance=DEFAULT_TOLERANCE, noise=DEFAULT_NOISE, threads=1,
                  chunk_size=None):
    """Fits the layer moduli of every drop of a back case; BackResults in the drops' order.

    case: a dict in the back case format (layers with a number E for a fixed modulus or an
    object {"seed", "min", "max"} for an unknown one, plate, sensors, drops) or a path to such
    a file. noise is the deflection noise per sensor in micrometres that the 95 % intervals
    assume; tolerance the engine's requested accuracy. The results are those of terlback on
    the same case and do not depend on how the drops are spread: over threads of this process
    (threads of them, 0: every core; the engine releases the GIL), or, with a
    dask.distributed Client, over the cluster in chunks of chunk_size drops (default: about
    four chunks per worker thread). A case the library refuses raises ValueError with
    terlback's message (and the file's name when it came from one); a value of a kind a case
    cannot hold, TypeError; bad options, TypeError or ValueError naming them. Ctrl-C stops the
    drops running here after the drop at hand and raises KeyboardInterrupt; on a cluster, it
    cancels the tasks.
    """
    if not hasattr(_terl, "back_fit"):
        raise RuntimeError("this build of terl has no back-calculation (built without TERL_BACK)")
    tolerance = check_tolerance(tolerance)
    noise = positive_number("noise", noise)
    threads = whole_number("threads", threads, 0, _MOST_THREADS)
    if chunk_size is not None:
        chunk_size = whole_number("chunk_size", chunk_size, 1)
    text, file = case_source(case)
    drops, layers, sensors = _terl.back_shape(text, file)

    if client is None:
        workers = threads or os.cpu_count() or 1
    else:
        workers = sum(client.nthreads().values()) or 1
    if chunk_size is None:
        chunk_size = max(1, math.ceil(drops / (_CHUNKS_PER_WORKER * workers))) if workers > 1 else max(drops, 1)
    spans = [(first, min(chunk_size, drops - first)) for first in range(0, drops, chunk_size)]

    if not spans:
        parts = [_terl.back_fit(text, file, tolerance, noise, 0, 0)]
    elif client is not None:
        parts = _on_cluster(client, text, file, tolerance, noise, spans)
    elif workers == 1:
        parts = []
        for first, count in spans:
            parts.append(_terl.back_fit(text, file, tolerance, noise, first, count))
    else:
        parts = on_threads(_fit_chunk, [(text, file, tolerance, noise, first, count) for first, count in spans],
                           workers)
    return BackResults(_joined(parts), layers, sensors)
