#pragma once
// One port of a block, or one variable of a list: what the ladder editor reads
// of a variable record. Access goes through the functions below only, so that
// the record type can change in one place.

#include <string>

namespace plc {

struct LadderPort {
    std::string name;
    std::string dataType;
    std::string initValue;
    std::string connection;   // the variable wired to the port; empty when unwired
    std::string reserved5;
    std::string reserved6;
    std::string reserved7;
    std::string reserved8;
    std::string scope;        // "LOCAL" or "GLOBAL" once resolved
    std::string reserved10;
    int32_t reservedInt = 0;
    bool operator==(const LadderPort&) const = default;
};

inline const std::string& PortName(const LadderPort& p) { return p.name; }
inline const std::string& PortType(const LadderPort& p) { return p.dataType; }
inline const std::string& PortConnection(const LadderPort& p) { return p.connection; }
inline const std::string& PortScope(const LadderPort& p) { return p.scope; }
inline void SetPortScope(LadderPort& p, const std::string& scope) { p.scope = scope; }

inline LadderPort MakePort(const std::string& name, const std::string& type, const std::string& connection = {}) {
    LadderPort p;
    p.name = name;
    p.dataType = type;
    p.connection = connection;
    return p;
}

}  // namespace plc
