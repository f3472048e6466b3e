"""Many cases: on this machine's cores, or mapped in chunks over a dask.distributed cluster."""

import math
import os

import numpy as np

from . import _terl
from .analysis import DEFAULT_TOLERANCE, case_source, check_tolerance
from .inputs import whole_number
from .results import COLUMNS, Results
from .threads import on_threads

# Chunks per worker thread: enough to even out uneven cases, few enough to keep the
# per-task overhead small. A chunk of at most _MAX_CHUNK cases stays well below the size at
# which dask asks for data to be scattered ahead (1 MiB).
_CHUNKS_PER_WORKER = 4
_MAX_CHUNK = 256


def _indexed(error, index):
    """The error again with "cases[i]: " before its message, of the same kind."""
    message = f"cases[{index}]: {error}"
    if isinstance(error, OSError):
        # The message holds the file's name; errno stays for callers that test it.
        indexed = type(error)(message)
        indexed.errno = error.errno
        return indexed
    return (ValueError if isinstance(error, ValueError) else TypeError)(message)


def _sources(cases):
    """Every case as (text, file), read here; a case that cannot be read names its index."""
    if isinstance(cases, (dict, str, bytes, os.PathLike)):
        raise TypeError(f"cases is a list of cases, not a {type(cases).__name__} (one case: terl.analyse)")
    sources = []
    for i, case in enumerate(cases):
        try:
            sources.append(case_source(case))
        except (ValueError, TypeError, OSError) as e:
            raise _indexed(e, i) from None
    return sources


def _run_chunk(sources, first, tolerance, stop=None):
    """Evaluates (text, file) sources one after another; the rows of all of them in one set of
    arrays plus each case's row count, which is cheaper to ship back than one object per case.
    None when stop (a threading.Event) is set before the chunk is done."""
    parts = []
    for i, (text, file) in enumerate(sources):
        if stop is not None and stop.is_set():
            return None
        try:
            parts.append(_terl.analyse_text(text, file, tolerance, 1, stop))
        except _terl.Stopped:
            return None
        except ValueError as e:
            raise _indexed(e, first + i) from None
        except Exception as e:
            e.add_note(f"in cases[{first + i}]")
            raise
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


def _on_cluster(client, chunks, firsts, tolerance):
    futures = client.map(_run_chunk, chunks, firsts, [tolerance] * len(chunks), pure=False)
    try:
        return client.gather(futures)
    except BaseException:
        client.cancel(futures)
        raise


def study(cases, client=None, tolerance=DEFAULT_TOLERANCE, workers=None, chunk_size=None):
    """Evaluates many cases and returns their Results in the cases' order.

    cases: dicts in the JSON case format or paths (files are read here, so the workers of a
    cluster need not see them). Without a client the cases run on threads of this process
    (workers of them; default every core), the engine releasing the GIL. With a
    dask.distributed Client they are mapped over the cluster in chunks of chunk_size cases
    (default: about four chunks per worker thread, at most 256 cases each). workers and
    chunk_size are whole numbers from 1, tolerance a number above 0. A bad case raises the
    error analyse raises (ValueError, TypeError, FileNotFoundError) with "cases[i]: " before
    its message. Ctrl-C stops the cases running on threads here within a fraction of a second
    and raises KeyboardInterrupt; on a cluster, it cancels the study's tasks.
    """
    tolerance = check_tolerance(tolerance)
    if workers is not None:
        workers = whole_number("workers", workers, 1)
    if chunk_size is not None:
        chunk_size = whole_number("chunk_size", chunk_size, 1)
    sources = _sources(cases)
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
        done = on_threads(_run_chunk, [(c, f, tolerance) for c, f in zip(chunks, firsts)], workers)
    else:
        done = _on_cluster(client, chunks, firsts, tolerance)
    results = []
    for arrays, counts in done:
        results.extend(_split(arrays, counts))
    return results
