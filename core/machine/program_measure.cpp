#include "machine/program_measure.h"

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

// After a stretch parts from a kept one, this many of the kept one's rests
// from the parting on are looked at for the state the machine rests in: a
// picture line that gains or loses a track against the line before rests
// again where that line rested within a rest or two.
constexpr std::size_t kRestsLookedAt = 16;

std::uint64_t BitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

// The bits a kept line holds of a value: the value's where the form has it
// variable, none otherwise.
std::uint64_t VariableBits(bool variable, double value) { return variable ? BitsOf(value) : 0; }

// Each term added to its total again, in their order.
void AddTermsAgain(std::span<const TTotalTerm> terms) {
  for (const TTotalTerm& term : terms) *term.Total += term.Value;
}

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

TProgramMeasure::TCounts TProgramMeasure::TCounts::operator-(const TCounts& before) const {
  return {MeterLines - before.MeterLines,
          MeterBytes - before.MeterBytes,
          {Replay.Lines - before.Replay.Lines, Replay.WorkedMoves - before.Replay.WorkedMoves,
           Replay.TravelMoves - before.Replay.TravelMoves, Replay.Dwells - before.Replay.Dwells,
           Replay.Synchronizations - before.Replay.Synchronizations},
          Blocks - before.Blocks,
          ForcedStops - before.ForcedStops};
}

void TProgramMeasure::TCounts::Add(const TKeptLine& line) {
  ++MeterLines;
  MeterBytes += line.Length;
  ++Replay.Lines;
  Replay.WorkedMoves += line.Counts.WorkedMoves;
  Replay.TravelMoves += line.Counts.TravelMoves;
  Replay.Dwells += line.Counts.Dwells;
  Replay.Synchronizations += line.Counts.Synchronizations;
  Blocks += line.Counts.Blocks;
  ForcedStops += line.Counts.ForcedStops;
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
  if (following_ != 0) {
    if (FollowsKept(form.Id, line.size(), VariableBits(form.Shape.VariableX, x),
                    VariableBits(form.Shape.VariableY, y))) {
      ++matched_;
      if (LinesSoFar() >= kLongestStretch) EndStretch();
      return;
    }
    Part();
  }
  if (!collecting_) {  // the replay refused a line the parting worked
    FeedLine(form, line, x, y);
    return;
  }
  FeedWorked(form, line, x, y);
  if (collecting_ && LinesSoFar() >= kLongestStretch) EndStretch();
}

