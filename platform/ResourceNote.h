#pragma once
// Resources carried as static data in an ELF note of a shared library: icon
// groups of device-independent bitmaps (each with its mask, as an icon file
// holds it) and a version record. A library joins the resource chain simply
// by being loaded; FindResourceModules walks the loaded modules through
// dl_iterate_phdr, so a module that is unloaded leaves the chain.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plc {

// The note's owner name and type.
inline constexpr char kResourceNoteOwner[] = "PLCRSRC";
inline constexpr std::uint32_t kResourceNoteType = 1;

struct CIconImage {
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint16_t bitCount = 0;
    std::vector<std::uint8_t> dib;  // header, palette, colour bits, mask bits
};

struct CIconGroup {
    std::uint16_t id = 0;
    std::vector<CIconImage> images;
};

struct CVersionRecord {
    std::uint16_t fileVersion[4] = {};
    std::uint16_t productVersion[4] = {};
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    std::uint16_t translationLanguage = 0;
    std::uint16_t translationCodePage = 0;
    std::vector<std::pair<std::string, std::string>> strings;  // key, value

    // The value of a string, or nullptr when the record has no such key.
    const std::string* String(const std::string& key) const;
};

struct CResourceSet {
    std::uint16_t language = 0;
    std::vector<CIconGroup> groups;
    CVersionRecord version;
};

// Version record flags and kinds.
inline constexpr std::uint32_t kVersionFlagDebug = 0x1;
inline constexpr std::uint32_t kVersionOsWindows32 = 0x4;
inline constexpr std::uint32_t kVersionTypeSharedLibrary = 0x2;

// The note's descriptor bytes for a resource set, and back. Decoding checks
// every length against the bytes it has and says what is wrong.
std::vector<std::uint8_t> EncodeResourceSet(const CResourceSet& set);
std::optional<CResourceSet> DecodeResourceSet(const std::uint8_t* data, std::size_t size,
                                              std::string* error = nullptr);

// A 4-bit icon image: indices are palette entries 0-15, kIconTransparent marks
// a clear pixel (mask bit set). Rows are given top to bottom.
inline constexpr std::uint8_t kIconTransparent = 0xFF;
CIconImage MakeIconImage(std::uint8_t width, std::uint8_t height,
                         const std::vector<std::uint8_t>& indices);

struct CResourceModule {
    std::string path;
    CResourceSet resources;
};

// Every loaded module that carries a resource note, in load order. A note
// that does not decode is skipped.
std::vector<CResourceModule> FindResourceModules();

}  // namespace plc
