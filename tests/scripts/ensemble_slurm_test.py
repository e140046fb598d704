"""The ensemble runner as a Slurm job array, on a single-node cluster that the test starts and
stops itself. Exits with status 77 (a skip) only where no cluster can run at all: for a user who
is not root."""

import glob
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ensemble_fixture import EnsembleCase, OBSERVE, read_results, tree_times, write_csv
from slurm_cluster import SlurmCluster, missing_commands, unavailable

SKIP_STATUS = 77


class SlurmEnsemble(EnsembleCase):
    @classmethod
    def setUpClass(cls):
        cls.cluster = SlurmCluster().__enter__()
        os.environ["SLURM_CONF"] = cls.cluster.env["SLURM_CONF"]

    @classmethod
    def tearDownClass(cls):
        cls.cluster.__exit__(None, None, None)

    def test_twenty_members_as_a_job_array_then_a_rerun_that_submits_nothing(self):
        rows = self.twenty_rows()
        observe = [a for wanted in OBSERVE for a in ("--observe", wanted)]
        first = self.ensemble("--slurm", "--jobs", "4", "--poll", "0.2", *observe)
        self.check_twenty(first, rows)
        # Task numbers stay below the cluster's MaxArraySize of 16: members 16 to 20 run as
        # tasks 0 to 4 of a second array job.
        with open(os.path.join(self.out, "ensemble.sbatch")) as f:
            self.assertIn("#SBATCH --array=1-15%4\n", f.read())
        with open(os.path.join(self.out, "ensemble-2.sbatch")) as f:
            script = f.read()
        self.assertIn("#SBATCH --array=0-4%4\n", script)
        self.assertIn("--offset 16", script)
        # One task per member, each with its own log.
        self.assertEqual(len(glob.glob(os.path.join(self.out, "slurm", "*_*.out"))), 20)

        before = tree_times(self.out)
        second = self.ensemble("--slurm", "--jobs", "4", "--poll", "0.2", *observe)
        self.check_ran_nothing(second, before)
        self.assertNotIn("submitted", second.stderr)

    def test_a_task_that_never_reports_is_submitted_again(self):
        write_csv(self.params, ["ksand", "pump"], self.twenty_rows()[:3])
        first = self.ensemble("--slurm", "--poll", "0.2", "--aquiron", self.dying_program(2, "$PPID"))
        self.assertEqual(first.returncode, 2, first.stderr)
        results = read_results(self.out)
        self.assertEqual([r["status"] for r in results], ["0", "not run", "0"])
        self.assertEqual(results[1]["converged"], "no")

        again = self.ensemble("--slurm", "--jobs", "2", "--poll", "0.2")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("3/3 done (2 earlier), 0 failed", again.stderr)
        with open(os.path.join(self.out, "ensemble.sbatch")) as f:
            self.assertIn("#SBATCH --array=2%2\n", f.read())
        self.assertEqual([r["status"] for r in read_results(self.out)], ["0", "0", "0"])

if __name__ == "__main__":
    reason = unavailable()
    if reason:
        print(f"Slurm ensemble test skipped: {reason}")
        sys.exit(SKIP_STATUS)
    missing = missing_commands()
    if missing:
        # Not a skip: scripts/install-deps.sh installs them, so their absence is a fault.
        sys.exit(f"Slurm or munge is not installed (missing {', '.join(missing)}); "
                 "scripts/install-deps.sh installs them")
    unittest.main()
