#include "tools/plcc/TerminalSink.h"


#include "platform/Gbk.h"

namespace plc {

void CTerminalSink::Append(int tab, const std::string& text) {
    if (tab != kTabError) {
        PrintGbk(m_pOut, text);
        return;
    }
    // ReportErrorCode sets the error word, then writes its message alone.
    int32_t code = ErrorWord();
    if (code != 0 && m_nLineCode == 0 && text == ErrorMessage(code)) m_nLineCode = code;
    m_strErrorLine += text;
    for (size_t end; (end = m_strErrorLine.find('\n')) != std::string::npos;) {
        PrintErrorLine(m_strErrorLine.substr(0, end));
        m_strErrorLine.erase(0, end + 1);
    }
}

void CTerminalSink::Flush() {
    if (!m_strErrorLine.empty()) PrintErrorLine(m_strErrorLine);
    m_strErrorLine.clear();
    std::fflush(m_pOut);
    std::fflush(m_pErr);
}

void CTerminalSink::PrintErrorLine(const std::string& line) {
    int32_t code = m_nLineCode;
    m_nLineCode = 0;
    if (line.empty()) return;  // the error tab's texts start with line breaks of their own
    std::string printed = code ? "error " + std::to_string(code) + ": " + line : line;
    PrintGbk(m_pErr, printed + "\n");
}

}  // namespace plc
