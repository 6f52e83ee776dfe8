// The request dispatcher: what the runtime does with each request of the
// development system. Every payload is checked against its frame before it
// is read; a short or malformed one is refused (255).

#include <cstring>

#include "link/LinkCodes.h"
#include "link/RequestCodec.h"
#include "link/WireBytes.h"
#include "runtime/control/TargetController.h"
#include "runtime/control/VmSettings.h"

namespace plc {

uint16_t CTargetController::Dispatch(CommMessage& message) {
    switch (message.code) {
    case REQ_BREAKPOINT:
        return OnBreakpointRequest(message);
    case REQ_SINGLE_STEP:
        return OnSingleStep(message);
    case REQ_COMMAND:
        return OnCommand(message);
    case REQ_PROJECT:
        return OnProjectRequest(message);
    case REQ_FILE:
        return OnFileRequest(message);
    case REQ_TAG_NAMESPACE:
        return OnTagNamespace(message);
    case REQ_TARGET_STATE:
        return OnTargetState(message);
    case REQ_UNUSED:
    default:
        return RPL_EMPTY;
    }
}

uint16_t CTargetController::OnBreakpointRequest(const CommMessage& message) {
    auto request = BreakpointRequest::Decode(message.data);
    if (!request) return RPL_REFUSED;
    const auto& p = request->position;
    switch (request->operation) {
    case BP_SET:
        AddBreakpoint(p[0], p[1], p[2]);
        break;
    case BP_CLEAR:
        RemoveBreakpoint(p[0], p[1], p[2]);
        break;
    case BP_CLEAR_ALL:
        ClearBreakpoints();
        break;
    default:
        break;
    }
    return RPL_EMPTY;
}

uint16_t CTargetController::OnSingleStep(const CommMessage& message) {
    auto name = DecodeTextRequest(message.data);
    if (!name) return RPL_REFUSED;
    const std::string previous = StepTask();
    for (const auto& node : m_programList) {
        if (node->programName != *name) continue;
        std::lock_guard<std::mutex> lock(m_stepLock);
        m_strStepTask = node->taskName;
        break;
    }
    if (!Step()) {
        // Refused (not debugging, or the step before has not ended yet): the
        // step task stays the one of the step that was taken.
        std::lock_guard<std::mutex> lock(m_stepLock);
        m_strStepTask = previous;
        return RPL_REFUSED;
    }
    Redraw();
    return RPL_EMPTY;
}

uint16_t CTargetController::OnProjectRequest(CommMessage& message) {
    auto name = DecodeTextRequest(message.data);
    if (!name) return RPL_REFUSED;
    // The name becomes a folder below the projects folder and a line of the
    // settings file: one that could do more than name a folder selects no
    // project and writes nothing.
    if (!IsValidProjectName(*name)) {
        m_szProjectName.clear();
        return RPL_EMPTY;
    }
    m_szProjectName = *name;
    m_settings.WriteString(kVmSettingsSection, kProgramKey, *name);
    if (m_store.PrepareProjectFolder(*name) == CProjectStore::PrepareResult::kFailed) return RPL_EMPTY;
    m_strProjectName = *name;
    // A download that waits for the next load counts: the development
    // system has sent the project.
    const bool staged = m_store.FindStagedTaskConfig(*name).has_value();
    const uint8_t present = CheckProject() || staged ? 255 : 0;
    message.data.assign(1, present);
    return RPL_PROJECT;
}

uint16_t CTargetController::OnFileRequest(const CommMessage& message) {
    auto file = FileRequest::Decode(message.data);
    if (!file) return RPL_REFUSED;
    std::string error;
    if (m_szProjectName.empty() || !m_store.StoreFile(m_szProjectName, file->name, file->content, &error)) {
        m_channelSettings.Log("file not stored: " + (m_szProjectName.empty() ? "no project is selected" : error));
        return RPL_REFUSED;
    }
    m_bDownloadWaiting = true;
    return RPL_EMPTY;
}

std::vector<uint8_t> CTargetController::BuildTagNamespace() {
    std::optional<std::vector<NamespaceRecord>> space;
    if (m_pTags) space = m_pTags->NameSpace();
    if (!space) return {};
    WireWriter w;
    for (const NamespaceRecord& record : *space) {
        IoTagRecord tag;
        tag.SetName(FieldText(record.name, sizeof record.name));
        if (IoTagRecord::IsKnownType(static_cast<uint8_t>(record.dataType)) && record.dataType <= 0xFF)
            tag.type = static_cast<uint8_t>(record.dataType);
        if (IoTagRecord::IsKnownAccess(static_cast<uint8_t>(record.access)) && record.access <= 0xFF)
            tag.access = static_cast<uint8_t>(record.access);
        tag.EncodeTo(w);
    }
    return w.Take();
}

uint16_t CTargetController::OnTagNamespace(CommMessage& message) {
    message.data = BuildTagNamespace();
    return RPL_TAG_NAMESPACE;
}

uint16_t CTargetController::OnTargetState(CommMessage& message) {
    WireWriter w;
    w.U32(m_nStateLetter.load());
    message.data = w.Take();
    return RPL_TARGET_STATE;
}

}  // namespace plc
