#pragma once
// The node and type records as the object files hold them, and their one
// codec. The compiler's object-file writer encodes through it and the runtime's
// loader decodes through it; it depends on nothing else of the compiler.
//
// A node record is 368 bytes, a type record 40, both little-endian and written
// field by field. In the files every reference is an id (or a table level), so
// an image holds ids, never pointers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace plc {

constexpr size_t kNodeRecordSize = 368;
constexpr size_t kTypeRecordSize = 40;
constexpr size_t kNodeNameSize = 256;                 // the name field, NUL included
constexpr size_t kMaxNameLength = kNodeNameSize - 1;  // the longest name that fits

// What a symbol node stands for (node record offset 300). 4, 6 and 11 are not used.
enum NodeKind : int32_t {
    nkLiteral = 0,           // a literal constant, named by its source text
    nkConstant = 1,          // "TRUE" or "FALSE"
    nkTypeName = 2,          // a type name, also "ANY_NUM" and "ANY_BIT"
    nkMember = 3,            // a structure member
    nkConfiguration = 5,     // CONFIGURATION or RESOURCE
    nkProgram = 7,
    nkAccessPath = 8,        // a VAR_ACCESS entry
    nkGlobal = 9,            // VAR_GLOBAL
    nkExternal = 10,         // VAR_EXTERNAL
    nkFunction = 12,
    nkFunctionResult = 13,   // the result variable, named like the function
    nkFunctionLocal = 14,    // VAR of a FUNCTION
    nkFunctionInput = 15,    // VAR_INPUT of a FUNCTION
    nkFunctionBlock = 16,
    nkInput = 17,            // VAR_INPUT of a PROGRAM or FUNCTION_BLOCK
    nkLocal = 18,            // VAR of a PROGRAM or FUNCTION_BLOCK
    nkOutput = 19,           // VAR_OUTPUT
    nkTemp = 20,             // VAR_TEMP
    nkFbCall = 21,           // the predefined name "FBCALL"
    nkLabel = 22,            // an instruction-list label
};

// The form of a type record (offset 12). 6, 7 and 10 are not created.
enum TypeForm : int32_t {
    tfError = 0,
    tfScalar = 1,
    tfEnumeration = 2,  // only BOOL
    tfSubrange = 3,
    tfArray = 4,
    tfStructure = 5,
    tfFunction = 8,
    tfPou = 9,          // PROGRAM or FUNCTION_BLOCK
    tfFbCall = 11,
};

// Eight bytes that several fields share: a 32-bit integer in the low four, a
// second word in the high four, a double across all eight, or one BOOL byte.
// Stored as bytes, so no reading of one field through another loses anything.
class RecordValue {
public:
    int32_t Low() const;
    int32_t High() const;
    double AsDouble() const;
    uint8_t FirstByte() const { return m_bytes[0]; }

    void SetLow(int32_t value);
    void SetHigh(int32_t value);
    void SetInt(int32_t value);  // the low word; the high word becomes 0
    void SetDouble(double value);
    void SetBool(bool value);    // byte 0 is 0 or 1, the rest 0

    std::array<uint8_t, 8> m_bytes{};
    bool operator==(const RecordValue&) const = default;
};

// The fields of a 368-byte node record. The words that carry nothing in the
// files (the dispatch and spare words, the tree and chain links, the code
// pointer and byte 21) have no place here: they are written as zero and
// ignored when read.
struct SymbolNodeImage {
    int32_t id = 0;              // 8
    int32_t level = 0;           // 12: table level; a POU's scope depth
    int32_t order = 0;           // 16: an instruction-list label's index
    uint8_t predefined = 0;      // 20
    uint8_t predefined2 = 0;     // 22
    uint8_t global = 0;          // 23
    std::string name;            // 24..279, at most kMaxNameLength bytes, no NUL
    int32_t kind = 0;            // 300: NodeKind
    RecordValue value;           // 304..311: value, value high / first member
    RecordValue initial;         // 312..319: initial value; 316 a FUNCTION's result type
    int32_t instructionList = 0; // 320
    int32_t paramCount = 0;      // 324
    int32_t paramCells = 0;      // 328
    int32_t firstParamId = 0;    // 336
    int32_t firstLocalId = 0;    // 340
    int32_t pouTableLevel = 0;   // 344
    int32_t codeLength = 0;      // 348
    int32_t typeId = 0;          // 360: -1 the error type, 0 also for none

    // Named views of the shared fields.
    int32_t Value() const { return value.Low(); }            // literal, constant, cell offset
    int32_t ValueHigh() const { return value.High(); }
    int32_t FirstMemberId() const { return value.High(); }   // a structure type name's
    double LiteralDouble() const { return value.AsDouble(); }
    int32_t ResultTypeId() const { return initial.High(); }  // a FUNCTION's

    bool operator==(const SymbolNodeImage&) const = default;
};

// The fields of a 40-byte type record. The meaning of the five form fields
// depends on the form; the named views say which is which.
struct TypeRecordImage {
    int32_t id = 0;       // 0
    int32_t size = 0;     // 4
    int32_t cells = 0;    // 8
    int32_t form = 0;     // 12: TypeForm
    int32_t ownerId = 0;  // 16: 0 when anonymous
    std::array<int32_t, 5> fields{};  // 20, 24, 28, 32, 36

    int32_t FirstConstantId() const { return fields[0]; }  // enumeration
    int32_t BaseTypeId() const { return fields[0]; }       // subrange
    int32_t ElementTypeId() const { return fields[0]; }    // array
    int32_t EnumHighest() const { return fields[1]; }      // enumeration
    int32_t SubrangeLowest() const { return fields[1]; }
    int32_t SubrangeHighest() const { return fields[2]; }
    int32_t IndexTypeId() const { return fields[1]; }      // array
    int32_t LowestIndex() const { return fields[2]; }
    int32_t HighestIndex() const { return fields[3]; }
    int32_t ElementCount() const { return fields[4]; }

    bool operator==(const TypeRecordImage&) const = default;
};

using NodeRecordBytes = std::array<uint8_t, kNodeRecordSize>;
using TypeRecordBytes = std::array<uint8_t, kTypeRecordSize>;

// False, and out untouched, when the name does not fit its field (longer than
// kMaxNameLength) or holds a NUL byte: a name is never cut.
bool EncodeNodeRecord(const SymbolNodeImage& image, NodeRecordBytes& out);
TypeRecordBytes EncodeTypeRecord(const TypeRecordImage& image);

// Decoding treats its input as hostile: the record must be exactly of its size,
// and a node record's name must end in a NUL within its 256 bytes. False, and
// out untouched, when the record is refused.
bool DecodeNodeRecord(std::span<const uint8_t> record, SymbolNodeImage& out);
bool DecodeTypeRecord(std::span<const uint8_t> record, TypeRecordImage& out);

}  // namespace plc
