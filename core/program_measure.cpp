#include "program_measure.h"

#include <algorithm>
#include <bit>

namespace leiterbahn {

namespace {

// Stretches longer than this are measured in parts.
constexpr std::size_t kLongestStretch = 1u << 16;

// Whether keeping stretches pays is judged over this many lines of ended
// stretches. Where fewer than 35 in 100 of them were added again, noting and
// holding back the others costs more than the repeats save (the realistic
// board repeats a fifth, and is measured a tenth faster line by line), so
// the lines are then measured one by one for four times as many lines
// before stretches are tried again; lines handed over again in one call
// (FormLines) still begin a stretch then. A checkerboard repeats nearly all.
constexpr std::uint64_t kJudgedLines = 1u << 16;
constexpr std::uint64_t kPausedLines = 4 * kJudgedLines;
constexpr std::uint64_t kRepeatedPercentThatPays = 35;

std::uint64_t BitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

// The bits a kept line holds of a value: the value's where the form has it
// variable, none otherwise.
std::uint64_t VariableBits(bool variable, double value) { return variable ? BitsOf(value) : 0; }

template <typename T>
T WithoutHeight(T state) {
  state.Y = 0;
  return state;
}

}  // namespace

bool TProgramMeasure::TStart::operator==(const TStart& other) const {
  const auto same = [](const TMotionPoint& a, const TMotionPoint& b) {
    return BitsOf(a.X) == BitsOf(b.X) && BitsOf(a.Y) == BitsOf(b.Y) && BitsOf(a.Z) == BitsOf(b.Z);
  };
  return Meter == other.Meter && Replay == other.Replay && same(Planner, other.Planner) &&
         LimitsChanges == other.LimitsChanges;
}

TProgramMeasure::TProgramMeasure(const TToolSwitches& switches, const TEstimateSettings& estimate)
    : meter_(switches), estimateSink_(estimate) {
  estimateReplay_.emplace(estimateSink_, estimate.Replay);
}

// A refused program keeps its measure; the estimate stops with the reason.
template <typename TFeed>
void TProgramMeasure::FeedEstimate(TFeed feed) {
  if (!estimateReplay_) return;
  try {
    feed(*estimateReplay_);
  } catch (const EReplayError& refusal) {
    estimateRefusal_ = refusal.what();
    estimateReplay_.reset();
  }
}

void TProgramMeasure::FeedLine(const TLineForm& form, std::string_view line, double x, double y) {
  meter_.FeedForm(form, line, x, y);
  FeedEstimate([&](TReplayStream& replay) { replay.FeedForm(form, line, x, y); });
  if (form.Id >= formsSeen_.size()) formsSeen_.resize(form.Id + 1, false);
  formsSeen_[form.Id] = true;
}

void TProgramMeasure::Text(std::string_view bytes) {
  if (collecting_) EndStretch();
  meter_.Feed(bytes);
  FeedEstimate([bytes](TReplayStream& replay) { replay.Feed(bytes); });
}

void TProgramMeasure::FormLine(const TLineForm& form, std::string_view line, double x, double y) {
  if (!collecting_) {
    FeedLine(form, line, x, y);
    if (pausedLines_ > 0) {
      --pausedLines_;
      if (!inRepeat_) return;
    }
    if (CanBeginStretch()) BeginStretch();
    return;
  }
  const std::uint64_t xBits = VariableBits(form.Shape.VariableX, x);
  const std::uint64_t yBits = VariableBits(form.Shape.VariableY, y);
  if (following_ != 0) {
    if (FollowsKept(form.Id, line.size(), xBits, yBits)) {
      if (++matched_ >= kLongestStretch) EndStretch();
      return;
    }
    TakeMatchedLines();
  }
  TPendingLine pending;
  pending.FormId = form.Id;
  pending.Length = static_cast<std::uint32_t>(line.size());
  pending.Shape = form.Shape;
  pending.XBits = xBits;
  pending.YBits = yBits;
  if (form.Id >= formsSeen_.size() || !formsSeen_[form.Id]) {
    pending.TextBegin = static_cast<std::uint32_t>(pendingText_.size());
    pending.TextLength = pending.Length;
    pendingText_.append(line);
  }
  pending_.push_back(pending);
  if (pending_.size() >= kLongestStretch) EndStretch();
}

// Lines that follow a single kept stretch are compared with it in one
// pass; the others, and the line where the two part, go one by one.
void TProgramMeasure::FormLines(std::span<const TFormLineCall> calls) {
  // Lines the writer hands over again are likely to come once more: their
  // stretch is kept even while stretches are paused.
  inRepeat_ = true;
  struct TRepeatScope {
    bool& inRepeat;
    ~TRepeatScope() { inRepeat = false; }
  } scope{inRepeat_};
  std::size_t next = 0;
  while (next < calls.size()) {
    next += FollowOneKept(calls.subspan(next));
    if (next == calls.size()) break;
    const TFormLineCall& call = calls[next++];
    FormLine(call.Form, call.Line, call.X, call.Y);
  }
}

// How many of the calls, from the first, are the next lines of the only
// kept stretch followed, taken as FormLine would take each: up to where the
// two part, the kept stretch ends or the stretch grows so long that the
// next line ends it.
std::size_t TProgramMeasure::FollowOneKept(std::span<const TFormLineCall> calls) {
  if (!collecting_ || !std::has_single_bit(following_)) return 0;
  const std::vector<TPendingLine>& lines = kept_[static_cast<std::size_t>(std::countr_zero(following_))].Lines;
  if (matched_ + 1 >= kLongestStretch || matched_ >= lines.size()) return 0;
  const std::size_t most = std::min({calls.size(), lines.size() - matched_, kLongestStretch - 1 - matched_});
  const TPendingLine* kept = lines.data() + matched_;
  std::size_t taken = 0;
  for (; taken < most; ++taken) {
    const TFormLineCall& call = calls[taken];
    if (!kept[taken].Is(call.Form.Id, call.Line.size(), VariableBits(call.Form.Shape.VariableX, call.X),
                        VariableBits(call.Form.Shape.VariableY, call.Y)))
      break;
  }
  matched_ += taken;
  return taken;
}

// Whether the line is the next one of a kept stretch followed so far; the
// stretches it is not the next line of are no longer followed.
bool TProgramMeasure::FollowsKept(std::uint32_t formId, std::size_t length, std::uint64_t xBits,
                                  std::uint64_t yBits) {
  unsigned still = 0;
  for (unsigned rest = following_; rest != 0; rest &= rest - 1) {
    const int i = std::countr_zero(rest);
    const std::vector<TPendingLine>& lines = kept_[static_cast<std::size_t>(i)].Lines;
    if (matched_ >= lines.size()) continue;
    const TPendingLine& kept = lines[matched_];
    if (kept.Is(formId, length, xBits, yBits)) still |= 1u << i;
  }
  if (still == 0) return false;
  following_ = still;
  return true;
}

// The lines matched so far are held back after all, taken from a kept
// stretch they match; their forms have been read, so no text comes along.
void TProgramMeasure::TakeMatchedLines() {
  const std::vector<TPendingLine>& lines = kept_[static_cast<std::size_t>(std::countr_zero(following_))].Lines;
  pending_.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(matched_));
  for (TPendingLine& line : pending_) line.TextBegin = line.TextLength = 0;
  following_ = 0;
  matched_ = 0;
}

