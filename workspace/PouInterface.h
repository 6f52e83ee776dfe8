#pragma once
// How a function or function block looks from outside: its type name, the
// instance name of one use of it, and its input and output ports. The
// compile service builds them from the compiled libraries, the add-block
// dialog offers them, an FBD block keeps a copy and stores it in its file.

#include <cstdint>
#include <string>
#include <vector>

namespace plc {

class CArchive;

struct CPouPort {
    virtual ~CPouPort() = default;
    std::string m_strName;
    std::string m_strType;
    // Copied with the port, never stored.
    std::string m_strReserved1;
    std::string m_strReserved2;
};

struct CPouInterface {
    virtual ~CPouInterface() = default;
    std::string m_strTypeName;
    std::string m_strInstanceName;
    std::vector<CPouPort> m_inputs;
    std::vector<CPouPort> m_outputs;
    // Set: the add-block preview draws the block in the function colour.
    int32_t m_nSecondFlag = 0;
    // 1 for a function block, 0 for a function.
    int32_t m_bIsFunctionBlock = 1;
};

// Store form: type name, instance name, the input count (i32) and each
// input's name and type, the same for the outputs, the function-block flag
// and the second flag (i32 each).
CArchive& operator<<(CArchive& ar, const CPouInterface& pou);
// Load form, the same order; both lists are emptied first, and every port
// is read whole. A negative count, or one larger than the bytes left could
// hold, is the archive's end-of-file exception.
CArchive& operator>>(CArchive& ar, CPouInterface& pou);

}  // namespace plc
