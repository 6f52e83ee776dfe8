// The ".fbd" stream, on disk and in undo snapshots: a 100-byte header, then
// the comment array and the element array in the archive's object form.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace plc {

inline constexpr size_t kFBDHeaderSize = 100;
using FBDHeader = std::array<uint8_t, kFBDHeaderSize>;

// The schema every FBD class is stored with.
inline constexpr uint16_t kFBDSchema = 2;

// "FBD", three zeros, version 1.0.0.1, the maker field, zeros.
FBDHeader MakeFBDHeader();
// Bytes 0 to 2 are "FBD".
bool IsFBDHeader(const FBDHeader& header);
// Version bytes 6 to 9, signed: 1, 0, 0 and at most 1.
bool IsFBDVersionSupported(const FBDHeader& header);
// The box shown for a version this editor cannot open.
std::string FormatFBDVersionMessage(const FBDHeader& header);
inline constexpr const char* kFBDVersionTitle = "Pelago错误!";

// Every failure of a damaged stream: the file exception of an invalid file.
[[noreturn]] void ThrowInvalidFBDFile();
// A coordinate beyond +-1,000,000 makes the stream invalid.
int CheckFBDCoordinate(int value);
// A name that reaches the compiler holds no control byte and no 127.
const std::string& CheckFBDName(const std::string& name);

}  // namespace plc
