#pragma once
// An output sink for tests: records every line with its tab.

#include <string>
#include <vector>

#include "compiler/CompilerErrors.h"

namespace plc::test {

class RecordingSink : public IOutputSink {
public:
    struct Line {
        int tab;
        std::string text;
    };
    void Append(int tab, const std::string& text) override { lines.push_back({tab, text}); }

    // Everything written to one tab, concatenated.
    std::string Tab(int tab) const {
        std::string all;
        for (const auto& l : lines)
            if (l.tab == tab) all += l.text;
        return all;
    }
    std::vector<Line> lines;
};

}  // namespace plc::test
