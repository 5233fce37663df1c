// A board's files as one picture: the frame (outline or extent and margin),
// the drill marks, the same board from the child process, and the files the
// library gives up on.
#include "picture/board_reader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/gerber_fixtures.h"
#include "support/temp_folder.h"

namespace leiterbahn {
namespace {

using testing_support::At;
using testing_support::CellsOffTheGeometry;
using testing_support::ExcellonText;
using testing_support::GerberText;
using testing_support::TTempFolder;
using testing_support::WriteFileBytes;

// A pad of 4 x 2 mm at (5, 5) and a disc of 2 mm at (12, 5): the extent is 3 ... 13 by 4 ... 6 mm.
std::string TwoPads() {
  return GerberText("MM", "%ADD10R,4.0X2.0*%\n%ADD11C,2.0*%\nD10*\n" + At(5, 5) + "D03*\nD11*\n" + At(12, 5) +
                              "D03*\n");
}

// A line of 0.2 mm around 0 ... 20 by 0 ... 10 mm: the extent is -0.1 ... 20.1 by -0.1 ... 10.1 mm.
std::string Outline() {
  return GerberText("MM", "%ADD10C,0.2*%\nD10*\n" + At(0, 0) + "D02*\nG01*\n" + At(20, 0) + "D01*\n" +
                              At(20, 10) + "D01*\n" + At(0, 10) + "D01*\n" + At(0, 0) + "D01*\n");
}

// A hole of 0.8 mm in each pad, and one of 1.2 mm outside the copper.
std::string Holes() { return ExcellonText("T1C0.800\nT2C1.200\n", "T1\nX5.0Y5.0\nX12.0Y5.0\nT2\nX16.0Y8.0\n"); }

TBoardRequest RequestFor(const std::string& layer, std::int32_t dpi = kDefaultGerberDpi) {
  TBoardRequest request;
  request.Layer = layer;
  request.Dpi = dpi;
  return request;
}

TBoardRequest WithDrill(TBoardRequest request, const std::string& drill) {
  request.Drill = drill;
  return request;
}

class BoardReaderTest : public testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder_.File(name);
    WriteFileBytes(path, text);
    return path;
  }
  TTempFolder folder_;
};

TEST_F(BoardReaderTest, WithoutOutlineTheFrameIsTheExtentAndTheMargin) {
  const TBoardRequest request = RequestFor(Write("f.gbr", TwoPads()), 600);
  const TBoardPicture board = ReadBoard(request);
  EXPECT_NEAR(board.Frame.LeftMm, 1, 1e-6);
  EXPECT_NEAR(board.Frame.BottomMm, 2, 1e-6);
  // 14 x 6 mm at 600 dpi: 330.7 x 141.7 cells, whole cells up.
  EXPECT_EQ(board.Frame.Width, 331);
  EXPECT_EQ(board.Frame.Height, 142);
  EXPECT_EQ(FrameText(board.Frame), "Rahmen 14.01 x 6.01 mm ab X 1.00, Y 2.00 mm");
  EXPECT_EQ(CellsOffTheGeometry(*board.Classes, board.Frame,
                                [](double x, double y) {
                                  return (std::abs(x - 5) <= 2 && std::abs(y - 5) <= 1) ||
                                         std::hypot(x - 12, y - 5) <= 1;
                                }),
            0);
}

TEST_F(BoardReaderTest, TheOutlineGivesTheFrameOfEveryLayer) {
  const std::string outline = Write("edge.gbr", Outline());
  TBoardRequest front = RequestFor(Write("f.gbr", TwoPads()));
  TBoardRequest back = RequestFor(Write("b.gbr", GerberText("MM", "%ADD10C,1.0*%\nD10*\n" + At(18, 9) + "D03*\n")));
  front.Outline = back.Outline = outline;
  const TBoardPicture top = ReadBoard(front);
  const TBoardPicture bottom = ReadBoard(back);
  EXPECT_NEAR(top.Frame.LeftMm, -0.1, 1e-6);
  EXPECT_NEAR(top.Frame.BottomMm, -0.1, 1e-6);
  EXPECT_EQ(top.Frame.Width, 955);  // 20.2 mm at 1200 dpi, 954.3 cells, and no margin
  EXPECT_EQ(top.Frame.LeftMm, bottom.Frame.LeftMm);
  EXPECT_EQ(top.Frame.BottomMm, bottom.Frame.BottomMm);
  EXPECT_EQ(top.Frame.Width, bottom.Frame.Width);
  EXPECT_EQ(top.Frame.Height, bottom.Frame.Height);
}

