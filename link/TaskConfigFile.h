#pragma once
// The task-configuration file "<project>_TCI.cif": which tasks a project has,
// their cycle settings and the programs each task runs. The development
// system writes it from its project tree, the download sends it unchanged and
// the runtime reads it when it loads the project. One codec serves both.
//
// Layout (little-endian, no gaps): a u32 task count, then per task one
// 48-byte TaskConfigRecord directly followed by as many 36-byte
// TaskProgramRecords as the task record's program count says.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "link/RecordField.h"
#include "link/TaskLimits.h"
#include "link/WireBytes.h"

namespace plc {

// What the runtime accepts of a task's settings.
inline constexpr uint32_t kMinTaskIntervalMs = 1;
inline constexpr uint32_t kMaxTaskIntervalMs = 0x7FFFFFFF;
inline constexpr uint32_t kMinTaskPriority = 1;
inline constexpr uint32_t kMaxTaskPriority = 5;

// Stack size codes of a task record (read by the runtime, not used).
enum TaskStackCode : uint32_t {
    kStackSmall = 1,
    kStackMedium = 2,
    kStackLarge = 3,
    kStackHuge = 4,
};

struct TaskConfigRecord {
    static constexpr size_t kSize = 48;

    char name[kRecordNameBytes] = {};  // NUL-terminated GBK, zero behind the NUL
    uint32_t interval = 0;             // cycle interval in ms
    uint32_t priority = 0;             // 1-5
    uint32_t stack = 0;                // a TaskStackCode
    uint32_t programCount = 0;         // TaskProgramRecords that follow

    // The name up to its NUL (never past the field).
    std::string Name() const;
    // False, with an empty name, when text is longer than 31 bytes.
    bool SetName(std::string_view text) { return SetNameField(name, sizeof name, text, true); }

    // Appends the kSize bytes of the record.
    void EncodeTo(WireWriter& w) const;
    // The record from the next kSize bytes; the reader is short when fewer remain.
    static TaskConfigRecord DecodeFrom(WireReader& r);
};

struct TaskProgramRecord {
    static constexpr size_t kSize = 36;

    char name[kRecordNameBytes] = {};  // the program's name, as in the task record
    uint32_t id = 0;                   // the program's POU ID (read by the runtime, not used)

    std::string Name() const;
    bool SetName(std::string_view text) { return SetNameField(name, sizeof name, text, true); }

    void EncodeTo(WireWriter& w) const;
    static TaskProgramRecord DecodeFrom(WireReader& r);
};

// One task of the file with its programs in file order.
struct TaskBlock {
    TaskConfigRecord task;
    std::vector<TaskProgramRecord> programs;
};

// "<project>_TCI.cif", the name the development system gives the file.
std::string TaskConfigFileName(std::string_view projectName);

// The file's bytes. The counts written are those of the vectors (the task
// count is tasks.size(), each program count programs.size()), so a file
// always holds what its counts say; nothing else is checked.
std::vector<uint8_t> EncodeTaskConfig(const std::vector<TaskBlock>& tasks);

// The largest file that can satisfy the limits.
inline constexpr size_t kMaxTaskConfigBytes =
    4 + kMaxTasks * (TaskConfigRecord::kSize + kMaxProgramsPerTask * TaskProgramRecord::kSize);
// A larger file is not taken for a task configuration at all.
inline constexpr size_t kTaskConfigFileLimit = 64 * 1024;

// Reads a downloaded file and checks everything before anything is built
// from it: at most kMaxTasks tasks of at most kMaxProgramsPerTask programs,
// every record complete, every name NUL-terminated within its field, an
// interval from kMinTaskIntervalMs to kMaxTaskIntervalMs and a priority from
// kMinTaskPriority to kMaxTaskPriority. Bytes behind the last record are not
// read. False with the reason in *error, and tasks empty, on the first breach.
bool DecodeTaskConfig(const uint8_t* data, size_t size, std::vector<TaskBlock>& tasks, std::string* error);
inline bool DecodeTaskConfig(const std::vector<uint8_t>& bytes, std::vector<TaskBlock>& tasks,
                             std::string* error) {
    return DecodeTaskConfig(bytes.data(), bytes.size(), tasks, error);
}

// DecodeTaskConfig over the file at path; a file that cannot be read or is
// larger than kTaskConfigFileLimit is refused the same way.
bool ReadTaskConfigFile(const std::filesystem::path& path, std::vector<TaskBlock>& tasks, std::string* error);

}  // namespace plc