// A stretch begins where the machine is at rest, so that the planner's
// buffer is no part of what it depends on; lines of a form that is read
// anew each time, a second planner and a line begun in bytes keep out.
bool TProgramMeasure::CanBeginStretch() const {
  return estimateReplay_ && !estimateSink_.TimesWithoutForcedStops() && !meter_.ReadsFormsAnew() &&
         meter_.AtLineStart() && estimateReplay_->AtLineStart() && estimateSink_.Planner().AtRest();
}

TProgramMeasure::TStart TProgramMeasure::StartNow() const {
  TStart start;
  start.Meter = WithoutHeight(meter_.State());
  start.Replay = estimateReplay_->Modal();
  start.Replay.Position = WithoutHeight(start.Replay.Position);
  const TMotionPlanner& planner = estimateSink_.Planner();
  start.Planner = WithoutHeight(planner.Position());
  start.LimitsChanges = planner.LimitsChanges();
  return start;
}

void TProgramMeasure::BeginStretch() {
  collecting_ = true;
  pendingStart_ = StartNow();
  pending_.clear();
  pendingText_.clear();
  following_ = 0;
  matched_ = 0;
  for (std::size_t i = 0; i < kept_.size(); ++i)
    if (!kept_[i].Lines.empty() && kept_[i].Start == pendingStart_) following_ |= 1u << i;
}

void TProgramMeasure::EndStretch() {
  collecting_ = false;
  if (following_ != 0) {
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      if ((following_ & (1u << i)) != 0 && kept_[i].Lines.size() == matched_) {
        following_ = 0;
        AddAgain(kept_[i]);
        JudgeStretches(matched_, matched_);
        return;
      }
    }
    TakeMatchedLines();
  }
  if (pending_.empty()) return;
  JudgeStretches(pending_.size(), 0);
  MeasurePending(kept_[nextKept_]);
  nextKept_ = (nextKept_ + 1) % kept_.size();
}

// Counts an ended stretch's lines and how many of them were added again;
// pauses the stretches when too few were.
void TProgramMeasure::JudgeStretches(std::uint64_t lines, std::uint64_t repeated) {
  judgedLines_ += lines;
  judgedRepeated_ += repeated;
  if (judgedLines_ < kJudgedLines) return;
  if (judgedRepeated_ * 100 < judgedLines_ * kRepeatedPercentThatPays) pausedLines_ = kPausedLines;
  judgedLines_ = 0;
  judgedRepeated_ = 0;
}

