#include "runtime/exec/ProgramInstance.h"

#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "runtime/load/RuntimeNode.h"

namespace plc {

CProgramInstance::CProgramInstance(const std::string& name, CRuntimeNode* programNode,
                                   const CObjectFileLoader* project, IClock* clock)
    : m_clock(clock ? *clock : SystemClock()),
      m_nLastCycleTick(static_cast<uint32_t>(m_clock.NowMs())),
      m_nLastNotifyTick(m_nLastCycleTick),
      m_pProgramNode(programNode),
      m_pProject(project),
      m_strName(GbkTruncate(name, kMaxNameLength)) {}

CProgramInstance::~CProgramInstance() {
    m_pExecutor.reset();
    m_pStack.reset();
}

bool CProgramInstance::Init() {
    if (!m_pProgramNode) return false;
    m_pStack = std::make_unique<CValueStack>(CellArea::Stack);
    m_pExecutor = std::make_unique<CExecutor>(*m_pStack);
    m_pExecutor->SetErrorObserver(m_pErrorObserver);
    m_pStack->SetErrorSink(m_pExecutor.get());
    if (!m_pStack->Init()) return false;

    m_nFirstVariable = m_pStack->Top() + 1;
    if (!m_pStack->PushDefaults(*m_pProgramNode)) return false;
    if (!m_pStack->PushFrame(m_pStack->HandleOf(m_nFirstVariable))) return false;
    m_nFrameBase = m_pStack->Top() - (CallFrame::kCells - 1);
    m_pStack->SetFrame(m_nFrameBase);
    m_nFrameTop = m_pStack->Top();

    m_pExecutor->SetInstance(this);
    m_pExecutor->SetProject(m_pProject);
    if (!m_pExecutor->Init()) return false;
    return BuildNameMap();
}

bool CProgramInstance::BuildNameMap() {
    m_names.Clear();
    for (const CRuntimeNode* v = m_pProgramNode->m_pFirstParam; v; v = v->m_pNext) {
        if (v->CellOffset() < 0) return false;
        if (!m_names.Register(*v, m_pProgramNode->m_strName, *m_pStack,
                              m_nFirstVariable + static_cast<uint32_t>(v->CellOffset())))
            return false;
    }
    return true;
}

void CProgramInstance::SetState(int32_t state) {
    if (m_pExecutor) m_pExecutor->SetState(state);
}

int32_t CProgramInstance::GetState() const { return m_pExecutor ? m_pExecutor->GetState() : CExecutor::rsStop; }

void CProgramInstance::SetBreakpointHook(ProgramHook hook) {
    if (m_pExecutor) m_pExecutor->SetBreakpointHook(std::move(hook));
}

void CProgramInstance::SetStepHook(ProgramHook hook) {
    if (m_pExecutor) m_pExecutor->SetStepHook(std::move(hook));
}

void CProgramInstance::SetGlobals(CValueStack* globals) {
    if (m_pExecutor) m_pExecutor->SetGlobals(globals);
}

void CProgramInstance::SetErrorObserver(IRuntimeErrorSink* observer) {
    m_pErrorObserver = observer;
    if (m_pExecutor) m_pExecutor->SetErrorObserver(observer);
}

std::optional<SourcePosition> CProgramInstance::GetPosition() const {
    return m_pExecutor ? m_pExecutor->GetPosition() : std::nullopt;
}

bool CProgramInstance::GetValue(const std::string& fullName, MonitoredValueRecord& record) const {
    return m_names.GetValue(fullName, record);
}

}  // namespace plc
