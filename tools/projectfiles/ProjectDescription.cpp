/*
 * Turns the line-based text into task blocks and tag records, and encodes these into the two
 * project files. ParseProjectDescription cuts the text into lines, strips comments, converts each
 * line to GBK and hands its words to one LineReader, which appends to the project and keeps a
 * running program count. The first bad line ends the parse, and entries taken before it are
 * dropped with the local project. The finished tasks then pass once through the encoder and
 * decoder before the project is returned; WriteProjectFiles encodes them again for the disk.
 */
#include "tools/projectfiles/ProjectDescription.h"

#include <charconv>
#include <sstream>

#include "platform/Gbk.h"
#include "platform/FileIo.h"

namespace plc {

namespace {

std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// Takes the whole word or nothing: from_chars stops at the first non-digit, so the end check
// refuses "10ms", and a sign or a value above 4294967295 is an error as well.
std::optional<uint32_t> Number(const std::string& text) {
    uint32_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<uint8_t> TagType(const std::string& word) {
    if (word == "REAL") return kIoTagReal;
    if (word == "BOOL") return kIoTagBool;
    if (word == "STRING") return kIoTagString;
    return std::nullopt;
}

std::optional<uint8_t> TagAccess(const std::string& word) {
    if (word == "none") return kIoAccessNone;
    if (word == "read") return kIoAccessRead;
    if (word == "write") return kIoAccessWrite;
    if (word == "both") return kIoAccessReadWrite;
    return std::nullopt;
}

class LineReader {
public:
    LineReader(ProjectDescription& project, std::string* error) : m_project(project), m_error(error) {}

    // Needs at least one word, since words[0] is read unchecked; the caller skips blank lines for
    // this. The line number is stored first because Fail puts it into the message.
    bool Take(const std::vector<std::string>& words, size_t line) {
        m_line = line;
        if (words[0] == "task") return Task(words);
        if (words[0] == "tag") return Tag(words);
        return Fail("\"" + words[0] + "\" is neither task nor tag");
    }

private:
    // The result is false in every case, so that callers can report and leave in one statement; a
    // null m_error only loses the text.
    bool Fail(const std::string& reason) {
        if (m_error) *m_error = "line " + std::to_string(m_line) + ": " + reason;
        return false;
    }

    bool Task(const std::vector<std::string>& words) {
        if (words.size() < 5) return Fail("usage: task NAME INTERVAL_MS PRIORITY PROGRAM[:ID]...");
        TaskBlock block;
        if (!block.task.SetName(words[1]) || words[1].empty()) return Fail("task name longer than 31 bytes");
        auto interval = Number(words[2]);
        if (!interval || *interval < kMinTaskIntervalMs || *interval > kMaxTaskIntervalMs)
            return Fail("interval \"" + words[2] + "\" is no number of milliseconds from 1");
        auto priority = Number(words[3]);
        if (!priority || *priority < kMinTaskPriority || *priority > kMaxTaskPriority)
            return Fail("priority \"" + words[3] + "\" is not 1 to 5");
        block.task.interval = *interval;
        block.task.priority = *priority;
        block.task.stack = kStackMedium;
        if (words.size() - 4 > kMaxProgramsPerTask) return Fail("more than 5 programs in one task");
        for (size_t i = 4; i < words.size(); ++i) {
            std::string name = words[i];
            // Programs with an explicit ID are counted too, so the default stays the position in
            // the file: for "A:7 B" in the first task, A gets 7 and B gets 2. The count runs on
            // across tasks.
            uint32_t id = ++m_programs;
            // The split is at the first colon: "A:1:2" fails on the number "1:2", and ":3" leaves
            // an empty name, which is refused below.
            if (size_t colon = name.find(':'); colon != std::string::npos) {
                auto given = Number(name.substr(colon + 1));
                if (!given) return Fail("program ID in \"" + name + "\" is no number");
                id = *given;
                name.resize(colon);
            }
            TaskProgramRecord program;
            if (name.empty() || !program.SetName(name)) return Fail("program name empty or longer than 31 bytes");
            program.id = id;
            block.programs.push_back(program);
        }
        block.task.programCount = static_cast<uint32_t>(block.programs.size());
        if (m_project.tasks.size() == kMaxTasks) return Fail("more than 5 tasks");
        m_project.tasks.push_back(std::move(block));
        return true;
    }

    bool Tag(const std::vector<std::string>& words) {
        if (words.size() != 4) return Fail("usage: tag NAME TYPE ACCESS");
        IoTagRecord tag;
        if (!tag.SetName(words[1])) return Fail("tag name longer than 32 bytes");
        auto type = TagType(words[2]);
        if (!type) return Fail("type \"" + words[2] + "\" is not REAL, BOOL or STRING");
        auto access = TagAccess(words[3]);
        if (!access) return Fail("access \"" + words[3] + "\" is not none, read, write or both");
        tag.type = *type;
        tag.access = *access;
        m_project.tags.push_back(tag);
        return true;
    }

    ProjectDescription& m_project;
    std::string* m_error;
    size_t m_line = 0;
    uint32_t m_programs = 0;
};

}  // namespace

std::optional<ProjectDescription> ParseProjectDescription(std::string_view text, std::string* error) {
    ProjectDescription project;
    LineReader reader(project, error);
    size_t lineNumber = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Without a final newline nl is npos: the line is then the whole rest, and removing all of
        // it ends the loop.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++lineNumber;
        // Cut before the conversion, so that a comment may hold characters that GBK lacks.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        auto gbk = Utf8ToGbk(line);
        if (!gbk) {
            if (error) *error = "line " + std::to_string(lineNumber) + ": not valid UTF-8 or not in GBK";
            return std::nullopt;
        }
        auto words = Words(*gbk);
        if (words.empty()) continue;
        if (!reader.Take(words, lineNumber)) return std::nullopt;
    }
    if (project.tasks.empty()) {
        if (error) *error = "no task";
        return std::nullopt;
    }
    // What the runtime checks when it loads the file.
    std::vector<TaskBlock> check;
    std::string reason;
    // Only the verdict and the reason count here; the decoded blocks in check are discarded.
    if (!DecodeTaskConfig(EncodeTaskConfig(project.tasks), check, &reason)) {
        if (error) *error = "the runtime would refuse the tasks: " + reason;
        return std::nullopt;
    }
    return project;
}

bool WriteProjectFiles(const ProjectDescription& project, std::string_view projectName, const std::string& folder,
                       std::string* error) {
    const std::filesystem::path dir(folder);
    const auto tasks = EncodeTaskConfig(project.tasks);
    const auto tags = EncodeIoTags(project.tags);
    // The tag file is tried only after the task file has been replaced; if it then fails, the new
    // task file stays.
    return ReplaceFileAtomically(dir / TaskConfigFileName(projectName), tasks.data(), tasks.size(), error) &&
           ReplaceFileAtomically(dir / IoTagFileName(projectName), tags.data(), tags.size(), error);
}

}  // namespace plc
