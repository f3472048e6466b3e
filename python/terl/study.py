"""Many cases: on this machine's cores, or mapped in chunks over a dask.distributed cluster."""

import math
import os
from concurrent.futures import ThreadPoolExecutor

import numpy as np

from . import _terl
from .analysis import DEFAULT_TOLERANCE, case_source
from .results import COLUMNS, Results

# Chunks per worker thread: enough to even out uneven cases, few enough to keep the
# per-task overhead small. A chunk of at most _MAX_CHUNK cases stays well below the size at
# which dask asks for data to be scattered ahead (1 MiB).
_CHUNKS_PER_WORKER = 4
_MAX_CHUNK = 256


def _run_chunk(sources, first, tolerance):
    """Evaluates (text, file) sources one after another; the rows of all of them in one set of
    arrays plus each case's row count, which is cheaper to ship back than one object per case."""
    parts = []
    for i, (text, file) in enumerate(sources):
        try:
            parts.append(_terl.analyse_text(text, file, tolerance, 1))
        except ValueError as e:
            raise ValueError(f"cases[{first + i}]: {e}") from None
    counts = np.array([len(p["x"]) for p in parts], dtype=np.int64)
    arrays = {name: np.concatenate([p[name] for p in parts]) for name in COLUMNS}
    return arrays, counts


def _split(arrays, counts):
    out = []
    start = 0
    for n in counts:
        out.append(Results({name: a[start:start + n] for name, a in arrays.items()}))
        start += n
    return out


def study(cases, client=None, tolerance=DEFAULT_TOLERANCE, workers=None, chunk_size=None):
    """Evaluates many cases and returns their Results in the cases' order.

    cases: dicts in the JSON case format or paths (files are read here, so the workers of a
    cluster need not see them). Without a client the cases run on threads of this process
    (workers of them; default every core), the engine releasing the GIL. With a
    dask.distributed Client they are mapped over the cluster in chunks of chunk_size cases
    (default: about four chunks per worker thread, at most 256 cases each). A bad case raises
    ValueError "cases[i]: " followed by terlfile's message.
    """
    sources = [case_source(c) for c in cases]
    if not sources:
        return []
    if client is None:
        workers = workers or os.cpu_count() or 1
    else:
        workers = sum(client.nthreads().values()) or 1
    if chunk_size is None:
        chunk_size = min(_MAX_CHUNK, max(1, math.ceil(len(sources) / (_CHUNKS_PER_WORKER * workers))))
    firsts = range(0, len(sources), chunk_size)
    chunks = [sources[i:i + chunk_size] for i in firsts]

    if client is None:
        with ThreadPoolExecutor(max_workers=workers) as pool:
            done = list(pool.map(_run_chunk, chunks, firsts, [tolerance] * len(chunks)))
    else:
        futures = client.map(_run_chunk, chunks, firsts, [tolerance] * len(chunks), pure=False)
        done = client.gather(futures)
    results = []
    for arrays, counts in done:
        results.extend(_split(arrays, counts))
    return results
