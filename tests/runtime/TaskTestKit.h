#pragma once
// Compiled projects running in tasks: the sources compiled and loaded, a
// resource with the project's globals, a fake clock for the task threads, a
// recording priority seam and a breakpoint list, plus waits that tell a test
// where the task threads are.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CompiledProject.h"
#include "TaskTestDoubles.h"
#include "platform/Clock.h"
#include "runtime/load/ObjectFileLoader.h"
#include "runtime/exec/ProgramInstance.h"
#include "runtime/tasks/Resource.h"
#include "runtime/tasks/Task.h"
#include "runtime/tasks/TaskList.h"
#include "support/TestScope.h"

namespace plc::test {

// The marker an editor writes in front of a line: node type 5, POU ID 7.
inline std::string Marked(int line, const std::string& text, int pouId = 7) {
    return "@EBP,5,1," + std::to_string(pouId) + "," + std::to_string(line) + "\t" + text + "\n";
}

// One program, Count, that counts its cycles in n.
inline CompiledProject::Sources CounterSources() {
    CompiledProject::Sources s;
    s.programs = {{"Count", "VAR\n    n : DINT;\nEND_VAR\nn := n + 1;\n"}};
    return s;
}

class TaskProject {
public:
    // Compiles and loads the sources and creates their globals.
    bool Build(const CompiledProject::Sources& sources) {
        if (!m_compiled.Compile(sources)) {
            ADD_FAILURE() << m_compiled.Errors();
            return false;
        }
        m_loader = std::make_unique<CObjectFileLoader>(m_compiled.BinDir());
        if (!m_loader->LoadAll()) {
            ADD_FAILURE() << m_loader->LastError();
            return false;
        }
        m_resource = std::make_unique<CResource>(m_loader.get());
        m_resource->SetClock(&clock);
        m_resource->SetPrioritySeam(&seam);
        m_resource->SetBreakpointSource(&breakpoints);
        const CRuntimeTable* globals = m_loader->GetSymbolTable(CObjectFileLoader::slotGlobals);
        return globals && m_resource->CreateGlobals(*globals);
    }
    // Stops the tasks before the project goes.
    ~TaskProject() {
        if (m_resource) m_resource->StopTasks();
    }

    CResource& Resource() { return *m_resource; }
    CObjectFileLoader& Loader() { return *m_loader; }
    CTaskList& Tasks() { return m_tasks; }

    CTask* Task(const std::string& name, int32_t cycleMs, int32_t priority = 3) {
        CTask* task = m_resource->CreateTask(name, cycleMs, priority);
        if (task) m_tasks.AddTask(task);
        return task;
    }
    // A new instance of a loaded program, assigned to task.
    CProgramInstance* Run(const std::string& program, CTask* task) {
        CProgramInstance* instance = m_resource->CreateProgram(program, m_loader->FindProgramNode(program));
        EXPECT_NE(instance, nullptr) << program;
        if (instance && task) {
            EXPECT_TRUE(m_resource->AssignProgram(instance, task)) << program;
        }
        return instance;
    }

    int32_t Int(const std::string& global) {
        MonitoredValueRecord r{};
        EXPECT_TRUE(m_resource->GetGlobalValue(global, r)) << global;
        return r.kind == kValueBool ? r.ByteValue() : r.IntegerValue();
    }
    void Set(const std::string& global, const std::string& text) {
        EXPECT_TRUE(m_resource->SetGlobalValue(global, text)) << global;
    }

    // Waits (in real time, bounded) until a task thread waits on the fake
    // clock for deadline.
    bool WaitingFor(uint64_t deadline) {
        return WaitUntil([&] { return clock.Deadlines().count(deadline) > 0; }, 5000);
    }
    // Keeps the fake clock going for the task threads until done() holds:
    // whenever `threads` threads wait on it, it moves to the earliest of
    // their deadlines, which is noted in waits. False when done() did not
    // come within the time-out (real time).
    bool Drive(size_t threads, const std::function<bool()>& done, std::vector<uint64_t>* waits = nullptr,
               int timeoutMs = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            const std::multiset<uint64_t> deadlines = clock.Deadlines();
            if (deadlines.size() >= threads && !deadlines.empty()) {
                const uint64_t next = *deadlines.begin();
                if (waits) waits->push_back(next);
                clock.AdvanceTo(next);
                // The waiter looks again within a millisecond of real time.
                WaitUntil([&] { return clock.Deadlines() != deadlines || done(); }, 5000);
                continue;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // Waits until cond holds, looking every millisecond.
    static bool Eventually(const std::function<bool()>& cond, int timeoutMs = 5000) {
        return WaitUntil(cond, timeoutMs);
    }
    // Holds for a while (real time): for what must not happen.
    static bool Stays(const std::function<bool()>& cond, int ms = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (!cond()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // A value that soon stops changing: a program on its way to its next
    // statement may still change it once.
    static bool Settles(const std::function<int32_t()>& value) {
        return Eventually([&] {
            const int32_t now = value();
            return Stays([&] { return value() == now; });
        });
    }

    FakeClock clock{1000};
    RecordingPrioritySeam seam;
    TestBreakpoints breakpoints;

private:
    CompiledProject m_compiled;
    std::unique_ptr<CObjectFileLoader> m_loader;
    std::unique_ptr<CResource> m_resource;
    CTaskList m_tasks;
};

}  // namespace plc::test
