// The figures of a program taken while it is written: the measure of
// gcode_summary.h (lines, bytes, path with the tool on and off, time at the
// programmed feeds) and the machine-time estimate of program_estimate.h.
// It follows a writer (line_follower.h), so the figures come from the run
// itself and are the ones both give when they read the written bytes. The
// converter has it follow a second run of the program on a thread of its
// own, which writes nothing (following_run.h): making the program twice
// costs less than handing each of its lines over to another thread would.
//
// A raster repeats itself: many picture lines are worked exactly like an
// earlier one, and most of the others like the line before them except
// for a few tracks. From the first time the machine comes to rest in a run
// of form lines to the end of that run, the measure keeps what the stretch
// added to each total, in order, how it left the machine, and where within
// it the machine came to rest again. When the same lines come again from
// the same state, the same numbers are added to the totals in the same
// order instead of being worked out anew, so the figures stay the ones the
// written file gives. A stretch that starts like a kept one is compared
// with it line by line as it comes. Where the two part, what the kept one
// added up to its last rest before is added again, and the lines are worked
// from there until the machine rests in a state where the kept one rested;
// from there on they are compared with it again.
//
//   TProgramMeasure measure(ToolSwitchesOf(job), estimateSettings);
//   TTextFileWriter out(file, {.BufferSize = 64 * 1024, .Follower = &measure});
//   ...                                       // the program is written
//   TMeasuredProgram measured = measure.Finish();
//
//   TFollowingRun following(job, measure);    // or: followed alongside
//   ...                                       // the program is written
//   following.Finish();
//   TMeasuredProgram measured = measure.Finish();
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/gcode_replay.h"
#include "machine/gcode_summary.h"
#include "io/line_follower.h"
#include "machine/motion_estimate.h"
#include "machine/program_estimate.h"
#include "machine/term_log.h"

namespace leiterbahn {

struct TMeasuredProgram {
  TGCodeSummary Summary;
  // Missing, with the reason, when the replay refuses the program (a tool
  // command typed with G91, for instance): the program is written all the same.
  std::optional<TProgramEstimate> Estimate;
  std::string EstimateRefusal;
};

class TProgramMeasure final : public TLineFollower {
 public:
  TProgramMeasure(const TToolSwitches& switches, const TEstimateSettings& estimate);
  TProgramMeasure(const TProgramMeasure&) = delete;
  TProgramMeasure& operator=(const TProgramMeasure&) = delete;

  void Text(std::string_view bytes) override;
  void FormLine(const TLineForm& form, std::string_view line, double x, double y) override;
  void FormLines(std::span<const TFormLineCall> calls, bool again) override;

  // The figures of everything followed so far.
  TMeasuredProgram Finish();

  // Lines whose figures were added again from an earlier stretch.
  std::uint64_t RepeatedLines() const { return repeatedLines_; }

 private:
  // What one form line adds to the counts besides one line of its length
  // to the meter's and the replay's.
  struct TLineCounts {
    std::uint8_t WorkedMoves = 0, TravelMoves = 0, Dwells = 0, Synchronizations = 0;
    std::uint8_t Blocks = 0, ForcedStops = 0;
  };
  // A form line of a kept stretch: what tells it from any other, and its counts.
  struct TKeptLine {
    std::uint32_t FormId = 0;
    std::uint32_t Length = 0;
    TLineFormShape Shape;
    TLineCounts Counts;
    std::uint64_t XBits = 0, YBits = 0;
    // Whether it is the line of that form and length whose variable values have these bits.
    bool Is(std::uint32_t formId, std::size_t length, std::uint64_t xBits, std::uint64_t yBits) const {
      return FormId == formId && Length == length && XBits == xBits && YBits == yBits;
    }
  };
  // What a stretch's figures depend on besides its lines; the height is
  // left out, as no line of a kept stretch changes it.
  struct TStart {
    TGCodeMeter::TState Meter;
    TReplayStream::TModalState Replay;
    TMotionPoint Planner;
    std::uint64_t LimitsChanges = 0;
    bool operator==(const TStart& other) const;
  };
  // The counts a stretch adds besides its terms.
  struct TCounts {
    std::uint64_t MeterLines = 0, MeterBytes = 0;
    TReplayCounts Replay;
    std::uint64_t Blocks = 0, ForcedStops = 0;
    TCounts operator-(const TCounts& before) const;
    void Add(const TKeptLine& line);
  };
  // A place within a stretch where the machine is at rest again, after
  // Line of its lines and Term of its terms.
  struct TRest {
    std::uint32_t Line = 0;
    std::uint32_t Term = 0;
    TStart State;
  };
  struct TStretch {
    TStart Start;
    std::vector<TKeptLine> Lines;
    TTermLog Terms;
    TGroupedTerms Grouped;  // the terms by total, made when the stretch comes again whole a second time
    bool IsGrouped = false;
    bool AddedWhole = false;
    std::vector<TRest> Rests;  // in their order
    TCounts Counts;
    TGCodeMeter::TState EndMeter;
    TReplayStream::TModalState EndReplay;
    TMotionPlanner::TSaved EndPlanner;
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Where the following of a kept stretch picked up: its start, or one of its rests.
  struct TPickUp {
    std::size_t Rest = kNone;  // index into the kept stretch's rests; none at its start
    std::uint32_t Line = 0, Term = 0;
  };

