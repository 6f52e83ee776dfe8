#include "compiler/Scanner.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "compiler/CompilerErrors.h"
#include "compiler/DateTime.h"
#include "compiler/ReservedWords.h"
#include "platform/Gbk.h"

namespace plc {
namespace {

enum CharClass : uint8_t { ccLetter = 0, ccDigit = 1, ccQuote = 2, ccOther = 3, ccEnd = 4 };

constexpr std::array<uint8_t, 256> MakeClassTable() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) t[c] = ccLetter;
        else if (c >= '0' && c <= '9') t[c] = ccDigit;
        else if (c == '\'') t[c] = ccQuote;
        else if (c == CScanner::kEndChar) t[c] = ccEnd;
        else t[c] = ccOther;
    }
    return t;
}
constexpr std::array<uint8_t, 256> kCharClass = MakeClassTable();

bool IsLetter(int c) { return kCharClass[c & 0xFF] == ccLetter; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsGbkTrailByte(int c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

constexpr size_t kMaxDigits = 20;          // digits of a decimal literal
constexpr int64_t kMaxExponent = 1000000;  // exponents are held below this
constexpr int64_t kMaxMarkerNumber = 65535;
constexpr int kNoByte = -2;

// A run of decimal digits as a number that stops growing at limit.
int64_t DigitsValue(std::string_view digits, int64_t limit) {
    int64_t v = 0;
    for (char d : digits) v = std::min<int64_t>(v * 10 + (d - '0'), limit);
    return v;
}

// The four numbers of a marker's text "@EBP,a,b,c,d"; false for any other text.
bool ParseMarkerText(std::string_view text, std::array<int64_t, 4>& numbers) {
    constexpr std::string_view kHead = "@EBP,";
    if (!text.starts_with(kHead)) return false;
    text.remove_prefix(kHead.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        size_t end = (i + 1 < numbers.size()) ? text.find(',') : text.size();
        if (end == std::string_view::npos || end == 0) return false;
        std::string_view digits = text.substr(0, end);
        if (!std::all_of(digits.begin(), digits.end(), IsDigit)) return false;
        numbers[i] = DigitsValue(digits, kMaxMarkerNumber + 1);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return true;
}

}  // namespace

CScanner::CScanner() = default;

CScanner::~CScanner() = default;

bool CScanner::Open(std::string_view source, bool isFile) {
    m_file.reset();
    m_fileChunk.clear();
    m_nChunkPos = 0;
    m_nPendingByte = kNoByte;
    m_nPeekByte = kNoByte;
    m_bReadFault = false;
    m_lineBuffer.clear();
    m_nLinePos = 0;
    m_text.clear();
    m_nTextPos = m_nTextEnd = 0;
    m_bEnd = false;
    m_ch = ' ';
    m_bTrail = false;
    m_nColumn = 0;
    m_nLine = 0;
    m_bMarked = false;
    m_bHasPushback = false;
    m_token = TokenRecord{};
    m_position = SourcePosition{};
    m_bFile = isFile;

    if (isFile) {
        if (source.empty() || source.find('\0') != std::string_view::npos) return false;
        // File names are GBK like all text; the file system's names are UTF-8.
        std::string path = GbkToUtf8(source).value_or(std::string(source));
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) return false;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        m_file.reset(f);
    } else {
        m_text.assign(source);
        m_nTextEnd = std::min(m_text.find('\0'), m_text.size());
        if (m_nTextEnd == 0) return false;
    }
    GetChar();
    return true;
}

// ---------------------------------------------------------------------------
// Character reader

void CScanner::GetChar() {
    if (m_bHasPushback) {
        m_ch = m_pushCh;
        m_bTrail = m_bPushTrail;
        m_nColumn = m_nPushColumn;
        m_bHasPushback = false;
        return;
    }
    m_prevCh = m_ch;
    m_bPrevTrail = m_bTrail;
    m_nPrevColumn = m_nColumn;
    if (m_bEnd) {
        m_ch = kEndChar;
        m_bTrail = false;
        return;
    }
    const bool afterLead = !m_bTrail && IsGbkLeadByte(static_cast<unsigned char>(m_ch));
    bool trail = false;
    int c;
    if (m_bFile) {
        c = NextFileChar();
        trail = afterLead && IsGbkTrailByte(c);
    } else {
        c = NextTextChar(afterLead, trail);
    }
    if (c < 0 || c == kEndChar) {
        m_bEnd = true;
        m_ch = kEndChar;
        m_bTrail = false;
        return;
    }
    m_bTrail = trail;
    if (c == '\t') {
        m_ch = ' ';
        m_nColumn = (m_nColumn / 8 + 1) * 8;
    } else if (c == '\n') {
        m_ch = ' ';
        m_nColumn = 0;
    } else {
        m_ch = c;
        ++m_nColumn;
    }
}

// Makes the character before the current one current again; the current one
// is read again by the next GetChar. One step only.
void CScanner::StepBack() {
    m_pushCh = m_ch;
    m_bPushTrail = m_bTrail;
    m_nPushColumn = m_nColumn;
    m_bHasPushback = true;
    m_ch = m_prevCh;
    m_bTrail = m_bPrevTrail;
    m_nColumn = m_nPrevColumn;
}

int CScanner::NextFileChar() {
    if (m_nLinePos >= m_lineBuffer.size() && !FillLine()) return -1;
    return static_cast<unsigned char>(m_lineBuffer[m_nLinePos++]);
}

// One read of the file: up to 255 characters, ending after a line feed. Every
// read counts a line, so a longer line counts as more than one. A line of
// exactly 255 characters takes its line feed into the same read.
bool CScanner::FillLine() {
    m_lineBuffer.clear();
    m_nLinePos = 0;
    while (m_lineBuffer.size() < kLineBuffer) {
        int c = ReadTextByte();
        if (c < 0) break;
        m_lineBuffer.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    if (m_lineBuffer.size() == kLineBuffer && m_lineBuffer.back() != '\n' && PeekTextByte() == '\n')
        m_lineBuffer.push_back(static_cast<char>(ReadTextByte()));
    if (m_lineBuffer.empty()) return false;
    ++m_nLine;
    return true;
}

// The file's bytes as text: a carriage return in front of a line feed is
// dropped, before any read counts it.
int CScanner::ReadTextByte() {
    if (m_nPeekByte != kNoByte) {
        int c = m_nPeekByte;
        m_nPeekByte = kNoByte;
        return c;
    }
    int c = ReadFileByte();
    if (c == '\r') {
        int next = ReadFileByte();
        if (next == '\n') return '\n';
        m_nPendingByte = next;
    }
    return c;
}

int CScanner::PeekTextByte() {
    if (m_nPeekByte == kNoByte) m_nPeekByte = ReadTextByte();
    return m_nPeekByte;
}

int CScanner::ReadFileByte() {
    if (m_nPendingByte != kNoByte) {
        int c = m_nPendingByte;
        m_nPendingByte = kNoByte;
        return c;
    }
    if (m_nChunkPos >= m_fileChunk.size()) {
        if (!m_file || m_bReadFault) return -1;
        m_fileChunk.resize(4096);
        size_t n = std::fread(m_fileChunk.data(), 1, m_fileChunk.size(), m_file.get());
        m_fileChunk.resize(n);
        m_nChunkPos = 0;
        if (n == 0) {
            // A failed read must not pass for the end of a complete source.
            if (std::ferror(m_file.get())) {
                m_bReadFault = true;
                Error(4);
            }
            return -1;
        }
    }
    return static_cast<unsigned char>(m_fileChunk[m_nChunkPos++]);
}

// The next character of an in-memory text. Carriage returns are skipped; a
// line feed counts a line until the first marker; an "@" (not the second byte
// of a double-byte character) may set the line.
int CScanner::NextTextChar(bool afterLead, bool& isTrail) {
    while (m_nTextPos < m_nTextEnd && m_text[m_nTextPos] == '\r') ++m_nTextPos;
    if (m_nTextPos >= m_nTextEnd) return -1;
    int c = static_cast<unsigned char>(m_text[m_nTextPos]);
    isTrail = afterLead && IsGbkTrailByte(c);
    if (c == '@' && !isTrail) ApplyMarkerLine(m_nTextPos);
    else if (c == '\n' && !m_bMarked) ++m_nLine;
    ++m_nTextPos;
    return c;
}

// At the "@" of a marker "@EBP,...,<line>\t": the line becomes the number
// between the last "," and the TAB, plus 1, and line feeds stop counting. The
// TAB has to stand on the same line within a marker's length, and only digits
// between that "," and the TAB; any other "@" leaves the line alone.
void CScanner::ApplyMarkerLine(size_t at) {
    size_t comma = std::string::npos;
    const size_t limit = std::min(m_nTextEnd, at + kMaxName + 1);
    for (size_t i = at + 1; i < limit; ++i) {
        const char c = m_text[i];
        if (c == '\t') {
            if (comma == std::string::npos || comma + 1 == i) return;
            std::string_view digits(m_text.data() + comma + 1, i - comma - 1);
            if (!std::all_of(digits.begin(), digits.end(), IsDigit)) return;
            m_nLine = static_cast<int32_t>(DigitsValue(digits, INT32_MAX - 1) + 1);
            m_bMarked = true;
            return;
        }
        if (c == '\n' || c == static_cast<char>(kEndChar)) return;
        if (c == ',') comma = i;
    }
}

// ---------------------------------------------------------------------------
// Tokens

void CScanner::Error(int32_t code) {
    ReportErrorCode(code);
    OutputError("\n");
}

void CScanner::TakeLiteralChar() {
    if (m_token.literal.size() < kMaxName) m_token.literal.push_back(static_cast<char>(m_ch));
    GetChar();
}

template <class Accept>
bool CScanner::CollectName(Accept accept) {
    m_token.name.clear();
    while (accept(m_ch)) {
        if (m_token.name.size() == kMaxName) {
            Error(17);
            return false;
        }
        m_token.name.push_back(static_cast<char>(m_ch));
        GetChar();
    }
    return true;
}

TokenRecord CScanner::GetToken() {
    for (;;) {
        while (m_ch == ' ') GetChar();
        TokenCode code;
        if (m_bTrail) {
            // The second byte of a double-byte character outside a string or
            // comment: rejected like its first byte, whatever its value.
            GetChar();
            code = tcERROR;
        } else {
            switch (kCharClass[m_ch & 0xFF]) {
            case ccLetter: code = ScanName(); break;
            case ccDigit: code = ScanNumber(); break;
            case ccQuote: code = ScanString(); break;
            case ccEnd: code = END_OF_FILE; break;
            default: {
                bool isComment = false;
                code = ScanOperator(isComment);
                if (isComment) continue;
            }
            }
        }
        m_token.code = code;
        return m_token;
    }
}

TokenCode CScanner::ScanName() {
    CollectName([](int c) { return IsLetter(c) || IsDigit(c) || c == '_'; });
    const std::string& name = m_token.name;
    if (m_ch == '#') {
        if (name == "D" || name == "DATE") return ScanDate();
        if (name == "T" || name == "TIME") return ScanDurationLiteral();
    }
    return WordOrIdentifier();
}

TokenCode CScanner::ScanAddress() {
    CollectName([](int c) { return IsLetter(c) || IsDigit(c) || c == '%' || c == '.' || c == '_'; });
    return WordOrIdentifier();
}

// The reserved words are looked up exactly, and only for names of 2 to 20
// characters, so the table's one-letter "S" and "R" are never found.
TokenCode CScanner::WordOrIdentifier() const {
    const std::string& name = m_token.name;
    if (name.size() >= 2 && name.size() <= 20)
        if (auto code = FindReservedWord(name)) return *code;
    return IDENTIFIER;
}

TokenCode CScanner::ScanMarker() {
    // A marker that does not fit the name, or has another form, is rejected.
    const bool whole = CollectName([](int c) { return IsLetter(c) || IsDigit(c) || c == '@' || c == ','; });
    std::array<int64_t, 4> n{};
    if (!whole || !ParseMarkerText(m_token.name, n)) return tcERROR;
    if (std::any_of(n.begin(), n.end(), [](int64_t v) { return v > kMaxMarkerNumber; })) {
        Error(15);
        return tcERROR;
    }
    m_position.nodeType = static_cast<int32_t>(n[0]);
    m_position.marker = static_cast<uint8_t>(n[1]);
    m_position.pouId = static_cast<int32_t>(n[2]);
    m_position.position = static_cast<int32_t>(n[3]);
    return tcPOSITION;
}

TokenCode CScanner::ScanNumber() {
    m_token.literal.clear();
    std::string intDigits;
    std::string fracDigits;
    size_t digitCount = 0;
    auto takeDigit = [&](std::string& into) {
        if (++digitCount <= kMaxDigits) into.push_back(static_cast<char>(m_ch));
        TakeLiteralChar();
    };
    while (IsDigit(m_ch)) takeDigit(intDigits);
    const bool tooManyDigits = digitCount > kMaxDigits;

    if (m_ch == '#') {
        TakeLiteralChar();
        return ScanBased(tooManyDigits ? 0 : static_cast<uint32_t>(DigitsValue(intDigits, 100)));
    }

    bool isReal = false;
    if (m_ch == '.') {
        GetChar();
        if (m_ch == '.') {
            StepBack();  // "1..": the ".." is the next token
        } else {
            isReal = true;
            if (m_token.literal.size() < kMaxName) m_token.literal.push_back('.');
            if (!IsDigit(m_ch)) {
                Error(7);
                return tcERROR;
            }
            while (IsDigit(m_ch)) takeDigit(fracDigits);
        }
    }
    int64_t exponent = 0;
    if (m_ch == 'E' || m_ch == 'e') {
        isReal = true;
        TakeLiteralChar();
        bool negative = false;
        if (m_ch == '+' || m_ch == '-') {
            negative = m_ch == '-';
            TakeLiteralChar();
        }
        if (!IsDigit(m_ch)) {
            Error(8);
            return tcERROR;
        }
        while (IsDigit(m_ch)) {
            exponent = std::min<int64_t>(exponent * 10 + (m_ch - '0'), kMaxExponent);
            TakeLiteralChar();
        }
        if (negative) exponent = -exponent;
    }
    if (digitCount > kMaxDigits) {
        Error(12);
        return tcERROR;
    }
    const int64_t decimalExponent = exponent - static_cast<int64_t>(fracDigits.size()) +
                                    static_cast<int64_t>(intDigits.size());
    if (decimalExponent < -37 || decimalExponent > 37) {
        Error(14);
        return tcERROR;
    }
    if (!isReal) {
        const int64_t value = DigitsValue(intDigits, 65536);
        if (value > 65535) {
            Error(15);
            return tcERROR;
        }
        m_token.kind = lkInteger;
        m_token.intValue = static_cast<int32_t>(value);
        return NUMBER;
    }
    std::string text = intDigits;
    if (!fracDigits.empty()) text += "." + fracDigits;
    text += "e" + std::to_string(exponent);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    m_token.kind = lkReal;
    m_token.realValue = value;
    return NUMBER;
}

// The digits of a based literal after its "#". The value is taken modulo 2^32
// as a two's-complement integer, so any number of digits is defined.
TokenCode CScanner::ScanBased(uint32_t base) {
    if (base != 2 && base != 16) {
        // Take the digits along, so that the next token starts behind them.
        while (IsHexDigit(m_ch)) TakeLiteralChar();
        Error(6);
        return tcERROR;
    }
    uint32_t value = 0;
    size_t digits = 0;
    bool bad = false;
    while (base == 16 ? IsHexDigit(m_ch) : IsDigit(m_ch)) {
        const uint32_t d = IsDigit(m_ch) ? static_cast<uint32_t>(m_ch - '0')
                                         : static_cast<uint32_t>((m_ch | 0x20) - 'a' + 10);
        if (d >= base) {
            Error(6);
            bad = true;
        } else {
            value = value * base + d;
            ++digits;
        }
        TakeLiteralChar();
    }
    if (digits == 0 && !bad) Error(6);  // "16#" without digits
    if (bad || digits == 0) return tcERROR;
    m_token.kind = lkBased;
    m_token.intValue = static_cast<int32_t>(value);
    return NUMBER;
}

TokenCode CScanner::ScanString() {
    std::string& text = m_token.literal;
    text.assign(1, '\'');
    bool full = false;
    GetChar();
    while (m_ch != kEndChar) {
        if (m_ch == '\'') {
            GetChar();
            if (m_ch != '\'') break;  // a doubled quote is one quote of the string
        }
        // Keep double-byte characters whole: a first byte that has no room for
        // its second is dropped with it.
        const bool lead = !m_bTrail && IsGbkLeadByte(static_cast<unsigned char>(m_ch));
        if (!full && text.size() + (lead ? 2 : 1) > kMaxName) full = true;
        if (full) Error(18);
        else text.push_back(static_cast<char>(m_ch));
        GetChar();
    }
    m_token.kind = lkString;
    m_token.stringValue = text.substr(1);
    return STRING;
}

TokenCode CScanner::ScanDate() {
    m_token.literal = m_token.name;
    TakeLiteralChar();  // "#"
    std::array<int32_t, 3> parts{};
    size_t index = 0;
    while (IsDigit(m_ch) || m_ch == '-') {
        if (m_ch == '-') ++index;
        else if (index < parts.size()) parts[index] = std::min(parts[index] * 10 + (m_ch - '0'), 100000);
        TakeLiteralChar();
    }
    m_token.kind = lkReal;
    m_token.realValue = AutomationDate(parts[0], parts[1], parts[2]);
    return NUMBER;
}

TokenCode CScanner::ScanDurationLiteral() {
    // The duration syntax reads the scanner's characters into the literal text.
    class Input : public DurationInput {
    public:
        explicit Input(CScanner& s) : m_s(s) {}
        int Current() const override { return m_s.m_ch; }
        void Advance() override { m_s.TakeLiteralChar(); }

    private:
        CScanner& m_s;
    };
    m_token.literal = m_token.name;
    TakeLiteralChar();  // "#"
    Input in(*this);
    double ms = 0.0;
    if (!ScanDuration(in, ms)) Error(19);
    m_token.kind = lkDuration;
    m_token.realValue = ms;
    return NUMBER;
}

TokenCode CScanner::ScanOperator(bool& isComment) {
    const int c = m_ch;
    if (c == '%') return ScanAddress();
    if (c == '@') return ScanMarker();
    GetChar();
    switch (c) {
    case '(':
        if (m_ch == '*') {
            SkipComment();
            isComment = true;
            return NO_TOKEN;
        }
        return LPAREN;
    case ')': return RPAREN;
    case '*': return STAR;
    case '+': return PLUS;
    case ',': return COMMA;
    case '-': return MINUS;
    case '/': return SLASH;
    case ';': return SEMICOLON;
    case '=': return tcEQ;
    case '[': return LBRACKET;
    case ']': return RBRACKET;
    case '.': return FollowedBy('.', DOTDOT, PERIOD);
    case ':': return FollowedBy('=', COLONEQUAL, COLON);
    case '<': return m_ch == '>' ? FollowedBy('>', tcNE, tcLT) : FollowedBy('=', tcLE, tcLT);
    case '>': return FollowedBy('=', tcGE, tcGT);
    default: return tcERROR;  // any other character is skipped without a message
    }
}

// A two-character operator when the current character is next (taken then),
// else the one-character one.
TokenCode CScanner::FollowedBy(int next, TokenCode pair, TokenCode single) {
    if (m_ch != next) return single;
    GetChar();
    return pair;
}

// Called at the "*" of "(*". Comments do not nest. The 257th character of a
// comment reports error 16 and ends it there, so the rest is read as source;
// the end of the source ends a comment silently.
void CScanner::SkipComment() {
    GetChar();
    size_t count = 0;
    while (m_ch != kEndChar) {
        if (m_ch == '*') {
            GetChar();
            if (m_ch == ')') {
                GetChar();
                return;
            }
            if (count == kMaxName) {
                StepBack();
                Error(16);
                return;
            }
            ++count;
            continue;
        }
        if (count == kMaxName) {
            Error(16);
            return;
        }
        GetChar();
        ++count;
    }
}

}  // namespace plc
