"""Grid geometry and the cells that hold no head, shared by the map and NetCDF tools.

Cell widths come from --delr (along rows, one per column) and --delc (along columns, one per
row): one number for all cells, numbers separated by commas, or the name of a text file of
numbers; without them, from the constant widths a listing echoes, else 1. Cells whose saved
value is the no-flow head, the dry head or the link file's 1.0E30 hold no head and are masked.
"""

import os

import numpy as np

INACTIVE_MARK = np.float32(1.0e30)


def parse_widths(text, count, name):
    """The `count` cell widths given by `text` (see the module's text)."""
    if text is None:
        return np.ones(count)
    if os.path.isfile(text):
        with open(text) as f:
            words = f.read().replace(",", " ").split()
    else:
        words = text.split(",")
    try:
        widths = np.array([float(w) for w in words])
    except ValueError:
        raise ValueError("%s: %r is neither a number, a list of numbers nor a file of numbers"
                         % (name, text))
    if widths.size == 1:
        widths = np.full(count, widths[0])
    if widths.size != count:
        raise ValueError("%s: %d widths given, the grid has %d" % (name, widths.size, count))
    if np.any(widths <= 0):
        raise ValueError("%s: widths must be positive" % name)
    return widths


def widths_or_listing(text, listing_value, count, name):
    if text is None and listing_value is not None:
        return np.full(count, listing_value)
    return parse_widths(text, count, name)


def cell_edges(delr, delc):
    """Column edges from the west (x) and row edges from the north (y, descending), with row 1
    at the top of the map, as the grid is laid out."""
    x = np.concatenate([[0.0], np.cumsum(delr)])
    total = float(np.sum(delc))
    y = total - np.concatenate([[0.0], np.cumsum(delc)])
    return x, y


def centres(edges):
    return (edges[:-1] + edges[1:]) / 2


def _same(values, mark):
    # The marks were written in single precision, so they compare in it.
    return np.isclose(values, np.float32(mark), rtol=1e-6, atol=0)


def no_head_masks(values, no_flow_head=None, dry_head=None):
    """(no-flow, dry) boolean masks of the cells that hold no head."""
    no_flow = np.abs(values) >= INACTIVE_MARK
    if no_flow_head is not None:
        no_flow |= _same(values, no_flow_head)
    dry = np.zeros(values.shape, bool)
    if dry_head is not None:
        dry = _same(values, dry_head) & ~no_flow
    no_flow |= np.isnan(values)
    return no_flow, dry


def add_mask_arguments(parser):
    parser.add_argument("--delr", help="cell widths along rows: a number, a comma list or a file")
    parser.add_argument("--delc", help="cell widths along columns: a number, a comma list or a file")
    parser.add_argument("--listing", help="the run's listing: no-flow and dry heads, time unit and "
                        "constant cell widths are taken from it")
    parser.add_argument("--hnoflo", type=float, help="the head written at no-flow cells")
    parser.add_argument("--hdry", type=float, help="the head written at dry cells")


def mask_settings(args):
    """(no-flow head, dry head, listing or None) from the arguments, explicit values first."""
    listing = None
    if args.listing:
        from .listing import read_listing
        listing = read_listing(args.listing)
    no_flow = args.hnoflo if args.hnoflo is not None else (listing.no_flow_head if listing else None)
    dry = args.hdry if args.hdry is not None else (listing.dry_head if listing else None)
    return no_flow, dry, listing
