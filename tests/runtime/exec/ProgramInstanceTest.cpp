/*
 * Checks how a program instance lays out its variables on a value stack, reads them back by name
 * and moves between run states. The fixture builds one program node, and the tests create
 * instances from it. Init has to succeed before a test reads variables or changes state, because
 * it places the variables and the frame on the stack. The last tests cover the run event, which
 * the executors of separate instances share, so pausing one instance also holds the others.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/RuntimeTypeKit.h"
#include "platform/Clock.h"
#include "runtime/exec/ProgramInstance.h"

namespace plc {
namespace {

using test::RecordingErrors;
using test::RuntimeTypeKit;

// A REAL keeps 0.1 in single precision, so widening it back to double gives the nearest float and
// not the double 0.1. Exact comparisons need this widened value.
const double kTenthAsFloat = static_cast<double>(0.1f);

// VAR a : INT := 7; r : REAL := 0.1; b : ARRAY[2..4] OF BOOL; p : POINT;
//     w : WORD := 255; t : TON; d : DINT := -3; END_VAR
class ProgramInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        CRuntimeType* point = kit.Structure("POINT", {kit.IntVar("x", kit.Int(), 1, nkMember),
                                                      kit.IntVar("y", kit.Int(), 2, nkMember)});
        CRuntimeType* ton = kit.Block("TON", {kit.IntVar("IN", kit.Bool(), 1, nkInput),
                                              kit.RealVar("PT", kit.Time(), 500, nkInput),
                                              kit.Var("Q", kit.Bool(), nkOutput)});
        program = kit.Program("P", {kit.IntVar("a", kit.Int(), 7), kit.RealVar("r", kit.Real(), 0.1),
                                    kit.Var("b", kit.Array(kit.Bool(), 2, 4)), kit.Var("p", point),
                                    kit.IntVar("w", kit.Word(), 255), kit.Var("t", ton),
                                    kit.IntVar("d", kit.Dint(), -3)});
    }
    // Uses EXPECT because ASSERT cannot return from a function that has a result. When the name is
    // not found, the test fails but continues with the zeroed record.
    MonitoredValueRecord Value(CProgramInstance& instance, const std::string& name) {
        MonitoredValueRecord r{};
        EXPECT_TRUE(instance.GetValue(name, r)) << name;
        return r;
    }

    // The instances are locals of the test bodies and receive pointers to the program and the
    // clock, so these members outlive them.
    RuntimeTypeKit kit;
    CRuntimeNode* program = nullptr;
    FakeClock clock;
};

TEST_F(ProgramInstanceTest, VariablesLieAfterTheFiveInitialCellsWithTheFrameBehindThem) {
    CProgramInstance instance("P1", program, nullptr, &clock);
    ASSERT_TRUE(instance.Init());
    CValueStack& stack = *instance.GetStack();
    EXPECT_EQ(instance.FirstVariable(), 6u);
    // 1 + 1 + 3 + 2 + 1 + 3 + 1 cells of variables.
    EXPECT_EQ(instance.FrameBase(), 6u + 12u);
    EXPECT_EQ(stack.GetFrame(), instance.FrameBase());
    // The frame base is 6 + 12 = 18, which puts the top at 22.
    EXPECT_EQ(instance.FrameTop(), instance.FrameBase() + 4);
    EXPECT_EQ(stack.Top(), instance.FrameTop());
    // The frame finds its variables through this cell, which holds the handle of cell 6, the first
    // variable.
    EXPECT_EQ(stack.Cell(instance.FrameBase() + CallFrame::kInstanceData)->GetHandle(), stack.HandleOf(6));
    EXPECT_EQ(instance.GetName(), "P1");
    // No cycle has run yet, but the tick already holds the clock's time, compared in 32 bits.
    EXPECT_EQ(instance.LastCycleTick(), static_cast<uint32_t>(clock.NowMs()));
}

TEST_F(ProgramInstanceTest, NameListGivesEveryVariableWithTheProgramsPrefix) {
    CProgramInstance instance("P1", program, nullptr, &clock);
    ASSERT_TRUE(instance.Init());
    // Array elements carry their declared indexes, 2 to 4, and a block is listed by its members.
    // The structure p contributes no name, so twelve cells give only ten names and a position in
    // this list is not a cell offset.
    const std::vector<std::string> expected = {"P.a",    "P.r",    "P.b[2]", "P.b[3]", "P.b[4]",
                                               "P.w",    "P.t.IN", "P.t.PT", "P.t.Q",  "P.d"};
    EXPECT_EQ(instance.GetNameList(), expected);
}

TEST_F(ProgramInstanceTest, ValuesReadBackWithTheKindOfTheirType) {
    CProgramInstance instance("P1", program, nullptr, &clock);
    ASSERT_TRUE(instance.Init());

    MonitoredValueRecord a = Value(instance, "P.a");
    EXPECT_EQ(a.kind, kValueInteger);
    EXPECT_EQ(a.IntegerValue(), 7);
    MonitoredValueRecord r = Value(instance, "P.r");
    EXPECT_EQ(r.kind, kValueReal);
    EXPECT_EQ(r.RealValue(), kTenthAsFloat);
    MonitoredValueRecord b = Value(instance, "P.b[3]");
    EXPECT_EQ(b.kind, kValueBool);
    EXPECT_EQ(b.ByteValue(), 0);
    MonitoredValueRecord w = Value(instance, "P.w");
    EXPECT_EQ(w.kind, kValueHexText);
    // A WORD comes back as text, so 255 reads as 0xFF and not as a number.
    EXPECT_EQ(w.TextValue(), "0xFF");
    MonitoredValueRecord in = Value(instance, "P.t.IN");
    EXPECT_EQ(in.kind, kValueBool);
    EXPECT_EQ(in.ByteValue(), 1);
    MonitoredValueRecord pt = Value(instance, "P.t.PT");
    EXPECT_EQ(pt.kind, kValueTime);
    // A TIME value is read through the real part of the record.
    EXPECT_EQ(pt.RealValue(), 500.0);
    // The structure's two cells lie between t and d.
    MonitoredValueRecord d = Value(instance, "P.d");
    EXPECT_EQ(d.IntegerValue(), -3);
}

TEST_F(ProgramInstanceTest, BooleanReadsOneForAnyNonZeroAndTheFlagIsCopied) {
    CProgramInstance instance("P1", program, nullptr, &clock);
    ASSERT_TRUE(instance.Init());
    // Cell 6 holds a, 7 holds r and 8 holds b[2], so b[3] is cell 9, which is offset 3.
    ValueCell* cell = instance.GetStack()->Cell(instance.FirstVariable() + 3);  // P.b[3]
    cell->SetInt(5);
    cell->m_flag = 1;
    MonitoredValueRecord b = Value(instance, "P.b[3]");
    EXPECT_EQ(b.ByteValue(), 1);
    EXPECT_EQ(b.flag, 1);
    // Clearing works on the stack's cells, so the flag has to be read before this call.
    instance.ClearChangeFlags();
    EXPECT_EQ(cell->m_flag, 0);
}

TEST_F(ProgramInstanceTest, UnknownNameLeavesTheRecordUntouched) {
    CProgramInstance instance("P1", program, nullptr, &clock);
    ASSERT_TRUE(instance.Init());
    // The record starts with recognisable contents, so that even a partial write by a failed
    // lookup shows up in the byte comparison.
    MonitoredValueRecord r = MonitoredValueRecord::Text("keep", "unchanged", kValueNone);
    r.flag = 9;
    const MonitoredValueRecord before = r;
    // In turn: a whole structure, an undeclared variable, a name without the program's prefix, an
    // index above the upper bound 4, and a whole block instance.
    for (const char* name : {"P.p", "P.x", "a", "P.b[5]", "P.t"}) {
        EXPECT_FALSE(instance.GetValue(name, r)) << name;
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << name;
    }
}

TEST_F(ProgramInstanceTest, ProgramThatDoesNotFitItsStackIsRefusedWithSeventySix) {
    CRuntimeNode* huge = kit.Program("H", {kit.Var("big", kit.Array(kit.Int(), 1, 16380))});
    RecordingErrors errors;
    CProgramInstance instance("H", huge, nullptr, &clock);
    // The observer must be in place before Init, which is where the error is raised.
    instance.SetErrorObserver(&errors);
    EXPECT_FALSE(instance.Init());
    EXPECT_EQ(errors.codes, (std::vector<int32_t>{76}));
}

TEST_F(ProgramInstanceTest, RunStatesSetAndResetTheSharedRunEvent) {
    CProgramInstance one("P1", program, nullptr, &clock);
    CProgramInstance two("P2", program, nullptr, &clock);
    ASSERT_TRUE(one.Init());
    ASSERT_TRUE(two.Init());
    EXPECT_EQ(one.GetState(), CExecutor::rsStop);
    ASSERT_EQ(one.GetExecutor()->RunEvent(), two.GetExecutor()->RunEvent());
    CRunEvent& event = *one.GetExecutor()->RunEvent();

    struct Case {
        void (CProgramInstance::*operation)();
        int32_t state;
        bool eventSet;
    };
    // The rows run in order on the same instance. Each Pause resets the event, so the row after it
    // proves that its own operation set it again. Stop sets the event as well, which lets a
    // waiting task go on.
    const Case cases[] = {
        {&CProgramInstance::Resume, CExecutor::rsRun, true},
        {&CProgramInstance::Pause, CExecutor::rsHalt, false},
        {&CProgramInstance::Step, CExecutor::rsStep, true},
        {&CProgramInstance::Pause, CExecutor::rsHalt, false},
        {&CProgramInstance::Stop, CExecutor::rsStop, true},
    };
    for (const Case& c : cases) {
        (one.*c.operation)();
        EXPECT_EQ(one.GetState(), c.state);
        EXPECT_EQ(event.IsSet(), c.eventSet) << c.state;
        EXPECT_EQ(two.GetState(), CExecutor::rsStop);  // only the event is shared
    }
}

TEST_F(ProgramInstanceTest, HaltingOneProgramHoldsAnotherUntilItIsReleased) {
    CProgramInstance one("P1", program, nullptr, &clock);
    CProgramInstance two("P2", program, nullptr, &clock);
    ASSERT_TRUE(one.Init());
    ASSERT_TRUE(two.Init());
    one.Pause();
    bool passed = false;
    std::thread task([&] {
        two.GetExecutor()->WaitRunEvent();
        passed = true;
    });
    // The thread may reach its wait before or after this call. It gets through either way, because
    // the event stays set after Resume. Reading passed is free of a race only after the join.
    one.Resume();
    task.join();
    EXPECT_TRUE(passed);
}

TEST(RunEventTest, LivesWhileHeldAndStartsSetAgain) {
    CValueStack stack;
    {
        CExecutor executor(stack);
        ASSERT_TRUE(executor.Init());
        executor.SetState(CExecutor::rsHalt);
        EXPECT_FALSE(executor.RunEvent()->IsSet());
    }
    // The first executor is gone by now and its event with it. If it were still alive, this one
    // would share the event that was left reset.
    CExecutor later(stack);
    ASSERT_TRUE(later.Init());
    EXPECT_TRUE(later.RunEvent()->IsSet());
    // Another name is another event.
    EXPECT_NE(CRunEvent::Open("another").get(), later.RunEvent());
}

}  // namespace
}  // namespace plc
