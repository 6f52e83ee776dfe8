#pragma once
// The file backend of the archive: a whole file read at once, and the
// replacement of a file by the bytes an archive stored. Both throw
// CFileException. Paths are GBK.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plc {

std::vector<uint8_t> ReadArchiveFile(const std::string& path, size_t maxBytes);
void WriteArchiveFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace plc
