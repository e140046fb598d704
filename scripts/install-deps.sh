#!/usr/bin/env bash
# Installs the build tools, the test libraries and the Python packages of the result tools
# when they are missing (Debian packages).
set -euo pipefail
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
# The tools under python/ run on Debian's own interpreter, which sees Debian's packages.
[ -x /usr/bin/python3 ] || need+=(python3)
python_module() { [ -x /usr/bin/python3 ] && /usr/bin/python3 -c "import $1" >/dev/null 2>&1; }
python_module numpy || need+=(python3-numpy)
python_module matplotlib || need+=(python3-matplotlib)
python_module xarray || need+=(python3-xarray)
python_module netCDF4 || need+=(python3-netcdf4)
# The ensemble runner's Slurm test starts a single-node cluster of its own.
[ -x /usr/sbin/slurmctld ] && [ -x /usr/sbin/slurmd ] && [ -x /usr/bin/sbatch ] || need+=(slurm-wlm)
[ -x /usr/sbin/munged ] || need+=(munge)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${need[@]}"
fi
