/*
 * Builds and checks the header of an .fbd stream and supplies the checks for coordinates and names
 * read from one. The header tests only report a result, while the two value checks throw through
 * ThrowInvalidFBDFile. Both value checks hand an accepted value back, so a call can wrap a read in
 * place.
 */
#include "editors/fbd/FBDFormat.h"

#include <cstdio>
#include <cstring>

#include "editors/fbd/FBDObject.h"
#include "platform/Archive.h"

namespace plc {

FBDHeader MakeFBDHeader() {
    FBDHeader header{};
    std::memcpy(header.data(), "FBD", 3);
    header[6] = 1;
    header[9] = 1;
    constexpr char kMaker[] = "Vorna Automation Co. Ltd";
    static_assert(sizeof kMaker - 1 == 24);
    // Fills bytes 10 to 33; the literal's terminating zero is not copied.
    std::memcpy(header.data() + 10, kMaker, 24);
    return header;
}

bool IsFBDHeader(const FBDHeader& header) { return std::memcmp(header.data(), "FBD", 3) == 0; }

bool IsFBDVersionSupported(const FBDHeader& header) {
    const auto b = [&](size_t i) { return static_cast<int8_t>(header[i]); };
    return b(6) == 1 && b(7) == 0 && b(8) == 0 && b(9) <= 1;
}

std::string FormatFBDVersionMessage(const FBDHeader& header) {
    const auto b = [&](size_t i) { return static_cast<int>(static_cast<int8_t>(header[i])); };
    char text[160];
    std::snprintf(text, sizeof text, "此FBD文件的版本为:\n%d.%d.%d.%d,\n用此编辑器无法正打开.请与我们联系!", b(6), b(7),
                  b(8), b(9));
    return text;
}

void ThrowInvalidFBDFile() { throw CFileException(CFileException::invalidFile, std::string()); }

int CheckFBDCoordinate(int value) {
    if (value < -kFBDMaxCoordinate || value > kFBDMaxCoordinate) ThrowInvalidFBDFile();
    return value;
}

const std::string& CheckFBDName(const std::string& name) {
    // Unsigned, so bytes from 0x80 up do not count as negative and multibyte names pass.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) ThrowInvalidFBDFile();
    return name;
}

}  // namespace plc
