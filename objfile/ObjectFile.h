#pragma once
// The object files as the compiler writes them and the runtime's loader reads
// them, with their one codec: the 260-byte header every file starts with, the
// records of "config.o" and the names of the files. The node and type records
// have their own codec (RecordCodec.h).
//
// A file is its header followed by records up to the end of the file, with no
// count and nothing between them:
//   node file  (kind 0): 368-byte node records
//   type file  (kind 1): 40-byte type records
//   code file  (kind 2): a POU's raw code stream
//   table file (kind 3): 368-byte node records of a POU's own table
//   config file (kind 4): 8-byte {tag, value} records

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plc {

constexpr size_t kObjectHeaderSize = 260;
constexpr size_t kObjectHeaderTextSize = 256;  // the kind's text, NUL-terminated, zero-padded
constexpr size_t kConfigRecordSize = 8;
// The version bytes at 256, 257 and 258; byte 259 is 0.
constexpr std::array<uint8_t, 3> kObjectFileVersion{1, 0, 0};

enum ObjectFileKind : int32_t {
    ofkNode = 0,
    ofkType = 1,
    ofkCode = 2,
    ofkTable = 3,
    ofkConfig = 4,
};

// The tags of the "config.o" records.
enum ConfigTag : int32_t {
    ctSymbolCount = 0,  // the symbol ids issued: the size of the runtime's node table
    ctTypeCount = 1,    // the type records issued
};

struct ConfigRecord {
    int32_t tag = 0;
    int32_t value = 0;
    bool operator==(const ConfigRecord&) const = default;
};

using ObjectHeaderBytes = std::array<uint8_t, kObjectHeaderSize>;
using ConfigRecordBytes = std::array<uint8_t, kConfigRecordSize>;

// The files of the output folder.
inline constexpr std::string_view kTypeFileName = "type.o";
inline constexpr std::string_view kTypeNodeFileName = "typeNode.o";
inline constexpr std::string_view kGlobalNodeFileName = "globalVarNode.o";
inline constexpr std::string_view kConstNodeFileName = "constVarNode.o";
inline constexpr std::string_view kProgramNodeFileName = "progNode.o";
inline constexpr std::string_view kConfigFileName = "config.o";
// Per-POU and per-structure files: the name followed by one of these.
inline constexpr std::string_view kLocalFileEnding = ".local.o";
inline constexpr std::string_view kParamFileEnding = ".param.o";
inline constexpr std::string_view kTableFileEnding = ".table.o";
inline constexpr std::string_view kCodeFileEnding = ".code.o";
inline constexpr std::string_view kStructFileEnding = ".struct.o";
// Every object file ends so; the download sends these.
inline constexpr std::string_view kObjectFileEnding = ".o";

// The text naming a kind ("Object file of the PLC compiler: node file" ...);
// empty for a kind outside 0 to 4.
std::string_view ObjectHeaderText(int32_t kind);

// The header of a file of that kind: its text, zero padding, the version.
ObjectHeaderBytes EncodeObjectHeader(ObjectFileKind kind);

// Whether a file's first bytes are an acceptable header: at least 260 bytes
// whose bytes 256 to 258 are the version 1, 0, 0. The text and byte 259 are
// not looked at.
bool CheckObjectHeader(std::span<const uint8_t> file);

// A whole file's bytes: its records after an acceptable header, else none
// (the span is then empty and the answer false).
bool ObjectFileBody(std::span<const uint8_t> file, std::span<const uint8_t>& body);

// How many whole records of recordSize a body holds; bytes after the last
// whole record are not a record. 0 for a recordSize of 0.
size_t WholeRecordCount(std::span<const uint8_t> body, size_t recordSize);

ConfigRecordBytes EncodeConfigRecord(const ConfigRecord& record);
// False, and out untouched, unless record is exactly 8 bytes.
bool DecodeConfigRecord(std::span<const uint8_t> record, ConfigRecord& out);

// The records of a "config.o" body in file order; an incomplete last record
// is left out.
std::vector<ConfigRecord> DecodeConfigRecords(std::span<const uint8_t> body);

}  // namespace plc
