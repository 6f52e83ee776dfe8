#pragma once
// The runtime's own table of numbered messages, separate from the compiler's
// and numbered in its own way. The interpreter reports the errors it meets
// while a program runs by these codes, through its error hook.

#include <array>
#include <cstddef>
#include <cstdint>

namespace plc {

struct RuntimeErrorEntry {
    uint32_t code;      // equals the entry's position in the table
    uint32_t reserved;  // 0
    const char* text;   // GBK
};

constexpr int32_t kRuntimeErrorCount = 84;  // codes 0 to 83

// The codes that the interpreter raises.
enum RuntimeErrorCode : int32_t {
    reNone = 0,                // "未发现错误。"
    reOutOfMemory = 1,         // "内存溢出。"
    reNoCaseLabel = 6,         // "无效的CASE标签。"
    reNoIlInstruction = 71,    // "没有这个IL指令。"
    reValueRange = 75,         // "值范围超出。"
    reStackOverflow = 76,      // "运行栈溢出。"
    reNoStatement = 77,        // "未执行运行栈。"
    reDivideByZero = 78,       // "除数不能为0。"
    reStoreTypes = 79,         // "赋值语句双边的计算结果的数据类型不兼容。"
    reNoConversion = 80,       // "数据类型不能转换。。"
    reUnknown = 83,            // "未知错误。"
};

extern const std::array<RuntimeErrorEntry, kRuntimeErrorCount> RuntimeErrorTable;

// The entry of a code; none outside 0 to 83.
const RuntimeErrorEntry* FindRuntimeError(int32_t code);

// The text of a code; empty outside 0 to 83.
const char* RuntimeErrorText(int32_t code);

// Where the runtime's parts report a code of the table: the executor's error
// hook, or whatever a test or the shell puts in its place. Called on the
// thread that met the error; nothing waits for a result.
class IRuntimeErrorSink {
public:
    virtual ~IRuntimeErrorSink() = default;
    virtual void ReportError(int32_t code) = 0;
};

}  // namespace plc
