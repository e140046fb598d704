"""Reads the volumetric budgets and time summaries of a listing file, and the few settings
that the result tools need (time unit, the heads written at no-flow and dry cells, constant
cell widths).

A budget table gives per entry the cumulative volumes and the rates of the step, in and out,
then the totals, IN - OUT and the percent discrepancy; a time summary gives the step length,
the stress-period time and the total time, in seconds, minutes, hours, days and years when
the model's time unit is known, else in the model's unit alone.
"""

from dataclasses import dataclass, field
import math
import re
from typing import Optional

_BUDGET_START = re.compile(r"VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP\s*(\d+) IN STRESS PERIOD\s*(\d+)")
_TIME_START = re.compile(r"TIME SUMMARY AT END OF TIME STEP\s*(\d+) IN STRESS PERIOD\s*(\d+)")
# An entry line: 4 columns, the label (16), " =", the amount (17), 6 blanks, the label again,
# " =", the amount.
_ENTRY = re.compile(r"^ {4}(.{16}) =(.{17}) {6}(.{16}) =(.{17})\s*$")
# The lines of two amounts that close a table: label -> (the table's attribute, the pattern).
_TWO_AMOUNTS = {
    "TOTAL IN": ("total_in", re.compile(r"^\s*TOTAL IN =(.{17})\s*TOTAL IN =(.{17})")),
    "TOTAL OUT": ("total_out", re.compile(r"^\s*TOTAL OUT =(.{17})\s*TOTAL OUT =(.{17})")),
    "IN - OUT": ("in_minus_out", re.compile(r"^\s*IN - OUT =(.{17})\s*IN - OUT =(.{17})")),
    "PERCENT DISCREPANCY": ("percent_discrepancy", re.compile(
        r"^\s*PERCENT DISCREPANCY =(.{15})\s*PERCENT DISCREPANCY =(.{15})")),
}
_TIME_ROWS = {"TIME STEP LENGTH": "step_length", "STRESS PERIOD TIME": "period_time",
              "TOTAL TIME": "total_time", "TOTAL SIMULATION TIME": "total_time"}
_UNITS = {"SECONDS": "seconds", "MINUTES": "minutes", "HOURS": "hours", "DAYS": "days",
          "YEARS": "years"}


def _number(text):
    try:
        return float(text)
    except ValueError:  # a field printed as asterisks
        return math.nan


@dataclass
class BudgetTable:
    period: int
    step: int
    # Entry label (blanks stripped) -> amount, in the order of the table.
    cumulative_in: dict = field(default_factory=dict)
    rate_in: dict = field(default_factory=dict)
    cumulative_out: dict = field(default_factory=dict)
    rate_out: dict = field(default_factory=dict)
    # (cumulative, rate) pairs.
    total_in: tuple = (math.nan, math.nan)
    total_out: tuple = (math.nan, math.nan)
    in_minus_out: tuple = (math.nan, math.nan)
    percent_discrepancy: tuple = (math.nan, math.nan)


@dataclass
class TimeSummary:
    period: int
    step: int
    # Each a list of five values (seconds, minutes, hours, days, years), or of one value in
    # the model's unit when that unit is undefined.
    step_length: list = field(default_factory=list)
    period_time: list = field(default_factory=list)
    total_time: list = field(default_factory=list)


@dataclass
class Listing:
    budgets: list  # BudgetTable, in listing order
    time_summaries: list  # TimeSummary, in listing order
    time_unit: Optional[str] = None  # "seconds" ... "years", None when undefined or not found
    no_flow_head: Optional[float] = None  # the head written at no-flow cells
    dry_head: Optional[float] = None  # the head written at cells gone dry
    delr: Optional[float] = None  # cell widths along rows, when given as one constant
    delc: Optional[float] = None  # cell widths along columns, when given as one constant

    def time_summary(self, period, step):
        for t in self.time_summaries:
            if (t.period, t.step) == (period, step):
                return t
        return None


def _budget_line(table, line, side):
    for name, (attr, pattern) in _TWO_AMOUNTS.items():
        m = pattern.match(line)
        if m:
            setattr(table, attr, (_number(m.group(1)), _number(m.group(2))))
            return name == "PERCENT DISCREPANCY"
    m = _ENTRY.match(line)
    if m and side:
        label = m.group(1).strip()
        cumulative, rate = (table.cumulative_in, table.rate_in) if side == "in" else \
            (table.cumulative_out, table.rate_out)
        cumulative[label] = _number(m.group(2))
        rate[label] = _number(m.group(4))
    return False


def _time_line(summary, line):
    text = line[1:] if line[:1] in " 01" else line
    for name, attr in _TIME_ROWS.items():
        if "=" in text and text.split("=")[0].strip() == name:
            setattr(summary, attr, [_number(text.split("=", 1)[1])])
            return True
        if text.startswith(name.rjust(18)):
            rest = text[18:]
            setattr(summary, attr, [_number(rest[i:i + 12]) for i in range(0, 60, 12)])
            return True
    return False


def _settings(listing, line):
    if "MODEL TIME UNIT IS " in line:
        listing.time_unit = _UNITS.get(line.split("MODEL TIME UNIT IS ")[1].strip())
    elif "AT ALL NO-FLOW NODES" in line and "SET TO" in line:
        listing.no_flow_head = _number(line.split("SET TO")[1].split("AT ALL")[0])
    elif "HEAD AT CELLS THAT CONVERT TO DRY=" in line:
        listing.dry_head = _number(line.split("=")[1])
    elif re.match(r"^\s+DELR =", line) and listing.delr is None:
        listing.delr = _number(line.split("=")[1])
    elif re.match(r"^\s+DELC =", line) and listing.delc is None:
        listing.delc = _number(line.split("=")[1])


def read_listing(path):
    """Parses a listing file into a Listing."""
    listing = Listing([], [])
    table = summary = None
    side = None
    time_rows = 0
    with open(path, encoding="ascii", errors="replace") as f:
        for raw in f:
            line = raw.rstrip("\n")
            m = _BUDGET_START.search(line)
            if m:
                table = BudgetTable(int(m.group(2)), int(m.group(1)))
                listing.budgets.append(table)
                side = None
                continue
            m = _TIME_START.search(line)
            if m:
                summary = TimeSummary(int(m.group(2)), int(m.group(1)))
                listing.time_summaries.append(summary)
                time_rows = 0
                table = None
                continue
            if table is not None:
                word = line.strip()
                if word.startswith("IN:"):
                    side = "in"
                elif word.startswith("OUT:"):
                    side = "out"
                elif _budget_line(table, line, side):
                    table = None
                continue
            if summary is not None:
                if _time_line(summary, line):
                    time_rows += 1
                    if time_rows == 3:
                        summary = None
                continue
            _settings(listing, line)
    return listing
