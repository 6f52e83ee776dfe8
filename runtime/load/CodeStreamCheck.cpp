#include "runtime/load/CodeStreamCheck.h"

#include <vector>

#include "platform/Bytes.h"
#include "objfile/SourcePosition.h"
#include "objfile/TokenCode.h"

namespace plc {
namespace {

// The token codes a stream may hold; the free codes (68, 82-84, 87, 109-111)
// and 0 never stand in one.
bool IsTokenCode(int32_t code) {
    if (code < 1 || code > tcLOCATION) return false;
    switch (code) {
    case 68:
    case 82:
    case 83:
    case 84:
    case 87:
    case 109:
    case 110:
    case 111:
        return false;
    default:
        return true;
    }
}

class StreamCheck {
public:
    StreamCheck(std::span<const uint8_t> code, bool instructionList)
        : m_code(code), m_size(static_cast<int64_t>(code.size())), m_bIl(instructionList) {}

    bool Run(std::string* why) {
        bool ok = Walk();
        if (!ok && why) *why = m_why + " at byte " + std::to_string(m_at);
        return ok;
    }

private:
    enum class Open { If, CaseArms, CaseElse };
    struct Construct {
        Open open;
        int64_t start;  // the address of the IF or CASE word
    };

    bool Fail(const char* why) {
        m_why = why;
        return false;
    }
    bool HasBytes(int64_t at, int64_t count) const { return at >= 0 && count <= m_size - at; }
    int32_t Word(int64_t at) const { return GetLeInt32(m_code.data() + at); }
    bool IsTerminator(int32_t code) const {
        if (m_bIl) return code == tcRET || code == tcRETC || code == tcRETCN;
        return code == tcEND_PROGRAM || code == tcEND_FUNCTION || code == tcEND_FUNCTION_BLOCK;
    }

    // The word a location or CASE row designates: the offset word's address
    // plus d, less one word; the reader makes it the current code and reads
    // on behind it.
    static int64_t Designated(int64_t offsetAt, int32_t d) { return offsetAt + d - 4; }

    bool Walk() {
        int64_t pos = 0;
        while (pos < m_size) {
            m_at = pos;
            if (!HasBytes(pos, 4)) return Fail("a word cut short");
            const int32_t code = Word(pos);
            pos += 4;
            if (!IsTokenCode(code)) return Fail("not a token code");
            if (IsTerminator(code)) {
                if (!m_open.empty()) return Fail("an IF or CASE not closed");
                // The word of the token after the closing word is the last the
                // reader takes; its operands were never written.
                if (m_size - pos != 0 && m_size - pos != 4) return Fail("bytes after the end of the body");
                return true;
            }
            if (!Token(code, pos)) return false;
        }
        m_at = pos;
        return Fail("no closing word");
    }

    bool Token(int32_t code, int64_t& pos) {
        switch (code) {
        case IDENTIFIER:
        case NUMBER:
        case tcFBCALLEND:
        case tcLINE:
            if (!HasBytes(pos, 4)) return Fail("an operand cut short");
            pos += 4;
            return true;
        case tcLOCATION: {
            if (!HasBytes(pos, 4)) return Fail("an offset cut short");
            const int64_t target = Designated(pos, Word(pos));
            if (target <= pos || !HasBytes(target, 4)) return Fail("a location outside the stream");
            pos += 4;
            return true;
        }
        case tcPOSITION:
            if (!HasBytes(pos, static_cast<int64_t>(SourcePosition::kSize))) return Fail("a position block cut short");
            pos += static_cast<int64_t>(SourcePosition::kSize);
            return true;
        case tcIF:
            m_open.push_back({Open::If, pos - 4});
            return true;
        case tcEND_IF:
            if (m_open.empty() || m_open.back().open != Open::If) return Fail("END_IF without IF");
            m_open.pop_back();
            return true;
        case tcCASE:
            m_open.push_back({Open::CaseArms, pos - 4});
            return true;
        case tcELSE:
            if (m_open.empty()) return Fail("ELSE outside IF and CASE");
            if (m_open.back().open == Open::If) return true;
            if (m_open.back().open != Open::CaseArms) return Fail("a second ELSE in a CASE");
            if (!CaseTable(pos)) return false;
            m_open.back().open = Open::CaseElse;
            return true;
        case tcEND_CASE:
            if (m_open.empty() || m_open.back().open == Open::If) return Fail("END_CASE without CASE");
            if (m_open.back().open == Open::CaseArms && !CaseTable(pos)) return false;
            m_open.pop_back();
            return true;
        default:
            return true;
        }
    }

    // The table behind the ELSE or END_CASE that ends the arms: the number of
    // rows, then per row the lowest and highest value and the offset to the
    // first code of the arm's statement.
    bool CaseTable(int64_t& pos) {
        const int64_t caseAt = m_open.back().start;
        const int64_t armsEnd = pos - 4;  // the ELSE or END_CASE word
        m_at = pos;
        if (!HasBytes(pos, 4)) return Fail("a CASE table cut short");
        const int32_t rows = Word(pos);
        pos += 4;
        if (rows < 0 || !HasBytes(pos, int64_t{rows} * 12)) return Fail("a CASE table cut short");
        for (int32_t i = 0; i < rows; ++i) {
            const int64_t offsetAt = pos + 8;
            m_at = offsetAt;
            const int64_t target = Designated(offsetAt, Word(offsetAt));
            if (target <= caseAt || target + 4 > armsEnd) return Fail("a CASE row outside its arms");
            pos += 12;
        }
        return true;
    }

    std::span<const uint8_t> m_code;
    int64_t m_size;
    bool m_bIl;
    int64_t m_at = 0;
    std::string m_why;
    std::vector<Construct> m_open;
};

}  // namespace

bool CheckCodeStream(std::span<const uint8_t> code, bool instructionList, std::string* why) {
    return StreamCheck(code, instructionList).Run(why);
}

}  // namespace plc
