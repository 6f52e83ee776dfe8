#pragma once
// The translated form of a structured-text or instruction-list body: the
// POU's code stream, checked by the loader, turned once into fixed-size operations whose
// operands are resolved (the area and offset of a variable's cells, an
// array's bounds and element stride, a constant's bits, a jump's target as
// an operation index), with each operator chosen for the operand types the
// type rules know before the program runs. What only the running program
// can decide (an index out of its bounds, a divisor of 0, a cell outside
// its area, a full value stack) stays a check inside the operation, which
// reports the same code at the same point as the stream's interpreter.
//
// Expressions work in registers: their values live in a small array of
// 8-byte registers whose numbers the translator gives out like the places
// of an operand stack. Calls push their frame and arguments on the value
// stack exactly as the interpreter does, so the cells of every instance,
// every frame and the globals stay what monitoring and the hooks read.
//
// The translator reads the stream as the interpreter reads it and refuses
// whatever it cannot prove to read the same way: a jump whose target is not
// the place the structure leads to, a code inside a construct that the
// interpreter would stop the body at, a stream that runs out. A refused
// body does not run; it reports its code each time it would (damaged or
// hand-made streams only: whatever the compiler writes is translated).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/exec/RuntimeMessages.h"
#include "runtime/load/RuntimeType.h"

