#include "editors/text/MonitorLine.h"

namespace plc {

bool CMonitorLine::HasVariable(const std::string& name) const {
    for (const Record& r : m_records)
        if (r.name == name) return true;
    return false;
}

bool CMonitorLine::AddVariable(const std::string& name) {
    if (HasVariable(name)) return false;
    m_records.push_back({name, {}, scopeUnknown});
    return true;
}

}  // namespace plc
