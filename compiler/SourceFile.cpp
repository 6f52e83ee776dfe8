/*
 * Checks that a path names a regular file before the compiler, which opens the path again itself,
 * gets it; the wrappers instead build program text in memory.
 */
#include "compiler/SourceFile.h"

#include <sys/stat.h>

#include <limits>

#include "compiler/CompilerErrors.h"
#include "compiler/StCompiler.h"
#include "platform/FileIo.h"

namespace plc {

bool IsRegularSourceFile(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes, in line with kFollow in
    // ReadSourceFile.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadSourceFile(const std::string& path, std::string& text) {
    if (!IsRegularSourceFile(path)) return false;
    FileReadResult read = ReadFileBounded(path, std::numeric_limits<size_t>::max(), FileLinks::kFollow);
    if (!read) return false;
    text.assign(read.bytes.begin(), read.bytes.end());
    return true;
}

void ReportMissingProgramFile(const std::string& path) { OutputText("\n程序文件 %s 没有找到！", path.c_str()); }

bool CompileSourceFile(CStCompiler& compiler, const std::string& path, bool library) {
    if (!IsRegularSourceFile(path)) {
        if (library) OutputText("\n库文件 %s 没有找到！", path.c_str());
        else ReportMissingProgramFile(path);
        return false;
    }
    if (library) return compiler.CompileLibrary(path, true);
    // The returned node is dropped, so true here does not mean that the source compiled without
    // errors.
    compiler.CompileProgram(path, true);
    return true;
}

std::string WrapProgramText(const std::string& name, const std::string& body) {
    return "PROGRAM " + name + "\n" + body + "\n" + "END_PROGRAM\n" + kEndOfText;
}

std::string WrapProgramFileText(const std::string& name, const std::string& body) {
    return "PROGRAM " + name + " " + body + "\n" + "END_PROGRAM\n" + kEndOfText;
}

}  // namespace plc
