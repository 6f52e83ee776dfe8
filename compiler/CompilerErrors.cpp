/*
 * Carries the compiler's messages to the bound sink and keeps the error word, both held in the one
 * CompilerState. A numbered error sets the word and sends its table text, while formatted text
 * passes through Emit to the tab of the calling function. OutputError leaves the word alone, so a
 * caller that wants NoError to answer false has to go through ReportErrorCode.
 */
#include "compiler/CompilerErrors.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "compiler/CompilerState.h"
#include "platform/Gbk.h"

namespace plc {
namespace {

// A message with its code beside it. ErrorMessage searches by code instead of indexing, so the
// rows may stand in any order, and the first of two equal codes would win.
struct ErrorEntry {
    int32_t code;
    const char* text;
};

// The compiler's numbered errors; the texts stand exactly as users know them.
const ErrorEntry kErrorMessageTable[] = {
    {0, "未发现错误。"},
    {1, "内存溢出。"},
    {2, "该关键字为系统保留字。"},
    {3, "非有效的定义保留字。"},
    {4, "文件结构错误。"},
    {5, "创建输出文件失败。"},
    {6, "无效数字。"},
    {7, "无效标识。"},
    {8, "无效。"},
    {9, "无效的CASE标签。"},
    {10, "非法的子界下标。"},
    {11, "成员类型非法。"},
    {12, "数字过多。"},
    {13, "过多的sub script。"},
    {14, "实型数超出范围。"},
    {15, "整形数超出范围。"},
    {16, "注释语句末尾的'*)'丢失。"},
    {17, "标识字串过长,不得超过256个字符。"},
    {18, "字符串过长,不得超过256个字符。"},
    {19, "时间常量格式错误。"},
    {20, "忽略了END_STRUCT保留字。"},
    {21, "忽略了END_VAR保留字。"},
    {22, "忽略了TYPE保留字。"},
    {23, "忽略了END_TYPE保留字。"},
    {24, "忽略了FUNCTION_BLOCK保留字。"},
    {25, "忽略了END_FUNCTION_BLOCK保留字。"},
    {26, "忽略了FUNCTION保留字。"},
    {27, "忽略了FUNCTION函数的返回类型。"},
    {28, "忽略了END_FUNCTION保留字。"},
    {29, "忽略了CONFIGURATION保留字。"},
    {30, "忽略了END_CONFIGURATION保留字。"},
    {31, "忽略了RESOURCE保留字。"},
    {32, "忽略了END_RESOURCE保留字。"},
    {33, "忽略了PROGRAM保留字。"},
    {34, "忽略了END_PROGRAM保留字。"},
    {35, "忽略了END_IF或ELSEIF保留字。"},
    {36, "忽略了END_WHILE保留字。"},
    {37, "忽略了END_REPEAT保留字。"},
    {38, "忽略了END_FOR保留字。"},
    {39, "忽略保留字END_CASE。"},
    {40, "忽略了标识符。"},
    {41, "忽略了:=符号。"},
    {42, "忽略了CONSTANT保留字。"},
    {43, "忽略了:符号。"},
    {44, "忽略了;符号。"},
    {45, "忽略了,或:。"},
    {46, "参数类型不匹配。"},
    {47, "值超过数据类型允许的范围。"},
    {48, "忽略了'('符号。"},
    {49, "忽略了'['符号。"},
    {50, "忽略了']'符号。"},
    {51, "忽略了THEN保留字。"},
    {52, "忽略了TO保留字。"},
    {53, "忽略了DO保留字。"},
    {54, "忽略保留字OF。"},
    {55, "忽略保留字AT。"},
    {56, "忽略保留字PERIOD。"},
    {57, "忽略保留字DOTDOT。"},
    {58, "标识符未定义。"},
    {59, "标识符重复定义。"},
    {60, "未定义数据类型。"},
    {61, "不是一个表示数据类型的标识符。"},
    {62, "超出了嵌套层数。"},
    {63, "存在这个TOKEN码。"},
    {64, "符号不在期望的位置。"},
    {65, "不支持变量存取部分。"},
    {66, "赋值语句双边的数据类型不相容。"},
    {67, "数据类型不相容。"},
    {68, "无效的表达式。"},
    {69, "无效的保留字。"},
    {70, "无效的数字。"},
    {71, "无效的类型声明。"},
    {72, "错误的子界类型。"},
    {73, "FUNCTION_BLOCK类型不能作为参数。"},
    {74, "无效的初始化值。"},
    {75, "LEABEL未定义。"},
    {76, "存在IL指令。"},
    {77, "存在FUNCTION_BLOCK或FUNCTION型的IL指令。"},
    {78, "RET指令未找到。"},
    {79, "没有这个IL指令。"},
    {80, "忽略了:符号。"},
    {81, "LEABL超过256。"},
    {82, "代码缓冲区段溢出.。"},
    {83, "值范围超出。"},
    {84, "运行栈溢出。"},
    {85, "未执行运行栈。"},
    {86, "除数不能为0。"},
    {87, "赋值语句双边的计算结果的数据类型不兼容。"},
    {88, "数据类型不能转换。。"},
    {89, "初始化通讯服务失败。"},
    {90, "通讯请求没有回答。"},
    {91, "未知错误。"},
};

// Applies to formatted lines; table messages go to the sink uncut.
constexpr size_t kMaxOutputLine = 255;

void Emit(int tab, const char* format, va_list args) {
    va_list copy;
    // The first vsnprintf only measures, but it uses up its argument list. It therefore gets a
    // copy, and args stays fresh for the second call.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return;
    // vsnprintf also writes a closing zero that n does not count: a text of 3 bytes needs 4. The
    // view given to GbkTruncate leaves that zero out.
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    IOutputSink* sink = CompilerState::Instance().m_pSink;
    if (sink) sink->Append(tab, GbkTruncate(std::string_view(buf.data(), static_cast<size_t>(n)), kMaxOutputLine));
}

}  // namespace

CompilerState& CompilerState::Instance() {
    static CompilerState state;
    return state;
}

// Counters bound by a caller are only unbound here and keep their values; the state's own ones go
// back to 0.
void CompilerState::Reset() {
    m_nErrorWord = 0;
    m_pSink = nullptr;
    m_scopes.Clear();
    m_pIdCounters = nullptr;
    m_ownCounters.Reset();
}

void CompilerState::UseIdCounters(CIdCounters* counters) {
    m_pIdCounters = counters;
    // Goes through IdCounters() after the binding, so the reset reaches the new counters, or the
    // state's own ones after nullptr.
    IdCounters().Reset();
}

void SetOutputSink(IOutputSink* sink) { CompilerState::Instance().m_pSink = sink; }

const char* ErrorMessage(int32_t code) {
    for (const auto& e : kErrorMessageTable)
        if (e.code == code) return e.text;
    return "未知错误。";
}

// The word holds the latest code only: after 58 and then 44 it is 44, though both messages were
// sent. It is set before the sink is tested, so an error counts even when no sink is bound.
void ReportErrorCode(int32_t code) {
    CompilerState& state = CompilerState::Instance();
    state.m_nErrorWord = code;
    if (state.m_pSink) state.m_pSink->Append(kTabError, ErrorMessage(code));
}

bool NoError() { return CompilerState::Instance().m_nErrorWord == 0; }
void ResetError() { CompilerState::Instance().m_nErrorWord = 0; }
int32_t ErrorWord() { return CompilerState::Instance().m_nErrorWord; }

void OutputText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(kTabCompile, format, args);
    va_end(args);
}

void OutputError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(kTabError, format, args);
    va_end(args);
}

}  // namespace plc
