#pragma once
// What the about box shows, gathered without Qt: the version text, the
// owner and organisation the program was given, and the operating system's
// name. Texts are GBK.

#include <filesystem>
#include <string>
#include <string_view>

namespace plc {

// The two programs that show the about box; they differ only in the product
// line and the picture.
enum class AboutProduct { kWorkbench, kRuntime };

// The five texts of the about box, in this order.
struct AboutTexts {
    std::string version;
    std::string owner;
    std::string organisation;
    std::string servicePack;
    std::string osName;
};

// Each text of the box holds at most this many bytes (cut on a character).
inline constexpr size_t kAboutTextBytes = 255;

// "Pelago 开发系统" or "Pelago 运行目标机".
std::string AboutProductLine(AboutProduct product);

// productVersion, "(内部版本：", fileVersion and ")"; empty without fileVersion.
std::string AboutVersionText(std::string_view productVersion, std::string_view fileVersion);

// The version text of the versions compiled into the program.
std::string CompiledVersionText();

// The system's name from an os-release file: PRETTY_NAME, else NAME with
// VERSION; empty when the file cannot be read, names neither, or names it in
// characters that GBK lacks.
std::string ReadOsName(const std::filesystem::path& osRelease = "/etc/os-release");

// The last line of the box: the name, and the service pack in parentheses
// when there is one.
std::string AboutSystemLine(const AboutTexts& texts);

// The texts for the box. Owner and organisation (GBK) come from the caller's
// settings; empty when unset.
AboutTexts CollectAboutTexts(std::string_view owner, std::string_view organisation,
                             const std::filesystem::path& osRelease = "/etc/os-release");

}  // namespace plc
