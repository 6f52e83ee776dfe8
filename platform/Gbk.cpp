/*
 * Converts text between UTF-8 and GBK with iconv, and finds character boundaries in GBK bytes. The
 * conversions share Convert, whose replacement argument decides whether bad input is refused or
 * patched. The boundary functions do without iconv and walk from the start of the text, because a
 * trail byte cannot be told from a character by looking at it alone.
 */
#include "platform/Gbk.h"

#include <cerrno>
#include <iconv.h>

namespace plc {
namespace {

// Converts with iconv; strict mode fails on the first bad sequence, lossy mode
// puts a replacement in its place and skips one byte.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in,
                                   const char* replacement) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    bool ok = true;
    while (srcLeft > 0) {
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            // resize may move the buffer, so the write position is kept as an offset and dst is
            // rebuilt from it. iconv has already moved src past what it converted, so the loop
            // resumes there.
            size_t used = out.size() - dstLeft;
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL (a truncated sequence at the end).
        if (!replacement) {
            ok = false;
            break;
        }
        size_t used = out.size() - dstLeft;
        std::string_view rep(replacement);
        if (dstLeft < rep.size()) {
            out.resize(out.size() * 2 + rep.size());
            dst = out.data() + used;
            dstLeft = out.size() - used;
        }
        out.replace(used, rep.size(), rep);
        dst += rep.size();
        dstLeft -= rep.size();
        ++src;
        --srcLeft;
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
    return Convert("GBK", "UTF-8", utf8, nullptr);
}

std::optional<std::string> GbkToUtf8(std::string_view gbk) {
    return Convert("UTF-8", "GBK", gbk, nullptr);
}

std::string GbkToUtf8Lossy(std::string_view gbk) {
    auto r = Convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD");
    return r ? *r : std::string();
}

size_t GbkCutLength(std::string_view text, size_t maxBytes) {
    size_t i = 0;
    while (i < text.size()) {
        // A lead byte at the very end has no partner and counts as one byte wide.
        size_t width = (IsGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
        // For the bytes 41 B0 A1 and maxBytes 2, the pair would end at 3, so the answer is 1.
        if (i + width > maxBytes) break;
        i += width;
    }
    return i;
}

GbkBoundaries GbkCharBoundaries(std::string_view line, size_t column) {
    if (column > line.size()) column = line.size();
    size_t previous = 0;
    size_t i = 0;
    while (i < line.size()) {
        size_t width = (IsGbkLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size()) ? 2 : 1;
        // For 61 B0 A1 62 and column 2, the pair at 1 ends at 3, giving start 1, previous 0, next
        // 3.
        if (i + width > column) return {i, previous, i + width};
        previous = i;
        i += width;
    }
    return {line.size(), previous, line.size()};
}

void PrintGbk(std::FILE* stream, std::string_view gbk) {
    std::string u = GbkToUtf8Lossy(gbk);
    std::fwrite(u.data(), 1, u.size(), stream);
}

}  // namespace plc
