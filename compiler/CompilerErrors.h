#pragma once
// The compiler's numbered errors, its global error word and its output lines.
// Progress lines go to the compile tab (0, "编译"), error lines to the error
// tab (3, "错误") of whatever output pane is bound to the sink.

#include <cstdint>
#include <string>

namespace plc {

enum OutputTab : int { kTabCompile = 0, kTabError = 3 };

// Where the compiler's lines go; the workbench binds its message window, the
// command-line driver a terminal, tests a recorder.
class IOutputSink {
public:
    virtual ~IOutputSink() = default;
    virtual void Append(int tab, const std::string& text) = 0;
};

// The message of an error code; "未知错误。" for a code outside the table.
const char* ErrorMessage(int32_t code);

// Stores code in the error word and writes its message to the error tab.
void ReportErrorCode(int32_t code);

bool NoError();
void ResetError();
int32_t ErrorWord();

// printf-style (only %s, %d and %c are used); the formatted text is cut to 255
// bytes without splitting a double-byte character.
void OutputText(const char* format, ...) __attribute__((format(printf, 1, 2)));
void OutputError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace plc
