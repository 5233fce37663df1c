// The job of a run: every value one program is written from (the machine
// values as texts, the user's choices, the scan's size and pitches and the
// picture it scans), and the values a run derives from them before anything
// is written. The writers (raster/) read a job; the meter, the check and the
// back-plot (machine/) read the same job to know what a program should do.
// A job is built by BuildJob (job_builder.h); tests fill one directly.
//
//   TGCodeJob job = BuildJob(fields, settings, {preview, scale, true});
//   const TGCodeValues v = DeriveGCodeValues(job);   // v.FeedLaser == "3000" for 50 mm/s
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "picture/bitmap24.h"
#include "picture/classed_picture.h"

namespace leiterbahn {

// RadioGroup2's items; a window without a selection passes kToolModeNone.
enum : int {
  kToolModeNone = -1,
  kToolModeZFeed = 0,  // "Ausgabe als Z-Vorschub"
  kToolModeLaser = 1,  // "Ausgabe als M3 / M5 LaserIO"
};

// The picture a run scans. A job refers to a picture its caller keeps alive
// for the run (the window's preview), so a run copies no pixels; a job made
// from a picture of its own (the converter's one picture, tests, small
// tools) owns it. Never empty: without a picture it refers to one of 0 x 0.
// A job may instead carry its picture's classes alone, classed already with
// the threshold its ThresholdText gives (the converter classes a file's rows
// as it reads them); its 24-bit picture is then one of 0 x 0. Or it owns a
// picture together with its classes, made once (the converter's transformed
// picture: its pixels are saved, its classes scanned by every run).
class TJobPicture {
 public:
  TJobPicture();
  TJobPicture(TBitmap24 owned);  // implicit, so that a job can be given a picture as a value
  static TJobPicture Borrow(const TBitmap24& picture);
  static TJobPicture Classed(std::shared_ptr<const TClassedPicture> classes, std::int32_t threshold);
  static TJobPicture Classed(TBitmap24 owned, std::int32_t threshold);

  // The size of the picture as it is scanned: its classes' or its pixels'.
  std::int32_t Width() const { return classes_ ? classes_->Width() : picture_->Width(); }
  std::int32_t Height() const { return classes_ ? classes_->Height() : picture_->Height(); }

  const TBitmap24& operator*() const { return *picture_; }
  const TBitmap24* operator->() const { return picture_.get(); }

  // The picture's classes at this threshold: those it carries, or the
  // 24-bit picture classed now. Throws std::logic_error for classes carried
  // at another threshold.
  std::shared_ptr<const TClassedPicture> ClassesAt(std::int32_t threshold) const;
  // Returns once classes still being read are all there; throws the reader's error.
  void AwaitRows() const {
    if (classes_) classes_->AwaitRows();
  }

