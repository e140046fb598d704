"""The listing reader: budget tables and time summaries of the example's listing, checked
against each other and against the cell-by-cell budget file of the same run."""

import os
import unittest

import numpy as np

from aquiron import read_budget_file
from aquiron.listing import read_listing
from support import example_run


class BudgetTables(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.run_dir = example_run("grid")
        cls.listing = read_listing(os.path.join(cls.run_dir, "valley.lst"))

    def test_every_printed_step_with_its_entries_and_totals(self):
        tables = self.listing.budgets
        self.assertEqual([(t.period, t.step) for t in tables], [(1, 1), (2, 6), (3, 8)])
        entries = ["STORAGE", "CONSTANT HEAD", "WELLS", "RIVER LEAKAGE", "ET", "RECHARGE"]
        for t in tables:
            with self.subTest(period=t.period):
                for amounts in (t.cumulative_in, t.rate_in, t.cumulative_out, t.rate_out):
                    self.assertEqual(list(amounts), entries)
                # Totals are the sums of the entries, to the four printed decimals and the
                # single precision they were summed in.
                for amounts, total in ((t.cumulative_in, t.total_in[0]), (t.rate_in, t.total_in[1]),
                                       (t.cumulative_out, t.total_out[0]),
                                       (t.rate_out, t.total_out[1])):
                    self.assertAlmostEqual(sum(amounts.values()), total, delta=1e-6 * total + 1e-3)
                for n in (0, 1):
                    diff = t.total_in[n] - t.total_out[n]
                    self.assertAlmostEqual(t.in_minus_out[n], diff, delta=1e-6 * t.total_in[n] + 1e-3)
                    percent = 100 * diff / ((t.total_in[n] + t.total_out[n]) / 2)
                    self.assertAlmostEqual(t.percent_discrepancy[n], percent, delta=0.0051)
        first = tables[0]
        self.assertEqual(first.rate_in["RECHARGE"], 1120.0)
        self.assertEqual(first.cumulative_out["RIVER LEAKAGE"], 420665.0312)
        self.assertEqual(first.percent_discrepancy, (-0.01, -0.01))

    def test_rates_are_the_budget_file_flows_of_the_step(self):
        saves = read_budget_file(os.path.join(self.run_dir, "valley.cbc"))
        for t in self.listing.budgets:
            flows = {s.label: s.values for s in saves if (s.period, s.step) == (t.period, t.step)}
            for label in ("RECHARGE", "RIVER LEAKAGE", "ET"):
                with self.subTest(period=t.period, entry=label):
                    v = flows[label].astype(np.float64)
                    self.assertAlmostEqual(t.rate_in[label], v[v > 0].sum(), delta=1e-3)
                    self.assertAlmostEqual(t.rate_out[label], -v[v < 0].sum(), delta=1e-3)

    def test_time_summaries_in_every_unit(self):
        summaries = self.listing.time_summaries
        self.assertEqual([(s.period, s.step) for s in summaries], [(1, 1), (2, 6), (3, 8)])
        last = self.listing.time_summary(3, 8)
        self.assertEqual(last.total_time[3], 1460.0)  # days
        seconds, minutes, hours, days, years = last.step_length
        self.assertAlmostEqual(seconds / 86400, days, delta=1e-4 * days)
        self.assertAlmostEqual(minutes / 1440, days, delta=1e-4 * days)
        self.assertAlmostEqual(hours / 24, days, delta=1e-4 * days)
        self.assertAlmostEqual(days / 365.25, years, delta=1e-4)
        self.assertEqual(self.listing.time_unit, "days")

    def test_undefined_time_unit_gives_one_value_per_row(self):
        listing = read_listing(os.path.join(example_run("undefined_unit"), "valley.lst"))
        self.assertIsNone(listing.time_unit)
        last = listing.time_summary(3, 8)
        self.assertEqual(last.total_time, [1460.0])
        self.assertEqual(last.period_time, [730.0])
        self.assertEqual(len(listing.budgets), 3)

    def test_model_settings(self):
        self.assertEqual((self.listing.no_flow_head, self.listing.dry_head), (999.99, -999.0))
        self.assertEqual((self.listing.delr, self.listing.delc), (100.0, 100.0))


if __name__ == "__main__":
    unittest.main()
