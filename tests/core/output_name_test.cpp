#include "output_name.h"

#include <gtest/gtest.h>

#include <string>

namespace leiterbahn {
namespace {

struct TOutputNameCase {
  const char* Picture;
  const char* Output;
};

class OutputNameRule : public ::testing::TestWithParam<TOutputNameCase> {};

TEST_P(OutputNameRule, CutsOnlyTheFileNameAtItsFirstDot) {
  EXPECT_EQ(OutputNameFor(GetParam().Picture), GetParam().Output);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OutputNameRule,
    ::testing::Values(
        // Folders without a dot: the same result as cutting the whole path.
        TOutputNameCase{"/home/a/top.bmp", "/home/a/top.gcode"}, TOutputNameCase{"top.bmp", "top.gcode"},
        TOutputNameCase{"PCB-Demo.BMP", "PCB-Demo.gcode"},
        // Dotted and hidden folders keep the output beside the picture.
        TOutputNameCase{"/home/a/Platinen v1.2/top.bmp", "/home/a/Platinen v1.2/top.gcode"},
        TOutputNameCase{"/home/a/.local/top.bmp", "/home/a/.local/top.gcode"},
        TOutputNameCase{"./Rev.2/../Rev.3/top.bmp", "./Rev.2/../Rev.3/top.gcode"},
        // Names with several dots lose everything from the first one on.
        TOutputNameCase{"/daten/top.layer.v2.bmp", "/daten/top.gcode"},
        TOutputNameCase{"/daten.x/top..bmp", "/daten.x/top.gcode"},
        // A name without a dot gets ".gcode" appended, also in a dotted folder.
        TOutputNameCase{"/daten/Platine", "/daten/Platine.gcode"},
        TOutputNameCase{"/home/a/.config/Platine", "/home/a/.config/Platine.gcode"},
        TOutputNameCase{"Platine", "Platine.gcode"},
        // Nothing before the first dot of the name leaves only the extension.
        TOutputNameCase{"/daten/.bmp", "/daten/.gcode"}, TOutputNameCase{"", ".gcode"},
        TOutputNameCase{"/daten/", "/daten/.gcode"}));

}  // namespace
}  // namespace leiterbahn
