// Calls: user functions with their arguments, built-in functions through
// their implementation, function blocks on their instance's cells, and how a
// POU's body is entered and left.
//
// A call pushes a call frame (result, the caller's frame base twice, the
// return position, the instance data), the callee's parameters and its
// temporaries; the return drops all of it but the result cell. Where the
// caller goes on, its frame base and its instance data are kept by the
// executor itself across the call, so nothing the callee stores into its
// cells can send the return elsewhere.

#include "runtime/exec/ExecutorDetail.h"

namespace plc {

using namespace exec;

const CRuntimeType* CExecutor::CallFunction(const CRuntimeNode& function) {
    if (function.m_nBuiltin != 0) return CallBuiltin(function);
    return CallUserFunction(function);
}

// The arguments of a call, from its "(": one per function input, in the
// order of the parameter chain. An argument that the list leaves out (an
// empty one, or one after the list closed early) gets the parameter's
// default cells, so the callee always finds every parameter at its place.
// Arguments beyond the parameters are evaluated and dropped. The current
// code is then the ")".
template <class EvalArgument>
void CExecutor::EvalArguments(const CRuntimeNode& function, EvalArgument&& evalArgument) {
    Advance();
    bool closed = false;
    for (const CRuntimeNode* parameter = function.m_pFirstParam; parameter; parameter = parameter->m_pNext) {
        if (parameter->m_nKind != nkFunctionInput) continue;
        if (closed || m_nCode == COMMA || m_nCode == RPAREN) {
            if (!m_stack.PushDefaults(*parameter)) AbortCycle(reNone);
        } else {
            evalArgument(*parameter);
        }
        if (Unwinding()) return;
        if (closed) continue;
        if (m_nCode == RPAREN) closed = true;
        else if (m_nCode == COMMA) Advance();
        else return EndBody();
    }
    while (!closed && !Unwinding()) {
        if (m_nCode == RPAREN) break;
        EvalExpression();
        m_stack.Pop();
        if (m_nCode == COMMA) Advance();
        else if (m_nCode != RPAREN) return EndBody();
    }
}

// A user function's argument takes its parameter's type by the assignment
// rules, in place. A parameter of several cells (an array) gets its default
// cells, and then the argument's array is stored into them.
void CExecutor::EvalUserArgument(const CRuntimeNode& parameter) {
    const CRuntimeType* valueType = EvalExpression()->Resolved();
    const CRuntimeType* parameterType = TypeOf(&parameter);
    if (CellsOf(parameter) <= 1) {
        Store(parameterType, m_stack.HandleOf(m_stack.Top()), valueType, Top());
        return;
    }
    const ValueCell value = Top();
    m_stack.Pop();
    const uint32_t first = m_stack.Top() + 1;
    if (!m_stack.PushDefaults(parameter)) return AbortCycle(reNone);
    Store(parameterType, m_stack.HandleOf(first), valueType, value);
}

const CRuntimeType* CExecutor::CallUserFunction(const CRuntimeNode& function) {
    const uint32_t base = m_stack.Top() + 1;
    const CRuntimeType* result = OrError(function.m_pResultType);
    if (!m_stack.PushFrame(kNullHandle)) {
        AbortCycle(reNone);
        return result;
    }
    Advance();
    if (Expect(LPAREN))
        EvalArguments(function, [this](const CRuntimeNode& parameter) { EvalUserArgument(parameter); });
    if (Unwinding()) {
        m_stack.SetTop(base);  // the result cell alone stays, as after a call
        return result;
    }
    m_stack.SetFrame(base);
    RunPou(function);  // leaves the result cell on top
    Advance();         // past the ")"
    return result;
}

// A built-in function works on its argument cells: a REAL parameter turns an
// integer argument into a double, a parameter that is neither REAL, BOOL nor
// TIME cuts a REAL argument to an integer. A function without parameters
// gets one cell to fill. The implementation leaves its result in the first
// argument's cell, which is all that stays.
const CRuntimeType* CExecutor::CallBuiltin(const CRuntimeNode& function) {
    const uint32_t result = m_stack.Top() + 1;
    const bool called = EvalBuiltinArgs(function);
    if (m_stack.Top() < result) PushInt(0);
    if (called && !Unwinding()) {
        if (function.m_pfnBuiltin) function.m_pfnBuiltin(m_stack);
        Advance();  // past the ")"
    }
    m_stack.SetTop(result);
    return OrError(function.m_pResultType);
}

// The argument cells of a built-in call, from the code after the function's
// name; the ")" is then current. False without a "(".
bool CExecutor::EvalBuiltinArgs(const CRuntimeNode& function) {
    Advance();
    if (!Expect(LPAREN)) return false;
    EvalArguments(function, [this](const CRuntimeNode& parameter) {
        const BasicType argument = EvalExpression()->Basic();
        const BasicType wanted = TypeOf(&parameter)->Basic();
        ValueCell& cell = Top();
        if (wanted == btREAL && !HoldsDouble(argument))
            cell.SetDouble(static_cast<double>(cell.GetInt()));
        else if (wanted != btREAL && wanted != btBOOL && wanted != btTIME && argument == btREAL)
            cell.SetInt(SaturateToInt32(cell.GetDouble()));
    });
    return true;
}

// A function-block call runs the block's body on the cells of the instance,
// which is found like any variable; its members keep their values from call
// to call.
void CExecutor::CallFunctionBlock(const CRuntimeNode& instance) {
    const CRuntimeType* type = TypeOf(&instance)->Resolved();
    const CRuntimeNode* block = type->m_pOwner;
    const uint32_t address = VariableAddress(instance);
    if (address != kNullHandle && type->m_nForm == tfPou && block && block->m_nKind == nkFunctionBlock)
        CallUserBlock(instance, address);
    else
        Advance();
}

void CExecutor::CallUserBlock(const CRuntimeNode& instance, uint32_t address) {
    const uint32_t top = m_stack.Top();
    if (!m_stack.PushFrame(address)) return AbortCycle(reNone);
    m_stack.SetFrame(top + 1);
    RunPou(instance);
    m_stack.SetTop(top);
    Advance();
}

bool CExecutor::PushLocals(const CRuntimeNode& pou) {
    for (const CRuntimeNode* local = pou.m_pFirstLocal; local; local = local->m_pNext) {
        if (!m_stack.PushDefaults(*local)) {
            AbortCycle(reNone);
            return false;
        }
    }
    return true;
}

// The body of the POU that owns node's type (the program, the function, or
// the block of an instance) runs in the frame that starts at the current
// frame base; the return sets the top to that base, where a function's
// result lies, and the frame base back to the caller's.
void CExecutor::RunPou(const CRuntimeNode& node) {
    if (!m_bTypesReady) PrepareTypes();
    const uint32_t base = m_stack.GetFrame();
    uint32_t callerFrame = 1;
    uint32_t instanceData = kNullHandle;
    if (const ValueCell* restore = m_stack.Cell(base + CallFrame::kRestoreFrame)) {
        const uint32_t handle = restore->GetHandle();
        if (HandleArea(handle) == CellArea::Stack && HandleIndex(handle) >= 1 && HandleIndex(handle) < base)
            callerFrame = HandleIndex(handle);
    }
    if (const ValueCell* data = m_stack.Cell(base + CallFrame::kInstanceData)) instanceData = data->GetHandle();
    const CCodeReader::Place callerPlace = m_reader.GetPlace();
    if (ValueCell* ret = m_stack.Cell(base + CallFrame::kReturnPosition))
        ret->SetHandle(MakeHandle(CellArea::Code, callerPlace.cursor));
    const int32_t callerCode = m_nCode;
    const Frame caller = m_frame;

    const CRuntimeNode* pou = TypeOf(&node)->m_pOwner;
    const exec::CTranslatedBody* known = m_pNextBody;
    m_pNextBody = nullptr;
    NestingGuard guard(*this);
    if (guard && pou && pou->IsPou() && pou->m_bHasCode && !pou->m_code.empty() && !Unwinding()) {
        EnterFrame(base, instanceData);
        m_reader.SetCode(pou->m_code.data(), static_cast<uint32_t>(pou->m_code.size()));
        if (PushLocals(*pou)) {
            if (m_bTranslate) {
                // A body the translator refused (a stream the compiler
                // does not write) does not run: it is reported each time.
                const exec::CTranslatedBody* body = known && known->pou == pou ? known : TranslatedBodyOf(pou);
                if (body && body->ok) RunTranslated(*body);
                else ReportError(body ? body->code : reNoStatement);
            } else if (pou->m_bInstructionList) {
                RunInstructionList();
            } else {
                ExecStatementList();
            }
        }
        if (m_nUnwind == uwBody) SetUnwind(uwNone);  // a fault ends this body only
    }
    LeaveBodyAtStop();

    m_reader.SetPlace(callerPlace);
    m_nCode = callerCode;
    m_frame = caller;
    m_stack.SetTop(base);
    m_stack.SetFrame(callerFrame);
}

}  // namespace plc
