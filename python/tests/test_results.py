"""The readers of the binary result files, against files the simulator wrote and against the
dump program's CSV of the same files."""

import csv
import io
import os
import unittest

import numpy as np

from aquiron import FramingError, read_file, read_layer_saves
from aquiron.results import BUDGET, LAYER_SAVE, LINK, stack_layers
from support import dump, escaped_copy, example_run, framed_record, scratch_path

# (variant of the example, file) pairs that between them hold every kind of file and every
# budget record form.
FILES = [("grid", "valley.hds"), ("grid", "valley.cbc"), ("grid", "valley.ftl"),
         ("compact", "valley.cbc"), ("indicator", "valley.cbc")]


def python_rows(kind, saves):
    """The dump's CSV fields of every value, built from the Python reader's records."""
    rows = []
    for s in saves:
        head = [s.period, s.step] + ([s.period_time, s.total_time] if kind == LAYER_SAVE else [])
        head.append(s.label)
        if kind == LAYER_SAVE:
            for (i, j), v in np.ndenumerate(s.values):
                rows.append(head + [s.layer, i + 1, j + 1, v])
        elif s.items is not None:
            rows += [head + [int(t["layer"]), int(t["row"]), int(t["column"]), t["value"]]
                     for t in s.items]
        elif s.values.ndim == 3:
            for (k, i, j), v in np.ndenumerate(s.values):
                rows.append(head + [k + 1, i + 1, j + 1, v])
        else:
            layers = s.layers if s.layers is not None else np.ones(s.values.shape, int)
            for (i, j), v in np.ndenumerate(s.values):
                rows.append(head + [int(layers[i, j]), i + 1, j + 1, v])
    return rows


def same_field(text, value):
    if isinstance(value, str):
        return text == value
    if isinstance(value, int):
        return int(text) == value
    return np.float32(float(text)) == np.float32(value)


class DumpAndReaderAgree(unittest.TestCase):
    def test_every_value_of_every_file(self):
        for variant, name in FILES:
            with self.subTest(variant=variant, file=name):
                path = os.path.join(example_run(variant), name)
                done = dump(path)
                self.assertEqual(done.returncode, 0, done.stderr)
                table = list(csv.reader(io.StringIO(done.stdout)))
                kind, saves = read_file(path)
                expected = python_rows(kind, saves)
                self.assertEqual(len(table) - 1, len(expected))
                self.assertGreater(len(expected), 0)
                for line, row in zip(table[1:], expected):
                    self.assertEqual(len(line), len(row))
                    if not all(same_field(t, v) for t, v in zip(line, row)):
                        self.fail("dump %s, reader %s" % (line, row))

    def test_summary_lines_match_the_records(self):
        path = os.path.join(example_run("compact"), "valley.cbc")
        lines = list(csv.reader(io.StringIO(dump(path, "--summary").stdout)))
        _, saves = read_file(path)
        self.assertEqual(lines[0], ["label", "period", "step", "shape", "min", "max", "sum"])
        self.assertEqual(len(lines) - 1, len(saves))
        for line, s in zip(lines[1:], saves):
            values = s.items["value"] if s.items is not None else s.values
            self.assertEqual(line[:3], [s.label, str(s.period), str(s.step)])
            if values.size:
                self.assertEqual(np.float32(float(line[4])), values.min())
                self.assertEqual(np.float32(float(line[5])), values.max())
            self.assertAlmostEqual(float(line[6]), float(np.sum(values, dtype=np.float64)),
                                   delta=1e-6 * max(1.0, float(np.abs(values).sum())))


