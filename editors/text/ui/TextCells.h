#pragma once
// The characters of a line of GBK text as the view and the printing draw
// them: each with the column it starts at and its width in cells (two for a
// double-byte character); invalid bytes and control bytes show as U+FFFD
// and keep their columns.

#include <QChar>
#include <QString>

#include <string_view>

#include "platform/Gbk.h"
#include "qtsupport/QtGbk.h"

namespace plc {

template <typename Fn>
void ForEachChar(std::string_view line, size_t from, size_t to, Fn&& fn) {
    size_t i = from;
    while (i < to && i < line.size()) {
        const auto c = static_cast<unsigned char>(line[i]);
        const size_t width = (IsGbkLeadByte(c) && i + 1 < line.size()) ? 2 : 1;
        QString text;
        if (c < 32 || c == 127) {
            text = QChar(0xFFFD);
        } else {
            text = FromGbk(line.substr(i, width));
            if (text.isEmpty()) text = QChar(0xFFFD);
        }
        fn(static_cast<int>(i), text, static_cast<int>(width));
        i += width;
    }
}

}  // namespace plc
