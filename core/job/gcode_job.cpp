/*
 * Holds the picture of a job in its forms of ownership and derives the text values that a writer
 * needs from a job. TJobPicture keeps a shared pointer to its pixels, either owned or pointing
 * without ownership, and may also carry shared classes together with the threshold they were made
 * at. ClassesAt returns those classes, or classes the pixels when none are carried.
 * DeriveGCodeValues turns the offset and speed texts into a move line, the outline corners, feeds
 * in mm/min and the tool commands.
 */
#include "job/gcode_job.h"

#include <stdexcept>

#include "io/number_text.h"
#include "job/tool_heights.h"
#include "picture/pixel_class.h"

namespace leiterbahn {

namespace {

// A function-local static is built once and lives until the program ends, so a default picture
// that points to it never dangles.
const TBitmap24& EmptyPicture() {
  static const TBitmap24 empty;
  return empty;
}

}  // namespace

TJobPicture::TJobPicture() : TJobPicture(Borrow(EmptyPicture())) {}

TJobPicture::TJobPicture(TBitmap24 owned) : picture_(std::make_shared<const TBitmap24>(std::move(owned))) {}

// Shares no ownership: the caller keeps the picture alive for the run.
TJobPicture TJobPicture::Borrow(const TBitmap24& picture) {
  // The aliasing constructor with an empty owner gives a pointer to `picture` that counts no owner
  // and never deletes it.
  return TJobPicture(std::shared_ptr<const TBitmap24>(std::shared_ptr<const TBitmap24>(), &picture));
}

TJobPicture TJobPicture::Classed(std::shared_ptr<const TClassedPicture> classes, std::int32_t threshold) {
  // The pixels stay the 0 x 0 picture, and Width and Height then come from the classes.
  TJobPicture picture;
  picture.classes_ = std::move(classes);
  picture.classesThreshold_ = threshold;
  return picture;
}

TJobPicture TJobPicture::Classed(TBitmap24 owned, std::int32_t threshold) {
  TJobPicture picture(std::move(owned));
  // classes_ is still empty at this call, so ClassesAt classifies the owned pixels once. Every
  // later run gets these shared classes.
  picture.classes_ = picture.ClassesAt(threshold);
  picture.classesThreshold_ = threshold;
  return picture;
}

std::shared_ptr<const TClassedPicture> TJobPicture::ClassesAt(std::int32_t threshold) const {
  if (classes_) {
    // Carried classes cannot be classified anew at another threshold, because a picture made from
    // classes alone has no pixels.
    if (threshold != classesThreshold_) throw std::logic_error("TJobPicture: classes of another threshold");
    return classes_;
  }
  // Without carried classes, the pixels are classified anew on every call.
  return std::make_shared<const TClassedPicture>(TClassedPicture::Of(*picture_, TPixelClassifier(threshold)));
}

namespace {

std::string Fixed2(double value) { return FormatFixed(value, 2, '.'); }

std::string FeedText(const std::string& speedText) {
  // IntegerValue of the text times 60; "50" gives "3000".
  return std::to_string(WrappingMultiply(IntegerValue(speedText), 60));  // mm/s -> mm/min
}

}  // namespace

TGCodeValues DeriveGCodeValues(const TGCodeJob& job) {
  TGCodeValues v;
  v.MoveToOffset = "G01 X" + job.OffsetXText + " Y" + job.OffsetYText;
  v.Xo = IntegerValue(job.OffsetXText);
  v.Yo = IntegerValue(job.OffsetYText);
  // The outline lies 2 mm outside the scan. Left and bottom stay whole numbers, while right and
  // top get two decimals: Xo 10, Width 200 and PitchX 0.1 give "8" and "32.00".
  v.OutlineLeft = std::to_string(WrappingAdd(v.Xo, -2));
  v.OutlineBottom = std::to_string(WrappingAdd(v.Yo, -2));
  const double widthMm = job.Width * job.PitchX;
  const double heightMm = job.Height * job.PitchY;
  v.OutlineRight = Fixed2(v.Xo + widthMm + 2);
  v.OutlineTop = Fixed2(v.Yo + heightMm + 2);
  v.FeedLaser = FeedText(job.LaserSpeedText);
  v.FeedRapid = FeedText(job.RapidSpeedText);
  v.FeedZ = FeedText(job.ZSpeedText);
  switch (job.ToolMode) {
    case kToolModeZFeed:
      // In Z-feed mode, copper and free segments lower and lift the tool at the laser feed, and
      // the return lifts it at the rapid feed.
      v.CopperCommand = "G01 Z" + std::string(kZFeedHeights.WorkingText) + " F" + v.FeedLaser;
      v.FreeCommand = "G01 Z" + std::string(kZFeedHeights.FreeText) + " F" + v.FeedLaser;
      v.ReturnCommand = "G01 Z" + std::string(kZFeedHeights.FreeText) + " F" + v.FeedRapid;
      break;
    case kToolModeLaser:
      // In laser mode, the user's command texts are used as typed, and the return switches the
      // tool off like a free segment.
      v.CopperCommand = job.LaserOnText;
      v.FreeCommand = job.LaserOffText;
      v.ReturnCommand = job.LaserOffText;
      break;
    default:  // no selection: the command lines stay empty
      break;
  }
  return v;
}

}  // namespace leiterbahn