  template <typename TFeed>
  void FeedEstimate(TFeed feed);
  void FeedLine(const TLineForm& form, std::string_view line, double x, double y);
  bool CanBeginStretch() const;
  TStart StartNow() const;
  TCounts CountsNow() const;
  std::size_t LinesSoFar() const;
  std::size_t PreferredOf(unsigned stretches) const;
  void BeginStretch();
  void EndStretch();
  void StopCollecting();
  bool FollowsKept(std::uint32_t formId, std::size_t length, std::uint64_t xBits, std::uint64_t yBits);
  bool MatchedAlike(std::size_t index) const;
  std::size_t FollowOneKept(std::span<const TFormLineCall> calls);
  void Part();
  void TakeFollowed(const TStretch& kept, std::size_t restEnd);
  void FeedWorked(const TLineForm& form, std::string_view line, double x, double y);
  void FeedKeptLine(const TKeptLine& kept);
  static bool NoteCounts(const TCounts& added, TKeptLine& line);
  void NoteRest();
  void PickUpAgain();
  void AddAgain(TStretch& stretch);
  void LeaveAsAtEnd(const TStretch& stretch);
  void LeaveMeterAndReplayAs(TGCodeMeter::TState meter, TReplayStream::TModalState replay);
  void JudgeStretches(std::uint64_t lines, std::uint64_t repeated);
  void SetTermLogs(TTermLog* log);

  TGCodeMeter meter_;
  TEstimateSink estimateSink_;
  std::optional<TReplayStream> estimateReplay_;  // emptied when the replay refuses the program
  std::string estimateRefusal_;

  // The stretch being measured: its lines are worked as they come and noted
  // with their terms, except while they are those of kept stretches
  // (following_, by bit), which they have matched up to the kept line
  // matched_ of the one that leads, from where the following picked up.
  bool collecting_ = false;
  TStretch building_;
  TCounts startCounts_;
  double startHeight_ = 0;
  bool keepable_ = false;  // no line changed the height, and each line's counts could be noted
  std::uint64_t takenLines_ = 0;  // lines of building_ added again from kept stretches
  unsigned following_ = 0;
  std::size_t lead_ = 0;  // of following_: the one the lines are compared with
  std::size_t matched_ = 0;
  TPickUp pickUp_;
  // The kept stretch followed last, while the lines are worked: where its
  // rests are looked for, from which one on.
  std::size_t parted_ = kNone;
  std::size_t nextRest_ = 0;
  std::string filler_;  // stands for the text of a form's later lines, which only their length is read of
  // The last stretches measured: a raster repeats the line before, or
  // alternates between a few.
  std::array<TStretch, 4> kept_;
  std::size_t nextKept_ = 0;
  std::uint64_t repeatedLines_ = 0;
  // Lines of the stretches ended since the last judgement, and of those
  // added again; form lines still to be measured one by one.
  std::uint64_t judgedLines_ = 0, judgedRepeated_ = 0;
  std::uint64_t pausedLines_ = 0;
  bool inRepeat_ = false;  // within FormLines of lines handed over again
};

}  // namespace leiterbahn
