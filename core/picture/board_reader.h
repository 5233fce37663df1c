// A board's CAD files as one picture: a copper layer drawn into its
// classes in the board's frame (the outline's extent, or the layer's own
// extent and a margin), with the holes of a drill file marked in it. This
// is what a Gerber layer gives the job where a BMP load gives the picture's
// classes and its scale.
//
// libgerbv ends the process on some malformed files, so ReadBoardApart
// reads them in a child process: a file the library cannot read is an
// error that names it, never the end of the run.
//
//   TBoardRequest request;
//   request.Layer = "board-F_Cu.gbr";
//   request.Outline = "board-Edge_Cuts.gbr";
//   const TBoardPicture board = ReadBoardApart(request);   // throws EBoardFileError
//   board.Classes->Width() == board.Frame.Width;
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/bmp_reader.h"
#include "picture/board_frame.h"
#include "picture/classed_picture.h"
#include "picture/drill_marks.h"
#include "picture/gerber_file.h"
#include "picture/picture_loader.h"

namespace leiterbahn {

struct TBoardRequest {
  std::string Layer;                   // the copper layer (Gerber)
  std::optional<std::string> Outline;  // a Gerber file whose extent is the frame
  std::optional<std::string> Drill;    // an Excellon file whose holes are marked
  std::int32_t Dpi = kDefaultGerberDpi;
  double MarginMm = kDefaultFrameMarginMm;  // around the layer, without an outline
  TDrillMark Mark;
  std::int64_t MaxPixels = kMaxBmpPixels;  // the frame's cap (a smaller one keeps fuzzing fast)
  // How long the child may read and draw: libgerbv loops for ever on some
  // malformed files.
  unsigned Seconds = 120;
};

struct TBoardPicture {
  TBoardFrame Frame;
  std::shared_ptr<TClassedPicture> Classes;  // never null
  std::vector<TDrillHole> Holes;             // of the drill file, in its order
  std::int32_t Marks = 0;                    // holes whose mark lies in the frame
};

// Whether a file's first bytes (up to kBoardTextHead of them) are those of a
// CAD file rather than a picture: text, not empty, and not beginning with
// the "B" of a BMP's signature (no Gerber or Excellon file does). Which
// text it is the library decides.
inline constexpr std::size_t kBoardTextHead = 512;
bool IsBoardText(std::string_view head);

// The resolution a layer is drawn at from the parameter file's
// "Gerber-Aufloesung:": kDefaultGerberDpi for an empty text; throws
// EBoardFileError for one that is no whole number from 1 to 100000.
inline constexpr const char* kGerberDpiKeyName = "Gerber-Aufloesung:";
std::int32_t GerberDpiOf(const std::string& keyText);

// Whether the file at path is a regular file whose first bytes are
// IsBoardText; false for a pipe, a device or a file that cannot be read
// (the BMP reader reads those and names their errors).
bool IsBoardFile(const std::string& path);

// In this process. Throws EBoardFileError naming the file: what
// TGerberFile::Read refuses, a drill file given as the layer, a layer that
// leaves no copper cell in the frame, a frame too large (FrameAround).
TBoardPicture ReadBoard(const TBoardRequest& request);

// The same in a child process; also refuses a file the library ends the
// child on, or reads for longer than request.Seconds. std::bad_alloc when
// the classes cannot be had.
TBoardPicture ReadBoardApart(const TBoardRequest& request);

// A board's picture as a load leaves it (picture_loader.h): the loaded
// picture and the preview in 24 bits, copper black and free white, at the
// frame's resolution; the scale in true millimetres whatever the unit
// choice, since the files give them. Read in a child process. Without
// withPreview the preview is left as it was (the converter keeps one picture).
TBoardPicture LoadBoardPicture(const TBoardRequest& request, TPictureState& state, bool withPreview = true);

// The resolution field a BMP of the board's picture carries: pixels per
// metre, its low 16 bits.
std::uint16_t ResolutionFieldOf(const TBoardFrame& frame);
// The scale of the board's picture (true millimetres).
TScaleInfo ScaleOf(const TBoardFrame& frame);

}  // namespace leiterbahn
