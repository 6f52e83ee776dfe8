/*
 * Plays a data core from a tag table in memory and answers two kinds of request on one endpoint:
 * library calls and control commands. Handle takes m_mutex and passes the request on, so the
 * handlers below it run one at a time. A "set" stores a value, marks the tag pending and signals
 * the interface event; a later "read" delivers pending tags that are bound and clears their marks,
 * while "write" carries values the other way. m_pending, m_stamps, m_writes and m_bound run
 * parallel to m_tags by index.
 */
#include "tools/simcore/SimCore.h"

#include <charconv>
#include <chrono>

#include "tools/simcore/CoreProtocol.h"

namespace plc::simcore {

// Sent for "help" and after an unknown command, so it has to be kept in step with ControlCommand.
const char* const kUsage =
    "set NAME VALUE            change an input tag (access read or both) and signal the runtime\n"
    "get NAME                  the tag's value and how often the runtime wrote it\n"
    "list                      every tag with its value\n"
    "fail WHAT [TEXT]          make initproxy, bind, read or write fail, with TEXT as the\n"
    "                          library's error text; \"fail namespace\" serves an empty namespace\n"
    "clear                     no more failures\n"
    "vanish [title|class|all]  drop the window presences (all by default)\n"
    "appear                    register the window presences again\n"
    "exit-event                set \"ZelvanePelagoNotifyExitEvent\"\n"
    "stats                     library calls served: init bind requestall read write close\n"
    "quit                      end the core\n";

namespace {

// Whole milliseconds of the steady clock, which never runs backwards but has no fixed relation to
// the time of day.
double NowMs() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The whole text must be a decimal number in range: "12" is accepted, while "", "-1", "12x" and
// "4294967296" give nothing.
std::optional<uint32_t> ParseU32(const std::string& text) {
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// As strict as ParseU32 about trailing characters, and independent of the locale: the decimal sign
// is '.'.
std::optional<double> ParseDouble(const std::string& text) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Access is seen from the runtime's side: 1 is read, 2 is write, 3 is both.
bool Readable(const SimTag& tag) { return tag.access == 1 || tag.access == 3; }
bool Writable(const SimTag& tag) { return tag.access == 2 || tag.access == 3; }

// The value as it goes over the wire: REAL decimal, BOOL "0"/"1", STRING text.
std::string WireValue(const SimTag& tag) {
    if (tag.type == 1) return tag.value.boolean ? "1" : "0";
    return FormatTagValue(tag.type, tag.value);
}

}  // namespace

// The sizes come from m_tags, since the parameter has been moved from, so m_tags must be
// initialised first. Nothing is bound at the start, and Read delivers no record before a Bind.
CSimCore::CSimCore(std::vector<SimTag> tags)
    : m_tags(std::move(tags)),
      m_pending(m_tags.size(), false),
      m_stamps(m_tags.size(), NowMs()),
      m_writes(m_tags.size(), 0),
      m_bound(m_tags.size(), false) {}

CSimCore::~CSimCore() { Stop(); }

bool CSimCore::Start(std::string* error) {
    std::string reason;
    bool started = false;
    {
        // Requests may come in as soon as the control presence shows; they
        // wait here until the rest of the core is up.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Claimed first, because this presence also keeps a second core out of the session. If it
        // fails nothing else has been opened, so the early return needs no Stop.
        if (!m_control.RegisterWithEndpoint(
                kControlPresence, [this](const Fields& request) { return Handle(request); }, &reason)) {
            if (error)
                *error = FindPresence(kControlPresence)
                             ? "another simulated core runs in this session (" + reason + ")"
                             : "cannot claim the control presence: " + reason;
            return false;
        }
        if (!m_interface.Create(kInterfaceEventName, false, false, nullptr, &reason)) {
            if (error) *error = "cannot create the event " + std::string(kInterfaceEventName) + ": " + reason;
        } else {
            started = RegisterWindows(error);
        }
    }
    if (!started) Stop();  // without the lock: the endpoint may be serving a request that waits for it
    return started;
}

// Runs after a Start that failed halfway and again from the destructor, so it can meet parts that
// were never opened or are already released.
void CSimCore::Stop() {
    m_control.Release();  // ends the endpoint first, so no request runs below
    std::lock_guard<std::mutex> lock(m_mutex);
    m_title.Release();
    m_class.Release();
    m_interface.Close();
    m_exit.Close();
}

// Parts already registered are skipped, so "appear" after "vanish title" registers the title
// alone. If the class fails, the title stays registered. The caller holds m_mutex.
bool CSimCore::RegisterWindows(std::string* error) {
    std::string reason;
    if ((!m_title.IsRegistered() && !m_title.Register(kTitlePresence, false, &reason)) ||
        (!m_class.IsRegistered() && !m_class.Register(kClassPresence, false, &reason))) {
        if (error) *error = "cannot register the window presences: " + reason;
        return false;
    }
    return true;
}

// Exact match, first hit wins. The pointer leads into m_tags, so callers get the tag's index by
// subtracting m_tags.data().
SimTag* CSimCore::FindTag(const std::string& name) {
    for (auto& tag : m_tags)
        if (tag.name == name) return &tag;
    return nullptr;
}

SimTag* CSimCore::TagOfItem(uint32_t itemId) {
    // Ids run without gaps in table order, so kFirstItemId + 2 is index 2. The lower bound is
    // tested first because the unsigned subtraction would wrap.
    if (itemId < kFirstItemId || itemId - kFirstItemId >= m_tags.size()) return nullptr;
    return &m_tags[itemId - kFirstItemId];
}

Fields CSimCore::Handle(const Fields& request) {
    if (request.empty()) return {"error", "empty request"};
    // The handlers rely on this lock and must not take it again, as std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string& command = request[0];
    for (const char* library : {"init", "namespace", "bind", "requestall", "read", "write", "close"})
        if (command == library) return LibraryRequest(command, request);
    return ControlCommand(command, request);
}

// The reply of a library call that was told to fail.
Fields CSimCore::Failure(const char* what) {
    // An empty result means no failure is set. "fail read" gives {"fail"}, and "fail read broken"
    // gives {"fail", "broken"}.
    auto f = m_failures.find(what);
    if (f == m_failures.end()) return {};
    Fields reply{"fail"};
    if (!f->second.empty()) reply.push_back(f->second);
    return reply;
}

Fields CSimCore::LibraryRequest(const std::string& command, const Fields& request) {
    if (command == "init") {
        ++m_counters.init;
        // The counter is raised before this test, so calls made to fail still show in "stats".
        if (auto failed = Failure("initproxy"); !failed.empty()) return failed;
        return {"ok"};
    }
    if (command == "namespace") return NameSpace();
    if (command == "bind") return Bind(request);
    if (command == "requestall") return RequestAll();
    if (command == "read") return Read();
    if (command == "write") return Write(request);
    // Only "close" is left here. It unbinds every tag but keeps the pending marks, so a value set
    // while closed is delivered after the next bind.
    ++m_counters.close;
    m_bound.assign(m_tags.size(), false);
    return {"ok"};
}

Fields CSimCore::NameSpace() {
    // This failure shows as a valid reply with no tags, and its text is not used.
    if (m_failures.count("namespace")) return {"ok", "0"};
    // Four fields follow per tag, so two tags make a reply of 2 + 8 = 10 fields.
    Fields reply{"ok", std::to_string(m_tags.size())};
    for (const auto& tag : m_tags) {
        reply.push_back(tag.name);
        reply.push_back(std::to_string(tag.type));
        reply.push_back(std::to_string(tag.access));
        reply.push_back(std::to_string(tag.itemId));
    }
    return reply;
}

Fields CSimCore::Bind(const Fields& request) {
    ++m_counters.bind;
    if (auto failed = Failure("bind"); !failed.empty()) return failed;
    auto count = request.size() > 1 ? ParseU32(request[1]) : std::nullopt;
    // Two ids need four fields: the command, "2" and the ids. A malformed request leaves the
    // earlier binding as it was.
    if (!count || request.size() != 2 + static_cast<size_t>(*count)) return {"fail", "malformed bind request"};
    // A bind replaces the earlier one and does not add to it.
    m_bound.assign(m_tags.size(), false);
    for (size_t i = 2; i < request.size(); ++i) {
        auto id = ParseU32(request[i]);
        // Ids that do not parse or belong to no tag are passed over, and the reply is still "ok".
        if (SimTag* tag = id ? TagOfItem(*id) : nullptr) m_bound[tag - m_tags.data()] = true;
    }
    return {"ok"};
}

Fields CSimCore::RequestAll() {
    ++m_counters.requestall;
    // Unbound tags are marked as well; Read holds them back until they are bound.
    for (size_t i = 0; i < m_tags.size(); ++i)
        if (Readable(m_tags[i])) m_pending[i] = true;
    m_interface.Set();
    return {"ok"};
}

Fields CSimCore::Read() {
    ++m_counters.read;
    // Returns before any mark is cleared, so the values are still there for the next read.
    if (auto failed = Failure("read"); !failed.empty()) return failed;
    Fields records;
    size_t count = 0;
    for (size_t i = 0; i < m_tags.size(); ++i) {
        // A skipped tag keeps its mark. Several sets before one read give a single record with the
        // last value, since only the mark and the current value are stored.
        if (!m_pending[i] || !m_bound[i] || !Readable(m_tags[i])) continue;
        const SimTag& tag = m_tags[i];
        records.push_back(std::to_string(tag.itemId));
        records.push_back(std::to_string(tag.type));
        // The stamp is formatted as a type 0 value, so it travels as a number in text form.
        records.push_back(FormatTagValue(0, TagValue{m_stamps[i], false, {}}));
        records.push_back(WireValue(tag));
        m_pending[i] = false;
        ++count;
    }
    // The count stands before the records but is known only after the loop, hence the separate
    // list.
    Fields reply{"ok", std::to_string(count)};
    reply.insert(reply.end(), records.begin(), records.end());
    return reply;
}

Fields CSimCore::Write(const Fields& request) {
    ++m_counters.write;
    if (auto failed = Failure("write"); !failed.empty()) return failed;
    auto count = request.size() > 1 ? ParseU32(request[1]) : std::nullopt;
    // A parsed count implies at least two fields, so size - 2 cannot wrap. Two records need 10
    // fields: 8 / 4 is 2 with no remainder. Dividing the size avoids 4 * count, which could
    // overflow 32 bits.
    if (!count || (request.size() - 2) / 4 != *count || (request.size() - 2) % 4 != 0)
        return {"fail", "malformed write request"};
    for (size_t r = 0; r < *count; ++r) {
        // The record's four fields in order: item id, type, time stamp, value.
        const std::string* f = &request[2 + 4 * r];
        auto id = ParseU32(f[0]);
        auto type = ParseU32(f[1]);
        SimTag* tag = id ? TagOfItem(*id) : nullptr;
        // Values for tags the runtime may not write, or of the wrong type, are dropped.
        if (!tag || !Writable(*tag) || !type || *type != tag->type) continue;
        std::optional<TagValue> value = ParseTagValue(tag->type, f[3]);
        if (!value) continue;
        size_t i = static_cast<size_t>(tag - m_tags.data());
        tag->value = *value;
        // A stamp that does not parse is replaced by the current time and the value is kept. The
        // tag is not marked pending, so the runtime does not get its own write back.
        m_stamps[i] = ParseDouble(f[2]).value_or(NowMs());
        ++m_writes[i];
    }
    return {"ok"};
}

Fields CSimCore::ControlCommand(const std::string& command, const Fields& request) {
    if (command == "set") return Set(request);
    if (command == "get") return Get(request);
    if (command == "list") return List();
    if (command == "fail") {
        // Names outside this list are refused, because no handler would ever look them up. "init"
        // is therefore set under "initproxy".
        static const char* const kWhat[] = {"initproxy", "namespace", "bind", "read", "write"};
        if (request.size() < 2 || request.size() > 3) return {"error", "usage: fail WHAT [TEXT]"};
        for (const char* what : kWhat) {
            if (request[1] == what) {
                // Replaces an earlier text for the same call and stays in force until "clear".
                m_failures[what] = request.size() == 3 ? request[2] : "";
                return {"ok"};
            }
        }
        return {"error", "fail what? initproxy, namespace, bind, read or write"};
    }
    if (command == "clear") {
        m_failures.clear();
        return {"ok"};
    }
    if (command == "vanish") return Vanish(request);
    if (command == "appear") {
        std::string error;
        if (!RegisterWindows(&error)) return {"error", error};
        return {"ok"};
    }
    if (command == "exit-event") return SetExitEvent();
    if (command == "stats") {
        const Counters& c = m_counters;
        return {"ok", "init " + std::to_string(c.init) + " bind " + std::to_string(c.bind) + " requestall " +
                          std::to_string(c.requestall) + " read " + std::to_string(c.read) + " write " +
                          std::to_string(c.write) + " close " + std::to_string(c.close)};
    }
    if (command == "quit") {
        // Only raises a flag: this code runs under m_mutex, which Stop would try to take as well.
        m_quit = true;
        return {"ok"};
    }
    if (command == "help") return {"ok", kUsage};
    return {"error", "unknown command \"" + command + "\"; the commands are:\n" + kUsage};
}

Fields CSimCore::Set(const Fields& request) {
    if (request.size() != 3) return {"error", "usage: set NAME VALUE"};
    SimTag* tag = FindTag(request[1]);
    if (!tag) return {"error", "no tag " + request[1]};
    // All checks come before the first change, so a refused "set" leaves value, stamp and mark
    // alone.
    if (!Readable(*tag)) return {"error", "the runtime does not read " + tag->name + " (access " + AccessName(tag->access) + ")"};
    auto value = ParseTagValue(tag->type, request[2]);
    if (!value) return {"error", "\"" + request[2] + "\" is no " + TypeName(tag->type)};
    size_t i = static_cast<size_t>(tag - m_tags.data());
    tag->value = *value;
    m_stamps[i] = NowMs();
    // Marked and signalled even when the new value equals the old one.
    m_pending[i] = true;
    m_interface.Set();
    return {"ok"};
}

Fields CSimCore::Get(const Fields& request) {
    if (request.size() != 2) return {"error", "usage: get NAME"};
    SimTag* tag = FindTag(request[1]);
    if (!tag) return {"error", "no tag " + request[1]};
    size_t i = static_cast<size_t>(tag - m_tags.data());
    // The write count covers values accepted from the runtime; "set" does not raise it.
    return {"ok", FormatTagValue(tag->type, tag->value), "writes=" + std::to_string(m_writes[i])};
}

Fields CSimCore::List() {
    Fields reply{"ok"};
    for (size_t i = 0; i < m_tags.size(); ++i) {
        const SimTag& tag = m_tags[i];
        // One field per tag, in table order.
        reply.push_back(tag.name + " " + TypeName(tag.type) + " " + AccessName(tag.access) + " = " +
                        FormatTagValue(tag.type, tag.value) + " (writes " + std::to_string(m_writes[i]) + ")");
    }
    return reply;
}

Fields CSimCore::Vanish(const Fields& request) {
    std::string which = request.size() > 1 ? request[1] : "all";
    if (which != "title" && which != "class" && which != "all") return {"error", "vanish title, class or all"};
    // Each test excludes the other presence's name, so "all" passes both. The control presence is
    // untouched, and "appear" can still be received.
    if (which != "class") m_title.Release();
    if (which != "title") m_class.Release();
    return {"ok"};
}

Fields CSimCore::SetExitEvent() {
    std::string error;
    // Created at the first use and kept open until Stop; later calls only set it again.
    if (!m_exit.IsOpen() && !m_exit.Create(kExitEventName, true, false, nullptr, &error))
        return {"error", "cannot open the exit event: " + error};
    m_exit.Set();
    return {"ok"};
}

}  // namespace plc::simcore
