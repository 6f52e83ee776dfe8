/*
 * Builds the interpreter for one project and lets the caller work it through integer ids and value
 * records instead of pointers. Create makes the loader, the resource and the task list and loads
 * the project; CreateTask and AssignProgram then fill two vectors whose indexes are the ids, and
 * hooks are set by those ids. Starting, pausing, stepping and stopping go to the task list, while
 * values are read through the instances and the resource. Free empties both vectors, so an id must
 * not be kept across Free or another Create.
 */
#include "runtime/control/VmBridge.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/Gbk.h"
#include "runtime/load/ObjectFileLoader.h"
#include "runtime/exec/ProgramInstance.h"
#include "runtime/tasks/Resource.h"
#include "runtime/tasks/Task.h"
#include "runtime/tasks/TaskList.h"

namespace plc {
namespace {

// The buffer holds any finite double at the precisions used here: the largest has 309 digits
// before the point, which with a sign, the point and 6 decimals makes 317 characters. to_chars
// ignores the locale and writes no terminating zero, hence the string is built from the end
// pointer.
std::string FixedText(double value, int decimals) {
    char text[400];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return {};
    return std::string(text, end);
}

// The record starts zeroed and the name is cut to one byte less than its field, so a zero byte
// still ends the longest name.
MonitoredValueRecord NamedRecord(const std::string& name) {
    MonitoredValueRecord record{};
    const std::string cut = GbkTruncate(name, MonitoredValueRecord::kNameSize - 1);
    std::memcpy(record.name, cut.data(), cut.size());
    return record;
}

}  // namespace

// Turns a record into the decimal text that is written to the core: a real 2.5 becomes "2.500000",
// a time value of 1500 becomes "1500" without a point. nullopt means that the variable has no such
// text, which differs from an empty one.
std::optional<std::string> GlobalValueText(const MonitoredValueRecord& record) {
    switch (record.kind) {
    case kValueInteger:
        return std::to_string(record.IntegerValue());
    case kValueReal:
        return FixedText(record.RealValue(), 6);
    case kValueBool:
        return std::to_string(record.ByteValue());
    case kValueTime:
        return FixedText(record.RealValue(), 0);
    case kValueHexText: {
        // The core reads numbers in decimal: "0x1F" would reach it as 0.
        const std::string text = record.TextValue();
        if (text.size() < 3 || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
        uint32_t value = 0;
        // from_chars accepts no "0x", so reading starts behind it. The rest must be hex digits to
        // the last character and fit 32 bits: "0x1F" gives "31", while "0x1G" stops early and
        // "0x100000000" overflows, and both give nullopt.
        auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
        return std::to_string(value);
    }
    default:
        // No readable value (a STRING, a structure): nothing that could
        // stand for the variable in the core.
        return std::nullopt;
    }
}

CVmBridge::CVmBridge(VmBridgeSetup setup) : m_setup(std::move(setup)) {}

CVmBridge::~CVmBridge() { Free(); }

// May be called before or after Create: what exists already is updated here, and what is made
// later takes m_pHost in Load and AssignProgram. The resource is handed a pointer into the host,
// so a host that goes away first must be replaced or set to null.
void CVmBridge::SetHost(IVmHost* host) {
    m_pHost = host;
    if (m_pResource) m_pResource->SetBreakpointSource(host ? &host->Breakpoints() : nullptr);
    for (CProgramInstance* program : m_programs) program->SetControllerState(host);
}

bool CVmBridge::Create(const std::filesystem::path& binFolder) {
    Free();
    m_pLoader = std::make_unique<CObjectFileLoader>(binFolder, m_setup.boxes);
    if (m_setup.builtins) m_pLoader->SetBuiltinRegistrar(m_setup.builtins);
    m_pResource = std::make_unique<CResource>(m_pLoader.get());
    m_pTaskList = std::make_unique<CTaskList>();
    // A failed load leaves no half-built interpreter behind: Free drops all three objects, and
    // later calls find null pointers and empty vectors.
    if (!Load()) {
        Free();
        return false;
    }
    return true;
}

bool CVmBridge::Load() {
    if (!m_pLoader || !m_pResource) return false;
    if (!m_pLoader->LoadAll()) return false;
    const CRuntimeTable* globals = m_pLoader->GetSymbolTable(CObjectFileLoader::slotGlobals);
    // The globals are created from a table that the loader owns, so this can only follow LoadAll.
    if (!globals || !m_pResource->CreateGlobals(*globals)) {
        m_pLoader->Cleanup();
        return false;
    }
    m_pResource->SetClock(m_setup.clock);
    m_pResource->SetPrioritySeam(m_setup.prioritySeam);
    if (m_setup.errors) m_pResource->SetErrorSink(m_setup.errors);
    m_pResource->SetBreakpointSource(m_pHost ? &m_pHost->Breakpoints() : nullptr);
    return true;
}

void CVmBridge::Free() {
    // The resource goes first: it stops the task threads, and its instances
    // run on the loader's nodes.
    m_programs.clear();
    // The vectors hold plain pointers and delete nothing; emptying them makes every old id resolve
    // to nullptr.
    m_tasks.clear();
    m_pTaskList.reset();
    m_pResource.reset();
    if (m_pLoader) m_pLoader->Cleanup();
    m_pLoader.reset();
}

CTask* CVmBridge::GetTask(VmTaskId task) const {
    return task >= 0 && static_cast<size_t>(task) < m_tasks.size() ? m_tasks[static_cast<size_t>(task)] : nullptr;
}

CProgramInstance* CVmBridge::GetProgram(VmProgramId program) const {
    return program >= 0 && static_cast<size_t>(program) < m_programs.size()
               ? m_programs[static_cast<size_t>(program)]
               : nullptr;
}

VmTaskId CVmBridge::CreateTask(const std::string& name, uint32_t intervalMs, uint32_t priority) {
    // The resource takes signed 32-bit values; an interval of 3000000000 would turn negative in
    // the cast, so it is refused here.
    if (!m_pResource || !m_pTaskList || intervalMs > INT32_MAX || priority > INT32_MAX) return kNoVmObject;
    CTask* task = m_pResource->CreateTask(name, static_cast<int32_t>(intervalMs), static_cast<int32_t>(priority));
    if (!task || !m_pTaskList->AddTask(task)) return kNoVmObject;
    // Only a task that the list has accepted gets an id, the index it is stored at: 0 for the
    // first, 1 for the second.
    m_tasks.push_back(task);
    return static_cast<VmTaskId>(m_tasks.size() - 1);
}

VmProgramId CVmBridge::AssignProgram(const std::string& programName, VmTaskId taskId) {
    CTask* task = GetTask(taskId);
    // m_pResource needs no test of its own: GetTask finds a task only after CreateTask has
    // succeeded, which requires the resource, and Free clears both.
    if (!task || !m_pLoader) return kNoVmObject;
    CRuntimeNode* node = m_pLoader->FindProgramNode(programName);
    if (!node) return kNoVmObject;
    // A new instance for every assignment: a program that two tasks run is
    // run by two instances, each on its own stack and thread.
    CProgramInstance* program = m_pResource->CreateProgram(programName, node);
    if (!program) return kNoVmObject;
    // The instance is not in m_programs yet, where SetHost would reach it, so it receives the
    // current host here, before it is assigned to its task.
    program->SetControllerState(m_pHost);
    if (!m_pResource->AssignProgram(program, task)) return kNoVmObject;
    m_programs.push_back(program);
    return static_cast<VmProgramId>(m_programs.size() - 1);
}

// Looks only at the loaded nodes and makes no instance, so it can be asked before any task exists.
// A node without code counts as no program.
bool CVmBridge::HasProgram(const std::string& programName) const {
    const CRuntimeNode* node = m_pLoader ? m_pLoader->FindProgramNode(programName) : nullptr;
    return node && node->m_bHasCode;
}

bool CVmBridge::StartAll() { return m_pTaskList && m_pTaskList->StartAll(); }

bool CVmBridge::StartAllDebug() { return m_pTaskList && m_pTaskList->StartAllDebug(); }

// The result tells only that a task list exists, not that any task has paused.
bool CVmBridge::PauseAll() {
    if (!m_pTaskList) return false;
    m_pTaskList->PauseAll();
    return true;
}

bool CVmBridge::ResumeAll() {
    if (m_pTaskList) m_pTaskList->ResumeAll();
    return true;
}

bool CVmBridge::StopAll() { return m_pTaskList && m_pTaskList->StopAll(); }

// Without a task list this answers true, as ResumeAll does, whereas starting, pausing and stopping
// answer false.
bool CVmBridge::StepAll(const std::string& stepTask) { return !m_pTaskList || m_pTaskList->StepAll(stepTask); }

// The shared part of the four hook setters, which differ only in the member function they pass.
// With an unknown id the hook is dropped and the answer is false.
bool CVmBridge::SetHook(VmProgramId id, void (CProgramInstance::*set)(ProgramHook), VmHook hook) {
    CProgramInstance* program = GetProgram(id);
    if (!program) return false;
    (program->*set)(std::move(hook));
    return true;
}

bool CVmBridge::SetPreCycleHook(VmProgramId id, VmHook hook) {
    return SetHook(id, &CProgramInstance::SetPreCycleHook, std::move(hook));
}

bool CVmBridge::SetPostCycleHook(VmProgramId id, VmHook hook) {
    return SetHook(id, &CProgramInstance::SetPostCycleHook, std::move(hook));
}

bool CVmBridge::SetStepHook(VmProgramId id, VmHook hook) {
    return SetHook(id, &CProgramInstance::SetStepHook, std::move(hook));
}

bool CVmBridge::SetBreakpointHook(VmProgramId id, VmHook hook) {
    return SetHook(id, &CProgramInstance::SetBreakpointHook, std::move(hook));
}

void CVmBridge::PrepareGlobals() {
    if (m_pResource) m_pResource->ClearGlobalChangeFlags();
}

bool CVmBridge::SetGlobalFromText(const std::string& name, const std::string& text) {
    return m_pResource && m_pResource->SetGlobalValue(name, text);
}

// nullopt covers three cases that the caller cannot tell apart: no project is loaded, the resource
// does not deliver the value, or its kind has no text form.
std::optional<std::string> CVmBridge::FormatGlobal(const std::string& name) {
    if (!m_pResource) return std::nullopt;
    MonitoredValueRecord record = NamedRecord(name);
    if (!m_pResource->GetGlobalValue(name, record)) return std::nullopt;
    return GlobalValueText(record);
}

void CVmBridge::AppendVariables(const CProgramInstance& program, ValueRecords& records) const {
    const std::vector<std::string>& names = program.GetNameList();
    records.reserve(records.size() + names.size());
    for (const std::string& name : names) {
        records.push_back(NamedRecord(name));
        // The result is not checked: a variable whose value cannot be read still keeps its named
        // record, so the records match the name list in number and order.
        program.GetValue(name, records.back());
    }
}

// The caller must make sure that the resource exists. GlobalVariables tests it, and ProgramValues
// has found an instance, which is possible only while the resource is there.
void CVmBridge::AppendGlobals(ValueRecords& records) const {
    const std::vector<std::string>& names = m_pResource->GetGlobalNameList();
    records.reserve(records.size() + names.size());
    for (const std::string& name : names) {
        records.push_back(NamedRecord(name));
        m_pResource->GetGlobalValue(name, records.back());
    }
}

std::optional<ValueRecords> CVmBridge::ProgramVariables(VmProgramId id) {
    const CProgramInstance* program = GetProgram(id);
    if (!program) return std::nullopt;
    ValueRecords records;
    AppendVariables(*program, records);
    return records;
}

std::optional<ValueRecords> CVmBridge::GlobalVariables() {
    if (!m_pResource) return std::nullopt;
    ValueRecords records;
    AppendGlobals(records);
    return records;
}

// One list with the program's own variables first and the globals behind them, without a mark
// between: 3 variables and 2 globals give 5 records, the globals at indexes 3 and 4.
std::optional<ValueRecords> CVmBridge::ProgramValues(VmProgramId id) {
    const CProgramInstance* program = GetProgram(id);
    if (!program) return std::nullopt;
    ValueRecords records;
    AppendVariables(*program, records);
    AppendGlobals(records);
    return records;
}

std::optional<SourcePosition> CVmBridge::GetPosition(VmProgramId id) {
    const CProgramInstance* program = GetProgram(id);
    if (!program) return std::nullopt;
    return program->GetPosition();
}

}  // namespace plc
