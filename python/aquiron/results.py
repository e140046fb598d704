"""Readers of the simulator's binary result files, returning numpy arrays.

Three kinds of file share the record framing of aquiron.framing:

- layer saves (heads, drawdowns, subsidence and other saved layers): per save a 44-byte
  header (step, period, period time, total time, label, columns, rows, layer) and the layer's
  values, row by row, column fastest;
- cell-by-cell budget files: per save a 36-byte header (step, period, label, columns, rows,
  layer count); a positive layer count is followed by the whole grid's values, a negative one
  by a time record (form code, DELT, period time, total time) and the form's records: 1 the
  whole grid, 2 an item count and items of cell number and value, 3 layer indicators and one
  value per vertical column, 4 one value per vertical column of layer 1;
- the flow-transport link file: 36-byte array headers (period, step, columns, rows, layers,
  label) followed by a whole-grid array or, for areal groups of a layered model, a layer-
  indicator array and an areal array; 40-byte list headers (the same and an entry count)
  followed by cell entries of layer, row, column and rate.

Grid arrays come as (layers, rows, columns), layers as (rows, columns), both float32; list
items as structured arrays with fields layer, row, column and value. Rows, columns and layers
in these arrays are indexed from 0; the numbers stored in items and indicators are the
simulator's, from 1.
"""

from dataclasses import dataclass
from typing import Optional

import numpy as np

from .framing import FramingError, RecordReader

ITEM_DTYPE = np.dtype([("layer", "<i4"), ("row", "<i4"), ("column", "<i4"), ("value", "<f4")])

LAYER_SAVE, BUDGET, LINK = "layer save", "budget", "link"


@dataclass
class LayerSave:
    period: int
    step: int
    period_time: float
    total_time: float
    label: str
    layer: int  # as stored: -1 for a cross-section
    values: np.ndarray  # (rows, columns)


@dataclass
class BudgetSave:
    period: int
    step: int
    label: str
    shape: tuple  # (layers, rows, columns) of the grid
    form: int  # 0 whole grid without times, else the compact form code 1 to 4
    delt: Optional[float] = None  # the compact forms carry the step's times
    period_time: Optional[float] = None
    total_time: Optional[float] = None
    values: Optional[np.ndarray] = None  # forms 0, 1: (layers, rows, columns); 3, 4: (rows, columns)
    layers: Optional[np.ndarray] = None  # forms 3, 4: the layer (from 1) of each column's value
    items: Optional[np.ndarray] = None  # form 2: ITEM_DTYPE


@dataclass
class LinkGroup:
    period: int
    step: int
    label: str
    shape: tuple  # (layers, rows, columns) of the grid
    values: Optional[np.ndarray] = None  # (layers, rows, columns), or (rows, columns) when areal
    layers: Optional[np.ndarray] = None  # areal groups: the layer indicator of each column
    items: Optional[np.ndarray] = None  # list groups: ITEM_DTYPE


class _Cursor:
    """Walks the records of a file, naming the record and byte of anything that does not fit."""

    def __init__(self, path):
        self.path = path
        self.reader = RecordReader(path)
        self.data = b""

    @property
    def number(self):
        return self.reader.number

    def next(self):
        record = self.reader.next()
        self.data = record if record is not None else b""
        return record is not None

    def expect_next(self, what):
        if not self.next():
            self.reader.fail("the file ends where %s should follow" % what, self.number + 1)

    def fail(self, what):
        self.reader.fail(what)

    def fixed(self, count, size):
        """`count` records of `size` bytes at once as a byte array, or None (see RecordReader)."""
        return self.reader.fixed(count, size)

    def rewind_to(self, state):
        self.reader.number, self.reader.offset, self.reader.at = state

    def state(self):
        return self.reader.number, self.reader.offset, self.reader.at

    def expect_size(self, size, what):
        if len(self.data) != size:
            self.fail("%s should hold %d bytes, but the record holds %d" % (what, size, len(self.data)))

    def ints(self, start, count):
        return [int(v) for v in np.frombuffer(self.data, "<i4", count, start)]

    def real(self, start):
        return float(np.frombuffer(self.data, "<f4", 1, start)[0])

    def label(self, start):
        return self.data[start:start + 16].decode("ascii", "replace").strip()

    def is_text(self, start):
        text = self.data[start:start + 16]
        return len(text) == 16 and all(0x20 <= b <= 0x7E for b in text)

    def array(self, dtype, shape, what):
        self.expect_size(4 * int(np.prod(shape)), what)
        return np.frombuffer(self.data, dtype).reshape(shape).copy()


