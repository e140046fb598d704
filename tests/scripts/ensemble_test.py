"""The ensemble runner on this machine: twenty members of the bundled example, members that
fail in different ways, reruns, and input that is refused before anything runs."""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ensemble_fixture import (EnsembleCase, OBSERVE, read_results, replace_once, tree_times,
                              write_csv)


class LocalEnsemble(EnsembleCase):
    def test_twenty_members_then_a_rerun_that_runs_nothing(self):
        rows = self.twenty_rows()
        observe = [a for wanted in OBSERVE for a in ("--observe", wanted)]
        first = self.ensemble("--jobs", "4", *observe)
        self.check_twenty(first, rows)
        self.assertIn("20/20 done (0 earlier), 1 failed", first.stderr)
        with open(os.path.join(self.out, "results.csv"), "rb") as f:
            results = f.read()

        before = tree_times(self.out)
        second = self.ensemble("--jobs", "4", *observe)
        self.check_ran_nothing(second, before)
        with open(os.path.join(self.out, "results.csv"), "rb") as f:
            self.assertEqual(f.read(), results)

    def test_changed_rows_and_failed_members_run_again(self):
        # Member 2 takes two outer iterations at most, too few for the first step.
        replace_once(os.path.join(self.template, "valley.sip"), "       100", "{{mxiter}}")
        write_csv(self.params, ["mxiter", "ksand", "pump"],
                  [["       100", "8.0", "-1500."], ["         2", "8.0", "-1500."]])
        first = self.ensemble()
        self.assertEqual(first.returncode, 2, first.stderr)
        results = read_results(self.out)
        self.assertEqual([(r["status"], r["converged"]) for r in results], [("0", "yes"), ("1", "no")])
        self.assertEqual(results[1]["message"], "FAILED TO CONVERGE IN TIME STEP 1 OF STRESS PERIOD 1")
        self.assertNotEqual(results[1]["max_abs_discrepancy_pct"], "")

        again = self.ensemble("--rerun-failed")
        self.assertIn("2/2 done (1 earlier), 1 failed", again.stderr)

        write_csv(self.params, ["mxiter", "ksand", "pump"],
                  [["       100", "8.0", "-1500."], ["        50", "8.0", "-1500."]])
        mended = self.ensemble()
        self.assertEqual(mended.returncode, 0, mended.stderr)
        self.assertIn("2/2 done (1 earlier), 0 failed", mended.stderr)
        self.assertEqual([r["status"] for r in read_results(self.out)], ["0", "0"])

    def test_heads_are_read_from_the_listing_when_none_are_saved(self):
        write_csv(self.params, ["ksand", "pump"], [["8.0", "-1500."]])
        saved = self.ensemble("--observe", "head:2,5,9", "--observe", "head:1,10,14")
        self.assertEqual(saved.returncode, 0, saved.stderr)
        replace_once(os.path.join(self.template, "valley.oc"), "HEAD SAVE UNIT 30\n", "")
        printed = self.ensemble("--observe", "head:2,5,9", "--observe", "head:1,10,14",
                                out=self.out + "_printed")
        self.assertEqual(printed.returncode, 0, printed.stderr)
        self.assertEqual(os.path.getsize(os.path.join(self.out + "_printed", "runs", "0001",
                                                      "valley.hds")), 0)
        for wanted in ("head:2,5,9", "head:1,10,14"):
            self.assertAlmostEqual(float(read_results(self.out + "_printed")[0][wanted]),
                                   float(read_results(self.out)[0][wanted]), delta=0.006)

    def test_a_head_outside_the_grid_is_left_empty(self):
        # No save holds the cell, so the listing is searched: its printed arrays are followed
        # by the lines saying where the heads were saved, which are not rows of the array.
        write_csv(self.params, ["ksand", "pump"], [["8.0", "-1500."]])
        run = self.ensemble("--observe", "head:2,99,1", "--observe", "head:2,5,9")
        self.assertEqual(run.returncode, 0, run.stderr)
        result = read_results(self.out)[0]
        self.assertEqual(result["head:2,99,1"], "")
        self.assertNotEqual(result["head:2,5,9"], "")

    def test_a_member_killed_by_a_signal_has_not_finished(self):
        write_csv(self.params, ["ksand", "pump"], [["8.0", "-1500."], ["9.0", "-1500."]])
        first = self.ensemble("--aquiron", self.dying_program(2, "$$"))
        self.assertEqual(first.returncode, 2, first.stderr)
        killed = read_results(self.out)[1]
        self.assertEqual((killed["status"], killed["converged"], killed["message"]),
                         ("signal 9", "no", "dying"))
        again = self.ensemble()
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("2/2 done (1 earlier), 0 failed", again.stderr)

    def test_bad_input_is_refused_before_anything_runs(self):
        good = [["8.0", "-1500."]]

        def rows(header, values):
            return lambda case: write_csv(case.params, header, values)

        def template(old, new, name="valley.nam"):
            return lambda case: (write_csv(case.params, ["ksand", "pump"], good),
                                 replace_once(os.path.join(case.template, name), old, new))

        def no_name_file(case):
            write_csv(case.params, ["ksand", "pump"], good)
            os.remove(os.path.join(case.template, "valley.nam"))

        cases = [
            ("missing value", rows(["ksand", "pump"], good + [["9.0"]]), [],
             "params.csv row 2 (line 3): 1 values for 2 columns (missing value)"),
            ("extra value", rows(["ksand", "pump"], [["8.0", "-1500.", "3"]] + good), [],
             "params.csv row 1 (line 2): 3 values for 2 columns (extra value)"),
            ("placeholder without a column", rows(["ksand"], [["8.0"]]), [],
             "valley.wel line 4: placeholder {{pump}} has no column in the parameters"),
            ("a column named twice", rows(["ksand", "pump", "pump"], [["8.0", "1", "2"]]), [],
             "column name 'pump' appears twice"),
            ("no rows", rows(["ksand", "pump"], []), [], "no rows of parameters"),
            ("template without a name file", no_name_file, [], "no name file (*.nam) in it"),
            ("output outside the run directory", template("valley.hds", "../valley.hds"), [],
             "name file valley.nam line 11 of member 1: file name '../valley.hds' lies outside "
             "the run directory"),
            ("absolute input file", template("valley.bas", "/tmp/valley.bas"), [],
             "file name '/tmp/valley.bas' lies outside the run directory"),
            ("array file outside the run directory",
             template("CONSTANT 0.0008", "OPEN/CLOSE ../recharge.dat 1.0 (FREE) 0", "valley.rch"),
             [], "file valley.rch line 3 of member 1: file name '../recharge.dat' lies outside"),
            ("a parameter named like a result",
             rows(["ksand", "pump", "status"], [["8.0", "-1500.", "1"]]), [],
             "column name 'status' is also a column of the results"),
            ("unknown observation", rows(["ksand", "pump"], good), ["--observe", "head:1,2"],
             "--observe 'head:1,2': expected head:LAYER,ROW,COLUMN"),
        ]
        pristine = os.path.join(self.scratch, "pristine")
        shutil.copytree(self.template, pristine)
        for name, make, args, message in cases:
            with self.subTest(name):
                shutil.rmtree(self.template)
                shutil.copytree(pristine, self.template)
                make(self)
                done = self.ensemble(*args)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertFalse(os.path.exists(self.out))


if __name__ == "__main__":
    unittest.main()
