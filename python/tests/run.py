"""Runs the Python tests of the result tools and closes with one line of counts."""

import os
import sys
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.dirname(here))

suite = unittest.defaultTestLoader.discover(here, pattern="test_*.py", top_level_dir=here)
result = unittest.TextTestRunner(verbosity=1).run(suite)
# A test whose sub-tests fail is one failed test, however many of its sub-tests failed.
failed = len({getattr(test, "test_case", test).id()
              for test, _ in result.failures + result.errors}) + len(result.unexpectedSuccesses)
passed = result.testsRun - failed - len(result.skipped)
print("python: %d passed, %d failed" % (passed, failed)
      + (", %d skipped" % len(result.skipped) if result.skipped else ""))
sys.exit(0 if failed == 0 and result.testsRun > 0 else 1)
