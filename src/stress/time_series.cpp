/*
 * Finds the interval of a time by a forward search, interpolates the series there, and averages it
 * over a step in two stages: locateStep places the step's ends once, and stepMean can then use
 * that result for each series sharing the same times.
 */
#include "stress/time_series.h"

namespace aq {

SeriesPoint locateTime(std::span<const float> times, float t, int first) {
  const int n = static_cast<int>(times.size());
  int i = first;
  while (i < n && t > times[i - 1]) ++i;
  // With times 0, 10, 30 and t = 15, the search stops at interval 3, `from` is 10 and the fraction
  // is 5 / 20 = 0.25.
  const float from = times[i - 2];
  return {i, (1.0f / (times[i - 1] - from)) * (t - from)};
}

float seriesValue(std::span<const float> values, SeriesPoint at) {
  const float before = values[at.interval - 2];
  return (values[at.interval - 1] - before) * at.fraction + before;
}

SeriesStep locateStep(std::span<const float> times, float end, float length) {
  SeriesStep step;
  step.start = end - length;
  step.end = end;
  step.length = length;
  step.first = locateTime(times, step.start);
  // The end cannot fall before the start, so its search resumes at the start's interval.
  step.last = locateTime(times, end, step.first.interval);
  return step;
}

float stepMean(std::span<const float> times, std::span<const float> values,
               const SeriesStep& step) {
  const float q1 = seriesValue(values, step.first), q2 = seriesValue(values, step.last);
  // No specified time lies between the ends, so the series is straight there and the mean of its
  // end values is exact.
  if (step.last.interval == step.first.interval) return (q2 + q1) * 0.5f;
  // The specified times first.interval ... last.interval - 1 lie inside the step.
  float sum = 0, tp = step.start, qp = q1;
  for (int k = step.first.interval; k < step.last.interval; ++k) {
    sum += (times[k - 1] - tp) * 0.5f * (qp + values[k - 1]);
    tp = times[k - 1];
    qp = values[k - 1];
  }
  sum += (q2 + qp) * 0.5f * (step.end - tp);
  return (1.0f / step.length) * sum;
}

}  // namespace aq