// Lines that follow the kept stretch that leads are compared with it in one
// pass; the others, and the line where the two part, go one by one.
void TProgramMeasure::FormLines(std::span<const TFormLineCall> calls, bool again) {
  // Lines the writer hands over again are likely to come once more: their
  // stretch is kept even while stretches are paused.
  inRepeat_ = again;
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

// How many of the calls, from the first, are the next lines of the kept
// stretch that leads the following, taken as FormLine would take each: up
// to where the two part, the kept stretch ends or the stretch grows so long
// that the next line ends it.
std::size_t TProgramMeasure::FollowOneKept(std::span<const TFormLineCall> calls) {
  if (!collecting_ || following_ == 0) return 0;
  const std::vector<TKeptLine>& lines = kept_[lead_].Lines;
  const std::size_t soFar = LinesSoFar();
  if (soFar + 1 >= kLongestStretch || matched_ >= lines.size()) return 0;
  const std::size_t most = std::min({calls.size(), lines.size() - matched_, kLongestStretch - 1 - soFar});
  const TKeptLine* kept = lines.data() + matched_;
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

// Whether the line is the next one of a kept stretch followed so far. The
// lines are compared with the stretch that leads; where it is not the next
// line of that one, the others that matched as far take the lead, and the
// ones it is not the next line of are no longer followed.
bool TProgramMeasure::FollowsKept(std::uint32_t formId, std::size_t length, std::uint64_t xBits,
                                  std::uint64_t yBits) {
  const std::vector<TKeptLine>& leading = kept_[lead_].Lines;
  if (matched_ < leading.size() && leading[matched_].Is(formId, length, xBits, yBits)) return true;
  unsigned still = 0;
  for (unsigned rest = following_ & ~(1u << lead_); rest != 0; rest &= rest - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(rest));
    const std::vector<TKeptLine>& lines = kept_[i].Lines;
    if (matched_ < lines.size() && lines[matched_].Is(formId, length, xBits, yBits) && MatchedAlike(i))
      still |= 1u << i;
  }
  if (still == 0) return false;
  following_ = still;
  lead_ = PreferredOf(still);
  return true;
}

// Whether the lines matched so far are also those of the kept stretch at
// index, which the following has not compared them with.
bool TProgramMeasure::MatchedAlike(std::size_t index) const {
  const std::vector<TKeptLine>& lines = kept_[index].Lines;
  const std::vector<TKeptLine>& leading = kept_[lead_].Lines;
  if (lines.size() < matched_) return false;
  for (std::size_t i = pickUp_.Line; i < matched_; ++i) {
    const TKeptLine& line = leading[i];
    if (!lines[i].Is(line.FormId, line.Length, line.XBits, line.YBits)) return false;
  }
  return true;
}

// The lines part from the kept stretches followed. What the leading one
// added up to its last rest among the lines matched is added again;
// the matched lines after that rest are worked, and so are the lines to
// come, until the machine rests where that stretch rested.
void TProgramMeasure::Part() {
  const std::size_t index = lead_;
  const TStretch& kept = kept_[index];
  following_ = 0;
  const std::size_t firstRest = pickUp_.Rest == kNone ? 0 : pickUp_.Rest + 1;
  const auto first = kept.Rests.begin() + static_cast<std::ptrdiff_t>(firstRest);
  const auto after = std::upper_bound(first, kept.Rests.end(), matched_,
                                      [](std::size_t line, const TRest& rest) { return line < rest.Line; });
  std::size_t from = pickUp_.Line;
  std::size_t nextRest = firstRest;
  if (after != first) {
    const std::size_t rest = static_cast<std::size_t>(after - kept.Rests.begin()) - 1;
    TakeFollowed(kept, rest);
    from = kept.Rests[rest].Line;
    nextRest = rest + 1;
  }
  // The kept stretch does not rest among these lines, so none of them picks it up again.
  for (std::size_t i = from; i < matched_ && collecting_; ++i) FeedKeptLine(kept.Lines[i]);
  if (!collecting_) return;
  parted_ = index;
  nextRest_ = nextRest;
}

// Adds again what the kept stretch followed added from where its following
// picked up to one of its rests, or to its end, notes it as part of the
// stretch being measured, and leaves the machine as the kept one left it there.
void TProgramMeasure::TakeFollowed(const TStretch& kept, std::size_t restEnd) {
  const bool toEnd = restEnd == kNone;
  const std::size_t lineEnd = toEnd ? kept.Lines.size() : kept.Rests[restEnd].Line;
  const std::size_t termEnd = toEnd ? kept.Terms.size() : kept.Rests[restEnd].Term;
  const auto lineBase = static_cast<std::uint32_t>(building_.Lines.size());
  const auto termBase = static_cast<std::uint32_t>(building_.Terms.size());

  const std::span<const TKeptLine> lines = std::span(kept.Lines).subspan(pickUp_.Line, lineEnd - pickUp_.Line);
  building_.Lines.insert(building_.Lines.end(), lines.begin(), lines.end());
  TCounts added;
  for (const TKeptLine& line : lines) added.Add(line);
  AddTermsAgain(std::span(kept.Terms).subspan(pickUp_.Term, termEnd - pickUp_.Term));
  building_.Terms.insert(building_.Terms.end(), kept.Terms.begin() + pickUp_.Term,
                         kept.Terms.begin() + static_cast<std::ptrdiff_t>(termEnd));
  const std::size_t restBegin = pickUp_.Rest == kNone ? 0 : pickUp_.Rest + 1;
  const std::size_t restStop = toEnd ? kept.Rests.size() : restEnd + 1;
  const std::size_t restsBefore = building_.Rests.size();
  building_.Rests.insert(building_.Rests.end(), kept.Rests.begin() + static_cast<std::ptrdiff_t>(restBegin),
                         kept.Rests.begin() + static_cast<std::ptrdiff_t>(restStop));
  for (std::size_t r = restsBefore; r < building_.Rests.size(); ++r) {
    TRest& rest = building_.Rests[r];
    rest.Line = rest.Line - pickUp_.Line + lineBase;
    rest.Term = rest.Term - pickUp_.Term + termBase;
  }

  meter_.AddCounts(added.MeterLines, added.MeterBytes);
  estimateReplay_->AddCounts(added.Replay);
  TMotionPlanner& planner = estimateSink_.Planner();
  planner.AddCounts(added.Blocks, added.ForcedStops);
  if (toEnd) {
    LeaveAsAtEnd(kept);
  } else {
    // The machine rests where the following picked up, and rests there too.
    const TStart& at = kept.Rests[restEnd].State;
    LeaveMeterAndReplayAs(at.Meter, at.Replay);
    planner.Reposition({at.Planner.X, planner.Position().Y, at.Planner.Z});
  }
  takenLines_ += lineEnd - pickUp_.Line;
  repeatedLines_ += lineEnd - pickUp_.Line;
}

// A line of the stretch worked as it comes, its terms and counts noted.
void TProgramMeasure::FeedWorked(const TLineForm& form, std::string_view line, double x, double y) {
  const TCounts before = CountsNow();
  FeedLine(form, line, x, y);
  if (!estimateReplay_) {
    StopCollecting();
    return;
  }
  TKeptLine kept{form.Id, static_cast<std::uint32_t>(line.size()), form.Shape, {},
                 VariableBits(form.Shape.VariableX, x), VariableBits(form.Shape.VariableY, y)};
  if (!NoteCounts(CountsNow() - before, kept)) keepable_ = false;
  building_.Lines.push_back(kept);
  if (estimateReplay_->Position().Y != startHeight_) keepable_ = false;
  if (CanBeginStretch()) NoteRest();
}

// Notes what a line added to the counts in the kept line; false where that
// is not one line of its length and a few of the rest.
bool TProgramMeasure::NoteCounts(const TCounts& added, TKeptLine& line) {
  const auto small = [](std::uint64_t count, std::uint8_t& noted) {
    noted = static_cast<std::uint8_t>(count);
    return count <= UINT8_MAX;
  };
  TLineCounts& noted = line.Counts;
  return added.MeterLines == 1 && added.Replay.Lines == 1 && added.MeterBytes == line.Length &&
         small(added.Replay.WorkedMoves, noted.WorkedMoves) && small(added.Replay.TravelMoves, noted.TravelMoves) &&
         small(added.Replay.Dwells, noted.Dwells) && small(added.Replay.Synchronizations, noted.Synchronizations) &&
         small(added.Blocks, noted.Blocks) && small(added.ForcedStops, noted.ForcedStops);
}

// A kept line worked: its form has been read, so only its length counts of its text.
void TProgramMeasure::FeedKeptLine(const TKeptLine& kept) {
  if (filler_.size() < kept.Length) filler_.resize(kept.Length, ' ');
  FeedWorked({kept.FormId, kept.Shape}, std::string_view(filler_).substr(0, kept.Length),
             std::bit_cast<double>(kept.XBits), std::bit_cast<double>(kept.YBits));
}

void TProgramMeasure::NoteRest() {
  TRest rest;
  rest.Line = static_cast<std::uint32_t>(building_.Lines.size());
  rest.Term = static_cast<std::uint32_t>(building_.Terms.size());
  rest.State = StartNow();
  building_.Rests.push_back(rest);
  if (parted_ != kNone) PickUpAgain();
}

// Where the machine rests in a state in which the kept stretch parted from
// rested, after the parting, that stretch is followed again from there.
void TProgramMeasure::PickUpAgain() {
  const TStretch& kept = kept_[parted_];
  const TStart& now = building_.Rests.back().State;
  const std::size_t end = std::min(kept.Rests.size(), nextRest_ + kRestsLookedAt);
  for (std::size_t i = nextRest_; i < end; ++i) {
    const TRest& rest = kept.Rests[i];
    if (BitsOf(rest.State.Planner.X) != BitsOf(now.Planner.X) || !(rest.State == now)) continue;
    following_ = 1u << parted_;
    lead_ = parted_;
    matched_ = rest.Line;
    pickUp_ = {i, rest.Line, rest.Term};
    parted_ = kNone;
    return;
  }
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

TProgramMeasure::TCounts TProgramMeasure::CountsNow() const {
  TCounts counts;
  counts.MeterLines = meter_.Totals().Lines;
  counts.MeterBytes = meter_.Totals().Bytes;
  counts.Replay = estimateReplay_->Counts();
  const TMotionTime& planner = estimateSink_.Planner().Totals();
  counts.Blocks = planner.Blocks;
  counts.ForcedStops = planner.ForcedStops;
  return counts;
}

std::size_t TProgramMeasure::LinesSoFar() const {
  return building_.Lines.size() + (following_ != 0 ? matched_ - pickUp_.Line : 0);
}

// Of the kept stretches by bit, the one kept last: the line before is the
// likeliest to go on like the line now.
std::size_t TProgramMeasure::PreferredOf(unsigned stretches) const {
  for (std::size_t back = 1; back <= kept_.size(); ++back) {
    const std::size_t i = (nextKept_ + kept_.size() - back) % kept_.size();
    if ((stretches & (1u << i)) != 0) return i;
  }
  return kNone;
}

void TProgramMeasure::SetTermLogs(TTermLog* log) {
  meter_.SetTermLog(log);
  estimateSink_.SetTermLog(log);
}

void TProgramMeasure::BeginStretch() {
  collecting_ = true;
  building_.Start = StartNow();
  building_.Lines.clear();
  building_.Terms.clear();
  building_.Rests.clear();
  startCounts_ = CountsNow();
  startHeight_ = estimateReplay_->Position().Y;
  keepable_ = true;
  takenLines_ = 0;
  following_ = 0;
  matched_ = 0;
  pickUp_ = TPickUp();
  parted_ = kNone;
  nextRest_ = 0;
  for (std::size_t i = 0; i < kept_.size(); ++i)
    if (!kept_[i].Lines.empty() && kept_[i].Start == building_.Start) following_ |= 1u << i;
  if (following_ != 0) lead_ = PreferredOf(following_);
  SetTermLogs(&building_.Terms);
}

// The stretch's lines are no longer noted: it has ended, or the replay
// refused a line, after which it is neither measured further nor kept.
void TProgramMeasure::StopCollecting() {
  collecting_ = false;
  following_ = 0;
  parted_ = kNone;
  SetTermLogs(nullptr);
}

void TProgramMeasure::EndStretch() {
  if (following_ != 0) {
    std::size_t ending = kNone;
    if (kept_[lead_].Lines.size() == matched_) {
      ending = lead_;
    } else {
      for (unsigned rest = following_ & ~(1u << lead_); rest != 0 && ending == kNone; rest &= rest - 1) {
        const auto i = static_cast<std::size_t>(std::countr_zero(rest));
        if (kept_[i].Lines.size() == matched_ && MatchedAlike(i)) ending = i;
      }
    }
    if (ending == kNone) {
      Part();
      if (!collecting_) return;
    } else if (pickUp_.Rest == kNone) {  // the whole of a kept stretch again
      StopCollecting();
      AddAgain(kept_[ending]);
      JudgeStretches(matched_, matched_);
      return;
    } else {
      TakeFollowed(kept_[ending], kNone);
      following_ = 0;
    }
  }
  StopCollecting();
  if (building_.Lines.empty()) return;
  JudgeStretches(building_.Lines.size(), takenLines_);
  TMotionPlanner& planner = estimateSink_.Planner();
  if (!keepable_ || !estimateReplay_ || planner.LimitsChanges() != building_.Start.LimitsChanges) return;
  building_.Counts = CountsNow() - startCounts_;
  building_.EndMeter = meter_.State();
  building_.EndReplay = estimateReplay_->Modal();
  building_.EndPlanner = planner.Saved();
  building_.IsGrouped = building_.AddedWhole = false;
  std::swap(kept_[nextKept_], building_);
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

// The stretch's numbers again, in their order, and the state it left.
void TProgramMeasure::AddAgain(TStretch& stretch) {
  // Grouping pays from the second time: most stretches come again whole once at most.
  if (stretch.IsGrouped) {
    stretch.Grouped.AddAgain();
  } else if (stretch.AddedWhole) {
    stretch.Grouped.Regroup(stretch.Terms);
    stretch.IsGrouped = true;
    stretch.Grouped.AddAgain();
  } else {
    AddTermsAgain(stretch.Terms);
  }
  stretch.AddedWhole = true;
  meter_.AddCounts(stretch.Counts.MeterLines, stretch.Counts.MeterBytes);
  estimateReplay_->AddCounts(stretch.Counts.Replay);
  TMotionPlanner& planner = estimateSink_.Planner();
  planner.AddCounts(stretch.Counts.Blocks, stretch.Counts.ForcedStops);
  LeaveAsAtEnd(stretch);
  repeatedLines_ += stretch.Lines.size();
}

// The meter and the replay as in the states given, at the height they are at.
void TProgramMeasure::LeaveMeterAndReplayAs(TGCodeMeter::TState meter, TReplayStream::TModalState replay) {
  meter.Y = meter_.State().Y;
  meter_.SetState(meter);
  replay.Position.Y = estimateReplay_->Position().Y;
  estimateReplay_->SetModal(replay);
}

// The machine as the stretch left it, at the height it is at.
void TProgramMeasure::LeaveAsAtEnd(const TStretch& stretch) {
  LeaveMeterAndReplayAs(stretch.EndMeter, stretch.EndReplay);
  TMotionPlanner& planner = estimateSink_.Planner();
  TMotionPlanner::TSaved saved = stretch.EndPlanner;
  saved.Position.Y = planner.Position().Y;
  planner.Restore(saved);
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
