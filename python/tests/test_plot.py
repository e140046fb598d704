"""The map and chart commands, checked from the pixels of the pictures they save."""

import contextlib
import io
import os
import subprocess
import sys
import unittest

import matplotlib.image as mpimg
import numpy as np
from matplotlib.colors import to_rgb

from aquiron import plot
from support import NO_FLOW_CELLS, example_run, scratch_path, write_layer_file

# A synthetic 20 x 12 grid of 10 x 10 cells whose head falls by 1 per column from 20 in the
# first: the isoline of head h crosses the rows at x = 5 + 10 (20 - h).
COLUMNS, ROWS, WIDTH = 20, 12, 10.0
LEVELS = [4.0, 8.0, 12.0, 16.0]
NO_FLOW = (slice(2, 5), slice(7, 10))   # rows 3-5, columns 8-10: the 12 isoline would cross
DRY = (slice(8, 10), slice(14, 17))     # rows 9-10, columns 15-17
NO_FLOW_HEAD, DRY_HEAD = 999.99, -999.0


def synthetic_heads(path):
    heads = np.tile(20.0 - np.arange(COLUMNS), (ROWS, 1)).astype(np.float32)
    heads[NO_FLOW] = NO_FLOW_HEAD
    heads[DRY] = DRY_HEAD
    write_layer_file(path, [(3, 2, 30.0, 60.0, "HEAD", 1, heads)])


def luminance(image, x, y):
    return float(image[int(round(y)), int(round(x)), :3].mean())


class Picture:
    """A saved figure's pixels, with the map's coordinates turned into pixel positions."""

    def __init__(self, fig, path):
        self.image = mpimg.imread(path)
        self.height = self.image.shape[0]
        self.to_pixels = fig.axes[0].transData.transform

    def at(self, x, y):
        px, py = self.to_pixels((x, y))
        return px, self.height - py

    def colour(self, x, y):
        px, py = self.at(x, y)
        return tuple(self.image[int(round(py)), int(round(px)), :3])

    def darkest_near(self, x, y, reach=2):
        px, py = self.at(x, y)
        r, c = int(round(py)), int(round(px))
        return float(self.image[r - reach:r + reach + 1, c - reach:c + reach + 1, :3].mean(axis=2).min())


def same_colour(rgb, name):
    return np.allclose(rgb, to_rgb(name), atol=2 / 255)


