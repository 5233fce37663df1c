/*
 * Checks how errors are worded for display: ErrorDisplayText appends a full stop only when the
 * last byte is above '.', and DisplayText gives a German out-of-memory text for allocation
 * failures and passes every other message through ErrorDisplayText.
 */
#include "io/error_display.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "io/file_access.h"
#include "io/user_texts.h"

namespace leiterbahn {
namespace {

TEST(ErrorDisplayText, AppendsAPointAfterCharactersAboveThePoint) {
  EXPECT_EQ(ErrorDisplayText("File not found"), "File not found.");
  EXPECT_EQ(ErrorDisplayText("Bitmap ist ungültig"), "Bitmap ist ungültig.");  // a UTF-8 byte is above 46
  EXPECT_EQ(ErrorDisplayText("I/O error 32"), "I/O error 32.");
  EXPECT_EQ(ErrorDisplayText("Pfad a/"), "Pfad a/.");  // "/" is 47
}

TEST(ErrorDisplayText, KeepsMessagesEndingAtOrBelowThePoint) {
  EXPECT_EQ(ErrorDisplayText(""), "");
  EXPECT_EQ(ErrorDisplayText("Fertig."), "Fertig.");
  EXPECT_EQ(ErrorDisplayText("Fehler (Zeile 3)"), "Fehler (Zeile 3)");
  EXPECT_EQ(ErrorDisplayText("a-"), "a-");
  EXPECT_EQ(ErrorDisplayText("a "), "a ");
}

// Both front ends show every error through DisplayText.
TEST(DisplayText, WordsOutOfMemoryInGermanAndEveryOtherErrorByItsMessage) {
  // std::bad_array_new_length derives from std::bad_alloc, so it gets the same text.
  EXPECT_EQ(DisplayText(std::bad_alloc()), "Nicht genügend Arbeitsspeicher.");
  EXPECT_EQ(DisplayText(std::bad_array_new_length()), "Nicht genügend Arbeitsspeicher.");
  EXPECT_EQ(DisplayText(EInOutError(2)), "File not found.");
  EXPECT_EQ(DisplayText(std::runtime_error("Fehler (Zeile 3)")), "Fehler (Zeile 3)");
}

}  // namespace
}  // namespace leiterbahn
