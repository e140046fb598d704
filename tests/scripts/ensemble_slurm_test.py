"""The ensemble runner as a Slurm job array, on a single-node cluster that the test starts and
stops itself. Exits with status 77 (a skip) only where no cluster can run at all."""

import glob
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ensemble_fixture import EnsembleCase, OBSERVE, tree_times, write_csv
from slurm_cluster import SlurmCluster, unavailable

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
        observe = [a for spec in OBSERVE for a in ("--observe", spec)]
        first = self.ensemble("--slurm", "--jobs", "4", "--poll", "0.2", *observe)
        self.check_twenty(first, rows)
        with open(os.path.join(self.out, "ensemble.sbatch")) as f:
            self.assertIn("#SBATCH --array=1-20%4\n", f.read())
        # One task per member, each with its own log.
        self.assertEqual(len(glob.glob(os.path.join(self.out, "slurm", "*_*.out"))), 20)

        before = tree_times(self.out)
        second = self.ensemble("--slurm", "--jobs", "4", "--poll", "0.2", *observe)
        self.check_ran_nothing(second, before)
        self.assertNotIn("submitted", second.stderr)

    def test_only_unfinished_members_are_submitted_again(self):
        rows = self.twenty_rows()[:3]
        write_csv(self.params, ["ksand", "pump"], rows)
        first = self.ensemble("--slurm", "--poll", "0.2")
        self.assertEqual(first.returncode, 0, first.stderr)
        for member in (1, 3):
            os.remove(os.path.join(self.out, "status", f"{member:04d}.json"))
        again = self.ensemble("--slurm", "--jobs", "2", "--poll", "0.2")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("3/3 done (1 earlier), 0 failed", again.stderr)
        with open(os.path.join(self.out, "ensemble.sbatch")) as f:
            self.assertIn("#SBATCH --array=1,3%2\n", f.read())


if __name__ == "__main__":
    reason = unavailable()
    if reason:
        print(f"Slurm ensemble test skipped: {reason}")
        sys.exit(SKIP_STATUS)
    unittest.main()