def _check_grid(cur, columns, rows, layers=1):
    if columns <= 0 or rows <= 0 or layers <= 0:
        cur.fail("the header gives a grid of %d columns, %d rows and %d layers" % (columns, rows, layers))


def _layer_save(cur):
    cur.expect_size(44, "a layer-save header")
    step, period = cur.ints(0, 2)
    columns, rows, layer = cur.ints(32, 3)
    save = LayerSave(period, step, cur.real(8), cur.real(12), cur.label(16), layer, None)
    _check_grid(cur, columns, rows)
    cur.expect_next("the values of the layer")
    save.values = cur.array("<f4", (rows, columns), "the layer of columns x rows values")
    return save


def _budget_items(cur, shape):
    cur.expect_next("the item count of the list")
    cur.expect_size(4, "the item count of the list")
    (count,) = cur.ints(0, 1)
    if count < 0:
        cur.fail("the list claims %d items" % count)
    layers, rows, columns = shape
    items = np.zeros(count, ITEM_DTYPE)
    state = cur.state()
    block = cur.fixed(count, 8)
    if block is not None:
        cell = np.ascontiguousarray(block[:, :4]).view("<i4").ravel().astype(np.int64)
        if np.all((cell >= 1) & (cell <= layers * rows * columns)):
            k, rest = np.divmod(cell - 1, rows * columns)
            items["layer"], items["row"], items["column"] = k + 1, rest // columns + 1, rest % columns + 1
            items["value"] = np.ascontiguousarray(block[:, 4:]).view("<f4").ravel()
            return items
        cur.rewind_to(state)  # read one by one, to name the item outside the grid
    for n in range(count):
        cur.expect_next("list item %d of %d" % (n + 1, count))
        cur.expect_size(8, "a list item (cell number and value)")
        (cell,) = cur.ints(0, 1)
        if not 1 <= cell <= layers * rows * columns:
            cur.fail("list item %d names cell %d, outside the grid of %d cells"
                     % (n + 1, cell, layers * rows * columns))
        k, rest = divmod(cell - 1, rows * columns)
        i, j = divmod(rest, columns)
        items[n] = (k + 1, i + 1, j + 1, cur.real(4))
    return items


def _budget_save(cur):
    cur.expect_size(36, "a budget-save header")
    step, period = cur.ints(0, 2)
    columns, rows, layer_count = cur.ints(24, 3)
    shape = (abs(layer_count), rows, columns)
    save = BudgetSave(period, step, cur.label(8), shape, 0)
    _check_grid(cur, columns, rows, abs(layer_count))
    if layer_count > 0:
        cur.expect_next("the values of the grid")
        save.values = cur.array("<f4", shape, "the values of columns x rows x layers cells")
        return save
    cur.expect_next("the time record of the compact save")
    cur.expect_size(16, "the time record (form code, DELT, period time, total time)")
    (save.form,) = cur.ints(0, 1)
    save.delt, save.period_time, save.total_time = cur.real(4), cur.real(8), cur.real(12)
    if save.form == 1:
        cur.expect_next("the values of the grid")
        save.values = cur.array("<f4", shape, "the values of columns x rows x layers cells")
    elif save.form == 2:
        save.items = _budget_items(cur, shape)
    elif save.form == 3:
        cur.expect_next("the layer indicators")
        save.layers = cur.array("<i4", (rows, columns), "the layer indicators of columns x rows cells")
        bad = save.layers[(save.layers < 1) | (save.layers > shape[0])]
        if bad.size:
            cur.fail("layer indicator %d is not a layer of the grid (1 to %d)" % (bad[0], shape[0]))
        cur.expect_next("the values of the indicated layers")
        save.values = cur.array("<f4", (rows, columns), "the values of columns x rows cells")
    elif save.form == 4:
        save.layers = np.ones((rows, columns), "<i4")
        cur.expect_next("the values of layer 1")
        save.values = cur.array("<f4", (rows, columns), "the values of columns x rows cells")
    else:
        cur.fail("unknown form code %d (1 to 4 are known)" % save.form)
    return save


