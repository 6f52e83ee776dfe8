// The type rules of bodies: assignments, every expression level, variable
// access, function and function-block calls, FOR, CASE, and the errors of
// statements that are not closed.

#include "StCompilerFixture.h"

namespace plc::test {
namespace {

class ExpressionTypeTest : public StCompilerFixture {
protected:
    // The errors of a body compiled inside a program that has a variable of
    // every kind of type.
    std::vector<int32_t> Codes(const std::string& body) {
        Restart();
        program = CompileText(
            "TYPE a3 : ARRAY[1..3] OF INT; m2 : ARRAY[1..2, 1..2] OF INT;\n"
            "in2 : STRUCT x : INT; END_STRUCT; pt : STRUCT x : INT; inner : in2; END_STRUCT;\n"
            "pts : ARRAY[1..2] OF pt; END_TYPE\n"
            "FUNCTION f : INT VAR_INPUT a : INT; t : TIME; b : BOOL; END_VAR f := a; END_FUNCTION\n"
            "FUNCTION g : INT VAR_INPUT a : INT := 7; END_VAR g := a; END_FUNCTION\n"
            "FUNCTION h : REAL VAR_INPUT a : REAL := 2.5; b : BOOL := TRUE; c : TIME := T#2s; END_VAR h := a; "
            "END_FUNCTION\n"
            "FUNCTION_BLOCK fb VAR_INPUT i : INT; END_VAR VAR_OUTPUT o : INT; END_VAR o := i; END_FUNCTION_BLOCK\n"
            "VAR_GLOBAL gi : INT; END_VAR\n"
            "PROGRAM p\n"
            "VAR b : BOOL; si : SINT; i : INT; d : DINT; r : REAL; t : TIME; by : BYTE; w : WORD; dw : DWORD;\n"
            "dt : DATE; sr : 1..10; arr : a3; mm : m2; s : pt; ps : pts; fbi : fb; END_VAR\n" +
            body + "\nEND_PROGRAM\n");
        program = ProgramNode("p");
        return ErrorCodes();
    }
    void ExpectCodes(const std::string& body, const std::vector<int32_t>& codes) {
        EXPECT_EQ(Codes(body), codes) << body << "\n" << Errors();
    }
    // The expression's type, seen through assignments: a variable of the
    // type takes it, and the next narrower type refuses it.
    void ExpectType(const std::string& expression, const char* variable, const char* narrower) {
        ExpectCodes(std::string(variable) + " := " + expression + ";", {});
        ExpectCodes(std::string(narrower) + " := " + expression + ";", {66});
    }

