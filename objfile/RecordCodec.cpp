/*
 * Turns symbol node and type records into fixed-size little-endian bytes and back. The encoders
 * start from a zeroed buffer and place fields by the offset tables below, so the gaps come out as
 * zero. The decoders check the size, read the same offsets into a fresh image and assign it to the
 * caller's last. A field added to one direction must be added to the other. RecordValue holds its
 * eight bytes in file order, so the codec copies them without knowing their meaning.
 */
#include "objfile/RecordCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/Bytes.h"

namespace plc {
namespace {

// Node record offsets. Every other word is written as zero.
enum NodeOffset : size_t {
    kNodeId = 8,
    kNodeLevel = 12,
    kNodeOrder = 16,
    kNodePredefined = 20,
    kNodePredefined2 = 22,
    kNodeGlobal = 23,
    kNodeName = 24,
    // The name field ends at 24 + 256 = 280; the twenty bytes from there to 300 are left zero.
    kNodeKind = 300,
    kNodeValue = 304,    // eight bytes: value, value high
    kNodeInitial = 312,  // eight bytes: initial value, result type at 316
    kNodeInstructionList = 320,
    kNodeParamCount = 324,
    kNodeParamCells = 328,
    kNodeFirstParam = 336,
    kNodeFirstLocal = 340,
    kNodePouTable = 344,
    kNodeCodeLength = 348,
    kNodeType = 360,
};

// Type record offsets; the five form fields follow the owner.
enum TypeOffset : size_t {
    kTypeId = 0,
    kTypeSize = 4,
    kTypeCells = 8,
    kTypeForm = 12,
    kTypeOwner = 16,
    kTypeFields = 20,
};

void PutValue(uint8_t* dest, const RecordValue& value) {
    std::copy(value.m_bytes.begin(), value.m_bytes.end(), dest);
}

RecordValue GetValue(const uint8_t* src) {
    RecordValue value;
    std::copy(src, src + value.m_bytes.size(), value.m_bytes.begin());
    return value;
}

}  // namespace

int32_t RecordValue::Low() const { return GetLeInt32(m_bytes.data()); }
int32_t RecordValue::High() const { return GetLeInt32(m_bytes.data() + 4); }

double RecordValue::AsDouble() const {
    // Both halves pass through uint32_t before widening, because a negative int32_t would be
    // sign-extended: a low word of 0x80000000 would set the upper 32 bits and destroy the high
    // word. For 1.0 the low word is 0 and the high word 0x3FF00000, giving 0x3FF0000000000000.
    uint64_t bits = static_cast<uint64_t>(static_cast<uint32_t>(Low())) |
                    static_cast<uint64_t>(static_cast<uint32_t>(High())) << 32;
    return std::bit_cast<double>(bits);
}

void RecordValue::SetLow(int32_t value) { PutLeInt32(m_bytes.data(), value); }
void RecordValue::SetHigh(int32_t value) { PutLeInt32(m_bytes.data() + 4, value); }

// The high word is cleared, not sign-extended: -1 is stored as FF FF FF FF 00 00 00 00. This also
// removes what an earlier double left there, which operator== and the encoded record would
// otherwise show.
void RecordValue::SetInt(int32_t value) {
    SetLow(value);
    SetHigh(0);
}

void RecordValue::SetDouble(double value) {
    uint64_t bits = std::bit_cast<uint64_t>(value);
    PutLe32(m_bytes.data(), static_cast<uint32_t>(bits));
    PutLe32(m_bytes.data() + 4, static_cast<uint32_t>(bits >> 32));
}

void RecordValue::SetBool(bool value) {
    m_bytes.fill(0);
    m_bytes[0] = value ? 1 : 0;
}

bool EncodeNodeRecord(const SymbolNodeImage& image, NodeRecordBytes& out) {
    // 255 bytes leave the last byte of the 256-byte field as terminator. An embedded NUL is
    // refused because the decoder stops at the first one and would return a shorter name.
    if (image.name.size() > kMaxNameLength || image.name.find('\0') != std::string::npos) return false;
    NodeRecordBytes b{};
    uint8_t* p = b.data();
    PutLeInt32(p + kNodeId, image.id);
    PutLeInt32(p + kNodeLevel, image.level);
    PutLeInt32(p + kNodeOrder, image.order);
    p[kNodePredefined] = image.predefined;
    p[kNodePredefined2] = image.predefined2;
    p[kNodeGlobal] = image.global;
    std::memcpy(p + kNodeName, image.name.data(), image.name.size());  // NUL and padding stay zero
    PutLeInt32(p + kNodeKind, image.kind);
    PutValue(p + kNodeValue, image.value);
    PutValue(p + kNodeInitial, image.initial);
    PutLeInt32(p + kNodeInstructionList, image.instructionList);
    PutLeInt32(p + kNodeParamCount, image.paramCount);
    PutLeInt32(p + kNodeParamCells, image.paramCells);
    PutLeInt32(p + kNodeFirstParam, image.firstParamId);
    PutLeInt32(p + kNodeFirstLocal, image.firstLocalId);
    PutLeInt32(p + kNodePouTable, image.pouTableLevel);
    PutLeInt32(p + kNodeCodeLength, image.codeLength);
    PutLeInt32(p + kNodeType, image.typeId);
    out = b;
    return true;
}

bool DecodeNodeRecord(std::span<const uint8_t> record, SymbolNodeImage& out) {
    // With the exact size established, the fixed offsets below stay in bounds; the last field read
    // ends at 364.
    if (record.size() != kNodeRecordSize) return false;
    const uint8_t* p = record.data();
    const uint8_t* name = p + kNodeName;
    // The search is confined to the field, so an unterminated name is refused instead of running
    // on into the bytes from 280. Bytes after the first NUL are ignored.
    const uint8_t* nul = std::find(name, name + kNodeNameSize, uint8_t{0});
    if (nul == name + kNodeNameSize) return false;

    SymbolNodeImage image;
    image.id = GetLeInt32(p + kNodeId);
    image.level = GetLeInt32(p + kNodeLevel);
    image.order = GetLeInt32(p + kNodeOrder);
    // Flag bytes, kind and ids are taken as stored; a caller that needs a known NodeKind or an
    // existing id has to check that itself.
    image.predefined = p[kNodePredefined];
    image.predefined2 = p[kNodePredefined2];
    image.global = p[kNodeGlobal];
    image.name.assign(reinterpret_cast<const char*>(name), static_cast<size_t>(nul - name));
    image.kind = GetLeInt32(p + kNodeKind);
    image.value = GetValue(p + kNodeValue);
    image.initial = GetValue(p + kNodeInitial);
    image.instructionList = GetLeInt32(p + kNodeInstructionList);
    image.paramCount = GetLeInt32(p + kNodeParamCount);
    image.paramCells = GetLeInt32(p + kNodeParamCells);
    image.firstParamId = GetLeInt32(p + kNodeFirstParam);
    image.firstLocalId = GetLeInt32(p + kNodeFirstLocal);
    image.pouTableLevel = GetLeInt32(p + kNodePouTable);
    image.codeLength = GetLeInt32(p + kNodeCodeLength);
    image.typeId = GetLeInt32(p + kNodeType);
    out = std::move(image);
    return true;
}

TypeRecordBytes EncodeTypeRecord(const TypeRecordImage& image) {
    TypeRecordBytes b{};
    uint8_t* p = b.data();
    PutLeInt32(p + kTypeId, image.id);
    PutLeInt32(p + kTypeSize, image.size);
    PutLeInt32(p + kTypeCells, image.cells);
    PutLeInt32(p + kTypeForm, image.form);
    PutLeInt32(p + kTypeOwner, image.ownerId);
    for (size_t i = 0; i < image.fields.size(); ++i) PutLeInt32(p + kTypeFields + 4 * i, image.fields[i]);
    return b;
}

bool DecodeTypeRecord(std::span<const uint8_t> record, TypeRecordImage& out) {
    if (record.size() != kTypeRecordSize) return false;
    const uint8_t* p = record.data();
    TypeRecordImage image;
    image.id = GetLeInt32(p + kTypeId);
    image.size = GetLeInt32(p + kTypeSize);
    image.cells = GetLeInt32(p + kTypeCells);
    image.form = GetLeInt32(p + kTypeForm);
    image.ownerId = GetLeInt32(p + kTypeOwner);
    // Field i lies at 20 + 4 * i, so the fifth is read from 36 and ends the record at 40. Its
    // meaning depends on form, which is not checked here.
    for (size_t i = 0; i < image.fields.size(); ++i) image.fields[i] = GetLeInt32(p + kTypeFields + 4 * i);
    out = image;
    return true;
}

}  // namespace plc
