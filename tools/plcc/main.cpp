// plcc: the command-line compiler. See PlccDriver.h.
#include <cstdio>
#include <string>
#include <vector>

#include "compiler/CompilerState.h"
#include "tools/plcc/PlccDriver.h"
#include "tools/plcc/TerminalSink.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(plc::kPlccUsage, stdout);
        return 0;
    }
    plc::PlccOptions options;
    std::string error;
    if (!plc::ParsePlccArguments(args, options, error)) {
        std::fprintf(stderr, "plcc: %s\n%s", error.c_str(), plc::kPlccUsage);
        return 2;
    }
    // Declared before the driver and installed before the compile, so it receives all the text of
    // the run.
    plc::CTerminalSink sink;
    plc::SetOutputSink(&sink);
    // Declared outside the block so the driver is destroyed while the sink is still installed. The
    // sink is then detached before its own lifetime ends, and Flush prints an unfinished error
    // line.
    int status;
    {
        plc::CPlccDriver driver(options);
        status = driver.Run();
    }
    plc::SetOutputSink(nullptr);
    sink.Flush();
    return status;
}
