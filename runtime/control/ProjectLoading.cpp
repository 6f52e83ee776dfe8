// Loading the selected project: its task configuration, the tasks and
// program instances made from it through the bridge, its IO-tag mapping, the
// first load's record of the input tags, and the hooks that move IO-tag
// values between the tag data cache and the global variables.

#include <algorithm>

#include "link/LinkCodes.h"
#include "runtime/control/TargetController.h"
#include "runtime/control/VmSettings.h"

namespace plc {
namespace {

// The project check reads at most this much of "PROGRAM".
constexpr size_t kMaxProgramSettingBytes = 260;

const char kLoadFailedText[] = "请检查工程是否已下载或存放路径是否正确!";
const char kSystemErrorTitle[] = "系统错误";
const char kIoTagFileFailedText[] = "Error!";
const char kTooManyTagsText[] = "您的IO标签超过了256!";

// A text that carries no value for a tag: the cache's "NULL" of a type it
// does not know, and the empty text of a tag without a value yet.
bool IsNoValue(const std::string& text) { return text.empty() || text == "NULL"; }

}  // namespace

bool CTargetController::CheckProject() {
    std::string name = m_settings.GetString(kVmSettingsSection, kProgramKey);
    if (name.size() > kMaxProgramSettingBytes) name.resize(kMaxProgramSettingBytes);
    if (name.empty()) return false;
    m_strProjectName = name;
    // The settings file may have been edited by hand: a name that could lead
    // out of the projects folder names no project.
    if (!IsValidProjectName(name)) return false;
    return m_store.FindTaskConfig(name).has_value();
}

void CTargetController::DiscardInterruptedDownloads() {
    for (const std::string& name : m_store.StagedProjects()) {
        m_store.RecoverInterruptedCommit(name);
        if (!m_store.HasStaging(name)) continue;
        m_store.DiscardStaging(name);
        m_channelSettings.Log("an interrupted download of the project " + name +
                              " was discarded; the project stays as it was");
    }
}

void CTargetController::TakeStagedDownload(const std::string& project) {
    if (!IsValidProjectName(project) || !m_store.HasStaging(project)) return;
    std::string why;
    std::string error;
    std::vector<TaskBlock> tasks;
    const std::optional<std::filesystem::path> taskFile = m_store.FindStagedTaskConfig(project);
    if (!taskFile) {
        why = "it has no task configuration (the download was cut off)";
    } else if (!ReadTaskConfigFile(*taskFile, tasks, &error)) {
        why = "its task configuration is refused: " + error;
    } else if (!ReleaseProject()) {
        why = "a task thread of the project still runs";
    } else if (!m_bridge.Create(m_store.StagedBinFolder(project))) {
        why = "its object files do not load (the download was cut off or is damaged)";
    } else {
        for (const TaskBlock& block : tasks)
            for (const TaskProgramRecord& program : block.programs)
                if (why.empty() && !m_bridge.HasProgram(program.Name()))
                    why = "its program " + program.Name() + " is missing from its object files";
        m_bridge.Free();
        if (why.empty() && !m_store.CommitStaging(project, &error))
            why = "it could not replace the project's files: " + error;
    }
    if (why.empty()) return;
    m_store.DiscardStaging(project);
    m_channelSettings.Log("the download of the project " + project + " was not taken: " + why +
                          "; the project stays as it was");
}

void CTargetController::LoadProject() {
    m_bLoadOk = false;
    m_bDownloadWaiting = false;
    TakeStagedDownload(m_settings.GetString(kVmSettingsSection, kProgramKey));
    std::vector<TaskBlock> tasks;
    std::optional<std::filesystem::path> taskFile;
    if (CheckProject()) taskFile = m_store.FindTaskConfig(m_strProjectName);
    std::string error;
    // The whole file is read and checked before anything is made from it.
    if (!taskFile || !ReadTaskConfigFile(*taskFile, tasks, &error)) {
        if (taskFile) m_channelSettings.Log("task configuration refused: " + error);
        ShowBox(kLoadFailedText, kSystemErrorTitle, MessageBoxIcon::Error);
        return;
    }

    // A reload replaces everything of the load before.
    if (!ReleaseProject() || !m_bridge.Create(m_store.BinFolder(m_strProjectName))) {
        ShowBox(kLoadFailedText, kSystemErrorTitle, MessageBoxIcon::Error);
        return;
    }
    m_bLoadOk = true;
    LoadTasks(tasks);
    LoadIoTags();
}

bool CTargetController::LoadTasks(const std::vector<TaskBlock>& tasks) {
    const auto taskCount = static_cast<uint32_t>(tasks.size());
    for (size_t t = 0; t < tasks.size(); ++t) {
        const TaskBlock& block = tasks[t];
        const std::string taskName = block.task.Name();
        const VmTaskId task = m_bridge.CreateTask(taskName, block.task.interval, block.task.priority);
        for (size_t p = 0; p < block.programs.size(); ++p) {
            auto node = std::make_unique<ProgramListNode>();
            node->taskCount = taskCount;
            node->taskName = taskName;
            node->taskNumber = static_cast<uint32_t>(t + 1);
            node->programsInTask = block.task.programCount;
            node->programName = block.programs[p].Name();
            node->programNumber = static_cast<uint32_t>(p + 1);
            ProgramListNode& added = *node;
            m_programList.push_back(std::move(node));
            if (task == kNoVmObject) continue;
            added.instance = m_bridge.AssignProgram(added.programName, task);
            if (added.instance == kNoVmObject) continue;
            HookProgram(added);
            if (auto records = m_bridge.ProgramVariables(added.instance))
                SendDirect(NTF_VARIABLE_LIST, EncodeValueRecords(*records));
        }
    }
    return true;
}

void CTargetController::HookProgram(ProgramListNode& node) {
    const ProgramListNode* program = &node;
    m_bridge.SetPreCycleHook(node.instance, [this](const std::string&) { InputHook(); });
    m_bridge.SetPostCycleHook(node.instance, [this, program](const std::string&) { OutputHook(*program); });
    m_bridge.SetStepHook(node.instance, [this, program](const std::string&) { StepHook(*program); });
    m_bridge.SetBreakpointHook(node.instance, [this, program](const std::string&) { BreakpointHook(*program); });
}

void CTargetController::LoadIoTags() {
    std::optional<std::filesystem::path> file = m_store.FindIoTagFile(m_strProjectName);
    std::vector<IoTagRecord> records;
    std::string error;
    if (!file || !ReadIoTagFile(*file, records, &error)) {
        ShowBox(kIoTagFileFailedText, kSystemErrorTitle, MessageBoxIcon::Error);
        return;
    }
    m_ioTags.assign(records.size(), IoTagRecord{});
    for (size_t k = 0; k < records.size(); ++k) StoreIoTag(records[k], k);
    if (!m_bFirstLoadDone) SnapshotInputs();
    if (auto globals = m_bridge.GlobalVariables()) SendDirect(NTF_VARIABLE_LIST, EncodeValueRecords(*globals));
}

void CTargetController::StoreIoTag(const IoTagRecord& record, size_t position) {
    if (position >= m_ioTags.size()) m_ioTags.resize(position + 1);
    IoTagRecord& entry = m_ioTags[position];
    entry = IoTagRecord{};
    entry.SetName(record.Name());
    if (IoTagRecord::IsKnownType(record.type)) entry.type = record.type;
    if (IoTagRecord::IsKnownAccess(record.access)) entry.access = record.access;
}

void CTargetController::SnapshotInputs() {
    // Without a cache there is nothing to record yet; a later load records
    // the values once the data link is open.
    if (!m_pTags) return;
    std::array<std::optional<std::string>, kSnapshotEntries> snapshot;
    const bool fits = m_ioTags.size() <= kSnapshotEntries;
    for (size_t k = 0; k < m_ioTags.size(); ++k) {
        const IoTagRecord& tag = m_ioTags[k];
        if (!tag.IsInput()) continue;
        std::optional<std::string> text = m_pTags->GetValueText(tag.Name());
        if (!text) return;  // the link is not open
        if (!fits) {
            ShowBox(kTooManyTagsText, "", MessageBoxIcon::None, MessageBoxButtons::OkCancel);
            continue;
        }
        if (!IsNoValue(*text)) snapshot[k] = std::move(*text);
    }
    m_snapshot = std::move(snapshot);
    m_bFirstLoadDone = true;
}

void CTargetController::WriteBackOutputs() {
    if (!m_pTags) return;
    size_t handedOver = 0;
    const size_t count = std::min(m_ioTags.size(), kSnapshotEntries);
    for (size_t k = 0; k < count; ++k) {
        const IoTagRecord& tag = m_ioTags[k];
        // Only a value recorded at the first load goes back; an output that
        // has none (an output-only tag) keeps what the program last wrote.
        if (!tag.IsOutput() || !m_snapshot[k]) continue;
        if (m_pTags->SetValue(tag.Name(), *m_snapshot[k])) ++handedOver;
    }
    if (handedOver > 0) m_pTags->SignalWrite();
}

void CTargetController::InputHook() {
    m_bridge.PrepareGlobals();
    if (!m_pTags) return;
    for (const IoTagRecord& tag : m_ioTags) {
        if (!tag.IsInput()) continue;
        const std::string name = tag.Name();
        std::optional<std::string> text = m_pTags->GetValueText(name);
        if (!text) return;
        if (!IsNoValue(*text)) m_bridge.SetGlobalFromText(name, *text);
    }
}

void CTargetController::OutputHook(const ProgramListNode& program) {
    if (m_pTags) {
        size_t handedOver = 0;
        for (const IoTagRecord& tag : m_ioTags) {
            if (!tag.IsOutput()) continue;
            const std::string name = tag.Name();
            std::optional<std::string> text = m_bridge.FormatGlobal(name);
            if (text && m_pTags->SetValue(name, *text)) ++handedOver;
        }
        if (handedOver > 0) m_pTags->SignalWrite();
    }
    // The values of every program once after the start, then the program's
    // own while monitoring.
    if (m_bPushAll.exchange(false))
        for (const auto& node : m_programList)
            if (node->instance != kNoVmObject) PushProgramValues(*node);
    if (m_bMonitoring) PushProgramValues(program);
}

void CTargetController::Unload() {
    ClearBreakpoints();
    ReleaseProject();
}

bool CTargetController::ReleaseProject() {
    // Task threads end first (their hooks' waits with them), then the
    // instances and their hooks go: the hooks point at the nodes.
    if (m_threads != TaskThreads::kNone) StopTaskThreads();
    // A thread that outlived its bounded stop still runs on the project:
    // ask it once more, and keep everything while it lives.
    if (m_bTasksStuck && !m_bridge.StopAll()) return false;
    m_bTasksStuck = false;
    m_bridge.Free();
    m_ioTags.clear();
    m_programList.clear();
    return true;
}

}  // namespace plc
