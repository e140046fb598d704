#pragma once
// Piecewise-linear series given at a list of specified times: where a time falls among them,
// the series value there, and the mean of the series over a time step. Times and values are
// single precision; the list of times starts at 0 and never decreases.
#include <span>

namespace aq {

// Where a time falls: the interval (times[interval - 1], times[interval]) of 1-based specified
// times that holds it, and the elapsed fraction of that interval. Beyond the last time the
// last interval is taken and the fraction exceeds 1, so the series is extrapolated.
struct SeriesPoint {
  int interval = 2;
  float fraction = 0;
};

// The first interval, from `first` (at least 2) on, whose end is not before `t`. Needs at
// least two times and an interval of nonzero length wherever the search can stop.
SeriesPoint locateTime(std::span<const float> times, float t, int first = 2);

// The value of the series at a located time.
float seriesValue(std::span<const float> values, SeriesPoint at);

// A time step among the specified times: it runs from `start` to `end`, `length` long.
struct SeriesStep {
  float start = 0, end = 0, length = 0;
  SeriesPoint first, last;  // where its start and its end fall
};

// Locates the step that ends at `end` and is `length` long.
SeriesStep locateStep(std::span<const float> times, float end, float length);

// The mean of the series over the step: the trapezoidal integral through every specified time
// inside the step, divided by the step's length.
float stepMean(std::span<const float> times, std::span<const float> values,
               const SeriesStep& step);

}  // namespace aq
