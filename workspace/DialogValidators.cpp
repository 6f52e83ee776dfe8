/*
 * Decides whether dialog input is accepted, and derives the path text, titles and result codes
 * that follow from it. Each check tests its fields one after another and stops at the first
 * failure, which Refuse packs with the control to focus and, in some cases, a replacement text.
 * The name checks report success as nullopt, while CheckTask and CheckArrayBounds fill one of two
 * members, the result or the refusal. Nothing is remembered between calls, so they can come in any
 * order.
 */
#include "workspace/DialogValidators.h"

#include "workspace/VarDef.h"

#include <cstdlib>

namespace plc {

namespace {

constexpr char kTitleError[] = "错误";
constexpr char kTitleWarning[] = "警告";

bool IsIdentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Empty text counts as no number, so a blank interval, priority or bound is refused by the same
// test as letters are.
bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The field's text read as a number: its leading digits, 0 without any.
long long FieldNumber(const std::string& s) {
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        // Stopping at 4294967295 keeps v from overflowing on long input and lets CheckTask cast
        // the result to uint32_t without loss.
        if (v > 0xFFFFFFFFLL) return 0xFFFFFFFFLL;
    }
    return v;
}

// A reset of nullopt carries no new text for the field, while "" asks for it to be emptied; the
// two are not interchangeable.
DialogRefusal Refuse(const char* text, const char* title, bool error, int field,
                     std::optional<std::string> reset = std::nullopt) {
    return DialogRefusal{text, title, error, field, std::move(reset)};
}

}  // namespace

std::string FilterIdentifier(const std::string& text) {
    std::string out;
    for (char c : text)
        if (IsIdentChar(c)) out += c;
    // Only a lone digit is dropped: "a-1" becomes "a1", but "12" stays, so the result still has to
    // pass IsIdentifier.
    if (out.size() == 1 && out[0] >= '0' && out[0] <= '9') out.clear();
    return out;
}

bool IsIdentifier(const std::string& text) {
    if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
    for (char c : text)
        if (!IsIdentChar(c)) return false;
    return true;
}

std::string TrimSpaces(const std::string& text) {
    // Only the space character is trimmed; tabs stay. For "  ab " b is 2 and the last index 3,
    // giving a length of 2.
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

bool IsValidIdentifier(const std::string& text) {
    const std::string name = TrimSpaces(text);
    if (name.empty() || name.size() > 254) return false;
    auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(static_cast<unsigned char>(name[0]))) return false;
    // The flag is never reset, so brackets need not balance: "a[1" passes and "a]1" does not.
    bool bracketSeen = false;
    for (unsigned char c : name) {
        if (c == '[') {
            bracketSeen = true;
        } else if (c == ']') {
            if (!bracketSeen) return false;
        } else if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '.') {
            return false;
        }
    }
    return !IsKeyword(name, false);
}

int MaxPouNameChars(int mode) { return mode == 1 ? kMaxProgramNameChars : kMaxPouNameChars; }

std::string ProposedBaseFolder(const std::optional<std::string>& prev, const std::string& programDir) {
    // A lone "/" has no folder above it and falls through to the default. "/a/b/" loses its
    // closing '/', the last separator is then at 2, and the result is "/a/".
    if (prev && prev->size() > 1) {
        std::string value = prev->substr(0, prev->size() - 1);
        size_t slash = value.find_last_of('/');
        if (slash != std::string::npos) return value.substr(0, slash + 1);
    }
    return programDir + "/Project/";
}

std::string ProjectPathText(const std::string& base, const std::string& name) {
    if (name.empty()) return base;
    // The base must already end in '/': "/w/" and "P" give "/w/P/P.qvp".
    return base + name + "/" + name + ".qvp";
}

std::optional<DialogRefusal> CheckNewProjectName(const std::string& name) {
    // The empty name is tested first because IsIdentifier would refuse it too, with the other
    // message and without the reset.
    if (name.empty()) return Refuse("工程名称不能为空！", kTitleError, true, kNewProjectNameField, "");
    if (!IsIdentifier(name) || name.size() > static_cast<size_t>(kMaxProjectNameChars))
        return Refuse("输入工程名非法！", kTitleError, true, kNewProjectNameField);
    return std::nullopt;
}

