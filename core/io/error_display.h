// How an error's message is worded when it is shown to the user, by the
// window's error display and by the converter on standard error alike: the
// message with a "." appended when it is not empty and the code of its last
// character is above 46 (the code of "."), so a message that already ends in
// "." or ")" stays as it is.
//
//   ErrorDisplayText("File not found")   -> "File not found."
//   ErrorDisplayText("Fehler (Zeile 3)") -> "Fehler (Zeile 3)"
#pragma once

#include <string>
#include <string_view>

namespace leiterbahn {

inline std::string ErrorDisplayText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace leiterbahn
