#!/usr/bin/python3
"""Runs the examples of the user guides as a reader would, and checks the outputs they show.

A fenced block whose info string is `sh example`, `python example` or `cpp example` is run; a
`text output` block right after it is what it must print (standard output and standard error,
trailing spaces and blank lines aside). The blocks of one document run in order in one empty
folder of their own, as a reader follows a guide: a file one block writes is there for the
next. HOME is a fresh folder holding the installed package under ~/.local (installed there
from the build tree given), so `~/.local/...` in a guide names the real installed files.

usage: doc_examples.py --build BUILD_DIR DOCUMENT.md ...
"""

import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(.*)$")
KINDS = ("sh", "python", "cpp")


def blocks(text):
    """(info, body, line) of every fenced block, in order."""
    out, lines, i = [], text.split("\n"), 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        start, info, body = i + 1, m.group(1).strip(), []
        i += 1
        while i < len(lines) and not lines[i].startswith("```"):
            body.append(lines[i])
            i += 1
        if i == len(lines):
            raise SystemExit(f"line {start}: a code block that never ends")
        out.append((info, "\n".join(body) + "\n", start))
        i += 1
    return out


def examples(text):
    """(kind, code, expected output or None, line) of the examples of a document."""
    found, bs = [], blocks(text)
    for k, (info, body, line) in enumerate(bs):
        words = info.split()
        if len(words) != 2 or words[1] != "example":
            continue
        if words[0] not in KINDS:
            raise SystemExit(f"line {line}: an example in '{words[0]}', which is not run")
        expected = None
        if k + 1 < len(bs) and bs[k + 1][0] == "text output":
            expected = bs[k + 1][1]
        found.append((words[0], body, expected, line))
    return found


def normalised(text):
    return "\n".join(line.rstrip() for line in text.strip("\n").split("\n"))


CPP_PROJECT = """cmake_minimum_required(VERSION 3.16)
project(doc_example CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(terl CONFIG REQUIRED)
add_executable(example main.cpp)
target_link_libraries(example PRIVATE terl::terl)
"""


def run(kind, code, folder, env, scratch):
    if kind == "sh":
        cmd = ["bash", "-euo", "pipefail", "-c", code]
    elif kind == "python":
        cmd = ["/usr/bin/python3", "-c", code]
    else:
        project = pathlib.Path(tempfile.mkdtemp(dir=scratch))
        (project / "CMakeLists.txt").write_text(CPP_PROJECT)
        (project / "main.cpp").write_text(code)
        build = subprocess.run(
            ["bash", "-c", f"cmake -S '{project}' -B '{project}/build' -DCMAKE_PREFIX_PATH='{env['HOME']}/.local'"
                           f" -DCMAKE_BUILD_TYPE=Release > /dev/null && cmake --build '{project}/build' > /dev/null"],
            env=env, capture_output=True, text=True)
        if build.returncode != 0:
            return build.returncode, build.stdout + build.stderr
        cmd = [str(project / "build" / "example")]
    done = subprocess.run(cmd, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=600)
    return done.returncode, done.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="build tree to install into ~/.local")
    parser.add_argument("documents", nargs="+")
    args = parser.parse_args()

    failures = count = 0
    with tempfile.TemporaryDirectory() as scratch:
        home = pathlib.Path(scratch) / "home"
        home.mkdir()
        env = dict(os.environ, HOME=str(home))
        env["PATH"] = f"{home}/.local/bin:{env.get('PATH', '/usr/bin:/bin')}"
        subprocess.run(["cmake", "--install", args.build, "--prefix", str(home / ".local")], check=True,
                       stdout=subprocess.DEVNULL)
        packages = sorted(home.glob(".local/lib/python3*/*-packages"))
        if packages:
            env["PYTHONPATH"] = str(packages[0])
        for document in args.documents:
            folder = pathlib.Path(scratch) / ("run-" + pathlib.Path(document).stem)
            folder.mkdir()
            for kind, code, expected, line in examples(pathlib.Path(document).read_text()):
                count += 1
                status, output = run(kind, code, folder, env, scratch)
                where = f"{document}:{line}"
                if status != 0:
                    failures += 1
                    print(f"{where}: the {kind} example ended with status {status}:\n{output}", file=sys.stderr)
                elif expected is not None and normalised(output) != normalised(expected):
                    failures += 1
                    print(f"{where}: the {kind} example printed\n{output}\ninstead of\n{expected}", file=sys.stderr)
    print(f"{count} examples run, {failures} failed")
    return 1 if failures or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
