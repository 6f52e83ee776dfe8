/*
 * Checks conversion between GBK bytes and QString, including failures in both directions.
 */
#include "qtsupport/QtGbk.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace plc {
namespace {

TEST(QtGbkTest, ConvertsBothWaysAndRefusesWhatGbkLacks) {
    const QString text = FromGbk("运行目标机");
    EXPECT_EQ(text, QString::fromUtf8("\xE8\xBF\x90\xE8\xA1\x8C\xE7\x9B\xAE\xE6\xA0\x87\xE6\x9C\xBA"));
    EXPECT_EQ(ToGbk(text), std::optional<std::string>("运行目标机"));
    // An emoji has no GBK code, so the result is nullopt.
    EXPECT_EQ(ToGbk(QString::fromUtf8("\xF0\x9F\x98\x80")), std::nullopt);
    // A lead byte without its second byte becomes the replacement character.
    EXPECT_EQ(FromGbk("\x81"), QString(QChar(0xFFFD)));
}

}  // namespace
}  // namespace plc
