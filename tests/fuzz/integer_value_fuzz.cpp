// libFuzzer target: IntegerValue against a plain reference of its rule.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "io/number_text.h"
#include "support/integer_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (leiterbahn::IntegerValue(text) != leiterbahn::reference::IntegerValueReference(text)) std::abort();
  return 0;
}
