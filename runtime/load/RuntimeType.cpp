/*
 * Builds the one error type together with the node that owns it, and sorts basic types, subranges
 * by their base, into the value kinds used for reading and writing variables.
 */
#include "runtime/load/RuntimeType.h"

#include "runtime/load/RuntimeNode.h"

namespace plc {

CRuntimeType* CRuntimeType::ErrorType() {
    static CRuntimeType errorType(-1, tfError);
    static CRuntimeNode owner(&errorType);  // nameless, id 0, kind 0; its type is the error type
    // Type and node refer to each other, so the link is closed in a third static, whose
    // initialiser runs once even when several threads arrive together.
    static const bool owned = (errorType.m_pOwner = &owner, true);
    (void)owned;
    return &errorType;
}

ValueKind CRuntimeType::Kind() const {
    switch (Basic()) {
    case btINT:
    case btDINT:
    case btSINT:
        return vkInteger;
    case btREAL:
        return vkReal;
    case btBOOL:
        return vkBool;
    case btTIME:
        return vkTime;
    case btBYTE:
    case btWORD:
    case btDWORD:
        return vkBitString;
    default:
        return vkNone;
    }
}

}  // namespace plc
