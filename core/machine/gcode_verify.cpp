#include "machine/gcode_verify.h"

#include <algorithm>
#include <cmath>

#include "io/number_text.h"

namespace leiterbahn {

namespace {

// Row y of the cells as the generator reads picture row y: the picture's
// classes where it has pixels, the class of white beyond; placed in
// target.Copper beside its margin.
void ClassifyRow(const TClassedPicture& picture, const TGCodeJob& job, TPixelClass outside, std::int32_t y,
                 TVerifyTarget& target) {
  const std::int32_t inside = y < picture.Height() ? std::min(picture.Width(), job.Width) : 0;
  const std::int32_t cellRow = y + target.MarginY;
  if (inside > 0) {
    const TClassedRow row = picture.Row(y);
    for (std::int32_t c = 0; c < inside;) {
      const TPixelClass runClass = row.At(c);
      const std::int32_t end = row.RunEnd(c + 1, inside, runClass);
      if (runClass == TPixelClass::Copper) target.Copper.SetSpan(cellRow, c + target.MarginX, end - 1 + target.MarginX);
      c = end;
    }
  }
  if (inside < job.Width && outside == TPixelClass::Copper)
    target.Copper.SetSpan(cellRow, inside + target.MarginX, job.Width - 1 + target.MarginX);
}

constexpr double kMarginMm = 1;  // half the way to the outline

std::int32_t MarginCells(double pitch) {
  return pitch > 0 ? static_cast<std::int32_t>(std::min(std::floor(kMarginMm / pitch), 1e6)) : 0;
}

// Marks the cells the program works.
class TWorkedCells final : public TReplaySink {
 public:
  explicit TWorkedCells(const TCellFrame& frame) : frame_(frame), worked_(frame.Columns, frame.Rows) {}

  void Move(const TReplayMove& move) override {
    if (!move.Working) return;
    VisitMoveCells(frame_, move.From, move.To, [this](std::int32_t row, std::int32_t first, std::int32_t last) {
      worked_.SetSpan(row, first, last);
    });
  }

  const TCellBits& Worked() const { return worked_; }

 private:
  const TCellFrame& frame_;
  TCellBits worked_;
};

// The second replay: the program line of the first move over each listed
// deviation's first cell (the raster segment, not the return that passes
// back over it), the working moves only where the program works it.
class TDeviationLines final : public TReplaySink {
 public:
  TDeviationLines(const TCellFrame& frame, std::vector<TDeviation>& deviations)
      : frame_(frame), deviations_(deviations) {}

  void Move(const TReplayMove& move) override {
    VisitMoveCells(frame_, move.From, move.To, [&](std::int32_t row, std::int32_t first, std::int32_t last) {
      for (TDeviation& d : deviations_) {
        if (d.Row != row || d.FirstColumn < first || d.FirstColumn > last) continue;
        const bool programWorksIt = !d.ExpectedCopper;
        if (d.GCodeLine == 0 && (move.Working || !programWorksIt)) d.GCodeLine = move.LineNumber;
      }
    });
  }

