/*
 * Both conversions go through UTF-8: the platform codec handles GBK, and Qt handles the step to
 * and from QString.
 */
#include "qtsupport/QtGbk.h"

#include <QByteArray>

#include "platform/Gbk.h"

namespace plc {

QString FromGbk(std::string_view gbk) { return QString::fromStdString(GbkToUtf8Lossy(gbk)); }

std::optional<std::string> ToGbk(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToGbk(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

}  // namespace plc
