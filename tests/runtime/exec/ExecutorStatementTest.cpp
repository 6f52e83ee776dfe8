// The executor's statements on compiled programs: assignments, IF, CASE,
// WHILE, FOR, REPEAT, function and function-block calls, their nesting, and
// the stack left as it was found.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/ExecutorFixture.h"

namespace plc::test::executor {
namespace {

// Runs small Structured Text programs and compares the variables they leave behind with values
// worked out by hand. Each row of the table near the end carries a complete program with its
// expected values and, where needed, the error codes it must report and a cycle count. The
// parameterized test hands one row at a time to the shared fixture, so the rows hold all that
// differs between cases. Two source snippets, a function block and a function, are appended to the
// programs that call them. A new statement form therefore needs a new row, not new test code.
class StatementTest : public ::testing::TestWithParam<ProgramCase> {};

// The one body serves every row: GetParam() yields the row of the current run, and
// ExpectProgramCase does the checking. The suite name here has to match the one given to the
// instantiation below, since googletest pairs the two by that name. An expectation put here would
// apply to all rows, including the one that expects an error code.
TEST_P(StatementTest, RunsAsWritten) { ExpectProgramCase(GetParam()); }

// The block adds to n and calls instead of setting them, so a lost or freshly initialized instance
// shows up in the totals. With step 2 and then 3 in each of two cycles, n goes 2, 5, 7, 10 and
// calls reaches 4, while step keeps the last input, 3. A call without parameters uses the step
// already stored in the instance. The text ends in a newline so that another declaration can
// follow it directly.
const std::string kCounterBlock =
    "FUNCTION_BLOCK Counter VAR_INPUT step : INT; END_VAR VAR_OUTPUT n : INT; END_VAR VAR calls : INT; END_VAR\n"
    "calls := calls + 1; n := n + step; END_FUNCTION_BLOCK\n";
// The function returns its result by assigning to its own name and keeps nothing between calls.
// Nested calls show that an inner result arrives as the outer argument: 1 becomes 2, then 4, then
// 8. These are std::string objects because a row joins both snippets with +, which two plain
// character pointers would not allow.
const std::string kTwice = "FUNCTION Twice : INT VAR_INPUT a : INT; END_VAR Twice := a + a; END_FUNCTION\n";

// Trailing fields may be left out; the number after the error list is the cycle count, so doubling
// x from 1 over 5 cycles gives 32. FOR leaves its variable at the last value used (3 for 1 TO 3),
// leaves it untouched for an empty range, and counts passes independently of writes to it in the
// body. With the end at 2147483647 it must finish after two passes without stepping beyond. In
// CaseArmsOfEveryKind x collects 1, 20, 2000 and 10000, giving 12021; the ELSE arm raises i from
// the 2 left by the inner FOR to 5. CaseName supplies the test names, which must be unique.
INSTANTIATE_TEST_SUITE_P(
    Statements, StatementTest,
    ::testing::Values(
        ProgramCase{"Assignment", Program("x : INT; y : INT;", "x := 5; y := x + 2;"), {{"x", 5}, {"y", 7}}},
        ProgramCase{"IfThen", Program("x : INT; b : BOOL := TRUE;", "IF b THEN x := 1; END_IF;"), {{"x", 1}}},
        ProgramCase{"IfElse", Program("x : INT; b : BOOL;", "IF b THEN x := 1; ELSE x := 2; END_IF;"), {{"x", 2}}},
        ProgramCase{"IfFalseWithoutElse",
                      Program("x : INT; y : INT; b : BOOL;", "IF b THEN x := 1; END_IF; y := 3;"),
                      {{"x", 0}, {"y", 3}}},
        ProgramCase{"IfTrueSkipsElse",
                      Program("x : INT; y : INT; b : BOOL := TRUE;", "IF b THEN x := 1; ELSE x := 2; END_IF; y := 3;"),
                      {{"x", 1}, {"y", 3}}},
        ProgramCase{"EmptyThen", Program("x : INT; b : BOOL := TRUE;", "IF b THEN END_IF; x := 4;"), {{"x", 4}}},
        ProgramCase{"IfWithoutSemicolon",
                      Program("x : INT; y : INT; b : BOOL;", "IF b THEN x := 1; END_IF y := 2;"), {{"y", 2}}},
        ProgramCase{"NestedIf",
                      Program("x : INT; a : BOOL := TRUE; b : BOOL;",
                              "IF a THEN IF b THEN x := 1; ELSE x := 2; END_IF; ELSE x := 3; END_IF;"),
                      {{"x", 2}}},
        ProgramCase{"NestedIfOuterElse",
                      Program("x : INT; a : BOOL; b : BOOL := TRUE;",
                              "IF a THEN IF b THEN x := 1; END_IF; ELSE IF b THEN x := 5; END_IF; END_IF;"),
                      {{"x", 5}}},
        ProgramCase{"WhileCounts", Program("i : INT; s : INT;", "WHILE i < 5 DO i := i + 1; s := s + i; END_WHILE;"),
                      {{"i", 5}, {"s", 15}}},
        ProgramCase{"WhileFalseNeverRuns", Program("x : INT;", "WHILE x > 0 DO x := 9; END_WHILE; x := x + 1;"),
                      {{"x", 1}}},
        ProgramCase{"WhileWithoutSemicolon",
                      Program("i : INT; y : INT;", "WHILE i < 3 DO i := i + 1; END_WHILE y := i;"), {{"y", 3}}},
        ProgramCase{"RepeatRunsOnce", Program("i : INT;", "REPEAT i := i + 1; UNTIL TRUE END_REPEAT;"), {{"i", 1}}},
        ProgramCase{"RepeatUntil", Program("i : INT;", "REPEAT i := i + 2; UNTIL i >= 10 END_REPEAT;"), {{"i", 10}}},
        ProgramCase{"ForCounts", Program("i : INT; s : INT;", "FOR i := 1 TO 3 DO s := s + i; END_FOR;"),
                      {{"i", 3}, {"s", 6}}},
        ProgramCase{"ForEmptyRange", Program("i : INT := 7; s : INT;", "FOR i := 5 TO 1 DO s := s + 1; END_FOR;"),
                      {{"i", 7}, {"s", 0}}},
        ProgramCase{"ForCounterIsItsOwn",
                      Program("i : INT; s : INT;", "FOR i := 1 TO 3 DO s := s + 1; i := 100; END_FOR;"),
                      {{"i", 100}, {"s", 3}}},
        ProgramCase{"ForToLargestInteger",
                      Program("i : INT; s : INT; e : DINT;",
                              "e := 65535 * 32768 + 32767; FOR i := e - 1 TO e DO s := s + 1; END_FOR;"),
                      {{"i", 2147483647}, {"s", 2}}},
        ProgramCase{"ForWithoutSemicolon",
                      Program("i : INT; s : INT; y : INT;", "FOR i := 1 TO 2 DO s := s + 1; END_FOR y := s;"),
                      {{"y", 2}}},
        ProgramCase{"NestedLoops",
                      Program("i : INT; j : INT; s : INT;",
                              "FOR i := 1 TO 3 DO j := 0; WHILE j < i DO j := j + 1; s := s + 1; END_WHILE; END_FOR;"),
                      {{"s", 6}}},
        ProgramCase{"CaseSingleValue", Program("n : INT := 2; x : INT;", "CASE n OF 1: x := 10; 2: x := 20; END_CASE;"),
                      {{"x", 20}}},
        ProgramCase{"CaseRangeAndList",
                      Program("n : INT := 3; x : INT;", "CASE n OF 1, 2..4: x := 1; 7: x := 2; END_CASE;"), {{"x", 1}}},
        ProgramCase{"CaseFirstMatchingRow",
                      Program("n : INT := 7; x : INT;", "CASE n OF 1..5: x := 1; 6..9: x := 2; 7: x := 3; END_CASE;"),
                      {{"x", 2}}},
        ProgramCase{"CaseNegativeLabels",
                      Program("n : INT := -3; x : INT;", "CASE n OF -5..-2: x := 1; 0: x := 2; END_CASE;"), {{"x", 1}}},
        ProgramCase{"CaseElse", Program("n : INT := 9; x : INT;", "CASE n OF 1: x := 1; ELSE x := 5; END_CASE;"),
                      {{"x", 5}}},
        ProgramCase{"CaseNoMatchReportsAndGoesOn",
                      Program("x : INT; y : INT;", "CASE x OF 1: x := 1; END_CASE; y := 2;"), {{"x", 0}, {"y", 2}},
                      {reNoCaseLabel}},
        ProgramCase{"CaseWithoutSemicolon",
                      Program("n : INT := 1; x : INT; y : INT;", "CASE n OF 1: x := 1; END_CASE y := 2;"),
                      {{"x", 1}, {"y", 2}}},
        ProgramCase{"CaseOnBool",
                      Program("b : BOOL := TRUE; x : INT;", "CASE b OF FALSE: x := 1; TRUE: x := 2; END_CASE;"),
                      {{"x", 2}}},
        ProgramCase{"CaseArmsOfEveryKind",
                      Program("n : INT; x : INT; i : INT; c : Counter; b : BOOL := TRUE;",
                              "FOR n := 1 TO 6 DO\n"
                              "CASE n OF\n"
                              "1: IF b THEN x := x + 1; END_IF;\n"
                              "2: FOR i := 1 TO 2 DO x := x + 10; END_FOR;\n"
                              "3: c(step := 100);\n"
                              "4: x := x + Twice(1000);\n"
                              "5: CASE n OF 5: x := x + 10000; END_CASE;\n"
                              "ELSE WHILE i < 5 DO i := i + 1; END_WHILE;\n"
                              "END_CASE;\n"
                              "END_FOR;",
                              kCounterBlock + kTwice),
                      {{"x", 12021}, {"c.n", 100}, {"i", 5}}},
        ProgramCase{"ArmsWithoutSemicolons",
                      Program("n : INT := 1; x : INT; b : BOOL := TRUE;",
                              "CASE n OF 1: IF b THEN x := 1; END_IF END_CASE x := x + 1;"),
                      {{"x", 2}}},
        ProgramCase{"FunctionInExpression", Program("a : INT := 4; x : INT;", "x := Twice(a) + 1;", kTwice),
                      {{"x", 9}}},
        ProgramCase{"FunctionAsStatement", Program("x : INT;", "Twice(3); x := 1;", kTwice), {{"x", 1}}},
        ProgramCase{"FunctionArgumentsNest", Program("x : INT;", "x := Twice(Twice(Twice(1)));", kTwice),
                      {{"x", 8}}},
        ProgramCase{"FunctionBlockKeepsItsValues", Program("c : Counter;", "c(step := 2); c(step := 3);", kCounterBlock),
                      {{"c.n", 10}, {"c.calls", 4}, {"c.step", 3}}, {}, 2},
        ProgramCase{"FunctionBlockWithoutParameters", Program("c : Counter;", "c.step := 4; c();", kCounterBlock),
                      {{"c.n", 4}, {"c.calls", 1}}},
        ProgramCase{"ManyCallsInOneCycle",
                      Program("i : INT; x : INT; c : Counter;", "FOR i := 1 TO 10000 DO c(step := 1); Twice(i); END_FOR;",
                              kCounterBlock + kTwice),
                      {{"c.n", 10000}}},
        ProgramCase{"ValuesPersistAcrossCycles", Program("x : INT := 1;", "x := x * 2;"), {{"x", 32}}, {}, 5}),
    CaseName);

}  // namespace
}  // namespace plc::test::executor
