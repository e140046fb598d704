#pragma once
// Stream input written field by field: the first record, the period's count record, the reach
// records and the tributary and diversion records, all in their fixed columns.
#include <cstdio>
#include <string>
#include <vector>

#include "common/input_fields.h"

namespace aq::testing {

struct StreamReach {
  int layer = 1, row = 1, col = 1, segment = 1, reach = 1;
  double flow = 0, stage = 0, conductance = 0, bottom = 0, top = 0;
};

struct StreamInput {
  int maxReaches = 10, segments = 1, tributaryMax = 0, diversions = 0, stageOption = 0;
  double stageConstant = 0;
  int leakageUnit = 0, outflowUnit = 0;
  int listingFlag = 0, printSuppress = 0;
  std::vector<StreamReach> reaches;
  std::vector<std::vector<double>> channels;  // width, slope, roughness per reach
  std::vector<std::vector<int>> tributaries;  // per segment
  std::vector<int> sources;                   // per segment

  std::string firstRecord() const {
    return i10(maxReaches) + i10(segments) + i10(tributaryMax) + i10(diversions) +
           i10(stageOption) + f10(stageConstant) + i10(leakageUnit) + i10(outflowUnit) + "\n";
  }

  std::string period() const {
    std::string text = i10(static_cast<int>(reaches.size())) + i10(listingFlag) + i10(printSuppress) + "\n";
    char line[128];
    for (const StreamReach& r : reaches) {
      std::snprintf(line, sizeof line, "%5d%5d%5d%5d%5d%15.4f%10.4f%10.4f%10.4f%10.4f\n", r.layer,
                    r.row, r.col, r.segment, r.reach, r.flow, r.stage, r.conductance, r.bottom,
                    r.top);
      text += line;
    }
    for (const auto& c : channels) {
      std::snprintf(line, sizeof line, "%10.6f%10.6f%10.6f\n", c[0], c[1], c[2]);
      text += line;
    }
    for (const auto& t : tributaries) {
      for (int s : t) {
        std::snprintf(line, sizeof line, "%5d", s);
        text += line;
      }
      text += "\n";
    }
    for (int s : sources) text += i10(s) + "\n";
    return text;
  }

  std::string text() const { return firstRecord() + period(); }
};

}  // namespace aq::testing