 private:
  explicit TJobPicture(std::shared_ptr<const TBitmap24> picture) : picture_(std::move(picture)) {}
  std::shared_ptr<const TBitmap24> picture_;
  std::shared_ptr<const TClassedPicture> classes_;
  std::int32_t classesThreshold_ = 0;
};

// A picture resampled at a line interval (interval_job.h) and what that
// changed: how many of the picture's own cells the program works otherwise.
struct TIntervalChange {
  double IntervalMm = 0;
  std::int64_t CopperLost = 0;    // copper cells of the picture whose interval cell is free
  std::int64_t CopperGained = 0;  // free cells of the picture whose interval cell is copper
};

// What the user chose besides the machine values: the window's check boxes
// and radio group, the converter's options; a job holds them as given.
struct TJobSettings {
  std::string OutputFileName;           // Edit9: path of the program to write
  int ToolMode = kToolModeNone;         // RadioGroup2
  bool Outline = false;                 // CheckBox1: "Umriss in G-Code senden"
  bool PauseAfterOutline = false;       // CheckBox2: "Nach Umriss 5s Pause?"
  bool Homing = false;                  // CheckBox3: "G28 Homing vor Start"
  bool AcceptNarrowGaps = false;        // rings are written although some copper cannot be parted
};

// The inputs of one run: the settings, the machine values and the scan.
// Texts are bytes, written to the file exactly as given.
struct TGCodeJob : TJobSettings {
  std::string OffsetXText;              // Edit15: X offset after homing, mm (integer)
  std::string OffsetYText;              // Edit16: Y offset after homing, mm (integer)
  std::string OffsetZText;              // Edit14: Z position after homing, written as typed
  std::string LaserSpeedText;           // Edit10: feed of the working moves, mm/s
  std::string RapidSpeedText;           // Edit11: feed of the returns, mm/s
  std::string ZSpeedText;               // Edit17: feed of the Z move after homing, mm/s
  std::string ThresholdText;            // Edit8: RGB switching threshold
  std::string LaserOnText;              // Edit12: command that switches the tool on
  std::string LaserOffText;             // Edit13: command that switches the tool off
  std::string MaxAccelerationText;      // Edit19: a complete G-code line for the header
  std::string DefaultAccelerationText;  // Edit18: a complete G-code line for the header
  // Controller profile and raster path, optional keys without a window field;
  // empty texts give the classic program (controller_profile.h).
  std::string ControllerText;           // "Steuerung:" classic, grbl, marlin, linuxcnc
  std::string LaserPowerText;           // "Laserleistung:" S of the working moves, or a share "80 %"
  std::string MaxPowerText;             // "Maximalleistung:" S of full power
  std::string BidirectionalText;        // "Beidseitig scannen:" ja, nein
  std::string TrimText;                 // "Zeilen kuerzen:" ja, nein
  std::string RapidGapText;             // "Eilgang ab Luecke:" mm
  std::string OverscanText;             // "Ueberlauf:" mm
  std::string BridgeText;               // "Bruecke bis:" mm
  std::string MirrorText;               // "Spiegeln:" ja, nein: X mirrored for a bottom layer (placement.h)
  std::string OrderText;                // "Reihenfolge:" Bänder, Zeilen (raster_order.h)
  std::string LineIntervalText;         // "Zeilenabstand:" mm between two lines (interval_job.h)
  // Isolation rings in place of the raster, optional keys (isolation_values.h).
  std::string IsolationText;            // "Isolation:" rings, 0 ... 20
  std::string BeamText;                 // "Strahlbreite:" mm
  std::string MillDirectionText;        // "Fraesrichtung:" gegenlauf, gleichlauf
  // A profile's Z mode as a mill works, optional keys (mill_values.h).
  std::string CutDepthText;             // "Frästiefe:" Z of the cut, mm below 0
  std::string SafeHeightText;           // "Sicherheitshöhe:" Z of every travel, mm above 0
  std::string SpindleSpeedText;         // "Spindeldrehzahl:" S of M3
  std::string SpinUpText;               // "Anlaufzeit:" s for the spindle to reach its speed
  std::int32_t Width = 0;               // pixel columns the scan covers
  std::int32_t Height = 0;              // pixel lines the scan covers
  double PitchX = 0;                    // mm per pixel along X
  double PitchY = 0;                    // mm per pixel along Y
  TJobPicture Picture;                  // the pixels that are classed; outside reads white
  bool PictureLoaded = false;           // false: the run is refused, nothing is written
  // Set once Picture, its size and pitches are those of LineIntervalText.
  std::optional<TIntervalChange> IntervalChange;
  // Set when the order was chosen by the estimate (raster/fastest_plan.h):
  // the plan chosen and the runner-up, with their times, for the summary
  // and, as a comment, the program.
  std::string OrderChoice;
};

// The values a run derives from its job before the file is opened.
struct TGCodeValues {
  std::string MoveToOffset;   // "G01 X<OffsetXText> Y<OffsetYText>"
  std::int32_t Xo = 0;        // IntegerValue(OffsetXText)
  std::int32_t Yo = 0;        // IntegerValue(OffsetYText)
  std::string OutlineLeft;    // Xo - 2
  std::string OutlineBottom;  // Yo - 2
  std::string OutlineRight;   // Fixed2(Xo + WidthMm + 2)
  std::string OutlineTop;     // Fixed2(Yo + HeightMm + 2)
  std::string FeedLaser;      // mm/min
  std::string FeedRapid;      // mm/min
  std::string FeedZ;          // mm/min
  std::string CopperCommand;  // written before a segment over copper
  std::string FreeCommand;    // written before a segment over free area
  std::string ReturnCommand;  // written before the return at a line's end
};

TGCodeValues DeriveGCodeValues(const TGCodeJob& job);

}  // namespace leiterbahn
