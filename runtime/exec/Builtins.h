#pragma once
// The built-in functions: seventy-eight functions of the system library that
// run as native code instead of their compiled bodies (time, shifts and
// rotations, type conversions, mathematics, a remainder and bitwise
// operations). The loader's last step binds them to the FUNCTION nodes of
// the same names in the types table; a call then evaluates the arguments on
// the value stack and hands the stack to the implementation
// (CExecutor::CallBuiltin).
//
// Every implementation works on the top cells of the value stack: a
// one-argument function replaces its argument's cell by the result, a
// two-argument function (first argument below, second on top) leaves its
// result in the first argument's cell and pops the second, a function
// without parameters fills the one cell pushed for it.
//
// What an implementation finds in its cells depends on the parameter types
// of the declarations (a REAL parameter holds a double, an integer or bit
// string parameter a 32-bit integer), so each binding is checked against
// the declaration it binds: the number of inputs, each input's type and the
// result type. A function whose declaration disagrees stays unbound (its
// compiled body runs instead) and the mismatch is logged.
//
// A conversion SRC_TO_DST_FUN gives a value of DST, as the library declares
// it and as the compiler types its calls: INT_TO_BOOL_FUN(5) is TRUE and
// REAL_TO_INT_FUN(2.7) is the INT 2 wherever it is used. Between integer
// and bit-string types the 32-bit value passes unchanged, as it does in
// every store.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/load/RuntimeNode.h"
#include "runtime/load/RuntimeType.h"

namespace plc {

class CRuntimeTable;
class IClock;

// Where a binding that was refused is told (GBK text); unset: standard
// error, behind "runtime: ".
using BuiltinLog = std::function<void(const std::string& line)>;

// One built-in function: its name, its number (never 0), its result type
// (a basic-type slot of the types table), the types each input may have and
// the implementation.
struct BuiltinEntry {
    std::string name;
    int32_t number = 0;
    BasicType result = btNone;
    // One mask of accepted basic types (bit 1 << BasicType) per input.
    std::vector<uint32_t> inputs;
    BuiltinFunction implementation = nullptr;
};

// The seventy-eight entries in number order (numbers 1 to 75 and 80 to 82).
const std::vector<BuiltinEntry>& BuiltinEntries();

// Binds every entry that the types table holds, in number order. Names the
// project lacks are passed over silently. Always true: a refused binding
// leaves only that function unbound.
bool RegisterBuiltins(CRuntimeTable& types, const BuiltinLog& log = {});

// Binds one entry: false, with nothing changed, when the table has no node
// of that name; false, logged and nothing changed, when the node is no
// FUNCTION or its declaration disagrees with the entry (inputs, input
// types, result type) or the table lacks the result's basic type. Else the
// node gets the number, the implementation and the result type.
bool RegisterBuiltin(CRuntimeTable& types, const BuiltinEntry& entry, const BuiltinLog& log = {});

// The clock whose milliseconds GET_TICK_COUNT_FUN gives, cut to 32 bits
// (the system's clock unless set; none sets it back). For tests.
void SetBuiltinTickClock(IClock* clock);

}  // namespace plc
