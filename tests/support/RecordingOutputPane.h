#pragma once
// A message window for tests: the compiler's lines and the project
// document's appends land in the same four tabs, and the shown tab and every
// clear are recorded. It binds itself as the compiler's sink while it lives.

#include <array>
#include <mutex>
#include <string>

#include "compiler/CompilerErrors.h"
#include "compiler/CompilerState.h"
#include "workspace/OutputPane.h"

namespace plc::test {

class RecordingOutputPane : public IOutputSink, public IOutputPane {
public:
    RecordingOutputPane() { SetOutputSink(this); }
    ~RecordingOutputPane() override { SetOutputSink(nullptr); }
    RecordingOutputPane(const RecordingOutputPane&) = delete;
    RecordingOutputPane& operator=(const RecordingOutputPane&) = delete;

    void Append(int tab, const std::string& text) override { AppendText(tab, text); }
    bool AppendText(int tab, const std::string& text) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (tab < 0 || tab > 3) return false;
        tabs[static_cast<size_t>(tab)] += text;
        return true;
    }
    void SelectTab(int tab) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        shown = tab;
    }
    void ClearAll() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        tabs = {};
        ++clears;
    }
    std::string Tab(int tab) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return tabs[static_cast<size_t>(tab)];
    }

    std::array<std::string, 4> tabs;
    int shown = -1;
    int clears = 0;

private:
    std::mutex m_mutex;
};

}  // namespace plc::test
