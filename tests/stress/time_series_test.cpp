// Piecewise-linear series at specified times: the located interval, the value there, and the
// mean over a step, through jumps, across several specified times and beyond the last one.
#include <gtest/gtest.h>

#include <vector>

#include "stress/time_series.h"

namespace aq {
namespace {

// A rise from 0 to 10, a jump to 20 at time 10, a plateau to 30 and a fall to 0 at 40.
const std::vector<float> kTimes = {0, 10, 10, 30, 40};
const std::vector<float> kValues = {0, 10, 20, 20, 0};

TEST(TimeSeries, ValueAtATime) {
  struct Case {
    float t;
    int interval;
    float value;
  };
  const Case cases[] = {
      {0, 2, 0},      {4, 2, 4},       {10, 2, 10},  // at the jump: the value before it
      {10.5f, 4, 20}, {35, 5, 10},     {40, 5, 0},
      {45, 5, -10},  // beyond the last time, along the last interval
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const SeriesPoint at = locateTime(kTimes, c.t);
    EXPECT_EQ(at.interval, c.interval);
    EXPECT_FLOAT_EQ(seriesValue(kValues, at), c.value);
  }
}

TEST(TimeSeries, StepMeanIsTheExactMeanOfTheSeries) {
  struct Case {
    const char* name;
    float end, length;
    float mean;
  };
  const Case cases[] = {
      {"InsideOneInterval", 6, 4, 4},
      {"OverTheJump", 15, 10, (37.5f + 100) / 10},
      {"StartingAtTheJump", 20, 10, 20},
      {"EndingAtTheJump", 10, 5, 7.5f},
      {"OverEveryTime", 40, 40, (50.0f + 400 + 100) / 40},
      {"AcrossTheLastTime", 45, 10, (25.0f - 25) / 10},
      {"BeyondTheLastTime", 50, 10, -10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SeriesStep step = locateStep(kTimes, c.end, c.length);
    EXPECT_FLOAT_EQ(stepMean(kTimes, kValues, step), c.mean);
  }
}

// A flow series applied step by step books, summed over the steps, the integral of the series.
TEST(TimeSeries, StepMeansConserveTheVolume) {
  const std::vector<float> times = {0, 0.7f, 3.1f, 3.1f, 8.9f};
  const std::vector<float> rates = {2, -5, 4, 9, 1};
  // Integral from 0 to 8.9, by the trapezoids of the series.
  const double exact = 0.7 * (2 - 5) / 2 + 2.4 * (-5 + 4) / 2 + 5.8 * (9 + 1) / 2;
  float elapsed = 0, delt = 0.35f;
  double volume = 0;
  while (elapsed + delt <= 8.9f) {
    elapsed += delt;
    volume += stepMean(times, rates, locateStep(times, elapsed, delt)) * delt;
    delt *= 1.2f;
  }
  volume += stepMean(times, rates, locateStep(times, 8.9f, 8.9f - elapsed)) * (8.9f - elapsed);
  EXPECT_NEAR(volume, exact, 1e-5 * 30);
}

}  // namespace
}  // namespace aq
