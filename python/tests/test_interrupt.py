"""Ctrl-C stops a long analyse, study or backcalculate within a fraction of a second with
KeyboardInterrupt, not when the run would have ended."""

import json
import signal
import subprocess
import sys
import time

import pytest

# Runs one long evaluation and says how it ended: "interrupted" with the functions the
# KeyboardInterrupt came through, or "finished".
CHILD = """
import signal, sys, traceback
import terl
# As in an interactive Python, even where the tests were started with SIGINT ignored.
signal.signal(signal.SIGINT, signal.default_int_handler)
path, how = sys.argv[1], sys.argv[2]
print("started", flush=True)
try:
    if how == "study":
        terl.study([path] * 8, workers=2, chunk_size=1)
    elif how.startswith("back"):
        terl.backcalculate(path, threads=int(how[4:]))
    else:
        terl.analyse(path, threads=int(how))
except KeyboardInterrupt as e:
    print("interrupted", *[frame.name for frame in traceback.extract_tb(e.__traceback__)], flush=True)
    sys.exit(0)
print("finished", flush=True)
"""


@pytest.fixture(scope="module")
def long_case(tmp_path_factory):
    """A case of 80 000 points under eight wheels: a minute's work on one core of a small
    machine, and still far more than the 10 s allowed below on a fast one."""
    points = [{"x": (i * 7.31) % 900, "y": (i * 3.17) % 300, "z": 1 + (i * 1.37) % 700} for i in range(80000)]
    case = {"layers": [{"E": 3000, "nu": 0.35, "thickness": 100}, {"E": 300, "nu": 0.35, "thickness": 250},
                       {"E": 50, "nu": 0.4}],
            "loads": [{"x": 310.0 * k, "y": 0, "force": 40000, "pressure": 0.8} for k in range(8)],
            "points": points}
    path = tmp_path_factory.mktemp("long") / "long.json"
    path.write_text(json.dumps(case))
    return path


def interrupted(long_case, how):
    """Starts the child, sends SIGINT once it is well into the engine, and returns its output;
    it must end within 10 s of the signal."""
    child = subprocess.Popen([sys.executable, "-c", CHILD, str(long_case), how],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "started\n"
        # Reading the case takes a fraction of a second; after this the engine is at work.
        time.sleep(1.5)
        assert child.poll() is None, child.communicate()
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=10)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert child.returncode == 0, err
    return out.split()


@pytest.mark.parametrize("threads", ["1", "2"])
def test_ctrl_c_stops_analyse(long_case, threads):
    said = interrupted(long_case, threads)
    # Raised by the compiled run itself, in analyse, not before or after it.
    assert said[0] == "interrupted" and said[-1] == "analyse", said


def test_ctrl_c_stops_study(long_case):
    said = interrupted(long_case, "study")
    assert said[0] == "interrupted" and "on_threads" in said, said


@pytest.fixture(scope="module")
def long_back_case(tmp_path_factory, examples):
    """The example's drops over and over: 3000 of them, a minute or more on one core."""
    case = json.loads((examples / "back" / "road.json").read_text())
    case["drops"] = [dict(d, id=f"{d['id']} {k}") for k in range(1000) for d in case["drops"]]
    path = tmp_path_factory.mktemp("long_back") / "back.json"
    path.write_text(json.dumps(case))
    return path


@pytest.mark.parametrize("threads", ["1", "2"])
def test_ctrl_c_stops_backcalculate(long_back_case, threads):
    said = interrupted(long_back_case, "back" + threads)
    # One thread: raised by the compiled fit between drops; two: while waiting for the threads.
    assert said[0] == "interrupted", said
    assert said[-1] == "backcalculate" if threads == "1" else "on_threads" in said, said
