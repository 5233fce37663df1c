// A Gerber layer (RS-274X) or an Excellon drill file, read through
// libgerbv, and drawn into a picture's classes: a cell is copper exactly
// when its centre lies in the copper the layer leaves, after its dark and
// clear polarities, regions, arcs, aperture macros and step-and-repeat as
// the library reads them. This is the one file of the program that sees
// libgerbv. The library gives up on some malformed files by ending the
// process: board_reader.h reads the files of a run in a child process.
//
//   const TGerberFile layer = TGerberFile::Read("board-F_Cu.gbr");   // throws EBoardFileError
//   const TBoardFrame frame = FrameAround(layer.Extent(), kDefaultFrameMarginMm, 1200, "board-F_Cu.gbr");
//   TClassedPicture classes(frame.Width, frame.Height, TPixelClass::Free);
//   layer.Draw(frame, classes);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "picture/board_frame.h"
#include "picture/classed_picture.h"

namespace leiterbahn {

enum class TBoardFileKind {
  Gerber,  // a copper layer or an outline
  Drill,   // Excellon
};

// A hole of a drill file, at its centre on the board.
struct TDrillHole {
  double XMm = 0;
  double YMm = 0;
  double DiameterMm = 0;
  std::int32_t Tool = 0;  // the file's tool number
};

class TGerberFile {
 public:
  // Reads the file. Throws EBoardFileError, naming the file (and the line
  // where the library names one): neither Gerber nor Excellon, an error the
  // library reports (a truncated file lacks its end code), a Gerber layer
  // that draws nothing, a drill file without tools or holes.
  static TGerberFile Read(const std::string& path);

  TBoardFileKind Kind() const;
  // What the file draws, its apertures' size included.
  TBoardRect Extent() const;
  // Sets the cells of frame whose centre lies in the file's copper; the
  // others are left as they are. classes has the frame's size.
  void Draw(const TBoardFrame& frame, TClassedPicture& classes) const;
  // The holes of a drill file in the file's order; none for a Gerber layer.
  std::vector<TDrillHole> Holes() const;

 private:
  struct TParsed;
  explicit TGerberFile(std::shared_ptr<TParsed> parsed) : parsed_(std::move(parsed)) {}
  std::shared_ptr<TParsed> parsed_;
};

}  // namespace leiterbahn
