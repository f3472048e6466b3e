"""Chunks of work on threads of this process, stopped together."""

import threading
from concurrent.futures import ThreadPoolExecutor


def on_threads(task, argument_lists, workers):
    """task(*arguments, stop) for each of argument_lists on `workers` threads; the results in
    order. On any exception here (a chunk that failed, Ctrl-C while waiting) the chunks still
    running are told to stop through `stop` (a threading.Event they look at between their
    items) and those not begun are dropped."""
    stop = threading.Event()
    pool = ThreadPoolExecutor(max_workers=workers)
    try:
        futures = [pool.submit(task, *arguments, stop) for arguments in argument_lists]
        return [f.result() for f in futures]
    except BaseException:
        stop.set()
        raise
    finally:
        pool.shutdown(wait=True, cancel_futures=True)
