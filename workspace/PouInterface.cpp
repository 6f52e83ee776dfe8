/*
 * Stores and loads the outside view of a POU as a flat sequence of strings and 32-bit integers.
 * The sequence carries no field tags, so both operators must keep exactly the same order.
 */
#include "workspace/PouInterface.h"

#include "platform/Archive.h"

namespace plc {

namespace {

void StorePorts(CArchive& ar, const std::vector<CPouPort>& ports) {
    ar.WriteI32(static_cast<int32_t>(ports.size()));
    for (const CPouPort& port : ports) {
        ar.WriteString(port.m_strName);
        ar.WriteString(port.m_strType);
    }
}

void LoadPorts(CArchive& ar, std::vector<CPouPort>& ports) {
    // The count is checked before the loop trusts it: with 10 bytes left, at most 5 ports are
    // accepted.
    int32_t count = ar.ReadI32();
    // Every port takes at least its two length bytes.
    if (count < 0 || static_cast<size_t>(count) > ar.GetRemaining() / 2)
        throw CArchiveException(CArchiveException::endOfFile);
    for (int32_t i = 0; i < count; ++i) {
        CPouPort port;
        port.m_strName = ar.ReadString();
        port.m_strType = ar.ReadString();
        ports.push_back(std::move(port));
    }
}

}  // namespace

CArchive& operator<<(CArchive& ar, const CPouInterface& pou) {
    ar.WriteString(pou.m_strTypeName);
    ar.WriteString(pou.m_strInstanceName);
    StorePorts(ar, pou.m_inputs);
    StorePorts(ar, pou.m_outputs);
    ar.WriteI32(pou.m_bIsFunctionBlock);
    ar.WriteI32(pou.m_nSecondFlag);
    return ar;
}

CArchive& operator>>(CArchive& ar, CPouInterface& pou) {
    // LoadPorts appends, so old ports would otherwise stay in front of the loaded ones. An
    // exception further down leaves pou partly loaded.
    pou.m_inputs.clear();
    pou.m_outputs.clear();
    pou.m_strTypeName = ar.ReadString();
    pou.m_strInstanceName = ar.ReadString();
    LoadPorts(ar, pou.m_inputs);
    LoadPorts(ar, pou.m_outputs);
    pou.m_bIsFunctionBlock = ar.ReadI32();
    pou.m_nSecondFlag = ar.ReadI32();
    return ar;
}

}  // namespace plc