class HeadMap(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.heads = scratch_path("synthetic.hds")
        synthetic_heads(cls.heads)
        cls.png = scratch_path("synthetic.png")
        fig = plot.main(["heads", cls.heads, "--layer", "1", "--delr", "10", "--delc", "10",
                         "--hnoflo", str(NO_FLOW_HEAD), "--hdry", str(DRY_HEAD),
                         "--levels", ",".join(str(l) for l in LEVELS), "-o", cls.png])
        cls.picture = Picture(fig, cls.png)

    @staticmethod
    def centre(row, column):  # 0-based cell indices to map coordinates
        return WIDTH * column + 5, WIDTH * (ROWS - row) - 5

    def test_no_flow_and_dry_cells_are_painted_over(self):
        for (rows, columns), colour in ((NO_FLOW, plot.NO_FLOW_COLOUR), (DRY, plot.DRY_COLOUR)):
            for r in range(rows.start, rows.stop):
                for c in range(columns.start, columns.stop):
                    self.assertTrue(same_colour(self.picture.colour(*self.centre(r, c)), colour),
                                    (r, c, self.picture.colour(*self.centre(r, c))))
        # Active cells show the heads' colours, neither of the two.
        for r, c in ((0, 0), (6, 8), (11, 19)):
            rgb = self.picture.colour(*self.centre(r, c))
            self.assertFalse(same_colour(rgb, plot.NO_FLOW_COLOUR) or same_colour(rgb, plot.DRY_COLOUR))

    def test_isolines_stand_where_the_heads_reach_their_levels(self):
        open_rows = [r for r in range(ROWS) if r not in range(2, 5) and r not in range(8, 10)]
        for level in LEVELS:
            x = 5 + WIDTH * (20 - level)
            found = 0
            for r in open_rows:
                y = self.centre(r, 0)[1]
                # Darker than the fill a few pixels beside the line (labels cut some rows).
                fill = min(luminance(self.picture.image, *self.picture.at(x + 4, y)),
                           luminance(self.picture.image, *self.picture.at(x - 4, y)))
                found += self.picture.darkest_near(x, y) < 0.6 * fill
            self.assertGreaterEqual(found, 0.6 * len(open_rows), "level %g at x %g" % (level, x))
        # No isoline halfway between two levels.
        for r in open_rows:
            y = self.centre(r, 0)[1]
            px, py = self.picture.at(5 + WIDTH * 10, y)  # head 10, between 8 and 12
            self.assertGreater(luminance(self.picture.image, px, py), 0.15)

    def test_no_isoline_crosses_the_no_flow_cells(self):
        image = self.picture.image
        left, top = self.picture.at(WIDTH * 7, WIDTH * (ROWS - 2))
        right, bottom = self.picture.at(WIDTH * 10, WIDTH * (ROWS - 5))
        block = image[int(top) + 2:int(bottom) - 1, int(left) + 2:int(right) - 1, :3]
        self.assertGreater(block.size, 0)
        self.assertGreater(block.mean(axis=2).min(), 0.6)

    def test_command_line_writes_the_picture(self):
        out = scratch_path("command.png")
        env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
        done = subprocess.run([sys.executable, "-m", "aquiron.plot", "heads", self.heads, "--layer", "1",
                               "-o", out], capture_output=True, text=True, env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(out, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        done = subprocess.run([sys.executable, "-m", "aquiron.plot", "heads", self.heads, "--layer", "3",
                               "-o", out], capture_output=True, text=True, env=env)
        self.assertEqual(done.returncode, 1)
        self.assertIn("no save of layer 3 in the file; it holds (label, layer, period, step): "
                      "(HEAD, 1, 2, 3)", done.stderr)

    def test_example_no_flow_cells_from_the_listing(self):
        run = example_run("no_flow")
        out = scratch_path("example_no_flow.png")
        fig = plot.main(["heads", os.path.join(run, "valley.hds"), "--layer", "1",
                         "--listing", os.path.join(run, "valley.lst"), "-o", out])
        picture = Picture(fig, out)
        for row, column in NO_FLOW_CELLS:
            rgb = picture.colour(100 * column - 50, 100 * (10 - row) + 50)
            self.assertTrue(same_colour(rgb, plot.NO_FLOW_COLOUR), (row, column, rgb))
        self.assertFalse(same_colour(picture.colour(150, 150), plot.NO_FLOW_COLOUR))
        self.assertEqual(fig.axes[0].get_title(), "Head, layer 1, stress period 3, time step 8 (time 1460)")

    def test_a_chosen_time_step(self):
        heads = os.path.join(example_run("grid"), "valley.hds")
        fig = plot.main(["heads", heads, "--layer", "2", "--period", "2", "--step", "6",
                         "-o", scratch_path("chosen.svg")])
        self.assertEqual(fig.axes[0].get_title(), "Head, layer 2, stress period 2, time step 6 (time 730)")
        said = io.StringIO()
        with self.assertRaises(SystemExit), contextlib.redirect_stderr(said):
            plot.main(["heads", heads, "--layer", "2", "--period", "2", "--step", "5",
                       "-o", scratch_path("chosen.svg")])
        self.assertIn("no save of layer 2 in stress period 2 at time step 5", said.getvalue())
        with open(scratch_path("chosen.svg")) as f:
            self.assertIn("<svg", f.read(400))


class BudgetChart(unittest.TestCase):
    def test_every_flowing_entry_and_the_discrepancy_are_drawn(self):
        out = scratch_path("budget.png")
        fig = plot.main(["budget", os.path.join(example_run("grid"), "valley.lst"), "-o", out])
        image = mpimg.imread(out)[:, :, :3]
        legend = fig.legends[0]
        names = [t.get_text() for t in legend.get_texts()]
        # WELLS pump only from the second stress period on; every entry flows at some step.
        self.assertEqual(names, ["STORAGE", "CONSTANT HEAD", "WELLS", "RIVER LEAKAGE", "ET", "RECHARGE"])
        for handle, name in zip(legend.legend_handles if hasattr(legend, "legend_handles")
                                else legend.legendHandles, names):
            rgb = np.array(handle.get_facecolor()[:3])
            pixels = np.all(np.abs(image - rgb) < 2 / 255, axis=2).sum()
            self.assertGreater(pixels, 200, name)
        marks = np.all(np.abs(image - np.array(to_rgb(plot.DISCREPANCY_COLOUR))) < 2 / 255, axis=2).sum()
        self.assertGreater(marks, 6 * 20)  # three steps on each of two panels

    def test_a_listing_without_budgets_is_refused(self):
        path = scratch_path("no_budget.lst")
        with open(path, "w") as f:
            f.write(" nothing was printed\n")
        said = io.StringIO()
        with self.assertRaises(SystemExit) as caught, contextlib.redirect_stderr(said):
            plot.main(["budget", path, "-o", scratch_path("none.png")])
        self.assertEqual(caught.exception.code, 1)
        self.assertEqual(said.getvalue(), "aquiron.plot: the listing holds no volumetric budget\n")


if __name__ == "__main__":
    unittest.main()
