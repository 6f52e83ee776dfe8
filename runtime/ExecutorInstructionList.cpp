// Instruction-list bodies. Until their executor exists, a body whose node is
// marked as instruction list runs nothing: its first instruction is taken as
// one that is not executed, which ends the body with code 71.

#include "runtime/Executor.h"

namespace plc {

void CExecutor::RunInstructionList() { ReportError(reNoIlInstruction); }

}  // namespace plc
