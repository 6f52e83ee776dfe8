/*
 * Parses the words of a command line into a CtlOptions value or a single reason for refusing it,
 * without any communication. ParseCtlCommandLine first converts all words to GBK, then lets one
 * Reader walk them once from left to right: global options, then steps. ReadStep takes a step's
 * word and hands over to the reader for its arguments, which stops at the first word that is not
 * its own. The readers share the Reader's position and its reference to the caller's error text,
 * and a false from one of them ends the parse.
 */
#include "tools/plcctl/PlcCtlCommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/Gbk.h"

namespace plc {

namespace {

// The project name field of the runtime holds 49 bytes and its NUL.
constexpr size_t kMaxProjectBytes = 49;

// Steps that take no arguments, so the word alone decides the kind. The map is built at the first
// call and shared afterwards.
const std::map<std::string, CtlStepKind>& PlainSteps() {
    static const std::map<std::string, CtlStepKind> steps = {
        {"offline", CtlStepKind::kOffline}, {"state", CtlStepKind::kState},     {"run", CtlStepKind::kRun},
        {"pause", CtlStepKind::kPause},     {"stop", CtlStepKind::kStop},       {"debug", CtlStepKind::kDebug},
        {"undebug", CtlStepKind::kUndebug}, {"watch", CtlStepKind::kWatch},     {"unwatch", CtlStepKind::kUnwatch},
        {"shutdown", CtlStepKind::kShutdown},
    };
    return steps;
}

// Accepts a decimal number only if it fills the whole text: "-5" passes, while "12x", "+5", " 5"
// and an empty text fail. A number beyond 32 bits fails through ec.
bool ParseInt32(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && !text.empty();
}

// Goes through 32 bits so that the range is tested before narrowing; 70000 would otherwise turn
// into port 4464. On failure port keeps its value.
bool ParsePort(const std::string& text, uint16_t& port) {
    int32_t value = 0;
    if (!ParseInt32(text, value) || value < 1 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

bool ParseSeconds(const std::string& text, uint32_t& ms) {
    // strtod would skip a leading space and accept a sign, so these are refused beforehand.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    char* end = nullptr;
    double seconds = std::strtod(text.c_str(), &end);
    // The end pointer catches trailing text such as "5s". strtod also reads "inf" and "nan", which
    // isfinite refuses.
    if (end != text.c_str() + text.size() || !std::isfinite(seconds) || seconds < 0 || seconds > kMaxCtlWaitSeconds)
        return false;
    // "1.5" becomes 1500, and anything below half a millisecond becomes 0. The longest wait, 86400
    // seconds, is 86400000 ms and fits into 32 bits.
    ms = static_cast<uint32_t>(std::llround(seconds * 1000));
    return true;
}

// A bare "--" is too short to count, and "-h" has one dash only; both end up as unknown steps.
bool IsOption(const std::string& word) { return word.size() > 2 && word.compare(0, 2, "--") == 0; }

// Walks the words; every reader leaves the reason in error and answers false.
class Reader {
public:
    // Keeps a reference to error, so the caller's string must outlive the Reader.
    Reader(std::vector<std::string> words, std::string& error) : m_words(std::move(words)), m_error(error) {}

    bool AtEnd() const { return m_at >= m_words.size(); }
    // Peek and Next do not test the range; callers ask AtEnd first.
    const std::string& Peek() const { return m_words[m_at]; }
    std::string Next() { return m_words[m_at++]; }

    // Takes the next word even if it is empty or looks like an option: "--project --tci" sets the
    // project to "--tci". Callers that cannot use an empty value test for it themselves.
    bool Value(const std::string& what, std::string& value) {
        if (AtEnd()) return Fail(what + " needs a value");
        value = Next();
        return true;
    }
    // Returns false so that a reader can record the reason and leave in one statement.
    bool Fail(const std::string& why) {
        m_error = why;
        return false;
    }

private:
    std::vector<std::string> m_words;
    size_t m_at = 0;
    std::string& m_error;
};

// The length is counted in GBK bytes, not characters: 24 two-byte characters take 48 bytes and
// fit, 25 take 50 and do not.
bool CheckProject(Reader& r, const std::string& step, const std::string& name) {
    if (name.empty()) return r.Fail(step + ": --project needs a name");
    if (name.size() > kMaxProjectBytes)
        return r.Fail(step + ": the project name is longer than " + std::to_string(kMaxProjectBytes) + " bytes");
    return true;
}

// The project is optional here, and the last one given counts. Any other word is left in place for
// the next step, so "online run" gives two steps.
bool ReadOnline(Reader& r, CtlStep& step) {
    while (!r.AtEnd() && r.Peek() == "--project") {
        r.Next();
        if (!r.Value("online: --project", step.project) || !CheckProject(r, "online", step.project)) return false;
    }
    return true;
}

// The options may come in any order, and a repeated one replaces the earlier value. The first word
// that is not an option ends the list and starts the next step.
bool ReadDownload(Reader& r, CtlStep& step) {
    while (!r.AtEnd() && IsOption(r.Peek())) {
        std::string option = r.Next();
        // Selects the field to fill, so that the reading and the empty test below serve all four
        // options.
        std::string* field = option == "--project" ? &step.project
                             : option == "--tci"   ? &step.tciFile
                             : option == "--cxt"   ? &step.cxtFile
                             : option == "--bin"   ? &step.binDir
                                                   : nullptr;
        if (field == nullptr) return r.Fail("download: unknown option " + option);
        if (!r.Value("download: " + option, *field)) return false;
        if (field->empty()) return r.Fail("download: " + option + " needs a value");
    }
    // Tested after the loop because a missing option leaves its field empty. The IO-tag file is
    // not tested, since a download can do without it.
    if (!CheckProject(r, "download", step.project)) return false;
    if (step.tciFile.empty()) return r.Fail("download: --tci FILE is missing");
    if (step.binDir.empty()) return r.Fail("download: --bin DIR is missing");
    return true;
}

// Sets the kind itself, since the second word decides between three kinds. "clearall" returns
// before any number is read.
bool ReadBreak(Reader& r, CtlStep& step) {
    std::string operation;
    if (!r.Value("break: set, clear or clearall", operation)) return false;
    if (operation == "clearall") {
        step.kind = CtlStepKind::kBreakClearAll;
        return true;
    }
    if (operation != "set" && operation != "clear")
        return r.Fail("break: " + operation + " is not set, clear or clearall");
    step.kind = operation == "set" ? CtlStepKind::kBreakSet : CtlStepKind::kBreakClear;
    static const char* const names[] = {"POS", "POU", "NODETYPE"};
    // The three numbers come in a fixed order: "break set 12 3 1" stores {12, 3, 1}. Negative
    // numbers are accepted here.
    for (int i = 0; i < 3; ++i) {
        std::string text;
        if (!r.Value("break " + operation + ": " + names[i], text)) return false;
        if (!ParseInt32(text, step.position[i]))
            return r.Fail("break " + operation + ": " + names[i] + " must be a whole number, not " + text);
    }
    return true;
}

// The step joins the list only after all its arguments were read. The caller must make sure that a
// word is left.
bool ReadStep(Reader& r, CtlOptions& options) {
    CtlStep step;
    step.word = r.Next();
    auto plain = PlainSteps().find(step.word);
    if (plain != PlainSteps().end()) {
        step.kind = plain->second;
    } else if (step.word == "online") {
        step.kind = CtlStepKind::kOnline;
        if (!ReadOnline(r, step)) return false;
    } else if (step.word == "download") {
        step.kind = CtlStepKind::kDownload;
        if (!ReadDownload(r, step)) return false;
    } else if (step.word == "step") {
        step.kind = CtlStepKind::kStep;
        if (!r.Value("step: POU", step.pouName)) return false;
    } else if (step.word == "break") {
        if (!ReadBreak(r, step)) return false;
    } else if (step.word == "monitor" || step.word == "wait-stop") {
        step.kind = step.word == "monitor" ? CtlStepKind::kMonitor : CtlStepKind::kWaitStop;
        std::string text;
        if (!r.Value(step.word + ": SECONDS", text)) return false;
        if (!ParseSeconds(text, step.waitMs))
            return r.Fail(step.word + ": SECONDS must be a number from 0 to 86400, not " + text);
    } else if (IsOption(step.word)) {
        // Reached for "run --port 5": global options are no longer read once the first step has
        // begun.
        return r.Fail(step.word + " is not an option of the step before it (global options go before the steps)");
    } else {
        return r.Fail("unknown step " + step.word);
    }
    options.steps.push_back(std::move(step));
    return true;
}

}  // namespace

// A line with steps is checked in full even when "--help" was given, so a bad step is still an
// error.
std::optional<CtlOptions> ParseCtlCommandLine(const std::vector<std::string>& words, std::string& error) {
    std::vector<std::string> gbk;
    for (size_t i = 0; i < words.size(); ++i) {
        // Converted before parsing so that lengths, names and the messages that quote them are all
        // in GBK. The argument number in the message counts from 1.
        auto text = Utf8ToGbk(words[i]);
        if (!text) {
            error = "argument " + std::to_string(i + 1) + " is not valid UTF-8 or holds a character that GBK lacks";
            return std::nullopt;
        }
        gbk.push_back(*text);
    }
    Reader r(std::move(gbk), error);
    CtlOptions options;
    // Ends at the first word that is not an option. A repeated "--host" or "--port" replaces the
    // earlier one.
    while (!r.AtEnd() && IsOption(r.Peek())) {
        std::string option = r.Next();
        std::string value;
        if (option == "--help") {
            options.help = true;
        } else if (option == "--host") {
            if (!r.Value("--host", value)) return std::nullopt;
            // Address() joins host and port with a colon, so the host must not bring one of its
            // own.
            if (value.empty() || value.find(':') != std::string::npos) {
                r.Fail("--host needs a host name or numeric address without a port");
                return std::nullopt;
            }
            options.host = value;
        } else if (option == "--port") {
            if (!r.Value("--port", value)) return std::nullopt;
            if (!ParsePort(value, options.port)) {
                r.Fail("--port must be a number from 1 to 65535, not " + value);
                return std::nullopt;
            }
        } else {
            r.Fail("unknown option " + option);
            return std::nullopt;
        }
    }
    while (!r.AtEnd())
        if (!ReadStep(r, options)) return std::nullopt;
    // "--help" is the one case in which a line without steps is accepted.
    if (options.steps.empty() && !options.help) {
        r.Fail("no step given");
        return std::nullopt;
    }
    return options;
}

// The text is a string literal, so the pointer stays valid. It holds ASCII only and therefore
// reads the same in GBK and UTF-8.
const char* CtlUsage() {
    return "usage: plcctl [--host HOST] [--port PORT] STEP...\n"
           "Runs the steps in order on one connection to the runtime (default 127.0.0.1, port 3210)\n"
           "and stops at the first that fails; the exit code is 0 only when every step succeeded.\n"
           "steps:\n"
           "  online [--project NAME]   announce, 'O', the state, and whether the project is there\n"
           "  offline                   'C' and close the connection\n"
           "  state                     print the state letter\n"
           "  download --project NAME --tci FILE [--cxt FILE] --bin DIR\n"
           "                            select the project, send the task file, the IO-tag file\n"
           "                            and every DIR/*.o\n"
           "  run | pause | stop        'R', 'P' or 'T', then check the state\n"
           "  debug | undebug           'D' or 'S', then check the state\n"
           "  watch | unwatch           monitoring on ('W') or off ('A'), then check the state\n"
           "  step POU                  one single step of the task that runs POU\n"
           "  break set|clear POS POU NODETYPE\n"
           "  break clearall\n"
           "  monitor SECONDS           print what the runtime sends for SECONDS\n"
           "  wait-stop SECONDS         wait for the next stop position\n"
           "  shutdown                  'O', then 'H' (the runtime closes when it is stopped)\n"
           "Values, variable lists, stop positions and message codes are printed whenever they\n"
           "arrive. Every step opens the connection when none is open; the runtime sends its\n"
           "notifications to the program that connected last, plcctl or the workbench.\n";
}

}  // namespace plc
