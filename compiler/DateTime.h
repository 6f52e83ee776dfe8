#pragma once
// Date and duration literals: the automation date of a calendar day and the
// syntax of 'T#' / 'TIME#' durations, shared by the scanner and the editors'
// initial-value checks.

#include <cstdint>
#include <string_view>

namespace plc {

// The automation date of a day at midnight: days counted from 30 December
// 1899 (earlier days are negative). An impossible date, or a year outside 100
// to 9999, gives 0.
double AutomationDate(int32_t year, int32_t month, int32_t day);

// The characters of a duration literal, one at a time: Current() is the next
// character (any value that is no digit, unit, "-", "." or "_" where the text
// ends), Advance() takes it.
class DurationInput {
public:
    virtual ~DurationInput() = default;
    virtual int Current() const = 0;
    virtual void Advance() = 0;
};

// Reads what follows the "#" of a duration literal: an optional "-", then
// components of a number and a unit ("d", "h", "m", "s", "ms"). After an
// integer component with the unit d, h, m or s an optional "_" may follow, and
// a digit starts the next component; an "ms" component or one with a fraction
// ends the literal. ms receives the sum in milliseconds of the components read,
// as a magnitude (a "-" does not make it negative).
// False on a format fault: no digit after the "#" and the sign (ms is 0), or a
// component without a valid unit, with a "." not followed by a digit, or with
// more than 20 digits; that component adds nothing and the literal ends there,
// its unit letters left unread.
bool ScanDuration(DurationInput& in, double& ms);

// True when text is exactly one duration literal: "T#" or "TIME#" (upper case)
// and what ScanDuration accepts, with nothing after it. ms as ScanDuration.
bool ParseDurationLiteral(std::string_view text, double& ms);

}  // namespace plc
