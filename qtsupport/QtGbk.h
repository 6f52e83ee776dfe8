#pragma once
// The one crossing between the system's GBK text and Qt's strings. Qt code
// never hands a non-ASCII char literal to Qt directly: it goes through
// FromGbk, and text typed by the user comes back through ToGbk.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace plc {

// GBK -> QString; bytes that are not GBK show as U+FFFD.
QString FromGbk(std::string_view gbk);

// QString -> GBK; nothing when the text holds a character that GBK lacks
// (such text is refused, never written as something else).
std::optional<std::string> ToGbk(const QString& text);

}  // namespace plc
