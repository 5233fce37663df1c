// The order in which a controller profile's raster works the copper
// ("Reihenfolge:": in bands, band_plan.h, or line by line across the
// board) and the line interval it works it at ("Zeilenabstand:", mm
// between two laser lines, interval_job.h). The profiles work in bands
// unless "Reihenfolge: Zeilen" asks for rows; the classic program always
// works rows at the picture's own pitch and refuses both keys' other values.
//
//   job.ControllerText = "grbl";
//   RasterOrderOf(job);     // TRasterOrder::Bands
//   job.LineIntervalText = "0,08";
//   LineIntervalOf(job);    // 0.08
#pragma once

#include <optional>
#include <string_view>

#include "job/gcode_job.h"

namespace leiterbahn {

// The keys of "Parameter.ini"; each is optional.
inline constexpr const char* kOrderKeyName = "Reihenfolge:";
inline constexpr const char* kLineIntervalKeyName = "Zeilenabstand:";
// The widest free gap within a band's row that is crossed with the beam off
// instead of splitting the band (band_plan_bridges.h), mm; laser programs
// only: in Z-feed mode a bridge would lift the tool, so none is made there.
inline constexpr const char* kBridgeKeyName = "Bruecke bis:";

// The finest and the widest line interval, mm: below 0.01 mm the program's
// coordinates would no longer tell two lines apart, beyond 10 mm no trace
// survives.
inline constexpr double kMinLineIntervalMm = 0.01;
inline constexpr double kMaxLineIntervalMm = 10;

enum class TRasterOrder {
  Rows,   // line by line across the whole board (raster_paths.h)
  Bands,  // band by band, each along its own axis (band_raster.h)
  Auto,   // the quickest of rows and bands by the estimate (raster/fastest_plan.h)
};

// "Bänder" (UTF-8 or Latin-1, also "Baender"), "Zeilen" or "automatisch", without regard
// to case, blanks around ignored; nothing for an empty text. `name` is what
// a message calls the value ("Reihenfolge:" or "--order"). Throws
// EControllerValueError for any other text.
std::optional<TRasterOrder> ParseRasterOrder(std::string_view text, std::string_view name);

// A length in mm from kMinLineIntervalMm to kMaxLineIntervalMm, "0.08" or
// "0,08"; nothing for an empty text. Throws EControllerValueError otherwise.
std::optional<double> ParseLineInterval(std::string_view text, std::string_view name);

// The job's order: bands for a profile unless it asks for rows, rows for
// the classic program. Throws EControllerValueError for a bad value, and
// for bands asked of the classic program.
TRasterOrder RasterOrderOf(const TGCodeJob& job);

// A length in mm from 0 (no bridges) to kMaxPathLengthMm, "0.25" or "0,25";
// nothing for an empty text. Throws EControllerValueError otherwise.
std::optional<double> ParseBridgeLength(std::string_view text, std::string_view name);

// The job's bridge length, or nothing. Throws EControllerValueError for a
// bad value, and for a bridge asked of the classic program.
std::optional<double> BridgeLengthOf(const TGCodeJob& job);

// The job's line interval, or nothing. Throws EControllerValueError for a
// bad value, and for an interval asked of the classic program.
std::optional<double> LineIntervalOf(const TGCodeJob& job);

}  // namespace leiterbahn
