#include "error_display.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace leiterbahn
