/*
 * Turns calendar days into day numbers and duration texts into milliseconds. ScanDuration reads
 * its input one character at a time and cannot step back, so each decision rests on Current()
 * alone. ParseDurationLiteral wraps a string as such an input and adds the prefix and end checks.
 */
#include "compiler/DateTime.h"

#include <charconv>
#include <string>

namespace plc {
namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

bool IsLeapYear(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int32_t DaysInMonth(int32_t y, int32_t m) {
    static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12, which AutomationDate checks before it calls this.
    return (m == 2 && IsLeapYear(y)) ? 29 : kDays[m - 1];
}

// Days from 1 January 1970 of a Gregorian date (valid for any year >= 1).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years run from March here, so January and February belong to the year before and a leap day
    // comes last.
    y -= m <= 2;
    const int64_t era = y / 400;
    const int64_t yoe = y - era * 400;
    // The day within the March year, from 0: 1 April gives (153 * 1 + 2) / 5 = 31 and 1 January
    // gives 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 Gregorian years have 146097 days. For 1 January 1970 the sum is 4 * 146097 + 135080 =
    // 719468, so the result is 0.
    return era * 146097 + doe - 719468;
}

constexpr int kMaxComponentDigits = 20;

// One duration component's number: digits and an optional fraction.
// Answers false for a "." without a digit after it or too many digits.
bool ReadComponentNumber(DurationInput& in, double& value, bool& hasFraction) {
    std::string text;
    int digits = 0;
    while (IsDigit(in.Current())) {
        // Digits beyond the limit are taken but not kept, so the input still moves past them
        // before the number is refused. Digits before and after the point share one count.
        if (++digits <= kMaxComponentDigits) text.push_back(static_cast<char>(in.Current()));
        in.Advance();
    }
    hasFraction = false;
    if (in.Current() == '.') {
        in.Advance();
        if (!IsDigit(in.Current())) return false;
        hasFraction = true;
        text.push_back('.');
        while (IsDigit(in.Current())) {
            if (++digits <= kMaxComponentDigits) text.push_back(static_cast<char>(in.Current()));
            in.Advance();
        }
    }
    if (digits > kMaxComponentDigits) return false;
    value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return true;
}

// The unit after a component's number in milliseconds; 0 when there is none
// (nothing is taken then).
double ReadUnit(DurationInput& in, bool& isMilliseconds) {
    isMilliseconds = false;
    switch (in.Current()) {
    case 'd': in.Advance(); return 86400000.0;
    case 'h': in.Advance(); return 3600000.0;
    case 's': in.Advance(); return 1000.0;
    case 'm':
        // Taken before it is known whether the unit is "m" or "ms"; the next character decides.
        in.Advance();
        if (in.Current() == 's') {
            in.Advance();
            isMilliseconds = true;
            return 1.0;
        }
        return 60000.0;
    default: return 0.0;
    }
}

class TextDurationInput : public DurationInput {
public:
    explicit TextDurationInput(std::string_view text) : m_text(text) {}
    int Current() const override {
        return m_nPos < m_text.size() ? static_cast<unsigned char>(m_text[m_nPos]) : -1;
    }
    void Advance() override {
        if (m_nPos < m_text.size()) ++m_nPos;
    }
    bool AtEnd() const { return m_nPos >= m_text.size(); }

private:
    std::string_view m_text;
    size_t m_nPos = 0;
};

}  // namespace

// 1 January 1900 gives 2, and 30 December 1899 itself gives 0.
double AutomationDate(int32_t year, int32_t month, int32_t day) {
    if (year < 100 || year > 9999 || month < 1 || month > 12) return 0.0;
    if (day < 1 || day > DaysInMonth(year, month)) return 0.0;
    return static_cast<double>(DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30));
}

bool ScanDuration(DurationInput& in, double& ms) {
    ms = 0.0;
    if (in.Current() == '-') in.Advance();
    if (!IsDigit(in.Current())) return false;
    for (;;) {
        double number = 0;
        bool hasFraction = false;
        if (!ReadComponentNumber(in, number, hasFraction)) return false;
        bool isMilliseconds = false;
        double unit = ReadUnit(in, isMilliseconds);
        if (unit == 0.0) return false;
        // "1h_30m" adds 3600000 and 1800000 to reach 5400000; "1.5h" reaches the same sum in one
        // component and ends there.
        ms += number * unit;
        if (isMilliseconds || hasFraction) return true;
        if (in.Current() == '_') in.Advance();
        if (!IsDigit(in.Current())) return true;
    }
}

bool ParseDurationLiteral(std::string_view text, double& ms) {
    ms = 0.0;
    size_t prefix = 0;
    if (text.starts_with("T#")) prefix = 2;
    else if (text.starts_with("TIME#")) prefix = 5;
    else return false;
    TextDurationInput in(text.substr(prefix));
    // ScanDuration stops content after "5ms" in "5ms3s"; the end check is what refuses the rest.
    return ScanDuration(in, ms) && in.AtEnd();
}

}  // namespace plc
