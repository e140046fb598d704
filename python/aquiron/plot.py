"""Head maps and budget charts.

    python3 -m aquiron.plot heads FILE --layer K [--period P --step S] -o heads.png|svg
    python3 -m aquiron.plot budget LISTING -o budget.png

`heads` draws one saved layer as filled contours with labelled isolines; no-flow cells are
painted grey and dry cells sand, and no isoline crosses them. `budget` draws, per printed
time step, the inflow (up) and outflow (down) of every budget entry, as rates of the step
and as cumulative volumes, with the percent discrepancy marked on a second scale.
"""

import argparse
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.colors import ListedColormap  # noqa: E402
from matplotlib.patches import Patch  # noqa: E402

from . import cells  # noqa: E402
from .framing import FramingError  # noqa: E402
from .listing import read_listing  # noqa: E402
from .results import read_layer_saves  # noqa: E402

NO_FLOW_COLOUR = "#bdbdbd"
DRY_COLOUR = "#e3c99b"
ISOLINE_COLOUR = "black"
DISCREPANCY_COLOUR = "#c800c8"
DPI = 100


def _pick_save(saves, layer, period, step, label):
    chosen = [s for s in saves if s.layer == layer and (label is None or s.label == label)
              and (period is None or s.period == period) and (step is None or s.step == step)]
    if not chosen:
        found = sorted({(s.label, s.layer, s.period, s.step) for s in saves})
        raise ValueError("no save of layer %d%s%s in the file; it holds (label, layer, period, step): %s"
                         % (layer, "" if period is None else " in stress period %d" % period,
                            "" if step is None else " at time step %d" % step,
                            ", ".join("(%s, %d, %d, %d)" % f for f in found)))
    return chosen[-1]


def _filled_in(values, mask):
    """The values with every masked cell given the mean of its unmasked neighbours, layer of
    cells by layer of cells outwards, so that the filled map reaches the edges of the cells
    it paints over."""
    values = np.where(mask, 0.0, values)
    known = ~mask
    while not known.all() and known.any():
        total = np.zeros(values.shape)
        count = np.zeros(values.shape)
        for axis in (0, 1):
            for shift in (1, -1):
                v = np.roll(np.where(known, values, 0.0), shift, axis)
                k = np.roll(known, shift, axis)
                edge = [slice(None)] * 2
                edge[axis] = 0 if shift == 1 else -1
                v[tuple(edge)] = 0
                k[tuple(edge)] = False
                total += v
                count += k
        grow = ~known & (count > 0)
        values[grow] = total[grow] / count[grow]
        known = known | grow
    return values


def heads_figure(save, delr, delc, no_flow_head=None, dry_head=None, levels=None):
    """The map of one LayerSave; returns the figure."""
    no_flow, dry = cells.no_head_masks(save.values, no_flow_head, dry_head)
    masked = no_flow | dry
    x_edges, y_edges = cells.cell_edges(delr, delc)
    # The heads stand at the cell centres; the outer cells' heads are repeated on the grid's
    # edges so that the map reaches them. The colours are filled in under the cells without a
    # head, which are painted over; the isolines are drawn from the known heads alone.
    xc = np.concatenate([[x_edges[0]], cells.centres(x_edges), [x_edges[-1]]])
    yc = np.concatenate([[y_edges[0]], cells.centres(y_edges), [y_edges[-1]]])
    values = np.pad(save.values.astype(np.float64), 1, mode="edge")
    outside = np.pad(masked, 1, mode="edge")
    heads = np.ma.masked_array(values, outside)

    width = float(x_edges[-1])
    height = float(y_edges[0])
    aspect = height / width if width > 0 else 1.0
    fig = plt.figure(figsize=(8, max(3.0, min(12.0, 6.4 * aspect + 1.2))), dpi=DPI)
    ax = fig.add_subplot()
    ax.set_facecolor("white")
    if heads.count() >= 2 and heads.min() < heads.max():
        # Levels given by the user may leave heads above or below them: those get the ends of
        # the colour bar.
        given = isinstance(levels, list)
        filled = ax.contourf(xc, yc, _filled_in(values, outside), levels=levels or 12,
                             cmap="viridis", extend="both" if given else "neither", zorder=1)
        lines = ax.contour(xc, yc, heads, levels=filled.levels, colors=ISOLINE_COLOUR,
                           linewidths=0.8, zorder=2)
        ax.clabel(lines, fmt="%.4g", fontsize=7)
        fig.colorbar(filled, ax=ax, label=save.label.lower())
    else:
        # A uniform or empty field has no isolines: its cells are painted as they are.
        ax.pcolormesh(x_edges, y_edges, np.ma.masked_array(save.values, masked), cmap="viridis")
    # Cells without a head: 1 no-flow, 2 dry, drawn over the whole cell.
    kind = np.ma.masked_equal(np.where(no_flow, 1, np.where(dry, 2, 0)), 0)
    if kind.count():
        ax.pcolormesh(x_edges, y_edges, kind, cmap=ListedColormap([NO_FLOW_COLOUR, DRY_COLOUR]),
                      vmin=1, vmax=2, zorder=3)
        fig.legend(handles=[Patch(color=NO_FLOW_COLOUR, label="no flow"),
                            Patch(color=DRY_COLOUR, label="dry")],
                   loc="lower left", ncol=2, fontsize=8, frameon=False)
    ax.set_xlim(x_edges[0], x_edges[-1])
    ax.set_ylim(y_edges[-1], y_edges[0])
    ax.set_aspect("equal")
    ax.set_xlabel("distance along rows")
    ax.set_ylabel("distance along columns")
    ax.set_title("%s, layer %d, stress period %d, time step %d (time %g)"
                 % (save.label.capitalize(), save.layer, save.period, save.step, save.total_time))
    return fig


