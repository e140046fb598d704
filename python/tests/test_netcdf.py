"""The NetCDF file of saved heads, reopened with xarray and netCDF4."""

import os
import subprocess
import sys
import unittest

import netCDF4
import numpy as np
import xarray as xr

from aquiron import read_layer_saves
from aquiron.results import stack_layers
from support import NO_FLOW_CELLS, example_run, scratch_path, write_layer_file


def to_netcdf(*args):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    return subprocess.run([sys.executable, "-m", "aquiron.netcdf", *args], capture_output=True,
                          text=True, env=env)


class HeadsAsNetcdf(unittest.TestCase):
    def test_example_heads_with_no_flow_cells_and_dated_times(self):
        run = example_run("no_flow")
        out = scratch_path("heads.nc")
        done = to_netcdf(os.path.join(run, "valley.hds"), "--listing", os.path.join(run, "valley.lst"),
                         "--start", "2000-01-01", "-o", out)
        self.assertEqual(done.returncode, 0, done.stderr)
        saved = stack_layers(read_layer_saves(os.path.join(run, "valley.hds")))
        with xr.open_dataset(out) as ds:
            heads = ds["head"]
            self.assertEqual(heads.dims, ("time", "layer", "y", "x"))
            self.assertEqual(heads.shape, (3, 2, 10, 15))
            self.assertEqual(ds.attrs["Conventions"], "CF-1.8")
            np.testing.assert_array_equal(ds["layer"], [1, 2])
            np.testing.assert_array_equal(ds["x"], np.arange(50, 1500, 100))
            np.testing.assert_array_equal(ds["y"], np.arange(950, 0, -100))  # row 1 to the north
            np.testing.assert_array_equal(ds["period"], [1, 2, 3])
            self.assertEqual(str(ds["time"].values[2])[:10], "2003-12-31")  # 1460 days on
            values = heads.values
            no_flow = np.zeros(values.shape[2:], bool)
            for row, column in NO_FLOW_CELLS:
                no_flow[row - 1, column - 1] = True
            self.assertTrue(np.isnan(values[:, 0][:, no_flow]).all())
            self.assertFalse(np.isnan(values[:, 1]).any())
            np.testing.assert_array_equal(values[:, 0][:, ~no_flow], saved.values[:, 0][:, ~no_flow])
            np.testing.assert_array_equal(values[:, 1], saved.values[:, 1])
        with netCDF4.Dataset(out) as raw:
            self.assertEqual(raw["head"]._FillValue, np.float32(1.0e30))
            self.assertEqual(raw["time"].units, "days since 2000-01-01")
            self.assertTrue(np.ma.is_masked(raw["head"][0, 0, 2, 5]))

    def test_missing_layers_dry_cells_and_an_unknown_time_unit(self):
        path = scratch_path("two_steps.hds")
        first = np.array([[5.0, -999.0, 4.0]], np.float32)
        write_layer_file(path, [(1, 1, 10.0, 10.0, "DRAWDOWN", 1, first),
                                (1, 1, 10.0, 10.0, "DRAWDOWN", 3, first + 1),
                                (2, 1, 20.0, 20.0, "DRAWDOWN", 3, first + 2)])
        out = scratch_path("two_steps.nc")
        done = to_netcdf(path, "--hdry", "-999", "--delr", "1,2,3", "--delc", "4", "-o", out)
        self.assertEqual(done.returncode, 0, done.stderr)
        with xr.open_dataset(out) as ds:
            values = ds["drawdown"].values
            np.testing.assert_array_equal(ds["layer"], [1, 3])
            np.testing.assert_array_equal(ds["x"], [0.5, 2.0, 4.5])
            np.testing.assert_array_equal(ds["time"], [10.0, 20.0])
            np.testing.assert_array_equal(values[0, 0, 0], [5.0, np.nan, 4.0])
            np.testing.assert_array_equal(values[0, 1, 0], [6.0, -998.0, 5.0])
            self.assertTrue(np.isnan(values[1, 0]).all())  # layer 1 not saved at step 2
            np.testing.assert_array_equal(values[1, 1, 0], [7.0, -997.0, 6.0])

    def test_bad_cell_widths_are_refused(self):
        path = scratch_path("widths.hds")
        write_layer_file(path, [(1, 1, 1.0, 1.0, "HEAD", 1, np.zeros((2, 3), np.float32))])
        for widths, message in (("1,2", "--delr: 2 widths given, the grid has 3"),
                                ("1,x,3", "is neither a number"), ("1,0,1", "must be positive")):
            with self.subTest(widths):
                done = to_netcdf(path, "--delr", widths, "-o", scratch_path("widths.nc"))
                self.assertEqual(done.returncode, 1)
                self.assertIn(message, done.stderr)


if __name__ == "__main__":
    unittest.main()
