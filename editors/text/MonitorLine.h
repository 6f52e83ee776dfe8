#pragma once
// The online values of one text line: the variables that the line uses, each
// with its value text and the scope it was found in. The identifier scan of
// the text document makes one per line that uses a variable; the text view
// lays them out and draws them.

#include <string>
#include <vector>

namespace plc {

class CMonitorLine {
public:
    enum Scope { scopeUnknown = 0, scopeGlobal = 1, scopeLocal = 2 };

    struct Record {
        std::string name;
        std::string value;
        int scope = scopeUnknown;
        bool operator==(const Record&) const = default;
    };

    explicit CMonitorLine(int lineIndex = 0) : m_nLineIndex(lineIndex) {}

    int GetLineIndex() const { return m_nLineIndex; }
    const std::vector<Record>& GetRecords() const { return m_records; }
    std::vector<Record>& GetRecords() { return m_records; }
    // Adds the name unless the line holds it already; true when added.
    bool AddVariable(const std::string& name);
    bool HasVariable(const std::string& name) const;

private:
    int m_nLineIndex;
    std::vector<Record> m_records;
};

}  // namespace plc
