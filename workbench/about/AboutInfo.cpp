/*
 * Puts together the strings of the about box from the compiled version macros, the caller's owner
 * and organisation and an os-release file. That file is parsed into a map of keys and values, from
 * which the system's name is chosen and converted from UTF-8 to GBK. CollectAboutTexts gathers the
 * results for the dialog but sets no service pack, so the system line of its texts is the name
 * alone.
 */
#include "workbench/about/AboutInfo.h"

#include <map>

#include "platform/FileIo.h"
#include "platform/Gbk.h"

#ifndef PLC_PRODUCT_VERSION
// The default applies only when the build does not define the macro itself.
#define PLC_PRODUCT_VERSION ""
#endif
#ifndef PLC_FILE_VERSION
#define PLC_FILE_VERSION ""
#endif

namespace plc {

namespace {

// An os-release file is small; anything larger is not one.
constexpr size_t kMaxOsReleaseBytes = 64 * 1024;

// A value of the shell-like os-release form: bare, or in single or double
// quotes, where a backslash keeps the next character of a double-quoted one.
std::string UnquoteOsReleaseValue(std::string_view v) {
    // Text in single quotes is taken literally, backslashes included. Two characters are the least
    // for a quoted value, so a lone quote is not taken for both of its ends.
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') return std::string(v.substr(1, v.size() - 2));
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::string(v);
    std::string out;
    v = v.substr(1, v.size() - 2);
    for (size_t i = 0; i < v.size(); ++i) {
        // Inside double quotes the characters a, backslash, quote, b become a, quote, b. A
        // backslash at the very end has nothing to escape and is kept.
        if (v[i] == '\\' && i + 1 < v.size()) ++i;
        out += v[i];
    }
    return out;
}

std::map<std::string, std::string> ReadOsRelease(const std::filesystem::path& path) {
    std::map<std::string, std::string> values;
    FileReadResult read = ReadFileBounded(path, kMaxOsReleaseBytes, FileLinks::kFollow);
    // A file that cannot be read, or is refused as too large, gives an empty map, which ReadOsName
    // treats like a file without a name.
    if (!read) return values;
    const std::string text(read.bytes.begin(), read.bytes.end());
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may lack its line feed; it then ends with the text, and the next start
        // position lies past the end and stops the loop.
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        // Trailing blanks and a carriage return have to go before unquoting, which recognises a
        // closing quote only as the last character.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string_view::npos || eq == 0) continue;
        // A key that occurs twice keeps its last value.
        values[std::string(line.substr(0, eq))] = UnquoteOsReleaseValue(line.substr(eq + 1));
    }
    return values;
}

}  // namespace

std::string AboutProductLine(AboutProduct product) {
    return product == AboutProduct::kRuntime ? "Pelago 运行目标机" : "Pelago 开发系统";
}

std::string AboutVersionText(std::string_view productVersion, std::string_view fileVersion) {
    if (fileVersion.empty()) return {};
    return GbkTruncate(std::string(productVersion) + "(内部版本：" + std::string(fileVersion) + ")", kAboutTextBytes);
}

std::string CompiledVersionText() { return AboutVersionText(PLC_PRODUCT_VERSION, PLC_FILE_VERSION); }

std::string ReadOsName(const std::filesystem::path& osRelease) {
    auto values = ReadOsRelease(osRelease);
    // Indexing the map adds an absent key with an empty value, so a missing entry and an empty one
    // are treated alike.
    std::string name = values["PRETTY_NAME"];
    if (name.empty()) {
        name = values["NAME"];
        // NAME "Linux" with VERSION "5" gives "Linux 5"; without a VERSION the name stands alone,
        // with no trailing space.
        if (!name.empty() && !values["VERSION"].empty()) name += " " + values["VERSION"];
    }
    // The file is UTF-8; the box shows GBK.
    return GbkTruncate(Utf8ToGbk(name).value_or(""), kAboutTextBytes);
}

std::string AboutSystemLine(const AboutTexts& texts) {
    if (texts.servicePack.empty()) return texts.osName;
    return texts.osName + " (" + texts.servicePack + ")";
}

AboutTexts CollectAboutTexts(std::string_view owner, std::string_view organisation,
                             const std::filesystem::path& osRelease) {
    AboutTexts texts;
    texts.osName = ReadOsName(osRelease);
    texts.version = CompiledVersionText();
    texts.owner = GbkTruncate(owner, kAboutTextBytes);
    texts.organisation = GbkTruncate(organisation, kAboutTextBytes);
    return texts;
}

}  // namespace plc
