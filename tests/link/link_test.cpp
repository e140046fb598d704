// The flow-transport link file: every record kind, sign convention and special rule, read back
// record by record.
#include "link/link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "io/framing.h"
#include "stress/drain.h"
#include "stress/ghb.h"
#include "stress/river.h"
#include "stress/stream_input.h"
#include "stress/stress_fixture.h"
#include "stress/well.h"

namespace aq {
namespace {

using testing::StressModel;

struct Header {
  std::int32_t period, step, cols, rows, layers;
  char label[16];
  std::int32_t count;  // list headers only
};

// Reads the link file back after the writers ran.
struct LinkReader {
  UnitTable units;
  UnitFile& file;
  explicit LinkReader(const std::string& name)
      : file(units.open(kLinkUnit, name, FileForm::Unformatted, FileAccess::Sequential, 0,
                        FileStatus::Old)) {}

  Header arrayHeader() {
    Header h{};
    const BinaryTarget t[] = {{&h, 36}};
    readRecord(file, t);
    return h;
  }
  Header listHeader() {
    Header h{};
    const BinaryTarget t[] = {{&h, 40}};
    readRecord(file, t);
    return h;
  }
  template <class T>
  std::vector<T> values(std::size_t n) {
    std::vector<T> v(n);
    const BinaryTarget t[] = {{v.data(), n * sizeof(T)}};
    readRecord(file, t);
    return v;
  }
  struct Entry {
    std::int32_t layer, row, col;
    float rate;
    bool operator==(const Entry&) const = default;
  };
  Entry entry() {
    Entry e{};
    const BinaryTarget t[] = {{&e, sizeof e}};
    readRecord(file, t);
    return e;
  }
  bool atEnd() {
    const BinaryTarget none{nullptr, 0};
    return !readRecordIfAny(file, std::span<const BinaryTarget>(&none, 0));
  }
};

std::string label(const Header& h) { return std::string(h.label, 16); }

void expectHeader(const Header& h, const char* name, int period, int step) {
  EXPECT_EQ(label(h), (std::string(name) + std::string(16, ' ')).substr(0, 16));
  EXPECT_EQ(h.period, period);
  EXPECT_EQ(h.step, step);
  EXPECT_EQ(h.cols, 2);
  EXPECT_EQ(h.rows, 2);
  EXPECT_EQ(h.layers, 2);
}

// Two layers of two rows and two columns; layer 2 has a top at 8. Heads, layer 1 then 2, row
// by row: 10 7 / 6 5 and 9 6 / 4 2. Cell (1,1,1) and cell (2,1,2) are constant head, cell
// (row 2, column 2) is inactive in both layers.
struct LinkModel {
  StressModel m;
  LayerTable layers;  // of the aquifer flow package
  std::string linkName;

  explicit LinkModel(const std::string& name) : m(2, 2, 2, "link_" + name) {
    linkName = m.binaryOutput(kLinkUnit);
    m.sim.periodIndex = 3;
    m.sim.stepIndex = 2;
    layers.LAYCON[1] = 0;
    layers.LAYCON[2] = 3;
    layers.topSlot[2] = 1;
    layers.cellTop = m.sim.pool.reserve<float>(4);
  }

  void create() {
    m.createPool();
    testing::fillArray(m.sim, layers.cellTop, 8.0f);
    const double heads[] = {10, 7, 6, 5, 9, 6, 4, 2};
    std::span<double> h = m.sim.view(m.sim.arrays.headNew);
    std::copy(std::begin(heads), std::end(heads), h.begin());
    testing::fillArray(m.sim, m.sim.arrays.condRight, 2.0f);
    testing::fillArray(m.sim, m.sim.arrays.condFront, 3.0f);
    testing::fillArray(m.sim, m.sim.arrays.condLower, 0.5f);
    m.ibound(1, 1, 1) = -1;
    m.ibound(2, 1, 2) = -1;
    m.ibound(1, 2, 2) = 0;
    m.ibound(2, 2, 2) = 0;
  }

