// Warnings about machine numbers that the lenient integer rule (IntegerValue)
// reads as another number than they show: "-10.5" as 10, "1e5" as 1,
// "99999999999999999999" wrapped round 32 bits. The program is written with
// the number read, as it always was; a front end shows the warnings so that
// nobody burns a board believing the text.
//
//   for (const TNumberWarning& w : NumberWarnings(fields))
//     std::puts(NumberWarningText(w, ValueName(w.Key->Key)).c_str());
//   // X-Offset "-10.5" wird als 10 gelesen: die Stellen nach dem Komma fallen weg und mit ihnen das Vorzeichen
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/number_text.h"
#include "job/parameter_file.h"

namespace leiterbahn {

struct TNumberWarning {
  const TParameterKey* Key = nullptr;  // the row of kParameterKeys the value belongs to
  std::string Text;                    // the value as it stands
  std::int32_t Value = 0;              // what IntegerValue makes of it
  TIntegerReading Reading = TIntegerReading::AsTyped;
};

// The values the generator reads with IntegerValue (speeds, threshold, X and
// Y offset) that it reads otherwise than they stand, in table order.
std::vector<TNumberWarning> NumberWarnings(const TParameterFields& values);

// `name` is what the text calls the value: "X-Offset" or "--offset-x".
std::string NumberWarningText(const TNumberWarning& warning, std::string_view name);

}  // namespace leiterbahn
