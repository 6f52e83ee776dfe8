#pragma once
// The compiler's output on a terminal: the compile tab's text to standard
// output, the error tab's to standard error, both as UTF-8. Each error line
// that carries an error message starts with that error's number, "error 58: ",
// taken from the error word when the message was reported.

#include <cstdint>
#include <cstdio>
#include <string>

#include "compiler/CompilerErrors.h"

namespace plc {

class CTerminalSink : public IOutputSink {
public:
    explicit CTerminalSink(std::FILE* out = stdout, std::FILE* err = stderr) : m_pOut(out), m_pErr(err) {}
    ~CTerminalSink() override { Flush(); }
    CTerminalSink(const CTerminalSink&) = delete;
    CTerminalSink& operator=(const CTerminalSink&) = delete;

    void Append(int tab, const std::string& text) override;

    // Prints an error line that no line break has ended yet.
    void Flush();

private:
    void PrintErrorLine(const std::string& line);

    std::FILE* m_pOut;
    std::FILE* m_pErr;
    std::string m_strErrorLine;  // the error tab's unfinished line
    int32_t m_nLineCode = 0;     // the first error reported on it
};

}  // namespace plc
