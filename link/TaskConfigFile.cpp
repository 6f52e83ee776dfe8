/*
 * Converts task blocks to and from the task-configuration bytes. Encoding writes the task count,
 * then each task record followed by its programs. Decoding walks the same order with one
 * WireReader, whose position carries from record to record, and checks each record before going
 * on. Results gather in a local list and reach the caller only when the whole file has passed;
 * every refusal leaves the caller's list empty.
 */
#include "link/TaskConfigFile.h"

#include <cstring>

namespace plc {
namespace {

void EncodeName(WireWriter& w, const char (&name)[kRecordNameBytes]) { w.Bytes(name, sizeof name); }

void DecodeName(WireReader& r, char (&name)[kRecordNameBytes]) {
    // When the reader runs short the name keeps its initial zeros, and the caller finds the
    // failure through Short().
    if (const uint8_t* p = r.Bytes(sizeof name)) std::memcpy(name, p, sizeof name);
}

// Returns false so that a check can clear the output, give its reason and leave in one statement.
// The error pointer may be null.
bool Fail(std::string* error, std::vector<TaskBlock>& tasks, const std::string& text) {
    tasks.clear();
    if (error != nullptr) *error = text;
    return false;
}

// Indexes start at 0 but messages count from 1, so t = 0 reads "task 1".
std::string TaskLabel(size_t t) { return "task " + std::to_string(t + 1); }

std::string ProgramLabel(size_t t, size_t p) {
    return TaskLabel(t) + ", program " + std::to_string(p + 1);
}

}  // namespace

std::string TaskConfigRecord::Name() const { return FieldText(name, sizeof name); }

void TaskConfigRecord::EncodeTo(WireWriter& w) const {
    EncodeName(w, name);
    w.U32(interval);
    w.U32(priority);
    w.U32(stack);
    w.U32(programCount);
}

// The reads must follow the order of EncodeTo. No value is checked here; DecodeTaskConfig does
// that.
TaskConfigRecord TaskConfigRecord::DecodeFrom(WireReader& r) {
    TaskConfigRecord rec;
    DecodeName(r, rec.name);
    rec.interval = r.U32();
    rec.priority = r.U32();
    rec.stack = r.U32();
    rec.programCount = r.U32();
    return rec;
}

std::string TaskProgramRecord::Name() const { return FieldText(name, sizeof name); }

void TaskProgramRecord::EncodeTo(WireWriter& w) const {
    EncodeName(w, name);
    w.U32(id);
}

TaskProgramRecord TaskProgramRecord::DecodeFrom(WireReader& r) {
    TaskProgramRecord rec;
    DecodeName(r, rec.name);
    rec.id = r.U32();
    return rec;
}

std::string TaskConfigFileName(std::string_view projectName) {
    return std::string(projectName) + "_TCI.cif";
}

std::vector<uint8_t> EncodeTaskConfig(const std::vector<TaskBlock>& tasks) {
    WireWriter w;
    w.U32(static_cast<uint32_t>(tasks.size()));
    for (const TaskBlock& block : tasks) {
        // A copy, because the program count is overwritten and the caller's block is const. A
        // block with two programs takes 48 + 2 * 36 = 120 bytes, whatever count its record held
        // before.
        TaskConfigRecord task = block.task;
        task.programCount = static_cast<uint32_t>(block.programs.size());
        task.EncodeTo(w);
        for (const TaskProgramRecord& program : block.programs) program.EncodeTo(w);
    }
    return w.Take();
}

bool DecodeTaskConfig(const uint8_t* data, size_t size, std::vector<TaskBlock>& tasks, std::string* error) {
    tasks.clear();
    WireReader r(data, size);
    const uint32_t count = r.U32();
    // A short read answers 0, so without this test an empty file would pass as a valid
    // configuration of no tasks. A count of 0 that is really present is accepted.
    if (r.Short()) return Fail(error, tasks, "the task count is missing");
    if (count > kMaxTasks)
        return Fail(error, tasks, std::to_string(count) + " tasks, more than " + std::to_string(kMaxTasks));

    std::vector<TaskBlock> read;
    for (size_t t = 0; t < count; ++t) {
        TaskBlock block;
        block.task = TaskConfigRecord::DecodeFrom(r);
        const TaskConfigRecord& task = block.task;
        // Must come before the value checks: missing fields read as 0 and would otherwise be
        // reported as a bad interval or priority.
        if (r.Short()) return Fail(error, tasks, TaskLabel(t) + ": the record is incomplete");
        if (!NameFieldTerminated(task.name, sizeof task.name))
            return Fail(error, tasks, TaskLabel(t) + ": the name does not end within its field");
        // The fields are unsigned, so a value with its top bit set lies above the maximum and is
        // refused rather than taken as negative.
        if (task.interval < kMinTaskIntervalMs || task.interval > kMaxTaskIntervalMs)
            return Fail(error, tasks,
                        TaskLabel(t) + ": interval " + std::to_string(task.interval) + " ms is not from " +
                            std::to_string(kMinTaskIntervalMs) + " to " + std::to_string(kMaxTaskIntervalMs));
        if (task.priority < kMinTaskPriority || task.priority > kMaxTaskPriority)
            return Fail(error, tasks,
                        TaskLabel(t) + ": priority " + std::to_string(task.priority) + " is not from " +
                            std::to_string(kMinTaskPriority) + " to " + std::to_string(kMaxTaskPriority));
        // Checked before the loop below, which trusts this count for how many records to read.
        // Five programs are accepted, six refused.
        if (task.programCount > kMaxProgramsPerTask)
            return Fail(error, tasks,
                        TaskLabel(t) + ": " + std::to_string(task.programCount) + " programs, more than " +
                            std::to_string(kMaxProgramsPerTask));
        for (size_t p = 0; p < task.programCount; ++p) {
            TaskProgramRecord program = TaskProgramRecord::DecodeFrom(r);
            if (r.Short()) return Fail(error, tasks, ProgramLabel(t, p) + ": the record is incomplete");
            if (!NameFieldTerminated(program.name, sizeof program.name))
                return Fail(error, tasks, ProgramLabel(t, p) + ": the name does not end within its field");
            block.programs.push_back(program);
        }
        read.push_back(std::move(block));
    }
    // Reached only after every task has passed, so the caller never sees a partly read list.
    tasks = std::move(read);
    return true;
}

bool ReadTaskConfigFile(const std::filesystem::path& path, std::vector<TaskBlock>& tasks, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, kTaskConfigFileLimit, bytes, error)) {
        // DecodeTaskConfig is not reached on this path, so the list has to be emptied here.
        // ReadFileBytes has already set the reason.
        tasks.clear();
        return false;
    }
    return DecodeTaskConfig(bytes, tasks, error);
}

}  // namespace plc
