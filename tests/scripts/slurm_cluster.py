"""A single-node Slurm cluster on this machine, for the tests: munged, slurmctld and slurmd run
as root from a scratch directory of their own, on free loopback ports, and are stopped again
when the test is over. Nothing outside the scratch directory is read or changed, so several
clusters (and a system one) can run side by side."""

import os
import shutil
import socket
import subprocess
import tempfile
import time

DAEMONS = ("munged", "slurmctld", "slurmd")
MAX_ARRAY_SIZE = 16


def unavailable():
    """Why no cluster can be started here at all, or None when one can."""
    if os.geteuid() != 0:
        return "the Slurm daemons of the test cluster run as root, and this user is not root"
    return None


def missing_commands():
    return [d for d in DAEMONS + ("sbatch", "squeue", "sinfo", "scontrol") if not find(d)]


def find(name):
    return shutil.which(name) or next(
        (p for p in (f"/usr/sbin/{name}", f"/sbin/{name}") if os.access(p, os.X_OK)), None)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class SlurmCluster:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="aq_slurm_")
        self.procs = []
        self.env = dict(os.environ, SLURM_CONF=os.path.join(self.dir, "slurm.conf"))

    def path(self, name):
        return os.path.join(self.dir, name)

    def write_config(self):
        os.chmod(self.dir, 0o700)
        for sub in ("state", "spool"):
            os.makedirs(self.path(sub))
        with open(self.path("munge.key"), "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(self.path("munge.key"), 0o600)
        ctld_port, node_port = free_port(), free_port()
        d = self.dir
        lines = [
            f"ClusterName=aq{ctld_port}",
            "SlurmctldHost=localhost",
            f"SlurmctldPort={ctld_port}",
            f"SlurmdPort={node_port}",
            "SlurmUser=root",
            "SlurmdUser=root",
            "AuthType=auth/munge",
            "CredType=cred/munge",
            f"AuthInfo=socket={d}/munge.socket",
            f"StateSaveLocation={d}/state",
            f"SlurmdSpoolDir={d}/spool",
            f"SlurmctldPidFile={d}/slurmctld.pid",
            f"SlurmdPidFile={d}/slurmd.pid",
            f"SlurmctldLogFile={d}/slurmctld.log",
            f"SlurmdLogFile={d}/slurmd.log",
            "ProctrackType=proctrack/linuxproc",
            "TaskPlugin=task/none",
            "JobAcctGatherType=jobacct_gather/none",
            "AccountingStorageType=accounting_storage/none",
            "JobCompType=jobcomp/none",
            "SelectType=select/cons_tres",
            "SelectTypeParameters=CR_Core",
            "SchedulerType=sched/builtin",
            # Start the next throttled array tasks as soon as earlier ones end.
            "SchedulerParameters=sched_min_interval=0,batch_sched_delay=0",
            "MpiDefault=none",
            "ReturnToService=2",
            "MinJobAge=600",
            # Small, so that an ensemble of twenty members needs two array jobs.
            f"MaxArraySize={MAX_ARRAY_SIZE}",
            f"NodeName=localhost NodeAddr=127.0.0.1 CPUs={os.cpu_count()} State=UNKNOWN",
            "PartitionName=test Nodes=localhost Default=YES MaxTime=INFINITE State=UP",
        ]
        with open(self.path("slurm.conf"), "w") as f:
            f.write("\n".join(lines) + "\n")

    def start_daemon(self, args, log):
        out = open(self.path(log), "wb")
        self.procs.append(subprocess.Popen(args, env=self.env, stdin=subprocess.DEVNULL,
                                           stdout=out, stderr=subprocess.STDOUT, cwd=self.dir))
        out.close()

    def start(self, timeout=60):
        self.write_config()
        d = self.dir
        self.start_daemon([find("munged"), "--foreground", "--force",
                           f"--key-file={d}/munge.key", f"--socket={d}/munge.socket",
                           f"--pid-file={d}/munged.pid", f"--log-file={d}/munged.log",
                           f"--seed-file={d}/munged.seed"], "munged.out")
        self.wait_for(lambda: os.path.exists(self.path("munge.socket")), timeout, "munged")
        self.start_daemon([find("slurmctld"), "-D", "-i"], "slurmctld.out")
        self.start_daemon([find("slurmd"), "-D", "-N", "localhost"], "slurmd.out")
        self.wait_for(self.node_idle, timeout, "the node to come up")
        return self

    def node_idle(self):
        done = subprocess.run(["sinfo", "-h", "-N", "-o", "%T"], env=self.env,
                              capture_output=True, text=True)
        return done.returncode == 0 and done.stdout.strip() == "idle"

    def wait_for(self, ready, timeout, what):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for proc in self.procs:
                if proc.poll() is not None:
                    raise RuntimeError(f"{proc.args[0]} ended early (status {proc.returncode}): "
                                       + self.logs())
            if ready():
                return
            time.sleep(0.2)
        raise RuntimeError(f"waited {timeout} s for {what} in vain: " + self.logs())

    def logs(self):
        text = []
        for name in sorted(os.listdir(self.dir)):
            if name.endswith((".log", ".out")):
                with open(self.path(name), errors="replace") as f:
                    text.append(f"--- {name}\n" + "".join(f.readlines()[-15:]))
        return "\n".join(text)

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
        for proc in reversed(self.procs):
            try:
                proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        self.procs = []
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        try:
            return self.start()
        except BaseException:
            self.stop()
            raise

    def __exit__(self, *exc):
        self.stop()
