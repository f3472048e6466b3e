"""Shared fixtures: the programs and examples the module is compared with, set by CTest."""

import json
import os
import pathlib
import subprocess

import pytest

import terl


def _env_path(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set; run these tests through ctest")
    return pathlib.Path(value)


@pytest.fixture(scope="session", autouse=True)
def installed_package():
    # The tests are of the installed package, not of a source tree that happens to be near.
    package_dir = _env_path("TERL_PACKAGE_DIR").resolve()
    assert pathlib.Path(terl.__file__).resolve().parent == package_dir / "terl"


@pytest.fixture(scope="session")
def terlfile():
    return _env_path("TERL_TERLFILE")


@pytest.fixture(scope="session")
def terlback():
    return _env_path("TERL_TERLBACK")


@pytest.fixture(scope="session")
def examples():
    return _env_path("TERL_EXAMPLES")


def run_terlfile(terlfile, args, cwd):
    """terlfile with options in cwd; (exit status, stdout, stderr)."""
    p = subprocess.run([str(terlfile), *args], cwd=cwd, capture_output=True, text=True, timeout=120)
    return p.returncode, p.stdout, p.stderr


def terlfile_results(terlfile, args, cwd):
    """terlfile's --json results of a run, as a list of result dicts."""
    status, _, err = run_terlfile(terlfile, [*args, "--json", "out.json"], cwd)
    assert status == 0, err
    return json.loads((pathlib.Path(cwd) / "out.json").read_text())["results"]
