// A run alongside hands its follower the program the writing run writes
// (program_measure_test compares the figures both ways); here: the text it
// hands over is the one the file gets, a run that is asked to stop ends at
// its next picture line, and its errors reach Finish().
#include "raster/following_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/temp_folder.h"
#include "support/worked_example.h"

namespace leiterbahn {
namespace {

// Counts the form lines followed; the first is announced.
class TCountingFollower final : public TLineFollower {
 public:
  void Text(std::string_view) override {}
  void FormLine(const TLineForm&, std::string_view, double, double) override {
    if (formLines_++ == 0) firstFormLine_.set_value();
  }
  std::future<void> FirstFormLine() { return firstFormLine_.get_future(); }
  int FormLines() const { return formLines_; }

 private:
  int formLines_ = 0;
  std::promise<void> firstFormLine_;
};

// A striped job of 12 x 8 pixels whose rows arrive when the test says.
struct TArrivingJob {
  TArrivingJob() {
    job = testing_support::WorkedExampleJob("unused.gcode");
    auto classes = std::make_shared<TClassedPicture>(12, 8, TPixelClass::Free);
    for (std::int32_t y = 0; y < 8; y += 2) classes->FillRow(y, TPixelClass::Copper);
    classes->ExpectRows(arrival);
    job.Picture = TJobPicture::Classed(classes, 128);
    job.Width = 12;
    job.Height = 8;
  }
  TGCodeJob job;
  std::shared_ptr<TRowArrival> arrival = std::make_shared<TRowArrival>();
};

// Form lines a whole run of the job's first picture lines follows.
int FormLinesOfTheFirstLines(std::int32_t lines) {
  TArrivingJob first;
  first.job.Height = lines;
  first.arrival->Arrived(8);
  TCountingFollower follower;
  const TProgramPlan plan = PlanProgram(first.job);
  TFollowingRun run(plan, follower);
  run.Finish();
  return follower.FormLines();
}

// Puts together the text it is handed.
class TTextFollower final : public TLineFollower {
 public:
  void Text(std::string_view bytes) override { text_ += bytes; }
  void FormLine(const TLineForm&, std::string_view line, double, double) override { text_ += line; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The run alongside hands over the text the file gets, for pictures whose
// lines repeat but for one pixel, and for jobs larger and smaller than
// their picture.
TEST(FollowingRun, HandsOverTheTextTheFileGets) {
  struct TCase {
    const char* Name;
    std::int32_t Width, Height;
    std::function<bool(std::int32_t x, std::int32_t y)> Black;
    std::int32_t JobWidth = 0, JobHeight = 0;  // 0: the picture's
    int ToolMode = kToolModeLaser;
  };
  const std::vector<TCase> cases = {
      {"checkerboard", 23, 9, [](std::int32_t x, std::int32_t y) { return (x + y) % 2 == 0; }},
      {"checkerboard, Z feed", 23, 9, [](std::int32_t x, std::int32_t y) { return (x + y) % 2 == 0; }, 0, 0,
       kToolModeZFeed},
      {"lines apart in the last column only", 70, 8,
       [](std::int32_t x, std::int32_t y) { return x % 9 < 4 || (x == 69 && y % 2 == 0); }},
      {"lines apart in the first column only", 70, 8,
       [](std::int32_t x, std::int32_t y) { return x % 9 < 4 || (x == 0 && y % 2 == 0); }},
      {"lines apart in one word's last column", 130, 8,
       [](std::int32_t x, std::int32_t y) { return x % 5 == 0 || (x == 63 && y % 3 == 0); }},
      {"a job wider and taller than its picture", 40, 6, [](std::int32_t x, std::int32_t y) { return (x / 3 + y) % 2 == 0; },
       47, 9},
      {"a job narrower than its picture", 40, 6, [](std::int32_t x, std::int32_t y) { return x == 35 && y % 2 == 0; },
       30, 6},
      {"one column", 1, 7, [](std::int32_t, std::int32_t y) { return y % 2 == 0; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    testing_support::TTempFolder folder;
    TGCodeJob job = testing_support::WorkedExampleJob(folder.File("out.gcode"));
    TBitmap24 picture(c.Width, c.Height);
    for (std::int32_t y = 0; y < c.Height; ++y)
      for (std::int32_t x = 0; x < c.Width; ++x) picture.SetPixel(x, y, c.Black(x, y) ? TPixel::Black() : TPixel::White());
    job.Picture = picture;
    job.Width = c.JobWidth != 0 ? c.JobWidth : c.Width;
    job.Height = c.JobHeight != 0 ? c.JobHeight : c.Height;
    job.ToolMode = c.ToolMode;

    TTextFollower follower;
    const TProgramPlan plan = PlanProgram(job);
    TFollowingRun run(plan, follower);
    Generate(job, nullptr, nullptr);
    run.Finish();
    const std::string written = testing_support::ReadFileBytes(job.OutputFileName);
    EXPECT_EQ(follower.Text(), written);
  }
}

TEST(FollowingRun, AStoppedRunEndsAtItsNextPictureLine) {
  TArrivingJob stopped;
  stopped.arrival->Arrived(2);  // the first picture line reads row 1
  TCountingFollower follower;
  std::future<void> started = follower.FirstFormLine();
  const TProgramPlan plan = PlanProgram(stopped.job);
  TFollowingRun run(plan, follower);
  started.wait();  // in the first picture line; row 2 is not there yet
  run.Stop();
  stopped.arrival->Arrived(8);
  run.Finish();
  // The second line may have begun before the stop came: the run ends with it.
  EXPECT_GE(follower.FormLines(), FormLinesOfTheFirstLines(1));
  EXPECT_LE(follower.FormLines(), FormLinesOfTheFirstLines(2));
  EXPECT_LT(FormLinesOfTheFirstLines(2), FormLinesOfTheFirstLines(8));
}

TEST(FollowingRun, ReportsEachPictureLineOnItsThread) {
  TArrivingJob whole;
  whole.arrival->Arrived(8);
  TCountingFollower follower;
  std::vector<std::int32_t> lines;
  std::thread::id reporting;
  const TProgramPlan plan = PlanProgram(whole.job);
  TFollowingRun run(plan, follower, [&](std::int32_t line) {
    lines.push_back(line);
    reporting = std::this_thread::get_id();
  });
  run.Finish();
  EXPECT_EQ(lines, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_NE(reporting, std::this_thread::get_id());
}

TEST(FollowingRun, FinishThrowsWhatTheRunThrew) {
  TGCodeJob job = testing_support::WorkedExampleJob("unused.gcode");
  job.PictureLoaded = false;
  TCountingFollower follower;
  // A run refused is refused as it is planned, before any run starts.
  EXPECT_THROW(
      {
        try {
          PlanProgram(job);
        } catch (const EGCodeError& error) {
          EXPECT_EQ(std::string(error.what()), kNoPictureLoadedMessage);
          throw;
        }
      },
      EGCodeError);

  // A row the reader cannot deliver: the run's wait ends in the reader's error.
  TArrivingJob failing;
  failing.arrival->Arrived(3);
  const TProgramPlan failingPlan = PlanProgram(failing.job);
  TFollowingRun failingRun(failingPlan, follower);
  failing.arrival->Failed(std::make_exception_ptr(std::runtime_error("Stream-Lesefehler.")));
  EXPECT_THROW(failingRun.Finish(), std::runtime_error);
}

}  // namespace
}  // namespace leiterbahn
