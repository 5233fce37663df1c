// Gerber layers drawn into classes against the geometry their files define,
// at 600 and 1200 dpi; the library's errors as the user's texts.
#include "picture/gerber_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/gerber_fixtures.h"
#include "support/temp_folder.h"

namespace leiterbahn {
namespace {

using testing_support::At;
using testing_support::CellsOffTheGeometry;
using testing_support::GerberText;
using testing_support::TCopperAt;
using testing_support::TTempFolder;
using testing_support::WriteFileBytes;

// Both edges count as inside, so a cell centre lying exactly on a shape's border is treated as
// copper.
bool InRect(double x, double y, double left, double bottom, double right, double top) {
  return x >= left && x <= right && y >= bottom && y <= top;
}
// The disc is closed: a point exactly r from the centre counts as inside.
bool InDisc(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) <= r; }

// Name labels the case in failure output, Text is a whole Gerber file, and Copper says in mm which
// points that file covers.
struct TShapeCase {
  const char* Name;
  std::string Text;
  TCopperAt Copper;
};

// Inch cases are checked in mm: the circle flashed at (0.2, 0.15) in becomes a disc about (5.08,
// 3.81) mm with radius 0.05 in = 1.27 mm.
constexpr double kMmPerInch = 25.4;

// Lines through the points, each a D01.
std::string Path(const std::vector<std::pair<double, double>>& points) {
  // A D01 draws from the current point, so the caller must first place the start with a D02.
  std::string text;
  for (const auto& [x, y] : points) text += At(x, y) + "D01*\n";
  return text;
}

// The test picks cases by index from Range(0, 8), so a case added here also needs that range
// widened.
std::vector<TShapeCase> ShapeCases() {
  return {
      {"RectangleInMm", GerberText("MM", "%ADD10R,4.0X2.0*%\nD10*\n" + At(5, 5) + "D03*\n"),
       [](double x, double y) { return InRect(x, y, 3, 4, 7, 6); }},
      {"CircleInInches", GerberText("IN", "%ADD11C,0.1*%\nD11*\n" + At(0.2, 0.15) + "D03*\n"),
       [](double x, double y) { return InDisc(x, y, 0.2 * kMmPerInch, 0.15 * kMmPerInch, 0.05 * kMmPerInch); }},
      {"RectangleInInches", GerberText("IN", "%ADD12R,0.2X0.1*%\nD12*\n" + At(0.2, 0.2) + "D03*\n"),
       [](double x, double y) { return InRect(x, y, 2.54, 3.81, 7.62, 6.35); }},
      // A stroke of 0.5 mm along the upper half of a circle of radius 3 about (5, 5), counterclockwise.
      {"Arc", GerberText("MM", "%ADD13C,0.5*%\nD13*\nG75*\n" + At(8, 5) + "D02*\nG03*\n" + At(2, 5) +
                                   "I-3000000J0D01*\nG01*\n"),
       [](double x, double y) {
         // The upper half is a band 0.25 mm either side of radius 3, which is half the 0.5 mm
         // aperture.
         if (y >= 5) return std::abs(std::hypot(x - 5, y - 5) - 3) <= 0.25;
         // Below Y = 5 only the round ends of the stroke show: discs of radius 0.25 at the start
         // (8, 5) and the end (2, 5).
         return InDisc(x, y, 8, 5, 0.25) || InDisc(x, y, 2, 5, 0.25);
       }},
      // The hole is cut in: the contour runs in from the outer edge along Y = 5, around the hole and back out.
      {"RegionWithHole", GerberText("MM", "G36*\n" + At(1, 1) + "D02*\nG01*\n" + Path({{9, 1}, {9, 9}, {1, 9}, {1, 5},
                                                                                  {4, 5}, {4, 6}, {6, 6}, {6, 4},
                                                                                  {4, 4}, {4, 5}, {1, 5}, {1, 1}}) +
                                              "G37*\n"),
       [](double x, double y) { return InRect(x, y, 1, 1, 9, 9) && !InRect(x, y, 4, 4, 6, 6); }},
      {"ClearPolarity", GerberText("MM", "%ADD10R,6.0X6.0*%\n%ADD11C,2.0*%\nD10*\n" + At(5, 5) +
                                             "D03*\n%LPC*%\nD11*\n" + At(5, 5) + "D03*\n"),
       [](double x, double y) { return InRect(x, y, 2, 2, 8, 8) && !InDisc(x, y, 5, 5, 1); }},
      // A disc of 3 mm with a hole of 1 mm: the macro's second circle has exposure off.
      {"ApertureMacro", GerberText("MM", "%AMDONUT*1,1,3.0,0,0*1,0,1.0,0,0*%\n%ADD20DONUT*%\nD20*\n" +
                                             At(5, 5) + "D03*\n"),
       [](double x, double y) { return InDisc(x, y, 5, 5, 1.5) && !InDisc(x, y, 5, 5, 0.5); }},
      // A square of 1 mm at (1.5, 1.5), three across 3 mm apart and two up 4 mm apart.
      {"StepAndRepeat", GerberText("MM", "%ADD10R,1.0X1.0*%\n%SRX3Y2I3.0J4.0*%\nD10*\n" + At(1.5, 1.5) +
                                             "D03*\n%SR*%\n"),
       [](double x, double y) {
         // Copy i is shifted 3 mm across and copy j 4 mm up: i = 2, j = 1 gives the square 7..8 by
         // 5..6.
         for (int i = 0; i < 3; ++i)
           for (int j = 0; j < 2; ++j)
             if (InRect(x, y, 1 + 3 * i, 1 + 4 * j, 2 + 3 * i, 2 + 4 * j)) return true;
         return false;
       }},
  };
}

// Each parameter pairs an index into ShapeCases() with a resolution in dpi.
class GerberDrawingTest : public testing::TestWithParam<std::tuple<std::size_t, std::int32_t>> {};

TEST_P(GerberDrawingTest, DrawnCellsAreTheGeometrysCells) {
  const auto [index, dpi] = GetParam();
  // The case list is rebuilt for every test and copied out by index.
  const TShapeCase shape = ShapeCases()[index];
  SCOPED_TRACE(shape.Name);
  TTempFolder folder;
  const std::string path = folder.File("layer.gbr");
  WriteFileBytes(path, shape.Text);
  const TGerberFile layer = TGerberFile::Read(path);
  ASSERT_EQ(layer.Kind(), TBoardFileKind::Gerber);
  const TBoardFrame frame = FrameAround({0, 0, 10, 10}, 0, dpi, path);
  // Every cell starts Free, so every Copper cell afterwards was drawn by Draw.
  TClassedPicture classes(frame.Width, frame.Height, TPixelClass::Free);
  layer.Draw(frame, classes);
  // No cell may disagree with the case's Copper predicate at this resolution.
  EXPECT_EQ(CellsOffTheGeometry(classes, frame, shape.Copper), 0);
  // The geometry is there at all: the cell at the first copper centre found is drawn.
  std::int64_t copper = 0;
  // A blank picture could also match shapes by chance, so the copper cells are counted to rule
  // that out. At 600 dpi a 1 mm square is about 23.6 cells across, about 558 cells, well above the
  // 100 required.
  for (std::int32_t row = 0; row < frame.Height; ++row)
    for (std::int32_t column = 0; column < frame.Width; ++column)
      copper += classes.Row(row).At(column) == TPixelClass::Copper;
  EXPECT_GT(copper, 100);
}

// Eight shapes at two resolutions make sixteen tests.
INSTANTIATE_TEST_SUITE_P(Shapes, GerberDrawingTest,
                         testing::Combine(testing::Range<std::size_t>(0, 8), testing::Values(600, 1200)));

// A frame of several tiles: 120 x 60 mm at 1800 dpi is 8504 x 4252 cells, two
// tiles across and three down. A disc sits on the corner where four tiles meet
// (column 8192, row 2048), a stroke runs across all of them.
TEST(GerberFileTest, TilesJoinWithoutSeams) {
  TTempFolder folder;
  const std::string path = folder.File("layer.gbr");
  // Column 8192 at 1800 dpi is 8192 × 25.4 / 1800 ≈ 115.60 mm from the left.
  const double cornerX = 8192 * 25.4 / 1800;
  // Rows count down from the top while Gerber Y grows upward, so row 2048 is 60 − 28.90 ≈ 31.10
  // mm.
  const double cornerY = 60 - 2048 * 25.4 / 1800;
  WriteFileBytes(path, GerberText("MM", "%ADD10C,6.0*%\n%ADD11C,0.4*%\nD10*\n" + At(cornerX, cornerY) +
                                            "D03*\nD11*\n" + At(1, 30) + "D02*\nG01*\n" + At(119, 32) + "D01*\n"));
  const TBoardFrame frame = FrameAround({0, 0, 120, 60}, 0, 1800, path);
  // Here 120 mm × 1800 / 25.4 ≈ 8503.9 and 60 mm gives ≈ 4251.97, so the frame comes to 8504 ×
  // 4252 cells.
  ASSERT_EQ(frame.Width, 8504);
  ASSERT_EQ(frame.Height, 4252);
  TClassedPicture classes(frame.Width, frame.Height, TPixelClass::Free);
  TGerberFile::Read(path).Draw(frame, classes);
  EXPECT_EQ(CellsOffTheGeometry(classes, frame,
                                [&](double x, double y) {
                                  // The 6.0 mm aperture flashed at the corner gives a disc of
                                  // radius 3.
                                  if (InDisc(x, y, cornerX, cornerY, 3)) return true;
                                  // The stroke: within 0.2 mm of the segment from (1, 30) to (119, 32).
                                  const double t = std::clamp(((x - 1) * 118 + (y - 30) * 2) / (118.0 * 118 + 4), 0.0, 1.0);
                                  return std::hypot(x - (1 + 118 * t), y - (30 + 2 * t)) <= 0.2;
                                }),
            0);
}

TEST(GerberFileTest, ExtentIsWhatTheLayerDraws) {
  TTempFolder folder;
  const std::string path = folder.File("layer.gbr");
  // The extent covers the flashed rectangle's area, not only its flash point: 4 × 2 about (5, 5)
  // spans 3..7 by 4..6.
  WriteFileBytes(path, GerberText("MM", "%ADD10R,4.0X2.0*%\nD10*\n" + At(5, 5) + "D03*\n"));
  const TBoardRect extent = TGerberFile::Read(path).Extent();
  EXPECT_NEAR(extent.LeftMm, 3, 1e-6);
  EXPECT_NEAR(extent.BottomMm, 4, 1e-6);
  EXPECT_NEAR(extent.RightMm, 7, 1e-6);
  EXPECT_NEAR(extent.TopMm, 6, 1e-6);
}

TEST(GerberFileTest, DrillFileGivesItsHolesWithTheirTools) {
  TTempFolder folder;
  const std::string path = folder.File("board.drl");
  // The header defines tool T1 as 0.8 mm and T2 as 1.2 mm. Each coordinate in the body takes the
  // tool last selected, so the first two holes use T1 and the third uses T2.
  WriteFileBytes(path, testing_support::ExcellonText("T1C0.800\nT2C1.200\n",
                                                     "T1\nX5.0Y5.0\nX10.0Y5.0\nT2\nX7.5Y20.0\n"));
  const TGerberFile drill = TGerberFile::Read(path);
  ASSERT_EQ(drill.Kind(), TBoardFileKind::Drill);
  const std::vector<TDrillHole> holes = drill.Holes();
  // Holes are expected in file order, each with its own tool's diameter.
  ASSERT_EQ(holes.size(), 3u);
  EXPECT_NEAR(holes[0].XMm, 5, 1e-6);
  EXPECT_NEAR(holes[0].YMm, 5, 1e-6);
  EXPECT_NEAR(holes[0].DiameterMm, 0.8, 1e-6);
  EXPECT_NEAR(holes[1].XMm, 10, 1e-6);
  EXPECT_EQ(holes[0].Tool, holes[1].Tool);
  EXPECT_NEAR(holes[2].YMm, 20, 1e-6);
  EXPECT_NEAR(holes[2].DiameterMm, 1.2, 1e-6);
  EXPECT_NE(holes[2].Tool, holes[0].Tool);
}

// Message is the expected end of the error text, and any %P in it stands for the file's path.
struct TRefusal {
  const char* Name;
  std::string Bytes;
  std::string Message;  // after the file's path
};

TEST(GerberFileTest, BadFilesAreRefusedNamingTheFile) {
  // Cutting the last five characters off this valid file is what the Truncated case relies on to
  // give the missing end-code error.
  const std::string full = GerberText("MM", "%ADD10R,4.0X2.0*%\nD10*\n" + At(5, 5) + "D03*\n");
  const std::vector<TRefusal> refusals = {
      {"Neither", "just some text\n", " ist weder ein BMP-Bild noch eine Gerber- oder Excellon-Datei"},
      {"Truncated", full.substr(0, full.size() - 5),
       " ist fehlerhaft oder unvollständig (libgerbv: Missing Gerber EOF code in file \"%P\")"},
      {"NoCopper", GerberText("MM", "%ADD10R,4.0X2.0*%\n"), " enthält kein Kupfer"},
      {"DrillWithoutTools", "M48\nMETRIC,TZ\n%\nG90\nG05\nT1\nX5.0Y5.0\nM30\n",
       " ist fehlerhaft oder unvollständig, Zeile 6 (libgerbv: Tool 01 used without being defined at line 6 in file "
       "\"%P\")"},
  };
  for (const TRefusal& refusal : refusals) {
    SCOPED_TRACE(refusal.Name);
    // Each refusal gets a fresh folder, so no file from an earlier case stays behind.
    TTempFolder folder;
    const std::string path = folder.File("bad.gbr");
    WriteFileBytes(path, refusal.Bytes);
    std::string message = refusal.Message;
    // Only the first %P is replaced, and each message holds at most one.
    if (const auto at = message.find("%P"); at != std::string::npos) message.replace(at, 2, path);
    try {
      // Read must throw EBoardFileError: a normal return is reported as a failure, and any other
      // exception type escapes and fails the test.
      TGerberFile::Read(path);
      ADD_FAILURE() << "read";
    } catch (const EBoardFileError& error) {
      const std::string text = error.what();
      // The path may appear anywhere in the text, while the library's message must end it.
      EXPECT_NE(text.find(path), std::string::npos) << text;
      EXPECT_TRUE(text.ends_with(message)) << text;
    }
  }
}

}  // namespace
}  // namespace leiterbahn