namespace plc {

class CObjectFileLoader;
class CRuntimeNode;

namespace exec {

enum TOpCode : uint16_t {
    opEnd,         // the body ends
    opStmt,        // a statement starts (x: its entry of the side table): the attention test
    opMarkers,     // x: statement markers passed inside a statement; a 1: only while the body goes on
    opLoopCheck,   // a loop goes round again: a stop ends the body, a halt waits
    opUnwindCheck, // a stop or a fault of the cycle ends the body here
    opJump,        // x: the operation to go on at
    opJumpNot1,    // a: unless the register's integer is exactly 1, go to x
    opJumpIf1,     // a: when the register's integer is exactly 1, go to x
    opForTest,     // a counter, b end (64-bit): counter > end goes to x
    opForSet,      // a handle, b counter: the counter's low word into the cell, flag untouched
    opForNext,     // a counter, b end: one more, and back to x while counter <= end
    opCase,        // a selector: the first of y rows from x that holds it, else z
    opReport,      // x: the code reported
    // Loads into register a.
    opConst,       // v: the bits
    opLoadVar,     // b area, x offset, y cells: the variable's value (0 outside its area)
    opAddress,     // b area, x offset, y cells: the variable's first cell as a handle
    opIndex,       // a handle, b index: x low, y high, z element cells (75 and the nearest bound)
    opMember,      // a handle: x cells further on
    opLoadAt,      // a handle: the value of the cell it names (0 for none)
    // Arithmetic on registers a and a+1 into a.
    opAddI, opSubI, opMulI, opDivI, opModI,
    opAddD, opSubD, opMulD, opDivD,
    opNegI, opNegD, opNot,
    opOr, opXor, opAnd,
    opCmpI,        // x: the comparison's code
    opCmpD,
    opCmpL,        // the doubles cut to 64-bit integers
    opToDouble,    // a: the integer as a double
    opToInt,       // a: the double cut to a 32-bit integer (saturating, NaN as 0)
    // Stores of register a.
    opStoreInt,    // b area, x offset, y cells: an integer into an integer cell
    opStoreReal,   // b area, x offset, y cells: a REAL into a REAL cell
    opStoreVar,    // b area, x offset, p the types and cells: by the conversion rules
    opStoreAt,     // a value, b handle, p the types: by the conversion rules
    // Calls and the value stack.
    opPush,        // a: the register as a new top cell
    opPop,
    opPushDefaults,  // p: the parameter whose initial cells are pushed
    opArgConvert,  // p the types: the top cell converted in place to the parameter's type
    opArgArray,    // p the types and the parameter: an array argument copied into new cells
    opTopToDouble, // the top cell's integer as a double
    opTopToInt,    // the top cell's double cut to an integer
    opCallBegin,   // a: the frame's first cell (top + 1); a user function's call frame is pushed
    opCallUser,    // a frame, p the call site: the function's body
    opBuiltinBegin,  // a: the result's cell (top + 1)
    opCallBuiltin,   // a result cell, p the call site
    opCallBlock,     // a the instance's handle, p the call site
    opResult,        // a: the top cell's value, popped
    // Variables with one selector, in one move (p: the selection).
    opElemAddress,   // a handle, b index: the element's handle (75 and the nearest bound)
    opElemLoad,      // a value, b index: the element's value
    opMemberAddress, // a: the member's handle
    opMemberLoad,    // a: the member's value
    opStoreAtInt,    // a value, b handle: an integer into an integer cell
    opStoreAtReal,   // a value, b handle: a REAL into a REAL cell
    // Arithmetic and comparison with a right operand that is a constant (K:
    // v, or x for an integer) or a variable without selectors (V: b area,
    // x offset, y cells); a comparison's code in y (K) or z (V).
    opAddIK, opSubIK, opMulIK, opCmpIK,
    opAddIV, opSubIV, opMulIV, opCmpIV,
    opAddDK, opSubDK, opMulDK,
    opAddDV, opSubDV, opMulDV,
    // Instruction lists: the list of results is the executor's own.
    opIlInstr,     // an instruction starts: the step of the one before, the wait, the count
    opIlLabel,     // x: a label passed, recorded up to this operation
    opIlJumpAhead, // x: a label further on, taken once recorded (else 71); INT32_MAX: never
    opIlNotRun,    // a: 1 drops the instruction's step; 71 and the body ends
    opIlLoad,      // a value, p its type: a new current result
    opIlLogic,     // a value, p its type, x 1 for AND: the current result with it
    opIlLogicLd,   // x 1 for ANDLD: the last two results into one
    opIlStore,     // a handle, p the target's type: the current result stored
    // Sequences fused after translation; the operations they stand for stay
    // in place behind them and are passed over.
    opAddVarK,     // b area, x offset, y cells, z constant: an integer variable plus z stored back (3 operations)
    // An integer comparison of register a with a constant (x) or a variable
    // (b area, x offset, y cells), the jump when it fails to y (K) or z (V)
    // (2 operations).
    opJumpNotLtIK, opJumpNotGtIK, opJumpNotLeIK, opJumpNotGeIK, opJumpNotEqIK, opJumpNotNeIK,
    opJumpNotLtIV, opJumpNotGtIV, opJumpNotLeIV, opJumpNotGeIV, opJumpNotEqIV, opJumpNotNeIV,
    // opLoadVar of a one-cell index variable into register a + 1 (b area, x
    // offset) and opElemAddress or opElemLoad into a through it (p) (2
    // operations).
    opElemAddressV, opElemLoadV,
    // opLoadVar of a one-cell variable (b area, x offset) into register a
    // and its comparison with a constant (y), the jump when it fails to z
    // (3 operations).
    opJumpNotLtVK, opJumpNotGtVK, opJumpNotLeVK, opJumpNotGeVK, opJumpNotEqVK, opJumpNotNeVK,
    // opLoopCheck and the loop's way back: opJump to x, or opForNext (a
    // counter, b end, back to x) (2 operations).
    opLoopJump, opLoopForNext,
    kOpCount,
};

struct TOp {
    uint16_t code = opEnd;
    uint8_t a = 0;
    uint8_t b = 0;
    int32_t x = 0;
    // y and z, a reference (p) or a constant's bits (v): never two of them.
    union {
        struct {
            int32_t y;
            int32_t z;
        };
        const void* p;
        uint64_t v;
    };
    TOp() : v(0) {}
};
static_assert(sizeof(TOp) == 16, "an operation is two words");

class CTranslatedBody;

// The types a conversion is made between, and the node it concerns.
struct TTypes {
    const CRuntimeType* target = nullptr;
    const CRuntimeType* source = nullptr;
    const CRuntimeNode* node = nullptr;
    int32_t cells = 1;  // a variable's cells, where the operation's y is taken
};

// A call: the node the interpreter calls with, the callee's body (none: the
// callee runs on the interpreter), the stream cursor the interpreter would
// hold (kept in the frame's return cell) and how deeply the call lies in
// the caller's body.
struct TCallSite {
    const CRuntimeNode* node = nullptr;
    const CTranslatedBody* body = nullptr;
    uint32_t cursor = 0;
    int32_t depth = 0;
};

// A variable with one index or one member: its area, cell offset and
// cells, the array's bounds and element cells, or the member's offset.
struct TSelection {
    uint8_t area = 0;
    int32_t offset = 0;
    int32_t cells = 1;
    int32_t low = 0;
    int32_t high = 0;
    int32_t stride = 0;  // an element's cells; the member's offset
    int32_t extent = 0;  // the cells from the area's first that it reaches at most (0: unknown)
};

struct TCaseRow {
    int32_t low = 0;
    int32_t high = 0;
    int32_t target = 0;
};

// Where a statement came from: its operation, its line and the offset of
// the first of the position blocks in front of it in the code stream (a
// block follows each marker word, one behind the other); the same for
// markers a debug cycle passes elsewhere (opMarkers).
struct TPosition {
    uint32_t op = 0;
    int32_t line = 0;
    uint32_t firstBlock = 0;  // 0: none
    uint32_t blocks = 0;
};

class CTranslatedBody {
public:
    // Registers a body may use (the translator refuses more).
    static constexpr int kMaxRegisters = 64;

