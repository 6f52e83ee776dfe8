/*
 * Keeps a project's globals on a value stack of their own and lets them be read and set by name.
 * CreateGlobals makes a fresh stack and walks the name tree, registering each variable before its
 * default cells are written. SetGlobalValue finds the entry, parses the text by the entry's kind
 * and flags the cell only when the value differs. The two parsers it relies on take the number at
 * the start of a text and ignore what follows.
 */
#include "runtime/tasks/Resource.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "runtime/exec/ProgramInstance.h"
#include "runtime/load/RuntimeNode.h"
#include "runtime/load/RuntimeTable.h"
#include "runtime/tasks/Task.h"

namespace plc {
namespace {

// Blank and the codes 9 to 13, which tab to carriage return span without a gap.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

size_t SkipSpace(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    return i;
}

}  // namespace

int32_t LeadingInteger(const std::string& text) {
    size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // One above the largest int32, so that -2147483648 can still be reached once the sign is
    // applied. Capping after each digit keeps a long text from overflowing: 99999999999 stops at
    // 2147483648 and is clamped to 2147483647 at the end.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    if (negative) value = -value;
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

double LeadingReal(const std::string& text) {
    size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // from_chars takes a minus sign itself, so without this test "+-5" would read as -5 and "--5"
    // as 5.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0.0;  // a second sign: no number
    double value = 0.0;
    const char* begin = text.data() + i;
    const char* end = text.data() + text.size();
    std::from_chars_result r = std::from_chars(begin, end, value, std::chars_format::general);
    // from_chars reports both directions with the same code and leaves value alone, so the
    // exponent's sign decides: 1e-400 gives 0, 1e400 gives infinity.
    if (r.ec == std::errc::result_out_of_range) {
        // Too small underflows to zero, too large overflows to infinity.
        std::string_view digits(begin, static_cast<size_t>(r.ptr - begin));
        bool tiny = digits.find("e-") != std::string_view::npos || digits.find("E-") != std::string_view::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (r.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

CResource::CResource(const CObjectFileLoader* project) : m_pProject(project) {}

CResource::~CResource() {
    ReleaseTasks();  // no task thread may outlive the cells it uses
    m_globals.Clear();
    m_pGlobalStack.reset();
}

// May be called before or after CreateGlobals, which hands the stored sink to the stack it makes.
void CResource::SetErrorSink(IRuntimeErrorSink* sink) {
    m_pErrors = sink;
    if (m_pGlobalStack) m_pGlobalStack->SetErrorSink(sink);
}

bool CResource::CreateGlobals(const CRuntimeTable& globals) {
    // The entries point at cells of the old stack, so they go before that stack is replaced.
    m_globals.Clear();
    m_pGlobalStack = std::make_unique<CValueStack>(CellArea::Globals);
    m_pGlobalStack->SetErrorSink(m_pErrors);
    if (!m_pGlobalStack->Init()) return false;
    bool ok = true;
    uint32_t top = m_pGlobalStack->Top();
    // The walk has no early exit here; after a failure the remaining nodes return at once, and the
    // globals already registered stay.
    globals.ForEachPreOrder([&](CRuntimeNode& global) {
        if (!ok || !global.IsVariable()) return;
        // Summed in 64 bits, so a huge offset cannot wrap around and pass the test against the
        // last cell.
        const int64_t first = int64_t{m_pGlobalStack->GetFrame()} + global.CellOffset();
        if (global.CellOffset() < 0 || first > CValueStack::kLastCell || !RegisterGlobal(global) ||
            !m_pGlobalStack->WriteDefaults(global, static_cast<uint32_t>(first))) {
            ok = false;
            return;
        }
        // The last cell in use: with the frame base at 0, a global at offset 6 with 4 cells ends
        // at 9. A global without cells counts as one. The maximum is kept because the node visited
        // last need not reach furthest.
        top = std::max<uint32_t>(top, static_cast<uint32_t>(first + std::max(global.Cells(), 1) - 1));
    });
    m_pGlobalStack->SetTop(top);
    return ok;
}

bool CResource::RegisterGlobal(const CRuntimeNode& global) {
    if (!m_pGlobalStack || global.CellOffset() < 0) return false;
    const int64_t first = int64_t{m_pGlobalStack->GetFrame()} + global.CellOffset();
    if (first > CValueStack::kLastCell) return false;
    return m_globals.Register(global, std::string(), *m_pGlobalStack, static_cast<uint32_t>(first));
}

bool CResource::GetGlobalValue(const std::string& fullName, MonitoredValueRecord& record) const {
    return m_globals.GetValue(fullName, record);
}

bool CResource::SetGlobalValue(const std::string& fullName, const std::string& text) {
    const VariableEntry* entry = m_globals.Find(fullName);
    if (!entry || entry->kind == vkNone || text.empty()) return false;
    ValueCell& cell = *entry->cell;
    switch (entry->kind) {
    case vkInteger:
    case vkBitString: {
        const int32_t value = LeadingInteger(text);
        if (value != cell.GetInt()) {
            cell.SetInt(value);
            cell.m_flag = 1;
        }
        break;
    }
    case vkReal:
    case vkTime: {
        const double value = LeadingReal(text);
        // A NaN equals nothing, so it is stored and flagged each time, while -0.0 equals 0.0 and
        // changes nothing.
        if (!(value == cell.GetDouble())) {
            cell.SetDouble(value);
            cell.m_flag = 1;
        }
        break;
    }
    case vkBool: {
        // The comparison is exact, so "False" and " 0" both give 1.
        const int32_t value = (text == "0" || text == "false" || text == "FALSE") ? 0 : 1;
        if (value != cell.GetInt()) {
            cell.SetInt(value);
            cell.m_flag = 1;
        }
        break;
    }
    case vkNone:
        return false;
    }
    return true;
}

}  // namespace plc
