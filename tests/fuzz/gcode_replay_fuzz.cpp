// libFuzzer target: any bytes as a G-code program. The replay either ends
// with counts or refuses a line with an EReplayError, and it does the same
// whether the bytes come whole or in two pieces cut where the input says.
// An input without a CR is replayed three times more, its LFs turned into
// CRs alone and into CR LF (cut in two pieces, a CR LF cut between them
// too): lines end at each as at an LF, so the outcome is the same.
// The moves are placed into a small cell frame, as --verify and --backplot
// place them, so their arithmetic meets the same odd numbers.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "machine/cell_frame.h"
#include "machine/gcode_replay.h"

namespace {

// Everything the replay hands over, folded into a few numbers.
class TFingerprint final : public leiterbahn::TReplaySink {
 public:
  void Move(const leiterbahn::TReplayMove& move) override {
    Mix(move.LineNumber * 2 + (move.Working ? 1 : 0));
    leiterbahn::VisitMoveCells(frame_, move.From, move.To, [&](std::int32_t row, std::int32_t first, std::int32_t last) {
      if (row < 0 || row >= frame_.Rows || first < 0 || last >= frame_.Columns || first > last) std::abort();
      cells_.SetSpan(row, first, last);
    });
  }
  void Dwell(double, std::uint64_t line) override { Mix(line * 3); }
  void Synchronize(std::uint64_t line) override { Mix(line * 5); }
  void Home(std::uint64_t line) override { Mix(line * 7); }

  std::uint64_t Value() const { return value_; }

 private:
  void Mix(std::uint64_t v) { value_ = (value_ ^ v) * 0x100000001b3ULL; }

  leiterbahn::TCellFrame frame_{-5, -5, 0.5, 0.5, 40, 40};
  leiterbahn::TCellBits cells_{40, 40};
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

// The fingerprint of a replay, or the error's text.
std::string Replay(std::string_view first, std::string_view second) {
  TFingerprint sink;
  leiterbahn::TReplayOptions options;
  options.ZFeed = leiterbahn::kZFeedHeights;
  try {
    leiterbahn::TReplayStream stream(sink, options);
    stream.Feed(first);
    stream.Feed(second);
    const leiterbahn::TReplayCounts counts = stream.Finish();
    return std::to_string(sink.Value()) + " " + std::to_string(counts.Lines) + " " +
           std::to_string(counts.WorkedMoves + counts.TravelMoves);
  } catch (const leiterbahn::EReplayError& error) {
    return error.what();
  }
}

// The bytes with every LF written as lineEnd.
std::string WithLineEnds(std::string_view bytes, std::string_view lineEnd) {
  std::string text;
  for (const char c : bytes) {
    if (c == '\n') text += lineEnd;
    else text += c;
  }
  return text;
}

std::string ReplayCut(std::string_view bytes, std::size_t cut) {
  cut %= bytes.size() + 1;
  return Replay(bytes.substr(0, cut), bytes.substr(cut));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = size == 0 ? 0 : data[0];
  const std::string whole = Replay(bytes, {});
  if (whole != ReplayCut(bytes, cut)) std::abort();
  if (bytes.find('\r') != std::string_view::npos) return 0;
  const std::string carriageReturns = WithLineEnds(bytes, "\r");
  const std::string crLf = WithLineEnds(bytes, "\r\n");
  if (Replay(carriageReturns, {}) != whole || ReplayCut(carriageReturns, cut) != whole) std::abort();
  if (ReplayCut(crLf, cut) != whole || ReplayCut(crLf, cut + 1) != whole) std::abort();
  return 0;
}