    const CRuntimeNode* pou = nullptr;
    bool ok = false;                // translated; else the body does not run
    bool instructionList = false;   // an instruction-list body
    std::string why;        // why not
    // What a body that is not translated reports each time it would run:
    // 76 where it nests beyond the bound, 77 for any other stream the
    // translator cannot read the way the compiler writes it.
    int32_t code = reNoStatement;
    std::vector<TOp> ops;
    std::vector<TCaseRow> rows;
    // Referred to by the operations, so each in a place of its own.
    std::vector<std::unique_ptr<TTypes>> types;
    std::vector<std::unique_ptr<TCallSite>> sites;
    std::vector<std::unique_ptr<TSelection>> selections;
    std::vector<TPosition> positions;
    int registers = 0;
    // The deepest the interpreter's nesting count goes inside the body,
    // counted from the body's own start.
    int depth = 0;
    // By operation: the deepest the interpreter's nesting count has gone,
    // from the body's start, since the operation before, at the point
    // where the operation begins (for opStmt: the statement's own level,
    // counted after its wait). A body that runs where its depth could
    // reach past the bound compares each with what is left of it: the
    // first that reaches past ends the cycle with 76 there.
    std::vector<uint16_t> nests;
    uint64_t nanoseconds = 0;  // the translation took

    // The memory the translated form takes.
    size_t Bytes() const;
};

// Finds the body of a POU for a call site (none: not translated).
class IBodyLookup {
public:
    virtual ~IBodyLookup() = default;
    virtual const CTranslatedBody* BodyOf(const CRuntimeNode* pou) const = 0;
};

// Translates the structured-text or instruction-list body of pou into body; false, with the
// reason in body.why, when the body stays with the interpreter.
// basicTypes: the project's basic-type records by slot, as the executor
// uses them.
bool TranslateBody(const CRuntimeNode& pou, const CObjectFileLoader& project,
                   const CRuntimeType* const* basicTypes, const IBodyLookup& lookup, CTranslatedBody& body);

}  // namespace exec
}  // namespace plc
