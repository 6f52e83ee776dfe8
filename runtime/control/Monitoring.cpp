// What the runtime sends while the development system debugs or monitors:
// the program values and stop position of a program that halts at a
// breakpoint or takes a single step (straight from its task's thread), and
// the program values queued after the programs' cycles.

#include <string>

#include "link/LinkCodes.h"
#include "runtime/control/MsgSendQueueWnd.h"
#include "runtime/control/RuntimeChannel.h"
#include "runtime/control/TargetController.h"

namespace plc {
namespace {

// A program's queued values are known by its task and its name (one program
// may run in two tasks).
std::string QueueSource(const ProgramListNode& program) { return program.taskName + '/' + program.programName; }

}  // namespace

bool CTargetController::SendDirect(uint16_t code, std::vector<uint8_t> data, std::stop_token stop) {
    CRuntimeChannel* channel = m_pChannel.get();
    if (channel == nullptr) return false;
    CommMessage message(code, std::move(data));
    const bool sent = channel->RequestWhenFree(message, stop);
    if (!sent && !stop.stop_requested())
        m_channelSettings.Log("notification " + std::to_string(code) +
                              " not sent: the channel stayed busy or the development system did not answer");
    return sent;
}

void CTargetController::SendValuesAndPosition(const ProgramListNode& program) {
    const std::stop_token stop = TaskStopToken();
    // The values queued after the program's earlier cycles would reach the
    // development system after these and show it older values than the stop's.
    if (CMsgSendQueueWnd* queue = m_pSendQueue.get()) queue->DropFrom(NTF_PROGRAM_VALUES, QueueSource(program));
    if (auto values = m_bridge.ProgramValues(program.instance))
        SendDirect(NTF_PROGRAM_VALUES, EncodeValueRecords(*values), stop);
    if (auto position = m_bridge.GetPosition(program.instance)) {
        const SourcePosition::Bytes bytes = position->Encode();
        SendDirect(NTF_STOP_POSITION, std::vector<uint8_t>(bytes.begin(), bytes.end()), stop);
    }
}

void CTargetController::StepHook(const ProgramListNode& program) {
    // Only the programs of the task that the last step named report it.
    const std::string stepTask = StepTask();
    if (stepTask.empty() || program.taskName != stepTask) return;
    SendValuesAndPosition(program);
}

void CTargetController::BreakpointHook(const ProgramListNode& program) { SendValuesAndPosition(program); }

void CTargetController::PushProgramValues(const ProgramListNode& program) {
    CMsgSendQueueWnd* queue = m_pSendQueue.get();
    if (queue == nullptr) return;
    if (auto values = m_bridge.ProgramValues(program.instance))
        queue->Enqueue(NTF_PROGRAM_VALUES, EncodeValueRecords(*values), QueueSource(program));
}

}  // namespace plc
