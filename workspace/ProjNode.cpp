/*
 * Stores and loads one project tree node: a common head, then parameters chosen by the node type.
 * One table of field pointers serves both directions, which keeps their order identical.
 */
#include "workspace/ProjNode.h"

namespace plc {

const CRuntimeClass CProjNode::classCProjNode = MakeRuntimeClass<CProjNode>("CProjNode", 2, true);

void CProjNode::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(m_strName);
        ar.WriteI32(m_nType);
        ar.WriteString(m_strFile);
    } else {
        m_strName = ar.ReadString();
        m_nType = ar.ReadI32();
        m_strFile = ar.ReadString();
    }
    // When loading, m_nType has just been read, so it must precede the parameters. One byte is
    // stored, so only values 0 to 255 survive.
    if (m_nType == NODE_PROGRAM_PART) {
        // The part letter alone.
        if (ar.IsStoring())
            ar.WriteU8(static_cast<uint8_t>(m_nParam1));
        else
            m_nParam1 = ar.ReadU8();
        return;
    }
    // Slots are filled from 0 without gaps, because the loop below stops at the first null.
    int32_t* stored[4] = {};
    switch (m_nType) {
        case NODE_DATATYPE_FOLDER:
        case NODE_PROGRAM_FOLDER:
        case NODE_FB_FOLDER:
        case NODE_FUNCTION_FOLDER:
        case NODE_TASK_FOLDER: stored[0] = &m_nParam1; break;
        case NODE_ARRAY_TYPE:
        case NODE_STRUCT_TYPE:
        case NODE_PROGRAM:
            stored[0] = &m_nParam1;
            stored[1] = &m_nParam2;
            break;
        case NODE_FB:
        case NODE_FUNCTION:
            // These two types store the second parameter first; swapping the lines would misread
            // existing files.
            stored[0] = &m_nParam2;
            stored[1] = &m_nParam1;
            break;
        case NODE_TASK:
            stored[0] = &m_nParam1;
            stored[1] = &m_nParam2;
            stored[2] = &m_nParam3;
            stored[3] = &m_nParam4;
            break;
        case NODE_TASK_PROGRAM: stored[0] = &m_nParam2; break;
        default: break;
    }
    for (int32_t* param : stored) {
        if (!param) break;
        if (ar.IsStoring())
            ar.WriteI32(*param);
        else
            *param = ar.ReadI32();
    }
}

}  // namespace plc
