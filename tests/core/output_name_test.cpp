#include "job/output_name.h"

#include <gtest/gtest.h>

#include <string>

namespace leiterbahn {
namespace {

struct TOutputNameCase {
  const char* Picture;
  const char* Output;
};

const TOutputNameCase kPaths[] = {
    // Folders without a dot: the same result as cutting the whole path.
    {"/home/a/top.bmp", "/home/a/top.gcode"},
    {"top.bmp", "top.gcode"},
    {"PCB-Demo.BMP", "PCB-Demo.gcode"},
    // Dotted and hidden folders keep the output beside the picture.
    {"/home/a/Platinen v1.2/top.bmp", "/home/a/Platinen v1.2/top.gcode"},
    {"/home/a/.local/top.bmp", "/home/a/.local/top.gcode"},
    {"./Rev.2/../Rev.3/top.bmp", "./Rev.2/../Rev.3/top.gcode"},
    // Names with several dots lose everything from the first one on.
    {"/daten/top.layer.v2.bmp", "/daten/top.gcode"},
    {"/daten.x/top..bmp", "/daten.x/top.gcode"},
    // A name without a dot gets ".gcode" appended, also in a dotted folder.
    {"/daten/Platine", "/daten/Platine.gcode"},
    {"/home/a/.config/Platine", "/home/a/.config/Platine.gcode"},
    {"Platine", "Platine.gcode"},
    // Nothing before the first dot of the name leaves only the extension.
    {"/daten/.bmp", "/daten/.gcode"},
    {"", ".gcode"},
    {"/daten/", "/daten/.gcode"},
};

class OutputNameRule : public ::testing::TestWithParam<TOutputNameCase> {};

TEST_P(OutputNameRule, CutsOnlyTheFileNameAtItsFirstDot) {
  EXPECT_EQ(OutputNameFor(GetParam().Picture), GetParam().Output);
}

INSTANTIATE_TEST_SUITE_P(Paths, OutputNameRule, ::testing::ValuesIn(kPaths));

}  // namespace
}  // namespace leiterbahn