class Files(unittest.TestCase):
    def test_kinds_forms_and_shapes_of_the_example(self):
        kinds = {}
        forms = set()
        for variant, name in FILES:
            kind, saves = read_file(os.path.join(example_run(variant), name))
            kinds[name] = kind
            if kind == BUDGET:
                forms |= {s.form for s in saves}
                for s in saves:
                    self.assertEqual(s.shape, (2, 10, 15))
        self.assertEqual(kinds, {"valley.hds": LAYER_SAVE, "valley.cbc": BUDGET, "valley.ftl": LINK})
        self.assertEqual(forms, {0, 1, 2, 3, 4})
        _, indicated = read_file(os.path.join(example_run("indicator"), "valley.cbc"))
        recharge = [s for s in indicated if s.label == "RECHARGE"][0]
        self.assertEqual(recharge.form, 3)
        np.testing.assert_array_equal(recharge.layers[:, 0], [1] * 5 + [2] * 5)
        # 0.0008 per unit area on cells of 100 x 100, none on the constant-head first column.
        np.testing.assert_allclose(recharge.values[:, 1:], 8.0, rtol=1e-6)
        np.testing.assert_array_equal(recharge.values[:, 0], 0.0)

    def test_escaped_form_reads_the_same(self):
        for variant, name in FILES:
            with self.subTest(variant=variant, file=name):
                path = os.path.join(example_run(variant), name)
                copy = escaped_copy(path, scratch_path("escaped_" + variant + "_" + name))
                kind, framed = read_file(path)
                self.assertEqual(read_file(copy)[0], kind)
                for a, b in zip(framed, read_file(copy)[1]):
                    self.assertEqual((a.label, a.period, a.step), (b.label, b.period, b.step))
                    for field in ("values", "layers", "items"):
                        x, y = getattr(a, field, None), getattr(b, field, None)
                        self.assertEqual(x is None, y is None)
                        if x is not None:
                            np.testing.assert_array_equal(x, y)

    def test_saved_heads_stack_by_time_step(self):
        run = example_run("grid")
        stack = stack_layers(read_layer_saves(os.path.join(run, "valley.hds")))
        self.assertEqual(stack.values.shape, (3, 2, 10, 15))
        self.assertEqual(stack.steps, [(1, 1), (2, 6), (3, 8)])
        np.testing.assert_allclose(stack.total_times, [365, 730, 1460], rtol=1e-6)
        # The link file's heads of the same steps.
        _, link = read_file(os.path.join(run, "valley.ftl"))
        heads = {(g.period, g.step): g.values for g in link if g.label == "HEAD"}
        for t, key in enumerate(stack.steps):
            np.testing.assert_array_equal(stack.values[t], heads[key])

    def test_damaged_files_name_the_record_and_byte(self):
        header = (np.array([1, 1], "<i4").tobytes() + b"         STORAGE" +
                  np.array([2, 1, 1], "<i4").tobytes())
        values = framed_record(np.array([1.5, 2.5], "<f4").tobytes())
        good = bytes([0xFD]) + framed_record(header) + values
        # A list save on a 2 x 1 x 1 grid: header, time record, item count 3, then items.
        listed = (bytes([0xFD]) + framed_record(header[:32] + np.array([-1], "<i4").tobytes()) +
                  framed_record(np.array([2], "<i4").tobytes() + np.ones(3, "<f4").tobytes()) +
                  framed_record(np.array([3], "<i4").tobytes()))

        def item(cell):
            return framed_record(np.array([cell], "<i4").tobytes() + np.array([0.5], "<f4").tobytes())
        cases = [
            ("empty", b"", "record 1 at byte 0: the file is empty"),
            ("unknown first byte", b"\x41\x04\x01\x08", "first byte is 0x41"),
            ("mark only", b"\xfd", "record 1 at byte 0: the file holds no records"),
            ("not a result file", b"\xfd\x0c\x01\x02\x03\x10", "its first record holds 3 bytes"),
            ("cut inside the values", good[:45], "record 2 at byte 39: the file ends inside"),
            ("damaged trailer", good[:-1] + b"\x34", "record 2 at byte 39: damaged record"),
            ("values missing", good[:39], "record 2 at byte 39: the file ends where the values"),
            ("wrong length", good[:39] + framed_record(b"\x00" * 4),
             "should hold 8 bytes, but the record holds 4"),
            ("stray escape", b"\xfc\x01\xfc\x41\xfe", "escape byte 0xFC followed by 0x41"),
            ("list item outside the grid", listed + item(1) + item(2) + item(3),
             "record 6 at byte 83: list item 3 names cell 3, outside the grid of 2 cells"),
            ("list shorter than its count", listed + item(1) + item(2),
             "record 6 at byte 83: the file ends where list item 3 of 3 should follow"),
        ]
        for what, data, message in cases:
            with self.subTest(what):
                path = scratch_path("damaged.bin")
                with open(path, "wb") as f:
                    f.write(data)
                with self.assertRaises(FramingError) as caught:
                    read_file(path)
                self.assertIn(message, str(caught.exception))
                self.assertTrue(str(caught.exception).startswith(path + ": "))


if __name__ == "__main__":
    unittest.main()