TEST_F(BoardReaderTest, EachHoleLeavesAFreeDotOfTheMarksDiameter) {
  for (const std::int32_t dpi : {600, 1200}) {
    for (const TDrillMark mark : {TDrillMark{false, 0.4}, TDrillMark{true, 0}, TDrillMark{false, 0}}) {
      SCOPED_TRACE(std::to_string(dpi) + " dpi, mark " + std::to_string(mark.DiameterMm));
      TBoardRequest request = WithDrill(RequestFor(Write("f.gbr", TwoPads()), dpi), Write("d.drl", Holes()));
      request.Mark = mark;
      const TBoardPicture board = ReadBoard(request);
      ASSERT_EQ(board.Holes.size(), 3u);
      // The third hole lies outside the frame (16, 8 beyond 15 x 8): no mark.
      EXPECT_EQ(board.Marks, mark.WholeHole || mark.DiameterMm > 0 ? 2 : 0);
      const double r = mark.WholeHole ? 0.4 : mark.DiameterMm / 2;
      EXPECT_EQ(CellsOffTheGeometry(*board.Classes, board.Frame,
                                    [r](double x, double y) {
                                      const bool pad = (std::abs(x - 5) <= 2 && std::abs(y - 5) <= 1) ||
                                                       std::hypot(x - 12, y - 5) <= 1;
                                      return pad && std::hypot(x - 5, y - 5) > r && std::hypot(x - 12, y - 5) > r;
                                    }),
                0);
    }
  }
}

TEST_F(BoardReaderTest, TheChildProcessGivesTheSameBoard) {
  const TBoardRequest request = WithDrill(RequestFor(Write("f.gbr", TwoPads()), 600), Write("d.drl", Holes()));
  const TBoardPicture here = ReadBoard(request);
  const TBoardPicture apart = ReadBoardApart(request);
  EXPECT_EQ(apart.Frame.Width, here.Frame.Width);
  EXPECT_EQ(apart.Frame.Height, here.Frame.Height);
  EXPECT_EQ(apart.Frame.LeftMm, here.Frame.LeftMm);
  EXPECT_EQ(apart.Marks, here.Marks);
  ASSERT_EQ(apart.Holes.size(), here.Holes.size());
  EXPECT_EQ(apart.Holes[2].DiameterMm, here.Holes[2].DiameterMm);
  for (std::int32_t y = 0; y < here.Frame.Height; ++y)
    ASSERT_TRUE(apart.Classes->Row(y).SameClassesAs(here.Classes->Row(y), 0, here.Frame.Width)) << y;
}

TEST_F(BoardReaderTest, RefusalsNameTheFile) {
  const std::string layer = Write("f.gbr", TwoPads());
  const std::string drill = Write("d.drl", Holes());
  // An aperture of a macro that the file never defines ends the library's process.
  const std::string undefinedMacro =
      Write("macro.gbr", GerberText("MM", "%ADD12NOSUCH,0.25*%\nD12*\n" + At(1, 1) + "D03*\n"));
  // A pad, then a larger clear one over it.
  const std::string allClear = Write("clear.gbr", GerberText("MM", "%ADD10C,1.0*%\n%ADD11C,3.0*%\nD10*\n" +
                                                                       At(1, 1) + "D03*\n%LPC*%\nD11*\n" +
                                                                       At(1, 1) + "D03*\n"));
  struct TCase {
    TBoardRequest Request;
    std::string Message;
  };
  std::vector<TCase> cases = {
      {RequestFor(undefinedMacro), "Die Datei " + undefinedMacro + " lässt sich nicht lesen: libgerbv bricht an ihr ab"},
      {WithDrill(RequestFor(layer), undefinedMacro),
       "Die Datei " + undefinedMacro + " lässt sich nicht lesen: libgerbv bricht an ihr ab"},
      {RequestFor(drill), "Die Datei " + drill + " ist eine Bohrdatei, keine Gerber-Lage"},
      {WithDrill(RequestFor(layer), layer), "Die Datei " + layer + " ist keine Excellon-Bohrdatei"},
      {RequestFor(allClear), "Die Gerber-Datei " + allClear + " lässt im Rahmen kein Kupfer"},
      {RequestFor(layer, 100000),
       layer + " bei 100000 dpi: Das Bild ist zu groß: 55119 × 23623 Pixel (höchstens 268435456 Pixel)"},
  };
  // A drill file the library reads for ever (a fuzzer's find): the child is stopped.
  TBoardRequest endless = WithDrill(RequestFor(layer), Write("endless.drl", std::string(
      "M48\nMETRIC,TZ\nT1ETP\0\0\0TZ\nT1C0.800\nT2C1.200\n%\nG90\nG05\nT1\nX5.0Y5.0\nX10.0Y5.0\nT2\nX\n200\n%\n"
      "G90\nG05\nT1\nX5.0Y5.0\nX10.0Y", 112)));
  endless.Seconds = 1;
  cases.push_back({endless, "Die Datei " + folder_.File("endless.drl") +
                                " lässt sich nicht lesen: libgerbv kommt in 1 s nicht mit ihr zu Ende"});
  for (const TCase& c : cases) {
    try {
      ReadBoardApart(c.Request);
      ADD_FAILURE() << c.Message;
    } catch (const EBoardFileError& error) {
      EXPECT_EQ(error.what(), c.Message);
    }
  }
}

}  // namespace
}  // namespace leiterbahn
