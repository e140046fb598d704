"""Saved heads (or drawdowns) as a CF-conventions NetCDF file.

    python3 -m aquiron.netcdf HEADFILE -o heads.nc [--delr ... --delc ...] [--listing LST]

The variable has the dimensions (time, layer, y, x): one time per saved time step, one layer
per saved layer, y from the north edge of the grid (row 1) southwards, x from the west edge
(column 1) eastwards, both at the cell centres. No-flow and dry cells, and layers not saved
at a step, hold the _FillValue. Times are the total simulation times; with a known time unit
they are written as that unit since --start (by default the epoch 1970-01-01), which lets
ParaView, QGIS and xarray read them as dates.
"""

import argparse
import sys

import numpy as np
import xarray as xr

from . import cells
from .framing import FramingError
from .results import read_layer_saves, stack_layers

FILL_VALUE = np.float32(1.0e30)
_DAYS_PER = {"seconds": 1 / 86400, "minutes": 1 / 1440, "hours": 1 / 24, "days": 1.0,
             "years": 365.25}


def heads_dataset(stack, delr, delc, no_flow_head=None, dry_head=None, time_unit=None,
                  start="1970-01-01", length_unit="m"):
    """The xarray Dataset of a LayerStack."""
    values = stack.values.copy()
    no_flow, dry = cells.no_head_masks(values, no_flow_head, dry_head)
    values[no_flow | dry] = np.nan
    x_edges, y_edges = cells.cell_edges(delr, delc)
    name = stack.label.lower().replace(" ", "_") or "value"
    if time_unit in _DAYS_PER:
        # Years have no fixed length in the calendars of the readers, so they go as days.
        unit = "days" if time_unit == "years" else time_unit
        factor = _DAYS_PER[time_unit] if time_unit == "years" else 1.0
        time_attrs = {"standard_name": "time", "long_name": "total simulation time", "axis": "T",
                      "units": "%s since %s" % (unit, start), "calendar": "standard"}
        times = stack.total_times * factor
    else:
        time_attrs = {"long_name": "total simulation time in the model's time unit", "axis": "T"}
        times = stack.total_times
    ds = xr.Dataset(
        {name: (("time", "layer", "y", "x"), values.astype(np.float32),
                {"long_name": stack.label.lower(), "units": length_unit})},
        coords={
            "time": ("time", times, time_attrs),
            "layer": ("layer", np.array(stack.layers, np.int32),
                      {"long_name": "model layer", "positive": "down", "axis": "Z"}),
            "y": ("y", cells.centres(y_edges),
                  {"standard_name": "projection_y_coordinate", "long_name": "distance north of "
                   "the grid's south edge", "units": length_unit, "axis": "Y"}),
            "x": ("x", cells.centres(x_edges),
                  {"standard_name": "projection_x_coordinate", "long_name": "distance east of "
                   "the grid's west edge", "units": length_unit, "axis": "X"}),
            "period": ("time", np.array([p for p, _ in stack.steps], np.int32),
                       {"long_name": "stress period"}),
            "step": ("time", np.array([s for _, s in stack.steps], np.int32),
                     {"long_name": "time step"}),
        },
        attrs={"Conventions": "CF-1.8", "title": "%s saved by Aquiron" % stack.label.lower(),
               "source": "Aquiron ground-water flow simulator"},
    )
    return ds


def write_netcdf(ds, path):
    name = next(iter(ds.data_vars))
    encoding = {name: {"_FillValue": FILL_VALUE, "dtype": "float32"},
                "time": {"_FillValue": None}, "x": {"_FillValue": None},
                "y": {"_FillValue": None}}
    ds.to_netcdf(path, engine="netcdf4", encoding=encoding)


def _parser():
    parser = argparse.ArgumentParser(prog="python3 -m aquiron.netcdf",
                                     description="saved heads as a CF-conventions NetCDF file")
    parser.add_argument("file", help="a head, drawdown or other layer-save file")
    parser.add_argument("-o", "--output", required=True, help="the NetCDF file to write")
    parser.add_argument("--label", help="the saved label to take (default: the first in the file)")
    parser.add_argument("--time-unit", choices=sorted(_DAYS_PER),
                        help="the model's time unit (default: from --listing, else undefined)")
    parser.add_argument("--start", default="1970-01-01",
                        help="the date at which the simulation starts (default 1970-01-01)")
    parser.add_argument("--length-unit", default="m", help="the model's length unit (default m)")
    cells.add_mask_arguments(parser)
    return parser


def main(argv=None):
    args = _parser().parse_args(argv)
    try:
        stack = stack_layers(read_layer_saves(args.file), args.label)
        no_flow, dry, listing = cells.mask_settings(args)
        rows, columns = stack.values.shape[2:]
        delr = cells.widths_or_listing(args.delr, listing and listing.delr, columns, "--delr")
        delc = cells.widths_or_listing(args.delc, listing and listing.delc, rows, "--delc")
        time_unit = args.time_unit or (listing.time_unit if listing else None)
        ds = heads_dataset(stack, delr, delc, no_flow, dry, time_unit, args.start, args.length_unit)
        write_netcdf(ds, args.output)
    except (OSError, ValueError, FramingError) as e:
        print("aquiron.netcdf: %s" % e, file=sys.stderr)
        raise SystemExit(1)


if __name__ == "__main__":
    main()