def _link_group(cur):
    if len(cur.data) not in (36, 40):
        cur.fail("a link-file header should hold 36 bytes (array) or 40 (list), but the record holds %d"
                 % len(cur.data))
    period, step, columns, rows, layers = cur.ints(0, 5)
    group = LinkGroup(period, step, cur.label(20), (layers, rows, columns))
    _check_grid(cur, columns, rows, layers)
    if len(cur.data) == 40:
        (count,) = cur.ints(36, 1)
        if count < 0:
            cur.fail("the list claims %d entries" % count)
        group.items = np.zeros(count, ITEM_DTYPE)
        block = cur.fixed(count, 16)
        if block is not None:
            group.items[:] = np.ascontiguousarray(block).view(ITEM_DTYPE).ravel()
            return group
        for n in range(count):
            cur.expect_next("cell entry %d of %d" % (n + 1, count))
            cur.expect_size(16, "a cell entry (layer, row, column, rate)")
            group.items[n] = tuple(cur.ints(0, 3)) + (cur.real(12),)
        return group
    cur.expect_next("the array of the group")
    if len(cur.data) == 4 * layers * rows * columns:
        group.values = cur.array("<f4", group.shape, "the array")
        return group
    if len(cur.data) != 4 * rows * columns:
        cur.fail("the array should hold %d bytes (every cell) or %d (a layer indicator per column), "
                 "but holds %d" % (4 * layers * rows * columns, 4 * rows * columns, len(cur.data)))
    group.layers = cur.array("<i4", (rows, columns), "the layer indicators")
    cur.expect_next("the areal array that follows the layer indicators")
    group.values = cur.array("<f4", (rows, columns), "the areal array of columns x rows values")
    return group


_READERS = {LAYER_SAVE: _layer_save, BUDGET: _budget_save, LINK: _link_group}


def _kind(cur):
    if len(cur.data) == 44 and cur.is_text(16):
        return LAYER_SAVE
    if len(cur.data) == 36 and cur.is_text(8):
        return BUDGET
    if len(cur.data) == 36 and cur.is_text(20):
        return LINK
    cur.fail("not a file of layer saves, cell-by-cell budgets or link records: its first record "
             "holds %d bytes, which is no header of theirs" % len(cur.data))


def read_file(path, kind=None):
    """Returns (kind, saves) of a binary result file: LAYER_SAVE, BUDGET or LINK, told from its
    first record unless given, and the list of LayerSave, BudgetSave or LinkGroup in file order.
    """
    cur = _Cursor(path)
    if not cur.next():
        cur.reader.fail("the file holds no records", 1, 0)
    kind = kind or _kind(cur)
    read = _READERS[kind]
    saves = []
    while True:
        saves.append(read(cur))
        if not cur.next():
            return kind, saves


def _read_kind(path, kind):
    return read_file(path, kind)[1]


def read_layer_saves(path):
    """The LayerSave records of a head, drawdown or other layer-save file."""
    return _read_kind(path, LAYER_SAVE)


def read_budget_file(path):
    """The BudgetSave records of a cell-by-cell budget file."""
    return _read_kind(path, BUDGET)


def read_link_file(path):
    """The LinkGroup records of a flow-transport link file."""
    return _read_kind(path, LINK)


@dataclass
class LayerStack:
    """Layer saves of one label gathered per time step."""
    label: str
    steps: list  # (period, step) of each time index
    period_times: np.ndarray
    total_times: np.ndarray
    layers: list  # the saved layer numbers, ascending
    values: np.ndarray  # (time, layer, rows, columns); NaN where a layer was not saved


def stack_layers(saves, label=None):
    """Gathers the layer saves of one label (the first one's unless given) into one array."""
    saves = [s for s in saves if label is None or s.label == label]
    if not saves:
        raise ValueError("no layer saves%s" % ("" if label is None else " labelled %r" % label))
    label = saves[0].label
    saves = [s for s in saves if s.label == label]
    shapes = {s.values.shape for s in saves}
    if len(shapes) != 1:
        raise ValueError("the %s saves differ in size: %s" % (label, sorted(shapes)))
    steps = list(dict.fromkeys((s.period, s.step) for s in saves))
    step_index = {key: t for t, key in enumerate(steps)}
    layers = sorted({s.layer for s in saves})
    layer_index = {layer: n for n, layer in enumerate(layers)}
    values = np.full((len(steps), len(layers)) + shapes.pop(), np.nan, np.float32)
    period_times = np.zeros(len(steps))
    total_times = np.zeros(len(steps))
    for s in saves:
        t = step_index[(s.period, s.step)]
        values[t, layer_index[s.layer]] = s.values
        period_times[t], total_times[t] = s.period_time, s.total_time
    return LayerStack(label, steps, period_times, total_times, layers, values)
