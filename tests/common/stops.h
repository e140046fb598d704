#pragma once
// The Stop that a step of a test throws, caught so the test can look at its message and unit.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "io/stop.h"

namespace aq::testing {

// The stop a step throws, if any.
template <class F>
std::optional<Stop> stopOf(F&& step) {
  try {
    step();
  } catch (const Stop& stop) {
    return stop;
  }
  return std::nullopt;
}

// The message of the Stop that `run` throws; fails the test when it returns normally.
template <class Run>
std::string stopMessage(Run&& run) {
  std::optional<Stop> stop = stopOf(run);
  if (!stop) ADD_FAILURE() << "the run did not stop";
  return stop ? stop->message : std::string();
}

// The message of the Stop that `run` ends with, or "(no stop)" when it returns normally.
template <class Run>
std::string stopText(Run&& run) {
  std::optional<Stop> stop = stopOf(run);
  return stop ? stop->message : "(no stop)";
}

}  // namespace aq::testing