    CSymbolNode* program = nullptr;
};

TEST_F(ExpressionTypeTest, AssignmentAcceptsTheValueTypesOfItsTarget) {
    const std::vector<std::string> values = {"b", "si", "i", "d", "r", "t", "by", "w", "dw", "dt", "sr"};
    struct Rule {
        const char* target;
        std::vector<std::string> accepted;
    } rules[] = {
        {"b", {"b"}},
        {"si", {"si"}},
        {"i", {"i", "si", "sr"}},
        {"d", {"d", "i", "si", "sr"}},
        {"r", {"r", "si", "i", "d", "sr"}},
        {"t", {"t"}},
        {"by", {"by", "si", "i", "d", "dw", "w", "sr"}},
        {"w", {"w", "by", "i", "si", "dw", "d", "sr"}},
        {"dw", {"dw", "w", "by", "d", "i", "si", "sr"}},
        {"dt", {}},
        {"sr", {}},
        {"arr", {}},
        {"s", {}},
    };
    for (const Rule& rule : rules) {
        for (const std::string& value : values) {
            bool accepted = std::find(rule.accepted.begin(), rule.accepted.end(), value) != rule.accepted.end();
            ExpectCodes(std::string(rule.target) + " := " + value + ";", accepted ? std::vector<int32_t>{}
                                                                                   : std::vector<int32_t>{66});
        }
    }
}

TEST_F(ExpressionTypeTest, LogicalAndComparisonLevels) {
    ExpectType("b OR b", "b", "si");
    ExpectType("b XOR b AND b", "b", "si");
    ExpectType("i > r", "b", "si");
    ExpectType("t = t", "b", "si");
    ExpectType("s < arr", "b", "si");  // comparisons take operands of any type
    ExpectType("i > 1 AND b", "b", "si");  // (i > 1) AND b
    for (const char* e : {"b AND i", "i OR i", "b XOR r"}) ExpectCodes(std::string("b := ") + e + ";", {67, 66});
}

TEST_F(ExpressionTypeTest, AdditiveLevel) {
    struct Case {
        const char* expression;
        const char* variable;
        const char* narrower;
    } cases[] = {
        {"i + i", "i", "si"},  {"d + i", "d", "i"},   {"i - d", "d", "i"},    {"d + d", "d", "i"},
        {"si + i", "si", "b"}, {"d + si", "si", "b"}, {"si - si", "si", "b"}, {"r + i", "r", "d"},
        {"i - r", "r", "d"},   {"r + r", "r", "d"},   {"1 + 2.5", "r", "d"},  {"t + t", "t", "r"},
        {"-i", "i", "si"},     {"-r", "r", "d"},      {"+i + d", "d", "i"},
    };
    for (const Case& c : cases) ExpectType(c.expression, c.variable, c.narrower);
    for (const char* e : {"t + i", "d + r", "by + by", "w + 1", "dw - i", "dt + dt", "b + b"})
        ExpectCodes(std::string("i := ") + e + ";", {67, 66});
    // A sign takes only INT and REAL.
    for (const char* e : {"-t", "-d", "+si", "-b"}) ExpectCodes(std::string("t := ") + e + ";", {66, 66});
}

TEST_F(ExpressionTypeTest, MultiplicativeLevel) {
    struct Case {
        const char* expression;
        const char* variable;
        const char* narrower;
    } cases[] = {
        {"i * i", "i", "si"}, {"r * i", "r", "d"}, {"i * r", "r", "d"}, {"r * r", "r", "d"},
        {"i / i", "r", "d"},  {"r / i", "r", "d"}, {"(i + 1) * 2", "i", "si"},
    };
    for (const Case& c : cases) ExpectType(c.expression, c.variable, c.narrower);
    ExpectCodes("i := 7 / 2;", {66});       // "/" gives REAL
    ExpectCodes("d := d * 2;", {67, 66});   // DINT takes no part in "*"
    for (const char* e : {"si * si", "t / i", "by * 2", "r / t"}) ExpectCodes(std::string("r := ") + e + ";", {67, 66});
}

TEST_F(ExpressionTypeTest, FactorsAndLiterals) {
    ExpectType("NOT b", "b", "si");
    ExpectType("NOT i", "i", "si");  // NOT gives its operand's type
    ExpectType("TRUE", "b", "si");
    ExpectType("16#FF", "dw", "b");
    ExpectCodes("i := 16#FF;", {66});  // a based literal is DWORD
    ExpectType("1.5", "r", "d");
    ExpectType("D#2005-3-15", "r", "d");
    ExpectType("T#1s", "t", "r");
    ExpectType("f(1, T#1s, TRUE)", "i", "si");  // the function's result type
    ExpectCodes("i := 'text';", {68, 66});
    ExpectCodes("i := ;", {68, 66});
    ExpectCodes("i := (1 + 2;", {48});
    ExpectCodes("i := nosuch + 1;", {58, 66});
    ExpectCodes("i := x 1;", {58, 66, 44, 34, 3});
}

TEST_F(ExpressionTypeTest, VariableAccess) {
    struct Case {
        const char* body;
        std::vector<int32_t> codes;
    } cases[] = {
        {"arr[i] := s.x + s.inner.x + ps[2].inner.x + mm[1, 2] + fbi.o + arr[sr];", {}},
        {"i := INT;", {69, 66}},           // a type name is no variable
        {"i := p;", {69, 66}},             // nor a program
        {"i[1] := 1;", {13, 66}},          // no array
        {"arr[1, 2] := 1;", {13, 66}},     // more indices than dimensions
        {"arr[1 := 1;", {50}},
        {"arr[si] := 1;", {67}},           // the index must be INT
        {"arr[r] := 1;", {67}},
        {"s.nosuch := 1;", {70, 66}},
        {"i.x := 1;", {70, 66}},           // members of a type that has none
        {"s. := 1;", {70, 41, 66}},
        {"i := fbi.nosuch;", {70, 66}},
        {"i(1) := 2;", {64, 41, 44, 34, 3}},
        {"gi := i;", {}},                  // globals are known in every POU
    };
    for (const Case& c : cases) ExpectCodes(c.body, c.codes);
}

TEST_F(ExpressionTypeTest, FunctionArguments) {
    struct Case {
        const char* body;
        std::vector<int32_t> codes;
    } cases[] = {
        {"i := f(1, T#1s, TRUE);", {}},
        {"f(1, T#1s, TRUE);", {}},              // a call as a statement
        {"i := f(r, T#1s, b);", {}},            // numbers are not compared
        {"i := f(1, 5, TRUE);", {46}},          // a TIME parameter needs a TIME argument
        {"i := f(1, T#1s, 1);", {46}},          // a BOOL parameter a BOOL argument
        {"i := f(TRUE, T#1s, TRUE);", {46}},    // a BOOL argument a BOOL parameter
        {"i := f(t, T#1s, TRUE);", {46}},       // a TIME argument a TIME parameter
        {"i := f(1, T#1s, TRUE, 4);", {48}},    // more arguments than parameters
        {"i := f(1, T#1s);", {46}},             // fewer: the callee would miss its cells
        {"i := f(1 T#1s, TRUE);", {64}},
        {"i := f;", {48}},
        {"b := f(1, T#1s, TRUE);", {66}},
        {"i := f(, T#1s,);", {}},               // empty arguments pass the defaults
        {"i := g();", {}},
    };
    for (const Case& c : cases) ExpectCodes(c.body, c.codes);
}

// An empty argument (an unconnected pin of a diagram) passes the
// parameter's initial value as a constant of its type.
TEST_F(ExpressionTypeTest, EmptyArgumentsPassTheDefaults) {
    ASSERT_EQ(Codes("r := h(,,);\ni := g();"), std::vector<int32_t>{}) << Errors();
    CSymbolNode* real = Constant("REAL#2.5");
    CSymbolNode* time = Constant("TIME#2000ms");
    CSymbolNode* seven = Constant("INT#7");
    ASSERT_NE(real, nullptr);
    ASSERT_NE(time, nullptr);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(real->m_pType, Std(stREAL));
    EXPECT_DOUBLE_EQ(real->ValueDouble(), 2.5);
    EXPECT_EQ(time->m_pType, Std(stTIME));
    EXPECT_DOUBLE_EQ(time->ValueDouble(), 2000.0);
    EXPECT_EQ(seven->m_pType, Std(stINT));
    EXPECT_EQ(seven->m_nValue, 7);
    StreamBuilder expected{tcLINE, 11, IDENTIFIER, Id("r"), COLONEQUAL, IDENTIFIER, Id("h"), LPAREN,
                           NUMBER, real->m_nId, COMMA, IDENTIFIER, Constant("TRUE")->m_nId, COMMA, NUMBER, time->m_nId,
                           RPAREN, SEMICOLON,
                           tcLINE, 12, IDENTIFIER, Id("i"), COLONEQUAL, IDENTIFIER, Id("g"), LPAREN, NUMBER,
                           seven->m_nId, RPAREN, SEMICOLON, tcEND_PROGRAM, END_OF_FILE};
    EXPECT_EQ(Show(program->m_code), Show(expected));
}

TEST_F(ExpressionTypeTest, FunctionBlockCallsAndInputs) {
    struct Case {
        const char* body;
        std::vector<int32_t> codes;
    } cases[] = {
        {"fbi(i := 1, o := i); fbi(); fbi.i := d; i := fbi.o;", {}},
        {"fbi(nosuch := 1);", {70}},
        {"fbi(i 1);", {41}},
        {"fbi(i := 1;", {48}},
        {"fbi(5);", {64}},
        {"fbi() i := 1;", {44}},               // a call needs its ";"
        {"WHILE b DO fbi() END_WHILE;", {44}},
        {"fbi;", {64}},                        // an instance alone does nothing
        {"fbi.o := 1;", {70}},                 // only inputs are set from outside
        {"fbi.i 1;", {41}},
    };
    for (const Case& c : cases) ExpectCodes(c.body, c.codes);
    // The call without ";" still stores the word after it.
    ASSERT_EQ(Codes("WHILE b DO fbi() END_WHILE;").size(), 1u);
    EXPECT_NE(FormatStream(program->m_code).find("69 #" + std::to_string(Id("fbi")) + " 60 14"), std::string::npos)
        << Show(program->m_code);
}

TEST_F(ExpressionTypeTest, ForChecks) {
    struct Case {
        const char* body;
        std::vector<int32_t> codes;
    } cases[] = {
        {"FOR i := 1 TO 10 DO d := d + i; END_FOR;", {}},
        {"FOR gi := 1 TO i DO END_FOR;", {}},    // a global loop variable
        {"FOR i := r TO d DO END_FOR;", {}},     // REAL and DINT bounds go with INT
        {"FOR r := 1 TO 10 DO END_FOR;", {67}},
        {"FOR d := 1 TO 10 DO END_FOR;", {67}},
        {"FOR nosuch := 1 TO 10 DO END_FOR;", {58}},
        {"FOR 1 := 1 TO 10 DO END_FOR;", {40}},
        {"FOR i := t TO 10 DO END_FOR;", {67}},
        {"FOR i := 1 TO b DO END_FOR;", {67}},
        {"FOR i 1 TO 10 DO END_FOR;", {41}},
        {"FOR i := 1 10 DO END_FOR;", {52}},
        {"FOR i := 1 TO 10 i := 1; END_FOR;", {53}},
        {"FOR i := 1 TO 10 BY 2 DO d := i; END_FOR;", {64, 34, 3}},  // no step support
    };
    for (const Case& c : cases) ExpectCodes(c.body, c.codes);
}

TEST_F(ExpressionTypeTest, CaseChecks) {
    struct Case {
        const char* body;
        std::vector<int32_t> codes;
    } cases[] = {
        {"CASE i OF 1: d := 1; -5..-1, 7: d := 2; END_CASE;", {}},
        {"CASE sr OF 1: d := 1; END_CASE;", {}},
        {"CASE b OF TRUE: i := 1; FALSE: i := 0; END_CASE; b := TRUE;", {}},
        {"CASE r OF 1: d := 1; END_CASE;", {67}},
        {"CASE s OF 1: d := 1; END_CASE;", {67}},
        {"CASE d OF 1: d := 1; END_CASE;", {67}},    // the label's INT must be the selector's type
        {"CASE i OF TRUE: d := 1; END_CASE;", {67}},
        {"CASE i OF 5..1: d := 1; END_CASE;", {10}},
        {"CASE i OF 1.5: d := 1; END_CASE;", {6}},
        {"CASE i OF 1..2.5: d := 1; END_CASE;", {72}},
        {"CASE i OF 1..x: d := 1; END_CASE;", {42}},
        {"CASE i OF nosuch: d := 1; END_CASE;", {58}},
        {"CASE i OF d: d := 1; END_CASE;", {6}},
        {"CASE b OF -TRUE: d := 1; END_CASE;", {6}},
        {"CASE i OF 'a': d := 1; END_CASE;", {6}},
        {"CASE i OF 1, : d := 1; END_CASE;", {42}},
        {"CASE i OF 1 d := 1; END_CASE;", {43}},
        {"CASE i 1: d := 1; END_CASE;", {54}},
        {"CASE i OF 1: d := 1; d := 2; END_CASE;", {6, 63, 43, 64}},  // one statement per arm: d reads as a label
        {"CASE i OF 1: d := 1; ELSE d := 2; END_CASE", {}},
        {"CASE i OF 1: IF b THEN d := 1; END_IF 2: d := 2; END_CASE;", {44}},
        {"CASE i OF 1: END_CASE;", {64}},            // an arm needs its statement
        {"CASE i OF 1: ELSE d := 2; END_CASE;", {64}},
    };
    for (const Case& c : cases) ExpectCodes(c.body, c.codes);
    // A named label leaves the constant's type alone.
    Codes("CASE b OF TRUE: i := 1; END_CASE;");
    EXPECT_EQ(Constant("TRUE")->m_pType, Std(stBOOL));
}

TEST_F(ExpressionTypeTest, ConditionsAndClosers) {
    struct Case {
        const char* body;
        std::vector<int32_t> codes;
    } cases[] = {
        {"IF i THEN d := 1; END_IF;", {67}},
        {"WHILE r DO d := 1; END_WHILE;", {67}},
        {"REPEAT d := 1; UNTIL i END_REPEAT;", {67}},
        {"IF b d := 1; END_IF;", {51}},
        {"WHILE b d := 1; END_WHILE;", {53}},
        {"IF b THEN d := 1; ELSIF b THEN d := 2; END_IF;", {35, 34, 3}},
        {"WHILE b DO d := 1; END_IF;", {36}},         // another statement's closer: the missing one
        {"IF b THEN d := 1; END_WHILE;", {35}},
        {"FOR i := 1 TO 2 DO d := 1; END_WHILE;", {38}},
        {"REPEAT d := 1; END_FOR;", {37, 68, 37}},
        {"WHILE b DO d := 1; ) END_WHILE;", {36, 34, 3}},
        {"FOR i := 1 TO 2 DO d := 1; ) END_FOR;", {38, 34, 3}},
        {"REPEAT d := 1; ) UNTIL b END_REPEAT;", {37, 68, 37, 34, 3}},
        {"REPEAT d := 1; UNTIL b;", {37}},
        {"d := 1", {44}},
        {"d 1;", {41}},
        {"d := 1; )", {34, 3}},
        {"IF b THEN IF b THEN d := 1; END_IF ELSE d := 2; END_IF;", {44}},
        {"IF b THEN IF b THEN d := 1; ELSE d := 3; END_IF; ELSE d := 2; END_IF;", {}},
        {"1 := 2;", {64, 34, 3}},
    };
    for (const Case& c : cases) ExpectCodes(c.body, c.codes);
}

TEST_F(ExpressionTypeTest, MissingCloserOfFunctionsAndBlocks) {
    struct Case {
        const char* text;
        int32_t code;
    } cases[] = {
        {"FUNCTION f : INT VAR_INPUT a : INT; END_VAR f := a; ) END_FUNCTION", 28},
        {"FUNCTION_BLOCK b VAR_INPUT a : INT; END_VAR a := 1; ) END_FUNCTION_BLOCK", 25},
        {"PROGRAM p VAR a : INT; END_VAR a := 1; ) END_PROGRAM", 34},
    };
    for (const Case& c : cases) {
        Restart();
        EXPECT_FALSE(CompileLibraryText(c.text));
        EXPECT_EQ(ErrorCodes(), (std::vector<int32_t>{c.code, 3})) << c.text << Errors();
    }
}

}  // namespace
}  // namespace plc::test