def _step_name(table):
    return "P%d S%d" % (table.period, table.step)


def budget_figure(listing):
    """The budget chart of a Listing; returns the figure."""
    tables = listing.budgets
    if not tables:
        raise ValueError("the listing holds no volumetric budget")
    labels = list(dict.fromkeys(l for t in tables for l in list(t.rate_in) + list(t.rate_out)))
    # The ten plain colours without the pink, which is near the discrepancy marks' colour.
    colours = [c for n, c in enumerate(plt.get_cmap("tab10").colors) if n != 6]
    fig, axes = plt.subplots(2, 1, figsize=(9, 8), dpi=DPI, sharex=True)
    x = np.arange(len(tables))
    panels = [("rate_in", "rate_out", 1, "rates of the step (L**3/T)"),
              ("cumulative_in", "cumulative_out", 0, "cumulative volumes (L**3)")]
    handles = []
    for ax, (inflow, outflow, which, title) in zip(axes, panels):
        up = np.zeros(len(tables))
        down = np.zeros(len(tables))
        for n, label in enumerate(labels):
            ins = np.array([getattr(t, inflow).get(label, 0.0) for t in tables])
            outs = np.array([getattr(t, outflow).get(label, 0.0) for t in tables])
            if not np.any(ins) and not np.any(outs):
                continue
            colour = colours[n % len(colours)]
            bar = ax.bar(x, ins, 0.6, bottom=up, color=colour, label=label)
            ax.bar(x, -outs, 0.6, bottom=-down, color=colour)
            up += ins
            down += outs
            if ax is axes[0]:
                handles.append(bar)
        ax.axhline(0, color="black", linewidth=0.8)
        ax.set_ylabel("out  |  in")
        ax.set_title(title, fontsize=10)
        twin = ax.twinx()
        percent = [t.percent_discrepancy[which] for t in tables]
        twin.plot(x, percent, "D", color=DISCREPANCY_COLOUR, label="percent discrepancy")
        for xi, p in zip(x, percent):
            twin.annotate("%.2f%%" % (p + 0.0), (xi, p), textcoords="offset points", xytext=(8, 4),
                          color=DISCREPANCY_COLOUR, fontsize=8)
        limit = max(1.0, max(abs(p) for p in percent if np.isfinite(p)) * 1.5) \
            if any(np.isfinite(percent)) else 1.0
        twin.set_ylim(-limit, limit)
        twin.set_ylabel("percent discrepancy", color=DISCREPANCY_COLOUR)
    axes[1].set_xticks(x, [_step_name(t) for t in tables])
    axes[1].set_xlabel("printed time step (stress period, time step)")
    fig.legend(handles=handles, loc="upper center", ncol=min(4, max(1, len(handles))), fontsize=8)
    fig.subplots_adjust(top=0.88, hspace=0.25, right=0.88)
    return fig


def _levels(text):
    numbers = [float(w) for w in text.split(",")]
    if len(numbers) == 1:
        if numbers[0] < 1 or numbers[0] != int(numbers[0]):
            raise argparse.ArgumentTypeError("a number of levels is a whole number from 1 on")
        return int(numbers[0])
    return sorted(numbers)


def _parser():
    parser = argparse.ArgumentParser(prog="python3 -m aquiron.plot", description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="what", required=True)
    heads = sub.add_parser("heads", help="a map of one saved layer")
    heads.add_argument("file", help="a head, drawdown or other layer-save file")
    heads.add_argument("--layer", type=int, required=True)
    heads.add_argument("--period", type=int, help="stress period (default: the last saved)")
    heads.add_argument("--step", type=int, help="time step (default: the last saved)")
    heads.add_argument("--label", help="the saved label to draw, e.g. HEAD or DRAWDOWN")
    heads.add_argument("--levels", type=_levels,
                       help="number of contour levels (default 12), or the levels, comma-separated")
    heads.add_argument("-o", "--output", required=True, help="picture file (.png, .svg, .pdf)")
    cells.add_mask_arguments(heads)
    budget = sub.add_parser("budget", help="inflow and outflow per printed time step")
    budget.add_argument("listing", help="the listing file of a run")
    budget.add_argument("-o", "--output", required=True, help="picture file (.png, .svg, .pdf)")
    return parser


def _heads(args):
    saves = read_layer_saves(args.file)
    save = _pick_save(saves, args.layer, args.period, args.step, args.label)
    no_flow, dry, listing = cells.mask_settings(args)
    rows, columns = save.values.shape
    delr = cells.widths_or_listing(args.delr, listing and listing.delr, columns, "--delr")
    delc = cells.widths_or_listing(args.delc, listing and listing.delc, rows, "--delc")
    return heads_figure(save, delr, delc, no_flow, dry, args.levels)


def main(argv=None):
    """Runs the command; returns the figure it saved (for callers that look at it)."""
    args = _parser().parse_args(argv)
    try:
        fig = _heads(args) if args.what == "heads" else budget_figure(read_listing(args.listing))
        fig.savefig(args.output, dpi=DPI)
    except (OSError, ValueError, FramingError) as e:
        print("aquiron.plot: %s" % e, file=sys.stderr)
        raise SystemExit(1)
    return fig


if __name__ == "__main__":
    main()