void TProgramMeasure::FeedPending(const TPendingLine& pending) {
  std::string_view line;
  if (pending.TextLength > 0) {
    line = std::string_view(pendingText_).substr(pending.TextBegin, pending.TextLength);
  } else {
    if (filler_.size() < pending.Length) filler_.resize(pending.Length, ' ');
    line = std::string_view(filler_).substr(0, pending.Length);
  }
  FeedLine({pending.FormId, pending.Shape}, line, std::bit_cast<double>(pending.XBits),
           std::bit_cast<double>(pending.YBits));
}

// The stretch's numbers again, in their order, and the state it left.
void TProgramMeasure::AddAgain(TStretch& stretch) {
  if (!stretch.IsGrouped) {
    stretch.Grouped.Regroup(stretch.Terms);
    stretch.IsGrouped = true;
  }
  stretch.Grouped.AddAgain();
  meter_.AddCounts(stretch.MeterLines, stretch.MeterBytes);
  estimateReplay_->AddCounts(stretch.ReplayCounts);
  TMotionPlanner& planner = estimateSink_.Planner();
  planner.AddCounts(stretch.Blocks, stretch.ForcedStops);

  TGCodeMeter::TState meter = stretch.EndMeter;
  meter.Y = meter_.State().Y;
  meter_.SetState(meter);
  TReplayStream::TModalState replay = stretch.EndReplay;
  replay.Position.Y = estimateReplay_->Position().Y;
  estimateReplay_->SetModal(replay);
  TMotionPlanner::TSaved saved = stretch.EndPlanner;
  saved.Position.Y = planner.Position().Y;
  planner.Restore(saved);
  repeatedLines_ += stretch.Lines.size();
}

// Measures the held-back lines into the slot of a kept stretch, noting what
// they add. The slot keeps them when no line changed the height or the limits.
void TProgramMeasure::MeasurePending(TStretch& stretch) {
  stretch.Start = pendingStart_;
  stretch.Lines.clear();
  stretch.Terms.clear();
  stretch.IsGrouped = false;
  const TGCodeSummary meterBefore = meter_.Totals();
  const TReplayCounts replayBefore = estimateReplay_->Counts();
  TMotionPlanner& planner = estimateSink_.Planner();
  const TMotionTime plannerBefore = planner.Totals();
  const double height = estimateReplay_->Position().Y;
  bool keep = true;

  {
    // Noting ends with the lines, also when one of them throws.
    struct TNoting {
      TProgramMeasure& measure;
      ~TNoting() {
        measure.meter_.SetTermLog(nullptr);
        measure.estimateSink_.SetTermLog(nullptr);
      }
    } noting{*this};
    meter_.SetTermLog(&stretch.Terms);
    estimateSink_.SetTermLog(&stretch.Terms);
    for (const TPendingLine& pending : pending_) {
      FeedPending(pending);
      if (keep && (!estimateReplay_ || estimateReplay_->Position().Y != height)) keep = false;
    }
  }
  // Without its lines, which are set last, the slot matches no stretch.
  if (!keep || planner.LimitsChanges() != pendingStart_.LimitsChanges) return;

  stretch.MeterLines = meter_.Totals().Lines - meterBefore.Lines;
  stretch.MeterBytes = meter_.Totals().Bytes - meterBefore.Bytes;
  const TReplayCounts& replayAfter = estimateReplay_->Counts();
  stretch.ReplayCounts = {replayAfter.Lines - replayBefore.Lines, replayAfter.WorkedMoves - replayBefore.WorkedMoves,
                          replayAfter.TravelMoves - replayBefore.TravelMoves, replayAfter.Dwells - replayBefore.Dwells,
                          replayAfter.Synchronizations - replayBefore.Synchronizations};
  stretch.Blocks = planner.Totals().Blocks - plannerBefore.Blocks;
  stretch.ForcedStops = planner.Totals().ForcedStops - plannerBefore.ForcedStops;
  stretch.EndMeter = meter_.State();
  stretch.EndReplay = estimateReplay_->Modal();
  stretch.EndPlanner = planner.Saved();
  stretch.Lines.assign(pending_.begin(), pending_.end());
}

TMeasuredProgram TProgramMeasure::Finish() {
  if (collecting_) EndStretch();
  TMeasuredProgram measured;
  measured.Summary = meter_.Finish();
  FeedEstimate([&](TReplayStream& replay) { measured.Estimate = estimateSink_.Finish(replay.Finish()); });
  measured.EstimateRefusal = estimateRefusal_;
  return measured;
}

}  // namespace leiterbahn