DialogRefusal ProjectFolderRefusal() {
    return Refuse("不能创建工程，请查看路径是否正确或者工程已存在！", kTitleWarning, false, kNewProjectNameField);
}

DialogRefusal PathCharacterRefusal() { return Refuse("路径中有不能使用的字符！", kTitleError, true, 0); }

std::string InsertPouTitle(int mode) {
    switch (mode) {
        case 0: return "插入数据类型";
        case 1: return "插入程序";
        case 2: return "新建功能块";
        default: return "新建功能";
    }
}

int32_t InsertPouResult(int mode, PouButton selected) {
    switch (mode) {
        case 0: return selected == PouButton::Array ? 5 : 6;
        // Any button other than St and Fbd yields 4 here, just as any but Array yields 6 for a
        // data type.
        case 1: return selected == PouButton::St ? 1 : selected == PouButton::Fbd ? 3 : 4;
        default: return 1;
    }
}

std::optional<DialogRefusal> CheckPouName(const std::string& name) {
    if (!IsIdentifier(name)) return Refuse("名称不能为空，重新输入！", kTitleWarning, false, kInsertPouNameField, "");
    return std::nullopt;
}

TaskCheck CheckTask(const TaskFields& f) {
    const std::string name = TrimSpaces(f.name);
    if (!IsIdentifier(name))
        return {std::nullopt, Refuse("任务名称不能输入空！", kTitleWarning, false, kTaskNameField)};
    // A longer name is refused rather than cut: a cut name could equal
    // another task's, or no longer be the name the user meant.
    if (name.size() > static_cast<size_t>(kMaxTaskNameChars))
        return {std::nullopt, Refuse("任务名称不能超过21个字符！", kTitleWarning, false, kTaskNameField)};
    // AllDigits has to come first, since FieldNumber alone would read "50x" as 50.
    if (!AllDigits(f.interval) || FieldNumber(f.interval) < 20)
        return {std::nullopt, Refuse("循环间隔不能输入小于20ms的数,请重新输入！", kTitleWarning, false,
                                     kTaskIntervalField, "50")};
    // Text that is no number becomes 0, which lies outside 1 to 5 and so shares the range refusal.
    long long priority = AllDigits(f.priority) ? FieldNumber(f.priority) : 0;
    if (priority < 1 || priority > 5)
        return {std::nullopt,
                Refuse("优先级为1-5个级别的数,请重新输入！", kTitleWarning, false, kTaskPriorityField, "3")};
    TaskValues v;
    v.name = name;
    v.interval = static_cast<uint32_t>(FieldNumber(f.interval));
    v.priority = static_cast<uint32_t>(priority);
    // An unselected or out-of-range stack choice is not refused; it becomes 2.
    v.stack = f.stack >= 1 && f.stack <= 4 ? static_cast<uint32_t>(f.stack) : 2;
    v.programs = 1;
    return {v, std::nullopt};
}

const char* const kArrayElementTypes[8] = {"BOOL", "INT", "DINT", "REAL", "BYTE", "WORD", "DATE", "TIME"};

ArrayCheck CheckArrayBounds(const std::string& lower, const std::string& upper, const std::string& elementType) {
    if (!AllDigits(lower))
        return {std::nullopt, Refuse("数组下标必须大于等于0！", kTitleError, true, kArrayLowerField, "1")};
    // Values are compared as numbers, so "9" to "10" is accepted; equal bounds are refused.
    if (!AllDigits(upper) || FieldNumber(lower) >= FieldNumber(upper))
        return {std::nullopt, Refuse("数组上标必须大于数组下标！", kTitleError, true, kArrayUpperField, lower)};
    return {"ARRAY[" + lower + ".." + upper + "] OF " + elementType, std::nullopt};
}

}  // namespace plc