 private:
  const TCellFrame& frame_;
  std::vector<TDeviation>& deviations_;
};

void CollectDeviations(const TCellBits& expected, const TCellBits& worked, TVerifyReport& report) {
  for (std::int32_t row = 0; row < expected.Rows(); ++row) {
    std::int32_t column = expected.FirstDifference(worked, row, 0);
    while (column < expected.Columns()) {
      const bool copper = expected.At(column, row);
      std::int32_t last = column;
      while (last + 1 < expected.Columns() && expected.At(last + 1, row) == copper &&
             worked.At(last + 1, row) != copper)
        ++last;
      ++report.DeviationCount;
      if (report.Deviations.size() < kMaxListed) report.Deviations.push_back({row, column, last, copper, 0});
      column = last + 1 < expected.Columns() ? expected.FirstDifference(worked, row, last + 1) : expected.Columns();
    }
  }
}

std::string RangeText(std::int32_t first, std::int32_t last) {
  if (first == last) return "Spalte " + std::to_string(first);
  return "Spalten " + std::to_string(first) + "–" + std::to_string(last);
}

std::string Fixed2(double value) { return FormatFixed(value, 2, '.'); }

bool Outside(const TDeviation& d, const TCellFrame& picture) {
  return d.Row < 0 || d.Row >= picture.Rows || d.FirstColumn < 0 || d.LastColumn >= picture.Columns;
}

// The program writes X and Y with two decimals; below twice that a cell's
// edge may be rounded past its middle.
constexpr double kRoundingLimit = 0.02;

}  // namespace

TCellFrame VerifyFrameOf(const TGCodeJob& job) {
  const TGCodeValues values = DeriveGCodeValues(job);
  const std::int32_t width = std::max(job.Width, 0);
  const std::int32_t height = std::max(job.Height, 0);
  return {static_cast<double>(values.Xo), values.Yo - job.PitchY, job.PitchX, job.PitchY, width, height + 1};
}

TVerifyTarget VerifyTargetOf(const TGCodeJob& job) {
  TVerifyTarget target;
  target.Picture = VerifyFrameOf(job);
  target.MarginX = MarginCells(job.PitchX);
  target.MarginY = MarginCells(job.PitchY);
  target.Frame = target.Picture;
  target.Frame.X0 -= target.MarginX * job.PitchX;
  target.Frame.Y0 -= target.MarginY * job.PitchY;
  target.Frame.Columns += 2 * target.MarginX;
  target.Frame.Rows += 2 * target.MarginY;
  target.Copper = TCellBits(target.Frame.Columns, target.Frame.Rows);
  const std::int32_t threshold = IntegerValue(job.ThresholdText);
  if (target.Picture.Columns > 0) {
    const std::shared_ptr<const TClassedPicture> picture = job.Picture.ClassesAt(threshold);
    const TPixelClass outside = TPixelClassifier(threshold).Outside();
    for (std::int32_t y = 0; y < target.Picture.Rows; ++y) ClassifyRow(*picture, job, outside, y, target);
  }
  return target;
}

TVerifyReport Verify(const TReplayRun& replay, const TVerifyTarget& target) {
  TVerifyReport report;
  {
    TWorkedCells worked(target.Frame);
    report.Counts = replay(worked);
    CollectDeviations(target.Copper, worked.Worked(), report);
  }
  if (!report.Deviations.empty()) {
    TDeviationLines lines(target.Frame, report.Deviations);
    replay(lines);
  }
  for (TDeviation& d : report.Deviations) {
    d.Row -= target.MarginY;
    d.FirstColumn -= target.MarginX;
    d.LastColumn -= target.MarginX;
  }
  return report;
}

TVerifyReport VerifyGCodeFile(const std::string& path, const TVerifyTarget& target, const TReplayOptions& options) {
  return Verify([&](TReplaySink& sink) { return ReplayGCodeFile(path, sink, options); }, target);
}

TVerifyReport VerifyGCode(std::string_view program, const TVerifyTarget& target, const TReplayOptions& options) {
  return Verify([&](TReplaySink& sink) { return ReplayGCode(program, sink, options); }, target);
}

std::string VerifyReportText(const TVerifyReport& report, const TVerifyTarget& target) {
  const TCellFrame& frame = target.Picture;
  const std::string checked = std::to_string(frame.Rows - 1) + " Zeilen, " +
                              std::to_string(report.Counts.WorkedMoves) + " Segmente";
  if (report.Passed()) return "geprüft: " + checked + ", keine Abweichung\n";

  std::string text = "geprüft: " + checked + ", " + std::to_string(report.DeviationCount) +
                     (report.DeviationCount == 1 ? " Abweichung" : " Abweichungen") + ":\n";
  bool rowOne = false, neverRead = false;
  for (const TDeviation& d : report.Deviations) {
    text += "  Bildzeile " + std::to_string(d.Row) + " (Y" + Fixed2(frame.Y0 + d.Row * frame.PitchY) + "), " +
            RangeText(d.FirstColumn, d.LastColumn) + (Outside(d, frame) ? " (außerhalb des Bildes)" : "") +
            ": erwartet " + (d.ExpectedCopper ? "Kupfer" : "frei") +
            ", bearbeitet " + (d.ExpectedCopper ? "nicht" : "ja") +
            (d.GCodeLine != 0 ? ", G-Code-Zeile " + std::to_string(d.GCodeLine) : ", von keiner Bewegung berührt") +
            "\n";
    rowOne = rowOne || d.Row == 1;
    neverRead = neverRead || (d.ExpectedCopper && (d.Row == 0 || d.FirstColumn == 0));
  }
  if (report.DeviationCount > report.Deviations.size())
    text += "  ... und " + std::to_string(report.DeviationCount - report.Deviations.size()) + " weitere\n";
  if (rowOne)
    text += "Hinweis: Bildzeile 1 fährt das Programm von dort ab, wo die Maschine vor dem Rasterblock steht "
            "(nach G28 im Nullpunkt, mit Umriss an dessen Ecke unten links, sonst bei X" + Fixed2(frame.X0) +
            " Y" + Fixed2(frame.Y0 + frame.PitchY) + "), und ihre Spalte 0 erhält die Art von Spalte 1. "
            "So arbeitet die Datei.\n";
  if (frame.PitchX < kRoundingLimit || frame.PitchY < kRoundingLimit)
    text += "Hinweis: Eine Zelle (" + FormatFixed(std::min(frame.PitchX, frame.PitchY), 5, '.') +
            " mm) ist kleiner als das Doppelte der 0.01 mm, auf die das Programm X und Y rundet; "
            "Lauf-Enden liegen dann bis zu einer Zelle daneben.\n";
  if (neverRead)
    text += "Hinweis: Bildzeile 0 und Spalte 0 liest das Programm nie; Kupfer dort bleibt unbearbeitet.\n";
  return text;
}

}  // namespace leiterbahn