  LinkReader read() {
    m.sim.units.close(kLinkUnit);
    return LinkReader(linkName);
  }
};

TEST(LinkFile, HeadsAndBlockCentredFlowTerms) {
  LinkModel lm("flow");
  lm.create();
  linkHeads(lm.m.sim);
  linkFlowTerms(lm.m.sim, lm.layers);
  LinkReader r = lm.read();
  expectHeader(r.arrayHeader(), "HEAD", 3, 2);
  EXPECT_EQ(r.values<float>(8), (std::vector<float>{10, 7, 6, 1.0e30f, 9, 6, 4, 1.0e30f}));
  expectHeader(r.arrayHeader(), "QXX", 3, 2);
  EXPECT_EQ(r.values<float>(8), (std::vector<float>{6, 0, 2, 0, 6, 0, 4, 0}));
  expectHeader(r.arrayHeader(), "QYY", 3, 2);
  EXPECT_EQ(r.values<float>(8), (std::vector<float>{12, 6, 0, 0, 15, 12, 0, 0}));
  // The lower head counts as the top of layer 2 where it lies below it.
  expectHeader(r.arrayHeader(), "QZZ", 3, 2);
  EXPECT_EQ(r.values<float>(8), (std::vector<float>{0.5f, -0.5f, -1, 0, 0, 0, 0, 0}));
  Header cnh = r.listHeader();
  expectHeader(cnh, "CNH", 3, 2);
  EXPECT_EQ(cnh.count, 2);
  // (1,1,1): 2*(10-7) + 3*(10-6) + 0.5*(10-9). (2,1,2): 2*(6-9), its inactive front
  // neighbour skipped, and 0.5*(8-7) upward from the top of its layer.
  EXPECT_EQ(r.entry(), (LinkReader::Entry{1, 1, 1, 18.5f}));
  EXPECT_EQ(r.entry(), (LinkReader::Entry{2, 1, 2, -5.5f}));
  EXPECT_TRUE(r.atEnd());
}

// A one-layer, one-column model has no QXX and no QZZ group, and without constant heads an
// empty CNH list.
TEST(LinkFile, FlowGroupsFollowTheGridShape) {
  StressModel m(1, 3, 1, "link_shape");
  std::string name = m.binaryOutput(kLinkUnit);
  LayerTable layers;
  m.createPool();
  testing::fillArray(m.sim, m.sim.arrays.condFront, 1.0f);
  m.head(1, 1, 1) = 3;
  m.head(1, 2, 1) = 2;
  m.head(1, 3, 1) = 4;
  linkFlowTerms(m.sim, layers);
  m.sim.units.close(kLinkUnit);
  LinkReader r(name);
  EXPECT_EQ(label(r.arrayHeader()), "QYY             ");
  EXPECT_EQ(r.values<float>(3), (std::vector<float>{1, -2, 0}));
  Header cnh = r.listHeader();
  EXPECT_EQ(label(cnh), "CNH             ");
  EXPECT_EQ(cnh.count, 0);
  EXPECT_TRUE(r.atEnd());
}

// The flow of a constant-head cell is a single-precision value that takes its face flows one
// after another: a face flow that is too small to change the running value is lost, as it is
// in every single-precision real of the model.
TEST(LinkFile, ConstantHeadFlowAddsFaceFlowsInSinglePrecision) {
  StressModel m(1, 1, 3, "link_cnh_single");
  std::string name = m.binaryOutput(kLinkUnit);
  LayerTable layers;
  m.createPool();
  testing::fillArray(m.sim, m.sim.arrays.condRight, 1.0f);
  // Toward column 1: 100000003, which single precision holds as 1e8; toward column 3: 3.
  m.ibound(1, 1, 2) = -1;
  m.head(1, 1, 1) = 0;
  m.head(1, 1, 2) = 100000003.0;
  m.head(1, 1, 3) = 100000000.0;
  linkFlowTerms(m.sim, layers);
  m.sim.units.close(kLinkUnit);
  LinkReader r(name);
  r.arrayHeader();
  r.values<float>(3);
  EXPECT_EQ(r.listHeader().count, 1);
  // Summed in double precision and rounded once, the two would give 100000008.
  EXPECT_EQ(r.entry(), (LinkReader::Entry{1, 1, 2, 1.0e8f}));
}

TEST(LinkFile, ListGroupsTakeRatesFromTheirOwnRecords) {
  LinkModel lm("lists");
  Sim& sim = lm.m.sim;
  sim.freeFormat = 1;
  lm.m.input(kWEL, 11, "3 0 AUX A CBC\n2\n1 1 1 -50 7\n2 1 1 -100 8\n");
  lm.m.input(kDRN, 12, "2 0\n2\n2 1 1 8 2\n2 2 1 8 2\n");
  lm.m.input(kRIV, 13, "2 0 AUX X AUX Y\n2\n2 1 1 7 1 5 1 1\n2 2 1 7 1 5 1 1\n");
  lm.m.input(kGHB, 14, "2 0\n2\n2 2 1 10 0.5\n2 2 2 10 0.5\n");
  Well wel;
  Drain drn;
  River riv;
  Ghb ghb;
  wellAllocate(sim, wel);
  drainAllocate(sim, drn);
  riverAllocate(sim, riv);
  ghbAllocate(sim, ghb);
  lm.create();
  wellReadPrepare(sim, wel);
  drainReadPrepare(sim, drn);
  riverReadPrepare(sim, riv);
  ghbReadPrepare(sim, ghb);
  linkPointList(sim, wel.list, kWells);
  linkPointList(sim, drn.list, kDrains);
  linkPointList(sim, riv.list, kRivers);
  linkPointList(sim, ghb.list, kGeneralHeads);
  LinkReader r = lm.read();
  using E = LinkReader::Entry;
  struct Group {
    const char* label;
    std::vector<E> entries;
  };
  const Group groups[] = {
      {"WEL", {{1, 1, 1, 0}, {2, 1, 1, -100}}},  // the first well is in a constant-head cell
      {"DRN", {{2, 1, 1, -2}, {2, 2, 1, 0}}},    // the second drain's head is below it
      {"RIV", {{2, 1, 1, -2}, {2, 2, 1, 2}}},    // the second reach's head is below the bottom
      {"GHB", {{2, 2, 1, 3}, {2, 2, 2, 0}}},     // the second boundary is in an inactive cell
  };
  for (const Group& g : groups) {
    SCOPED_TRACE(g.label);
    Header h = r.listHeader();
    expectHeader(h, g.label, 3, 2);
    ASSERT_EQ(h.count, 2);
    for (const E& e : g.entries) EXPECT_EQ(r.entry(), e);
  }
  EXPECT_TRUE(r.atEnd());
}

// The transport model reads stream reaches as river reaches: the leakage of the last routing
// pass, 0 where the cell is not active.
TEST(LinkFile, StreamReachesUnderTheRiverLabel) {
  LinkModel lm("streams");
  Sim& sim = lm.m.sim;
  testing::StreamInput input{.reaches = {{2, 1, 1, 1, 1, 20, 10, 2, 0, 1},
                                         {1, 1, 2, 1, 2, 0, 5, 2, 0, 1},
                                         {1, 1, 1, 1, 3, 0, 5, 2, 0, 1}}};
  lm.m.input(kSTR, 15, input.text());
  Stream str;
  streamAllocate(sim, str);
  lm.create();
  streamReadPrepare(sim, str);
  streamFormulate(sim, str);
  linkStreams(sim, str);
  LinkReader r = lm.read();
  Header h = r.listHeader();
  expectHeader(h, "RIV", 3, 2);
  ASSERT_EQ(h.count, 3);
  using E = LinkReader::Entry;
  EXPECT_EQ(r.entry(), (E{2, 1, 1, 2}));   // (10 - 9) x 2 into the aquifer
  EXPECT_EQ(r.entry(), (E{1, 1, 2, -4}));  // (5 - 7) x 2 from the aquifer
  EXPECT_EQ(r.entry(), (E{1, 1, 1, 0}));   // a constant-head cell
  EXPECT_TRUE(r.atEnd());
}

TEST(LinkFile, EmptyListWritesItsHeader) {
  LinkModel lm("empty");
  lm.m.sim.freeFormat = 1;
  lm.m.input(kWEL, 11, "3 0\n0\n");
  Well wel;
  wellAllocate(lm.m.sim, wel);
  lm.create();
  wellReadPrepare(lm.m.sim, wel);
  linkPointList(lm.m.sim, wel.list, kWells);
  LinkReader r = lm.read();
  EXPECT_EQ(r.listHeader().count, 0);
  EXPECT_TRUE(r.atEnd());
}

struct RechargeLinkCase {
  const char* name;
  int option;
  std::vector<std::int32_t> irch;  // option 2
  std::vector<std::int32_t> indicators;
  std::vector<float> rates;
};

// Recharge 1, 2, 3, 4 over the four columns. Column (1,1) is constant head on top, (1,2) and
// (2,1) are active in both layers, (2,2) is inactive in both.
TEST(LinkFile, RechargeReachesOnlyActiveCells) {
  const RechargeLinkCase cases[] = {
      {"TopLayer", 1, {}, {1, 1, 1, 1}, {0, 2, 3, 0}},
      {"SpecifiedLayer", 2, {2, 1, 2, 1}, {2, 1, 2, 1}, {1, 2, 3, 0}},
      {"HighestActive", 3, {}, {0, 1, 1, 0}, {0, 2, 3, 4}},
  };
  for (const RechargeLinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    LinkModel lm(std::string("recharge_") + c.name);
    Recharge rch;
    rch.option = c.option;
    rch.RECH = lm.m.sim.pool.reserve<float>(4);
    if (c.option != 1) rch.IRCH = lm.m.sim.pool.reserve<std::int32_t>(4);
    lm.create();
    const std::vector<float> recharge{1, 2, 3, 4};
    std::span<float> rech = lm.m.sim.view(rch.RECH);
    std::copy(recharge.begin(), recharge.end(), rech.begin());
    if (c.option == 2) std::copy(c.irch.begin(), c.irch.end(), lm.m.sim.view(rch.IRCH).begin());
    linkRecharge(lm.m.sim, rch);
    // The recharge package's own values are left as they were.
    EXPECT_EQ(std::vector<float>(rech.begin(), rech.end()), recharge);
    LinkReader r = lm.read();
    expectHeader(r.arrayHeader(), "RCH", 3, 2);
    EXPECT_EQ(r.values<std::int32_t>(4), c.indicators);
    EXPECT_EQ(r.values<float>(4), c.rates);
    EXPECT_TRUE(r.atEnd());
  }
}

TEST(LinkFile, OneLayerWritesNoIndicators) {
  StressModel m(1, 1, 2, "link_one_layer");
  std::string name = m.binaryOutput(kLinkUnit);
  Recharge rch;
  rch.option = 3;
  rch.RECH = m.sim.pool.reserve<float>(2);
  rch.IRCH = m.sim.pool.reserve<std::int32_t>(2);
  Evapotranspiration evt;
  evt.option = 1;
  evt.EVTR = m.sim.pool.reserve<float>(2);
  evt.EXDP = m.sim.pool.reserve<float>(2);
  evt.SURF = m.sim.pool.reserve<float>(2);
  m.createPool();
  for (auto a : {rch.RECH, evt.EVTR, evt.EXDP, evt.SURF}) testing::fillArray(m.sim, a, 1.0f);
  m.sim.view(evt.SURF)[1] = 0.0f;  // head 0 at the surface: full rate
  linkRecharge(m.sim, rch);
  linkEvapotranspiration(m.sim, evt);
  m.sim.units.close(kLinkUnit);
  LinkReader r(name);
  EXPECT_EQ(label(r.arrayHeader()), "RCH             ");
  EXPECT_EQ(r.values<float>(2), (std::vector<float>{1, 1}));
  EXPECT_EQ(label(r.arrayHeader()), "EVT             ");
  EXPECT_EQ(r.values<float>(2), (std::vector<float>{0, -1}));
  EXPECT_TRUE(r.atEnd());
}

// ET with surface 10, maximum rate 2 and extinction depth 4 over the four columns, option 2
// naming layer 2 except in column (1,2). Heads in those cells: 9 6 / 4 2 of layer 2 and 7 of
// layer 1 in column (1,2).
TEST(LinkFile, EvapotranspirationRatesAndIndicators) {
  LinkModel lm("et");
  Evapotranspiration evt;
  evt.option = 2;
  Sim& sim = lm.m.sim;
  evt.EVTR = sim.pool.reserve<float>(4);
  evt.EXDP = sim.pool.reserve<float>(4);
  evt.SURF = sim.pool.reserve<float>(4);
  evt.IEVT = sim.pool.reserve<std::int32_t>(4);
  lm.create();
  testing::fillArray(sim, evt.EVTR, 2);
  testing::fillArray(sim, evt.EXDP, 4);
  testing::fillArray(sim, evt.SURF, 10);
  const std::int32_t layers[] = {2, 1, 2, 2};
  std::copy(std::begin(layers), std::end(layers), sim.view(evt.IEVT).begin());
  sim.view(evt.SURF)[0] = 9;  // head 9 at the surface: full rate
  linkEvapotranspiration(sim, evt);
  LinkReader r = lm.read();
  expectHeader(r.arrayHeader(), "EVT", 3, 2);
  EXPECT_EQ(r.values<std::int32_t>(4), (std::vector<std::int32_t>{2, 1, 2, 2}));
  // (1,1): at the surface; (1,2): 3 below it, 2*3/4 - 2; (2,1): 6 below, beyond the depth;
  // (2,2): inactive.
  EXPECT_EQ(r.values<float>(4), (std::vector<float>{-2, -0.5f, 0, 0}));
  EXPECT_TRUE(r.atEnd());
}

}  // namespace
}  // namespace aq
