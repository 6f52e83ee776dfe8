/*
 * Loads libPictal.so in a forked child and compares, as text, the resources found in the process
 * while the library is loaded and after it is unloaded. RunChild collects the child's report and
 * its standard error through two pipes, Describe turns the module list into lines, and ReadAll
 * drains each pipe. The remaining tests inspect the built binaries on disk with nm and readelf.
 * The test process never loads the library itself, so every child starts without it.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/ProgramDir.h"
#include "platform/ResourceNote.h"
#include "platform/SharedLibrary.h"

namespace plc {
namespace {

// The library is expected in the bin folder beside the program's own: with ProgramDir() at
// /b/tests this is /b/bin/libPictal.so.
const std::filesystem::path kPictal = ProgramDir().parent_path() / "bin" / "libPictal.so";

// Takes over fd and closes it. The loop ends at end of file or on a read error, and a pipe reaches
// end of file only when every copy of its write end is closed.
std::string ReadAll(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// What the child saw: its report of the resources and what went to its
// standard error.
struct CChildResult {
    std::string report;
    std::string errors;
    int status = -1;
};

// Skips the modules of other paths, so resources of the program itself cannot change the text.
// Without a match the result is empty, which is what the report after the unload relies on.
std::string Describe(const std::vector<CResourceModule>& modules) {
    std::ostringstream out;
    for (const CResourceModule& m : modules) {
        if (m.path.find("libPictal.so") == std::string::npos) continue;
        const CResourceSet& r = m.resources;
        out << "language " << r.language << "\n";
        for (const CIconGroup& g : r.groups) {
            out << "group " << g.id;
            for (const CIconImage& img : g.images) {
                std::uint16_t dibBits = 0;
                // Bytes 14 and 15 of a bitmap info header hold its bit count. The size test keeps
                // the copy inside the image, and a shorter image prints 0.
                if (img.dib.size() >= 16) std::memcpy(&dibBits, img.dib.data() + 14, 2);
                out << " " << int(img.width) << "x" << int(img.height) << "@" << img.bitCount << "/"
                    << dibBits << ":" << img.dib.size();
            }
            out << "\n";
        }
        const CVersionRecord& v = r.version;
        out << "file " << v.fileVersion[0] << "." << v.fileVersion[1] << "." << v.fileVersion[2] << "."
            << v.fileVersion[3] << " product " << v.productVersion[0] << "." << v.productVersion[1] << "."
            << v.productVersion[2] << "." << v.productVersion[3] << "\n";
        out << "flags " << v.fileFlags << " os " << v.fileOS << " type " << v.fileType << "\n";
        // The language is printed in hexadecimal, so 0x0804 gives "804"; std::dec must follow, or
        // the code page 1200 would come out as "4b0".
        out << "translation " << std::hex << v.translationLanguage << std::dec << " "
            << v.translationCodePage << "\n";
        for (const auto& [k, val] : v.strings) out << k << "=" << val << "\n";
    }
    return out.str();
}

// Loads Pictal in a child process, reports, unloads and reports again.
CChildResult RunChild(bool debugOutput) {
    int report[2], errors[2];
    EXPECT_EQ(pipe(report), 0);
    EXPECT_EQ(pipe(errors), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        close(errors[0]);
        // Standard error is redirected before the load, so that lines written while the library
        // loads already land in the pipe.
        dup2(errors[1], 2);
        // The variable is set or removed explicitly, so the environment the tests run in does not
        // decide the outcome. The parent's environment stays as it was.
        if (debugOutput) setenv("PLC_DEBUG_OUTPUT", "1", 1);
        else unsetenv("PLC_DEBUG_OUTPUT");
        std::string text;
        {
            CSharedLibrary lib;
            std::string error;
            // A failed load does not end the child: its message becomes part of the report and
            // shows up in the parent's comparison.
            if (!lib.Load(kPictal, &error)) text = "load failed: " + error + "\n";
            text += Describe(FindResourceModules());
            lib.Unload();
        }
        text += "after unload\n" + Describe(FindResourceModules());
        (void)!write(report[1], text.data(), text.size());
        // _exit skips the exit handlers and stdio buffers inherited from the test process, which
        // would otherwise run or be flushed twice.
        _exit(0);
    }
    // The parent gives up its own write ends first; while they stay open, ReadAll would wait
    // forever.
    close(report[1]);
    close(errors[1]);
    CChildResult result;
    result.report = ReadAll(report[0]);
    result.errors = ReadAll(errors[0]);
    waitpid(pid, &result.status, 0);
    return result;
}

std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST(PictalTest, LoadedLibraryCarriesItsIconsAndVersionRecordUntilUnloaded) {
    CChildResult r = RunChild(false);
    // A child killed by a signal leaves no usable report, so the comparison is not tried.
    ASSERT_TRUE(WIFEXITED(r.status));
    // 32x32 4-bit: header 40 + palette 64 + colour 512 + mask 128; 16x16: 40 + 64 + 128 + 64.
    const std::string expected =
        "language 2052\n"
        "group 6000 32x32@4/4:744 16x16@4/4:296\n"
        "group 6001 32x32@4/4:744\n"
        "group 6002 32x32@4/4:744\n"
        "group 6003 32x32@4/4:744\n"
        "group 6004 32x32@4/4:744\n"
        "group 6005 32x32@4/4:744\n"
        "file 1.0.0.1 product 1.0.0.1\n"
        "flags 1 os 4 type 2\n"
        "translation 804 1200\n"
        "Comments=\n"
        "CompanyName=\n"
        "FileDescription=Pictal DLL\n"
        "FileVersion=1, 0, 0, 1\n"
        "InternalName=Pictal\n"
        "LegalCopyright=Copyright (C) 2026 the Pelago developers\n"
        "LegalTrademarks=\n"
        "OriginalFilename=Pictal.DLL\n"
        "PrivateBuild=\n"
        "ProductName=Pictal Dynamic Link Library\n"
        "ProductVersion=1, 0, 0, 1\n"
        "SpecialBuild=\n"
        "after unload\n";
    EXPECT_EQ(r.report, expected);
    EXPECT_EQ(r.errors, "");
}

TEST(PictalTest, LoadAndUnloadLinesOnlyWithDebugOutput) {
    CChildResult r = RunChild(true);
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(r.errors, "PICTAL.DLL Initializing!\nPICTAL.DLL Terminating!\n");
    EXPECT_NE(r.report.find("group 6005"), std::string::npos) << r.report;
}

TEST(PictalTest, ExportsNoneOfItsSymbols) {
    const std::string symbols = CommandOutput("nm -D --defined-only '" + kPictal.string() + "' 2>&1");
    EXPECT_EQ(symbols.find("Pictal"), std::string::npos) << symbols;
    EXPECT_EQ(symbols.find("kResourceNote"), std::string::npos) << symbols;
    // Whatever nm lists are the linker's own version nodes (absolute symbols).
    std::istringstream lines(symbols);
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(line.find(" A "), std::string::npos) << line;
}

TEST(PictalTest, NeitherProgramLinksIt) {
    for (const char* program : {"Pelago", "Tarvo"}) {
        const std::filesystem::path path = kPictal.parent_path() / program;
        // A program that has not been built is passed over.
        if (!std::filesystem::exists(path)) continue;
        const std::string needed = CommandOutput("readelf -d '" + path.string() + "' 2>&1");
        // Finding NEEDED first shows that readelf really listed the dynamic section; otherwise a
        // failed command would also satisfy the next check.
        EXPECT_NE(needed.find("NEEDED"), std::string::npos) << program;
        EXPECT_EQ(needed.find("Pictal"), std::string::npos) << program;
    }
}

}  // namespace
}  // namespace plc
