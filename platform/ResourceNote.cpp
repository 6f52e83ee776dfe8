/*
 * Turns resource sets into a little-endian byte stream and back, and finds such streams in the ELF
 * notes of loaded modules. EncodeResourceSet and DecodeResourceSet walk the same fields in the
 * same order, so a change to one needs the matching change in the other. FindResourceModules hands
 * each note segment to ScanNotes, which decodes the notes whose owner and type match.
 * MakeIconImage uses the same byte writer to build the bitmap that an icon image carries.
 */
#include "platform/ResourceNote.h"

#include <link.h>

#include <cstring>

#include "platform/Bytes.h"

namespace plc {
namespace {

constexpr std::uint8_t kMagic[4] = {'P', 'R', 'E', 'S'};
// The decoder accepts only this number, so a changed layout needs a new one.
constexpr std::uint16_t kFormatVersion = 1;

class CWriter {
public:
    void U8(std::uint8_t v) { m_bytes.push_back(v); }
    void U16(std::uint16_t v) { Put(v, PutLe16); }
    void U32(std::uint32_t v) { Put(v, PutLe32); }
    void Text(const std::string& s) {
        U16(static_cast<std::uint16_t>(s.size()));
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
    }
    void Bytes(const std::vector<std::uint8_t>& b) {
        U32(static_cast<std::uint32_t>(b.size()));
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
    }
    std::vector<std::uint8_t> m_bytes;

private:
    // Grows the buffer first and only then takes its address, since resize may move the bytes;
    // store then fills the last sizeof v of them.
    template <typename T>
    void Put(T v, void (*store)(std::uint8_t*, T)) {
        m_bytes.resize(m_bytes.size() + sizeof v);
        store(m_bytes.data() + m_bytes.size() - sizeof v, v);
    }
};

// A cursor over bytes it does not own, which must outlive it. A failed Text or Bytes may already
// have consumed its length field, so the caller has to give up the whole decode after a false.
class CReader {
public:
    CReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    // Compares with the bytes left instead of adding n to m_pos, so a huge length cannot wrap. The
    // subtraction is sound because m_pos moves only after a successful check and so stays within
    // m_size.
    bool Has(std::size_t n) const { return m_size - m_pos >= n; }
    bool U8(std::uint8_t& v) {
        if (!Has(1)) return false;
        v = m_data[m_pos++];
        return true;
    }
    bool U16(std::uint16_t& v) {
        if (!Has(2)) return false;
        v = GetLe16(m_data + m_pos);
        m_pos += 2;
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (!Has(4)) return false;
        v = GetLe32(m_data + m_pos);
        m_pos += 4;
        return true;
    }
    bool Text(std::string& s) {
        std::uint16_t n;
        if (!U16(n) || !Has(n)) return false;
        s.assign(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return true;
    }
    bool Bytes(std::vector<std::uint8_t>& b) {
        std::uint32_t n;
        if (!U32(n) || !Has(n)) return false;
        b.assign(m_data + m_pos, m_data + m_pos + n);
        m_pos += n;
        return true;
    }
    bool AtEnd() const { return m_pos == m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

std::optional<CResourceSet> Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

// Rounds n up to a multiple of a: for a = 4, 5 gives 8 / 4 * 4 = 8, and 8 stays 8. a must not be
// zero.
std::size_t Align(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }

// The descriptors of our notes in one note segment.
void ScanNotes(const std::uint8_t* p, std::size_t size, std::size_t align, const char* path,
               std::vector<CResourceModule>& out) {
    std::size_t pos = 0;
    while (size - pos >= 12) {
        std::uint32_t nameSize, descSize, type;
        // The three header words are copied out with memcpy, which needs no alignment of p. They
        // are in the machine's own byte order, unlike the descriptor, which is little-endian.
        std::memcpy(&nameSize, p + pos, 4);
        std::memcpy(&descSize, p + pos + 4, 4);
        std::memcpy(&type, p + pos + 8, 4);
        std::size_t namePos = pos + 12;
        if (nameSize > size - namePos) return;
        std::size_t descPos = namePos + Align(nameSize, align);
        // The first test must come first: with descPos beyond size, size - descPos would wrap to a
        // huge number and let any descSize pass.
        if (descPos > size || descSize > size - descPos) return;
        // sizeof counts the terminating zero, so the note's name size must be 8 for the seven
        // letters of the owner.
        if (type == kResourceNoteType && nameSize == sizeof(kResourceNoteOwner) &&
            std::memcmp(p + namePos, kResourceNoteOwner, nameSize) == 0) {
            if (auto set = DecodeResourceSet(p + descPos, descSize))
                out.push_back({path ? path : "", std::move(*set)});
        }
        pos = descPos + Align(descSize, align);
    }
}

}  // namespace

// Keys are compared exactly, and the first of duplicate keys wins. The pointer leads into strings
// and is good only until that vector changes.
const std::string* CVersionRecord::String(const std::string& key) const {
    for (const auto& [k, v] : strings)
        if (k == key) return &v;
    return nullptr;
}

// Counts go before their items, so the decoder knows how much to read. An empty set takes 52
// bytes: 10 for the magic, format, language and group count, and 42 for a version record without
// strings.
std::vector<std::uint8_t> EncodeResourceSet(const CResourceSet& set) {
    CWriter w;
    for (std::uint8_t b : kMagic) w.U8(b);
    w.U16(kFormatVersion);
    w.U16(set.language);
    w.U16(static_cast<std::uint16_t>(set.groups.size()));
    for (const CIconGroup& g : set.groups) {
        w.U16(g.id);
        w.U16(static_cast<std::uint16_t>(g.images.size()));
        for (const CIconImage& img : g.images) {
            w.U8(img.width);
            w.U8(img.height);
            w.U16(img.bitCount);
            w.Bytes(img.dib);
        }
    }
    const CVersionRecord& v = set.version;
    for (std::uint16_t x : v.fileVersion) w.U16(x);
    for (std::uint16_t x : v.productVersion) w.U16(x);
    w.U32(v.fileFlagsMask);
    w.U32(v.fileFlags);
    w.U32(v.fileOS);
    w.U32(v.fileType);
    w.U32(v.fileSubtype);
    w.U16(v.translationLanguage);
    w.U16(v.translationCodePage);
    w.U16(static_cast<std::uint16_t>(v.strings.size()));
    for (const auto& [key, value] : v.strings) {
        w.Text(key);
        w.Text(value);
    }
    return w.m_bytes;
}

std::optional<CResourceSet> DecodeResourceSet(const std::uint8_t* data, std::size_t size,
                                              std::string* error) {
    CReader r(data, size);
    std::uint8_t magic[4];
    for (std::uint8_t& b : magic)
        if (!r.U8(b)) return Fail(error, "resource data too short");
    if (std::memcmp(magic, kMagic, 4) != 0) return Fail(error, "not resource data");
    std::uint16_t version, groupCount;
    CResourceSet set;
    if (!r.U16(version) || version != kFormatVersion) return Fail(error, "unknown resource format");
    if (!r.U16(set.language) || !r.U16(groupCount)) return Fail(error, "resource data cut short");
    for (std::uint16_t i = 0; i < groupCount; ++i) {
        CIconGroup g;
        std::uint16_t imageCount;
        if (!r.U16(g.id) || !r.U16(imageCount)) return Fail(error, "icon group cut short");
        for (std::uint16_t j = 0; j < imageCount; ++j) {
            CIconImage img;
            if (!r.U8(img.width) || !r.U8(img.height) || !r.U16(img.bitCount) || !r.Bytes(img.dib))
                return Fail(error, "icon image cut short");
            g.images.push_back(std::move(img));
        }
        set.groups.push_back(std::move(g));
    }
    CVersionRecord& v = set.version;
    // Once a read fails, ok short-circuits the later ones, so one test after the chain covers the
    // whole fixed part of the record.
    bool ok = true;
    for (std::uint16_t& x : v.fileVersion) ok = ok && r.U16(x);
    for (std::uint16_t& x : v.productVersion) ok = ok && r.U16(x);
    std::uint16_t stringCount = 0;
    ok = ok && r.U32(v.fileFlagsMask) && r.U32(v.fileFlags) && r.U32(v.fileOS) && r.U32(v.fileType) &&
         r.U32(v.fileSubtype) && r.U16(v.translationLanguage) && r.U16(v.translationCodePage) &&
         r.U16(stringCount);
    if (!ok) return Fail(error, "version record cut short");
    for (std::uint16_t i = 0; i < stringCount; ++i) {
        std::string key, value;
        if (!r.Text(key) || !r.Text(value)) return Fail(error, "version string cut short");
        v.strings.emplace_back(std::move(key), std::move(value));
    }
    // Leftover bytes mean that writer and reader disagree about the layout, so the set is refused
    // even though every field was read.
    if (!r.AtEnd()) return Fail(error, "resource data has trailing bytes");
    return set;
}

CIconImage MakeIconImage(std::uint8_t width, std::uint8_t height,
                         const std::vector<std::uint8_t>& indices) {
    // The sixteen standard colours, as blue, green, red, reserved.
    static constexpr std::uint8_t kPalette[16][3] = {
        {0, 0, 0},       {0, 0, 128},     {0, 128, 0},   {0, 128, 128},
        {128, 0, 0},     {128, 0, 128},   {128, 128, 0}, {192, 192, 192},
        {128, 128, 128}, {0, 0, 255},     {0, 255, 0},   {0, 255, 255},
        {255, 0, 0},     {255, 0, 255},   {255, 255, 0}, {255, 255, 255}};
    // Bitmap rows are padded to 4 bytes. For a width of 17, colour needs (68 + 7) / 8 = 9 bytes,
    // padded to 12, and the mask needs 3, padded to 4.
    const std::size_t colourRow = Align((width * 4 + 7) / 8, 4);
    const std::size_t maskRow = Align((width + 7) / 8, 4);
    // A 16 by 16 icon has rows of 8 and 4 bytes, so 12 * 16 = 192 bytes follow the header and
    // palette.
    const std::uint32_t imageBytes = static_cast<std::uint32_t>((colourRow + maskRow) * height);
    CWriter w;
    w.U32(40);                  // header size
    w.U32(width);
    w.U32(2u * height);         // colour bits and mask together
    w.U16(1);                   // planes
    w.U16(4);                   // bits per pixel
    w.U32(0);                   // no compression
    w.U32(imageBytes);
    w.U32(0);
    w.U32(0);
    // A colour count of zero stands for the full palette, sixteen entries at 4 bits per pixel.
    w.U32(0);
    w.U32(0);
    for (const auto& c : kPalette) {
        // The table holds red, green, blue; the bitmap wants blue first.
        w.U8(c[2]);
        w.U8(c[1]);
        w.U8(c[0]);
        w.U8(0);
    }
    // Pixels beyond the end of indices count as transparent, so a short or empty list still gives
    // a complete image.
    auto pixel = [&](std::size_t x, std::size_t y) {
        std::size_t i = y * width + x;
        return i < indices.size() ? indices[i] : kIconTransparent;
    };
    // Both planes run bottom to top.
    for (std::size_t row = height; row-- > 0;) {
        std::vector<std::uint8_t> line(colourRow, 0);
        for (std::size_t x = 0; x < width; ++x) {
            std::uint8_t p = pixel(x, row);
            // A clear pixel gets colour 0, because icon drawing combines the colour bits with the
            // background that the mask keeps. Other values lose their high bits, so 0x1F becomes
            // 15.
            std::uint8_t c = p == kIconTransparent ? 0 : (p & 0x0F);
            // Two pixels share a byte, the left one in the high half: x = 4 and x = 5 both land in
            // line[2], high and then low.
            line[x / 2] |= (x % 2 == 0) ? static_cast<std::uint8_t>(c << 4) : c;
        }
        w.m_bytes.insert(w.m_bytes.end(), line.begin(), line.end());
    }
    for (std::size_t row = height; row-- > 0;) {
        std::vector<std::uint8_t> line(maskRow, 0);
        // The leftmost pixel is the top bit: x = 10 sets 0x80 >> 2 = 0x20 in line[1].
        for (std::size_t x = 0; x < width; ++x)
            if (pixel(x, row) == kIconTransparent) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        w.m_bytes.insert(w.m_bytes.end(), line.begin(), line.end());
    }
    return CIconImage{width, height, 4, std::move(w.m_bytes)};
}

std::vector<CResourceModule> FindResourceModules() {
    std::vector<CResourceModule> modules;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            // The callback is a plain function pointer and cannot capture, so the result vector
            // travels through data.
            auto& out = *static_cast<std::vector<CResourceModule>*>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_NOTE) continue;
                // p_vaddr is relative to the module's load address, so dlpi_addr has to be added.
                const auto* p = reinterpret_cast<const std::uint8_t*>(info->dlpi_addr + ph.p_vaddr);
                // The path and the decoded set are copied into out, so the results stay usable
                // after the module is unloaded.
                ScanNotes(p, ph.p_memsz, ph.p_align == 8 ? 8 : 4, info->dlpi_name, out);
            }
            // Any other value would end the walk before the remaining modules.
            return 0;
        },
        &modules);
    return modules;
}

}  // namespace plc
