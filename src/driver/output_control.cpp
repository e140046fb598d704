#include "driver/output_control.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/input_context.h"
#include "core/sim.h"
#include "io/freeform.h"
#include "io/layout.h"
#include "io/stop.h"
#include "io/words.h"

namespace aq {

namespace {

// One line of the word form, taken apart word by word.
struct WordLine {
  std::string text;
  int column = 1;
  int wordStart = 0, wordEnd = 0;
  int intValue = 0;
  float realValue = 0;
};

UnitFile& ocFile(Sim& sim) { return sim.units.at(sim.oc.unit); }

void writeFormatAndUnitLines(Sim& sim) {
  UnitFile& list = sim.list();
  writeLayout(list, "(1X,'HEAD PRINT FORMAT CODE IS',I4,'    DRAWDOWN PRINT FORMAT CODE IS',I4)",
              sim.oc.headPrintFormat, sim.oc.drawdownPrintFormat);
  writeLayout(list,
              "(1X,'HEADS WILL BE SAVED ON UNIT',I4,'    DRAWDOWNS WILL BE SAVED ON UNIT',I4)",
              sim.oc.headSaveUnit, sim.oc.drawdownSaveUnit);
}

// A save in binary records on a file opened for text, or in text on a file opened for binary
// records, would give a file that no reader can use.
void checkSaveForm(Sim& sim, std::string_view what, int unit, const std::string& format) {
  const UnitFile* file = unit > 0 ? sim.units.find(unit) : nullptr;
  if (!file) return;
  // A formatted save on a package's input file would write over the records still to be read.
  std::string_view code = unit == sim.basicUnit ? "BAS" : "";
  for (int slot = 1; slot <= kSlotCount && code.empty(); ++slot) {
    if (sim.packageUnits[slot] == unit) code = packageCode(slot);
  }
  if (!code.empty()) {
    throw Stop(formatMessage("(1X,A,' ARE SAVED ON UNIT',I4,', BUT FILE ',A,' IS THE INPUT OF THE ',"
                             "A,' PACKAGE IN THE NAME FILE')",
                             what, unit, file->name, code),
               sim.listUnit);
  }
  const bool binary = format.find_first_not_of(' ') == std::string::npos;
  if (binary == (file->form == FileForm::Unformatted)) return;
  auto formOf = [](bool b) { return b ? "BINARY" : "FORMATTED"; };
  throw Stop(formatMessage("(1X,A,' ARE SAVED IN ',A,' FORM ON UNIT',I4,', BUT FILE ',A,"
                           "' IS OPENED FOR ',A,' RECORDS IN THE NAME FILE')",
                           what, formOf(binary), unit, file->name, formOf(!binary)),
             sim.listUnit);
}

// ---- Word form ------------------------------------------------------------------------------

// The next word folded to upper case.
std::string_view keyword(WordLine& w) {
  parseWord(w.text, w.column, w.wordStart, w.wordEnd, kWordUpper, w.intValue, w.realValue, -1, 0);
  return wordText(w.text, w.wordStart, w.wordEnd);
}

bool nextIs(WordLine& w, std::string_view word) {
  keyword(w);
  return wordIs(w.text, w.wordStart, w.wordEnd, word);
}

// The next word as an integer; one that is not stops the run with the conversion message.
int integerWord(Sim& sim, WordLine& w) {
  parseWord(w.text, w.column, w.wordStart, w.wordEnd, kWordInteger, w.intValue, w.realValue,
            sim.listUnit, sim.oc.unit);
  return w.intValue;
}

[[noreturn]] void badLine(Sim& sim, const WordLine& w) {
  throw Stop(formatMessage("(1X/1X,'ERROR READING OUTPUT CONTROL INPUT DATA:'/1X,A80)", w.text),
             sim.listUnit);
}

// The next line that holds a word; false at the end of the file.
bool nextWordLine(Sim& sim, WordLine& w) {
  UnitFile& file = ocFile(sim);
  std::string line;
  while (file.readLine(line)) {
    fitLine(line);
    WordLine probe;
    probe.text = line;
    keyword(probe);
    if (probe.wordStart != kLineLength) {  // a line without any word is skipped
      w = WordLine{};
      w.text = std::move(line);
      return true;
    }
  }
  return false;
}

// After the word PERIOD: p "STEP" s becomes the position of the next block.
void readBlockPosition(Sim& sim, WordLine& w) {
  int period = integerWord(sim, w);
  if (!nextIs(w, "STEP")) badLine(sim, w);
  int step = integerWord(sim, w);
  sim.oc.ocPeriod = period;
  sim.oc.ocStep = step;
}

// A save format: one word, case kept, cut or padded to 20 characters; then an optional LABEL.
void readSaveFormat(Sim& sim, WordLine& w, std::string& format, int& label,
                    std::string_view formatLine, std::string_view labelLine) {
  parseWord(w.text, w.column, w.wordStart, w.wordEnd, kWordAsIs, w.intValue, w.realValue, -1, 0);
  format = std::string(wordText(w.text, w.wordStart, w.wordEnd));
  format.resize(20, ' ');
  writeLayout(sim.list(), formatLine, format);
  if (nextIs(w, "LABEL")) {
    label = 1;
    writeLayout(sim.list(), labelLine);
  }
}

// HEAD or DRAWDOWN header line: PRINT FORMAT n, SAVE UNIT n, SAVE FORMAT f [LABEL].
void readArrayHeader(Sim& sim, WordLine& w, bool heads) {
  OutputControl& oc = sim.oc;
  std::string_view action = keyword(w);
  if (action == "PRINT") {
    if (!nextIs(w, "FORMAT")) badLine(sim, w);
    (heads ? oc.headPrintFormat : oc.drawdownPrintFormat) = integerWord(sim, w);
    return;
  }
  if (action != "SAVE") badLine(sim, w);
  std::string_view what = keyword(w);
  if (what == "UNIT") {
    (heads ? oc.headSaveUnit : oc.drawdownSaveUnit) = integerWord(sim, w);
  } else if (what == "FORMAT") {
    if (heads) {
      readSaveFormat(sim, w, oc.headSaveFormat, oc.headSaveLabel,
                     "(1X,'HEADS WILL BE SAVED WITH FORMAT: ',A)",
                     "(1X,'SAVED HEADS WILL BE LABELED')");
    } else {
      readSaveFormat(sim, w, oc.drawdownSaveFormat, oc.drawdownSaveLabel,
                     "(1X,'DRAWDOWN WILL BE SAVED WITH FORMAT: ',A)",
                     "(1X,'SAVED DRAWDOWN WILL BE LABELED')");
    }
  } else {
    badLine(sim, w);
  }
}

// Header lines up to the first PERIOD line, starting with the line already read.
void readWordHeader(Sim& sim, WordLine w) {
  for (;;) {
    std::string_view first = keyword(w);
    if (first == "PERIOD") {
      readBlockPosition(sim, w);
      writeFormatAndUnitLines(sim);
      return;
    }
    if (first == "HEAD") {
      readArrayHeader(sim, w, true);
    } else if (first == "DRAWDOWN") {
      readArrayHeader(sim, w, false);
    } else if (first == "COMPACT") {
      sim.oc.budgetSaveMode = 2;
      writeLayout(sim.list(), "(1X,'COMPACT CELL-BY-CELL BUDGET FILES WILL BE WRITTEN')");
    } else {
      badLine(sim, w);
    }
    if (!nextWordLine(sim, w)) return;  // no block at all: ocPeriod, ocStep stay 9999
  }
}

// The layers listed after PRINT/SAVE HEAD/DRAWDOWN: integers 1..numLayers up to the first
// word that is not one (that word ends the list; it is not an error). An empty list means
// every layer.
std::vector<std::int32_t> layerList(Sim& sim, WordLine& w) {
  std::vector<std::int32_t> layers;
  for (;;) {
    parseWord(w.text, w.column, w.wordStart, w.wordEnd, kWordInteger, w.intValue, w.realValue,
              -1, 0);
    bool converted = w.text[kLineLength - 1] != 'E';
    if (!converted || w.intValue < 1 || w.intValue > sim.numLayers) break;
    layers.push_back(w.intValue);
  }
  return layers;
}

void setLayerFlags(Sim& sim, WordLine& w, int flag, std::string_view what) {
  std::vector<std::int32_t> layers = layerList(sim, w);
  std::span<std::int32_t> ioflg = sim.view(sim.arrays.IOFLG);
  auto at = [&](int k) -> std::int32_t& {
    return ioflg[static_cast<std::size_t>(flag - 1) * sim.numLayers + (k - 1)];
  };
  if (layers.empty()) {
    for (int k = 1; k <= sim.numLayers; ++k) at(k) = 1;
    writeLayout(sim.list(), "(4X,A,' FOR ALL LAYERS')", what);
  } else {
    for (int k : layers) at(k) = 1;
    writeLayout(sim.list(), "(4X,A,' FOR LAYERS:',(1X,15I3))", what,
                std::span<const std::int32_t>(layers));
  }
  sim.headOutputFlag = 1;
}

// One line of a block: PRINT or SAVE followed by HEAD, DRAWDOWN or BUDGET.
void applyBlockLine(Sim& sim, WordLine& w) {
  std::string_view action = keyword(w);
  bool print = action == "PRINT";
  if (!print && action != "SAVE") badLine(sim, w);
  std::string_view what = keyword(w);
  if (what == "HEAD") {
    setLayerFlags(sim, w, print ? kPrintHead : kSaveHead, print ? "PRINT HEAD" : "SAVE HEAD");
  } else if (what == "DRAWDOWN") {
    setLayerFlags(sim, w, print ? kPrintDrawdown : kSaveDrawdown,
                  print ? "PRINT DRAWDOWN" : "SAVE DRAWDOWN");
  } else if (what == "BUDGET") {
    if (print) {
      sim.budgetPrintFlag = 1;
      writeLayout(sim.list(), "(4X,'PRINT BUDGET')");
    } else {
      sim.ICBCFL = sim.oc.budgetSaveMode;
      writeLayout(sim.list(), "(4X,'SAVE BUDGET')");
    }
  } else {
    badLine(sim, w);
  }
}

// The lines of the current block, up to the PERIOD line of the next one.
void readWordBlock(Sim& sim) {
  WordLine w;
  while (nextWordLine(sim, w)) {
    WordLine probe = w;
    if (keyword(probe) == "PERIOD") {
      readBlockPosition(sim, probe);
      return;
    }
    applyBlockLine(sim, w);
  }
  sim.oc.ocPeriod = 9999;
  sim.oc.ocStep = 9999;
}

void wordFormStep(Sim& sim) {
  OutputControl& oc = sim.oc;
  if (oc.ocPeriod < sim.periodIndex ||
      (oc.ocPeriod == sim.periodIndex && oc.ocStep < sim.stepIndex)) {
    writeLayout(sim.list(),
                "(1X/1X,'OUTPUT CONTROL WAS SPECIFIED FOR A NONEXISTENT',' TIME STEP'/1X,"
                "'OR OUTPUT CONTROL DATA ARE NOT ENTERED IN ASCENDING ORDER'/1X,"
                "'OUTPUT CONTROL STRESS PERIOD',I3,'   TIME STEP',I3/1X,"
                "'MODEL STRESS PERIOD',I3,'   TIME STEP',I3/1X,"
                "'APPLYING THE SPECIFIED OUTPUT CONTROL TO THE CURRENT TIME',' STEP')",
                oc.ocPeriod, oc.ocStep, sim.periodIndex, sim.stepIndex);
    oc.ocPeriod = sim.periodIndex;
    oc.ocStep = sim.stepIndex;
  }
  sim.headOutputFlag = 0;
  sim.budgetPrintFlag = 0;
  sim.ICBCFL = 0;
  std::span<std::int32_t> ioflg = sim.view(sim.arrays.IOFLG);
  std::fill(ioflg.begin(), ioflg.end(), 0);
  if (oc.ocPeriod != sim.periodIndex || oc.ocStep != sim.stepIndex) {
    writeLayout(sim.list(), "(1X/1X,'NO OUTPUT CONTROL FOR STRESS PERIOD',I3,'   TIME STEP',I3)",
                sim.periodIndex, sim.stepIndex);
    return;
  }
  writeLayout(sim.list(), "(1X/1X,'OUTPUT CONTROL FOR STRESS PERIOD',I3,'   TIME STEP',I3)",
              sim.periodIndex, sim.stepIndex);
  readWordBlock(sim);
}

// ---- Numeric form ---------------------------------------------------------------------------

// Four integers of one record, in fixed columns (4I10) or in free form.
// Reads one record of four flags of the numeric form. The record's name for a message
// (which flags, which layer, which step) is put together only when the reading fails.
void readFourIntegers(Sim& sim, std::span<std::int32_t> values, std::string_view what,
                      int layer = 0) {
  UnitFile& file = ocFile(sim);
  auto record = [&] {
    std::string name(what);
    if (layer > 0) name += " OF LAYER " + std::to_string(layer);
    return name + " FOR STRESS PERIOD " + std::to_string(sim.periodIndex) + ", TIME STEP " +
           std::to_string(sim.stepIndex);
  };
  readNamedRecord(record, [&] {
    if (sim.freeFormat) {
      readFreeRecord(file, values);
    } else {
      readLayout(file, "(4I10)", values);
    }
  });
}

void numericFormFirstRecord(Sim& sim, std::string& line) {
  OutputControl& oc = sim.oc;
  std::array<std::int32_t, 4> v{};
  if (sim.freeFormat) {
    fitLine(line);
    WordLine w;
    w.text = line;
    for (auto& value : v) value = integerWord(sim, w);
  } else {
    readNamedRecord("OUTPUT CONTROL RECORD 1 (PRINT FORMATS AND SAVE UNITS)", [&] {
      readLayoutFromLine(line, ocFile(sim), "(4I10)", std::span<std::int32_t>(v));
    });
  }
  oc.headPrintFormat = v[0];
  oc.drawdownPrintFormat = v[1];
  oc.headSaveUnit = v[2];
  oc.drawdownSaveUnit = v[3];
}

void writeLayerFlagHeading(Sim& sim, std::string_view title, std::string_view lead) {
  writeLayout(sim.list(),
              "(1X/1X,A/1X,'         HEAD    DRAWDOWN  HEAD  DRAWDOWN'/1X,A,"
              "'  PRINTOUT  PRINTOUT  SAVE    SAVE'/1X,41('-'))",
              title, lead);
}

// A free-form record is read over the flags it sets: its null values and a slash leave
// those flags as they were.
void numericFormStep(Sim& sim) {
  std::array<std::int32_t, 4> rec{sim.oc.layerFlagCode, sim.headOutputFlag, sim.budgetPrintFlag,
                                  sim.ICBCFL};
  readFourIntegers(sim, rec, "OUTPUT CONTROL FLAGS");
  const int layerFlagCode = sim.oc.layerFlagCode = rec[0];
  sim.headOutputFlag = rec[1];
  sim.budgetPrintFlag = rec[2];
  sim.ICBCFL = rec[3];
  UnitFile& list = sim.list();
  writeLayout(list,
              "(1X/1X,'HEAD/DRAWDOWN PRINTOUT FLAG =',I2,5X,'TOTAL BUDGET PRINTOUT FLAG =',I2/1X,"
              "'CELL-BY-CELL FLOW TERM FLAG =',I2)",
              sim.headOutputFlag, sim.budgetPrintFlag, sim.ICBCFL);
  if (sim.ICBCFL != 0) sim.ICBCFL = sim.oc.budgetSaveMode;

  if (layerFlagCode < 0) {
    writeLayout(list, "(1X,'REUSING PREVIOUS VALUES OF IOFLG')");
    return;
  }
  std::span<std::int32_t> ioflg = sim.view(sim.arrays.IOFLG);
  const int n = sim.numLayers;
  auto setLayer = [&](int k, const std::array<std::int32_t, 4>& f) {
    for (int i = 0; i < 4; ++i) ioflg[static_cast<std::size_t>(i) * n + (k - 1)] = f[i];
  };
  auto layerFlags = [&](int k) {
    std::array<std::int32_t, 4> f;
    for (int i = 0; i < 4; ++i) f[i] = ioflg[static_cast<std::size_t>(i) * n + (k - 1)];
    return f;
  };
  std::array<std::int32_t, 4> f;
  if (layerFlagCode == 0 || sim.crossSection) {
    f = layerFlags(1);
    readFourIntegers(sim, f, "OUTPUT FLAGS (IOFLG)");
    if (layerFlagCode == 0) {
      for (int k = 1; k <= n; ++k) setLayer(k, f);
      writeLayout(list,
                  "(1X/1X,'OUTPUT FLAGS FOR ALL LAYERS ARE THE SAME:'/1X,"
                  "'  HEAD    DRAWDOWN  HEAD  DRAWDOWN'/1X,'PRINTOUT  PRINTOUT  SAVE    SAVE'/1X,"
                  "34('-')/1X,I5,I10,I8,I8)",
                  f[0], f[1], f[2], f[3]);
    } else {
      setLayer(1, f);
      writeLayerFlagHeading(sim, "OUTPUT FLAGS FOR CROSS SECTION:", "     ");
      writeLayout(list, "(1X,I12,I10,I8,I8)", f[0], f[1], f[2], f[3]);
    }
    return;
  }
  for (int k = 1; k <= n; ++k) {
    f = layerFlags(k);
    readFourIntegers(sim, f, "OUTPUT FLAGS (IOFLG)", k);
    setLayer(k, f);
  }
  writeLayerFlagHeading(sim, "OUTPUT FLAGS FOR EACH LAYER:", "LAYER");
  for (int k = 1; k <= n; ++k) {
    auto flag = [&](int i) { return ioflg[static_cast<std::size_t>(i) * n + (k - 1)]; };
    writeLayout(list, "(1X,I4,I8,I10,I8,I8)", k, flag(0), flag(1), flag(2), flag(3));
  }
}

// ---- Default ----------------------------------------------------------------------------------

void defaultInitialise(Sim& sim) {
  UnitFile& list = sim.list();
  writeLayout(list,
              "(1X/1X,'DEFAULT OUTPUT CONTROL'/1X,'THE FOLLOWING OUTPUT COMES AT THE END OF EACH "
              "STRESS PERIOD:')");
  writeLayout(list, "(1X,'TOTAL VOLUMETRIC BUDGET')");
  writeLayout(list, "(1X,10X,'HEAD')");
  if (sim.ISTRT != 0) writeLayout(list, "(1X,10X,'DRAWDOWN')");
  std::span<std::int32_t> ioflg = sim.view(sim.arrays.IOFLG);
  const std::size_t n = static_cast<std::size_t>(sim.numLayers);
  for (std::size_t k = 0; k < n; ++k) {
    ioflg[k] = 1;
    ioflg[n + k] = sim.ISTRT != 0 ? 1 : 0;
    ioflg[2 * n + k] = 0;
    ioflg[3 * n + k] = 0;
  }
}

bool isWordFormStart(std::string line) {
  fitLine(line);
  WordLine w;
  w.text = std::move(line);
  std::string_view first = keyword(w);
  return first == "PERIOD" || first == "HEAD" || first == "DRAWDOWN" || first == "COMPACT";
}

}  // namespace

void outputControlInitialise(Sim& sim) {
  OutputControl& oc = sim.oc;
  oc = OutputControl{};
  oc.unit = sim.unitOf(kOC);
  if (oc.unit <= 0) {
    oc.unit = 0;
    oc.form = OcForm::Default;
    defaultInitialise(sim);
    return;
  }
  // The flags of the other two forms are read, not assumed; a first numeric record that asks
  // to reuse earlier flags finds them all off.
  std::span<std::int32_t> ioflg = sim.view(sim.arrays.IOFLG);
  std::fill(ioflg.begin(), ioflg.end(), 0);

  UnitFile& file = ocFile(sim);
  std::string line;
  if (!file.readLine(line)) {
    throw Stop(" END OF FILE ON " + file.describe() +
                   " READING LINE 1\n WHILE READING THE FIRST OUTPUT CONTROL RECORD",
               kListing);
  }
  UnitFile& list = sim.list();
  if (isWordFormStart(line)) {
    oc.form = OcForm::Words;
    writeLayout(list,
                "(1X/1X,'OUTPUT CONTROL IS SPECIFIED ONLY AT TIME STEPS',' FOR WHICH OUTPUT IS "
                "DESIRED')");
    oc.ocPeriod = 9999;
    oc.ocStep = 9999;
    fitLine(line);
    WordLine w;
    w.text = std::move(line);
    readWordHeader(sim, std::move(w));
  } else {
    oc.form = OcForm::Numeric;
    writeLayout(list, "(1X/1X,'OUTPUT CONTROL IS SPECIFIED EVERY TIME STEP')");
    numericFormFirstRecord(sim, line);
    writeFormatAndUnitLines(sim);
    oc.ocPeriod = -1;
    oc.ocStep = -1;
  }
  checkSaveForm(sim, "HEADS", oc.headSaveUnit, oc.headSaveFormat);
  checkSaveForm(sim, "DRAWDOWNS", oc.drawdownSaveUnit, oc.drawdownSaveFormat);
}

void outputControlStep(Sim& sim) {
  const bool forced = sim.converged == 0 || sim.stepIndex == sim.numSteps;
  switch (sim.oc.form) {
    case OcForm::Default:
      sim.headOutputFlag = forced ? 1 : 0;
      sim.budgetPrintFlag = forced ? 1 : 0;
      sim.ICBCFL = 0;
      return;
    case OcForm::Numeric:
      numericFormStep(sim);
      break;
    case OcForm::Words:
      wordFormStep(sim);
      break;
  }
  if (forced) sim.budgetPrintFlag = 1;
}

}  // namespace aq
