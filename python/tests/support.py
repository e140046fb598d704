"""Shared pieces of the Python tests: the built programs, the example run in scratch
directories (with small changes), and binary files written or rewritten by hand."""

import atexit
import os
import shutil
import subprocess
import tempfile

import numpy as np

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(os.environ.get("AQUIRON_BUILD", os.path.join(REPO, "build")))
AQUIRON = os.path.join(BUILD, "aquiron")
DUMP = os.path.join(BUILD, "aquiron-dump")
EXAMPLE = os.path.join(REPO, "examples", "valley")

SCRATCH = tempfile.mkdtemp(prefix="aquiron_python_tests_")
atexit.register(shutil.rmtree, SCRATCH, True)


def _compact(files):
    files["valley.oc"] = "COMPACT BUDGET\n" + files["valley.oc"]


def _recharge_by_indicator(files):
    # Recharge option 2: the northern five rows recharge layer 1, the southern five layer 2,
    # so the compact budget file holds the layer-indicator form.
    _compact(files)
    rows = ["1 " * 15] * 5 + ["2 " * 15] * 5
    files["valley.rch"] = ("         2        31\n         1         1\nCONSTANT 0.0008\n"
                           "INTERNAL 1 (FREE) 3\n" + "\n".join(rows) + "\n"
                           "        -1        -1\n         1        -1\nCONSTANT 0.0004\n")


# Cells of layer 1 made no-flow cells: rows 3 and 4, columns 6 to 8.
NO_FLOW_CELLS = [(r, c) for r in (3, 4) for c in (6, 7, 8)]


def _no_flow_block(files):
    lines = files["valley.bas"].split("\n")
    first = lines.index("INTERNAL 1 (FREE) 3")
    for row, column in NO_FLOW_CELLS:
        words = lines[first + row].split()
        words[column - 1] = "0"
        lines[first + row] = " ".join(words)
    files["valley.bas"] = "\n".join(lines)


def _undefined_time_unit(files):
    lines = files["valley.bas"].split("\n")
    lines[2] = lines[2][:40] + "         0"
    files["valley.bas"] = "\n".join(lines)


VARIANTS = {"grid": lambda files: None, "compact": _compact,
            "indicator": _recharge_by_indicator, "no_flow": _no_flow_block,
            "undefined_unit": _undefined_time_unit}
_runs = {}


def example_run(variant="grid"):
    """The directory in which the example, changed as `variant` says, has been run."""
    if variant in _runs:
        return _runs[variant]
    files = {}
    for name in os.listdir(EXAMPLE):
        with open(os.path.join(EXAMPLE, name)) as f:
            files[name] = f.read()
    VARIANTS[variant](files)
    directory = os.path.join(SCRATCH, variant)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    for name, text in files.items():
        with open(os.path.join(directory, name), "w") as f:
            f.write(text)
    done = subprocess.run([AQUIRON, "valley.nam"], cwd=directory, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError("the %s example failed: %s" % (variant, done.stdout[-2000:]))
    _runs[variant] = directory
    return directory


def scratch_path(name):
    return os.path.join(SCRATCH, name)


def dump(path, *options):
    return subprocess.run([DUMP, path, *options], capture_output=True, text=True)


def framed_record(data):
    """One record in the current framing: minimal header when short, 4 bytes when long."""
    length = len(data)
    k = 1 if length < 64 else 4
    back = length + k
    kb = 1 if back < 64 else 2 if back < 16384 else 3 if back < 4194304 else 4
    return ((length * 4 + k - 1).to_bytes(k, "little") + data +
            (back * 4 + kb - 1).to_bytes(kb, "big"))


def write_layer_file(path, saves):
    """A layer-save file of (step, period, period time, total time, label, layer, values)."""
    out = bytearray([0xFD])
    for step, period, period_time, total_time, label, layer, values in saves:
        rows, columns = values.shape
        header = (np.array([step, period], "<i4").tobytes() +
                  np.array([period_time, total_time], "<f4").tobytes() +
                  label.rjust(16).encode() + np.array([columns, rows, layer], "<i4").tobytes())
        out += framed_record(header) + framed_record(values.astype("<f4").tobytes())
    with open(path, "wb") as f:
        f.write(out)


def escaped_copy(path, out_path):
    """The records of a framed file rewritten in the older escaped form."""
    with open(path, "rb") as f:
        data = f.read()
    out = bytearray([0xFC])
    at = 1
    while at < len(data):
        k = (data[at] & 3) + 1
        length = int.from_bytes(data[at:at + k], "little") >> 2
        back = length + k
        kb = 1 if back < 64 else 2 if back < 16384 else 3 if back < 4194304 else 4
        for b in data[at + k:at + k + length]:
            if b in (0xFC, 0xFE):
                out.append(0xFC)
            out.append(b)
        out.append(0xFE)
        at += back + kb
    with open(out_path, "wb") as f:
        f.write(out)
    return out_path
