#pragma once
// The file step of a whole-project compile, shared by the command-line driver
// and the workbench's compile service: only a regular file is compiled (a
// folder, a pipe or a device, which might never end, is no source), and a
// missing one is reported on the compile tab as "没有找到". Also the text a
// program is compiled from, assembled in memory.

#include <string>

namespace plc {

class CStCompiler;

inline constexpr char kEndOfText = 127;  // the end mark of a text compiled from memory

bool IsRegularSourceFile(const std::string& path);
// The whole file; false when it is not a regular file or cannot be read.
bool ReadSourceFile(const std::string& path, std::string& text);

// Compiles the file at path as a library or as a program source (data types,
// globals). A file that is not there writes "\n库文件 %s 没有找到！" or
// "\n程序文件 %s 没有找到！" and fails. A library's result is the compiler's;
// a program source reports its errors through the error word and succeeds.
bool CompileSourceFile(CStCompiler& compiler, const std::string& path, bool library);

// Writes "\n程序文件 %s 没有找到！" with the path.
void ReportMissingProgramFile(const std::string& path);

// The text the compiler gets for a program: "PROGRAM <name>\n" + body + "\n"
// + "END_PROGRAM\n" + character 127.
std::string WrapProgramText(const std::string& name, const std::string& body);
// The same for a program file of plcc: the header stands on the file's
// first line, so that the compiler's line numbers are the file's own (the
// workbench's compile service keeps the numbering of the text it assembles).
std::string WrapProgramFileText(const std::string& name, const std::string& body);

}  // namespace plc
