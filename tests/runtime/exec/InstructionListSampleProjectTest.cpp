// The sample project of examples/, compiled as the main job compiles it:
// its instruction-list program Blink and its structured-text program Heater
// with its built-in calls run their cycles on the project's globals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/ExecutorFixture.h"
#include "runtime/TaskTestKit.h"
#include "runtime/exec/ProgramInstance.h"
#include "runtime/tasks/Resource.h"

namespace plc {
namespace {

using test::CompiledProject;
using test::TaskProject;
using test::executor::Number;
using test::executor::RecordingErrors;

std::string Example(const std::string& file) {
    std::ifstream in(std::string(PLC_SOURCE_DIR) + "/examples/" + file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What scripts/run-main.sh hands plcc.
CompiledProject::Sources SampleSources() {
    CompiledProject::Sources s;
    s.systemLibrary = true;
    s.types = Example("DataTypes.st");
    s.globals = Example("Globals.st");
    s.libraries = {Example("Clamp.st"), Example("Debounce.st")};
    s.programs = {{"Heater", Example("Heater.st")}, {"Blink", Example("Blink.il")}};
    return s;
}

class SampleProjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(project.Build(SampleSources()));
        project.Resource().SetErrorSink(&errors);
        heater = project.Run("Heater", nullptr);
        blink = project.Run("Blink", nullptr);
        ASSERT_NE(heater, nullptr);
        ASSERT_NE(blink, nullptr);
        ASSERT_TRUE(project.Loader().FindProgramNode("Blink")->m_bInstructionList);
    }
    double Global(const std::string& name) {
        MonitoredValueRecord r{};
        EXPECT_TRUE(project.Resource().GetGlobalValue(name, r)) << name;
        return r.RealValue();
    }

    TaskProject project;
    RecordingErrors errors;
    CProgramInstance* heater = nullptr;
    CProgramInstance* blink = nullptr;
};

// ticks counts 1 to 9 and back to 0 at the tenth cycle, when wrap is set
// and blink changes; the lamp stays off while the tank does not heat.
TEST_F(SampleProjectTest, BlinkCountsItsTicksAndTogglesEveryTenCycles) {
    for (int cycle = 1; cycle <= 25; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        blink->RunCycle();
        EXPECT_DOUBLE_EQ(Number(*blink, "Blink.ticks"), cycle % 10);
        EXPECT_DOUBLE_EQ(Number(*blink, "Blink.wrap"), cycle % 10 == 0 ? 1 : 0);
        EXPECT_DOUBLE_EQ(Number(*blink, "Blink.blink"), (cycle / 10) % 2);
        EXPECT_DOUBLE_EQ(Number(*blink, "Blink.lamp"), 0);
    }
    EXPECT_TRUE(errors.Codes().empty());
}

// Heater keeps ten temperatures in a ring through MOD_FUN and turns their
// average into a percentage through REAL_TO_INT_FUN, which cuts toward zero;
// it heats from the third cycle on, when the debounce lets the demand pass.
TEST_F(SampleProjectTest, HeaterRunsItsBuiltinCalls) {
    project.Set("Temperature", "20.5");
    for (int cycle = 1; cycle <= 12; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        heater->RunCycle();
        EXPECT_DOUBLE_EQ(Number(*heater, "Heater.slot"), cycle % 10);
        const double average = 20.5 * std::min(cycle, 10) / 10.0;
        EXPECT_DOUBLE_EQ(Number(*heater, "Heater.average"), average);
        EXPECT_DOUBLE_EQ(Number(*heater, "Heater.percent"), std::trunc(average));
        EXPECT_DOUBLE_EQ(Global("HeaterPower"), cycle >= 3 ? 100.0 : 0.0);
    }
    EXPECT_TRUE(errors.Codes().empty());
}

// Once the tank heats, Blink's lamp follows its blink.
TEST_F(SampleProjectTest, TheLampFollowsTheBlinkWhileTheTankHeats) {
    for (int cycle = 1; cycle <= 3; ++cycle) heater->RunCycle();
    int litCycles = 0;
    for (int cycle = 1; cycle <= 20; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        blink->RunCycle();
        EXPECT_DOUBLE_EQ(Number(*blink, "Blink.lamp"), Number(*blink, "Blink.blink"));
        litCycles += Number(*blink, "Blink.lamp") == 1 ? 1 : 0;
    }
    EXPECT_EQ(litCycles, 10);  // cycles 10 to 19
    EXPECT_TRUE(errors.Codes().empty());
}

}  // namespace
}  // namespace plc
