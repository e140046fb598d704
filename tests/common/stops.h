#pragma once
// The Stop that a step of a test throws, caught so the test can look at its message and unit.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

// Every piece is in `message`; a piece that is not fails the test, naming it and the message.
inline void expectPieces(const std::string& message, const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces) {
    EXPECT_NE(message.find(piece), std::string::npos) << "missing: " << piece << "\nin:\n"
                                                      << message;
  }
}

}  // namespace aq::testing
