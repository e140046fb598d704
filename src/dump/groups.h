#pragma once
// The saves of a binary result file, each decoded from its header record and the records
// that follow it: layer saves (heads, drawdowns, subsidence and the like), the cell-by-cell
// budget saves in every form, and the groups of the flow-transport link file.
#include <cstdint>
#include <string>
#include <vector>

#include "dump/record_file.h"

namespace aq::dump {

enum class FileKind { LayerSave, Budget, Link };

// How a group's values lie on the grid.
enum class Shape {
  Layer,  // one layer, numCols x numRows values (layer saves)
  Grid,   // every cell, numCols x numRows x numLayers values
  Areal,  // one value per vertical column, in the layer its indicator names
  List,   // one item per listed cell
};

struct ListItem {
  std::int32_t layer, row, column;
  float value;
};

struct Group {
  std::string label;  // 16 characters as stored
  int period = 0, step = 0;
  bool timed = false;  // layer saves and compact budget saves carry times
  float delt = 0, periodTime = 0, totalTime = 0;
  int numCols = 0, numRows = 0, numLayers = 0;
  int layer = 0;      // layer saves: the layer number as stored (-1 for a cross-section)
  int formCode = 0;   // budget saves: 0 whole grid, else the compact form code 1 to 4
  Shape shape = Shape::Grid;
  std::vector<float> values;         // Layer, Grid, Areal
  std::vector<std::int32_t> layers;  // Areal: the layer of each column (all 1 when none stored)
  std::vector<ListItem> items;       // List
};

// Tells the kind of file from its first record, just read: its length and where its label
// text lies.
FileKind detectKind(const RecordFile& file);

// Decodes the group whose header record has just been read, reading the records that follow
// it. Anything that does not fit the kind of file throws DumpError naming the record.
void readGroup(RecordFile& file, FileKind kind, Group& group);

}  // namespace aq::dump
