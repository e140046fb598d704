"""The ensemble that the tests run, locally and through Slurm: the bundled example with the
sand's conductivity and the well's rate as parameters, 20 members, of which member 6 has a
conductivity that is no number and member 13 repeats member 4's row exactly."""

import csv
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("AQUIRON_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PROGRAM = os.environ.get("AQUIRON_EXE", os.path.join(SOURCE, "build", "aquiron"))
TOOL = os.path.join(SOURCE, "scripts", "aquiron-ensemble")
EXAMPLE = os.path.join(SOURCE, "examples", "valley")

BROKEN, REPEAT, REPEATED = 6, 13, 4
OUTPUTS = ["valley.lst", "valley.hds", "valley.cbc", "valley.ftl", "console.txt"]
OBSERVE = ["head:2,5,9", "budget:WELLS:out", "budget:RIVER LEAKAGE"]


def replace_once(path, old, new):
    with open(path) as f:
        text = f.read()
    assert text.count(old) == 1, f"{old!r} in {path}"
    with open(path, "w") as f:
        f.write(text.replace(old, new))


def write_csv(path, header, rows):
    with open(path, "w", newline="") as f:
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow(header)
        writer.writerows(rows)


def read_results(out):
    with open(os.path.join(out, "results.csv"), newline="") as f:
        return list(csv.DictReader(f))


def tree_times(root):
    """Modification time of every file below root, to see whether a run touched any."""
    times = {}
    for base, _, names in os.walk(root):
        for name in names:
            path = os.path.join(base, name)
            times[path] = os.stat(path).st_mtime_ns
    return times


class EnsembleCase(unittest.TestCase):
    """A scratch directory holding the template, the parameters and the ensemble directory."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="aq_ensemble_")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.template = os.path.join(self.scratch, "template")
        shutil.copytree(EXAMPLE, self.template)
        replace_once(os.path.join(self.template, "valley.bcf"), "CONSTANT 8.0", "CONSTANT {{ksand}}")
        replace_once(os.path.join(self.template, "valley.wel"), "-1500.", "{{pump}}")
        self.params = os.path.join(self.scratch, "params.csv")
        self.out = os.path.join(self.scratch, "ens")

    def twenty_rows(self):
        rows = [[f"{4.0 + 0.5 * i:.1f}", f"-{1000 + 100 * i}."] for i in range(20)]
        rows[BROKEN - 1][0] = "abc"
        rows[REPEAT - 1] = list(rows[REPEATED - 1])
        write_csv(self.params, ["ksand", "pump"], rows)
        return rows

    def ensemble(self, *args, params=None, template=None, out=None):
        command = [sys.executable, TOOL, "run", template or self.template, params or self.params,
                   "--out", out or self.out, "--aquiron", PROGRAM, *args]
        return subprocess.run(command, capture_output=True, text=True, timeout=600)

    def dying_program(self, member, victim):
        """A stand-in for the program that runs it, except in the given member's directory,
        where it kills `victim` ("$$" itself, "$PPID" the process that started it)."""
        path = os.path.join(self.scratch, "dying")
        with open(path, "w") as f:
            f.write(f'#!/bin/sh\ncase "$PWD" in */{member:04d}) echo " dying"; kill -9 {victim};; esac\n'
                    f'exec "{PROGRAM}" "$@"\n')
        os.chmod(path, 0o755)
        self.addCleanup(os.remove, path)
        return path

    def member_file(self, member, name):
        with open(os.path.join(self.out, "runs", f"{member:04d}", name), "rb") as f:
            return f.read()

    def check_twenty(self, done, rows):
        """What every run of the twenty-member ensemble must show, whoever ran the members."""
        self.assertEqual(done.returncode, 2, done.stderr)
        results = read_results(self.out)
        self.assertEqual([r["member"] for r in results], [f"{i:04d}" for i in range(1, 21)])
        for number, (row, result) in enumerate(zip(rows, results), 1):
            self.assertEqual([result["ksand"], result["pump"]], row)
            if number == BROKEN:
                self.assertEqual((result["status"], result["converged"]), ("1", "no"))
                self.assertIn('ERROR CONVERTING "abc" TO A REAL NUMBER', result["message"])
                self.assertIn(f"member {BROKEN:04d} failed (status 1)", done.stderr)
                continue
            self.assertEqual((result["status"], result["converged"], result["message"]),
                             ("0", "yes", ""), result)
            self.assertGreater(float(result["wall_time_s"]), 0)
            self.assertLess(float(result["max_abs_discrepancy_pct"]), 1.0)
            # The well pumps what its row says, and the river gains water from the aquifer.
            self.assertEqual(float(result["budget:WELLS:out"]), -float(row[1]))
            self.assertLess(float(result["budget:RIVER LEAKAGE"]), 0)
            self.check_head_against_listing(number, float(result["head:2,5,9"]))
        for name in OUTPUTS:
            self.assertEqual(self.member_file(REPEAT, name), self.member_file(REPEATED, name), name)
        self.assertNotEqual(self.member_file(REPEATED + 1, "valley.lst"),
                            self.member_file(REPEATED, "valley.lst"))
        self.check_isolation()

    def check_ran_nothing(self, second, before):
        """A second invocation finds every member complete and touches no member's files."""
        self.assertEqual(second.returncode, 2, second.stderr)
        self.assertIn("all 20 members are complete; nothing to run", second.stderr)
        after = tree_times(self.out)
        results = os.path.join(self.out, "results.csv")
        before.pop(results), after.pop(results)
        self.assertEqual(after, before)

    def check_head_against_listing(self, member, saved):
        """The saved head of layer 2, row 5, column 9 agrees with its printed value."""
        listing = self.member_file(member, "valley.lst").decode().splitlines()
        title = max(i for i, l in enumerate(listing) if "HEAD IN LAYER  2 AT END OF" in l)
        row5 = next(i for i in range(title, len(listing)) if listing[i].startswith("   5 "))
        printed = (listing[row5].split()[1:] + listing[row5 + 1].split())[8]
        self.assertAlmostEqual(saved, float(printed), delta=0.006)

    def check_isolation(self):
        """Members write only into their own directories, and only what the name file names."""
        template = set(os.listdir(self.template))
        for member in os.listdir(os.path.join(self.out, "runs")):
            have = set(os.listdir(os.path.join(self.out, "runs", member)))
            self.assertEqual(have, template | set(OUTPUTS), member)
        self.assertEqual(set(os.listdir(self.scratch)) - {"dying"}, {"template", "params.csv", "ens"})
        self.assertEqual(set(os.listdir(self.template)), template)
