/*
 * Checks an address against a short list of schemes and hands it to an opener program, or just
 * records it in the simulated and test forms. Every open() goes through urlOpenable() before it
 * accepts an address. The desktop form keeps one ChildProcess per started opener, and drops the
 * ended ones on frame events and before each new start.
 */
#include "extensions/UrlOpener.h"

#include <algorithm>
#include <cctype>

#include "runtime/Log.h"

namespace extensions {

namespace {

constexpr const char* kLog = "[UrlOpener] ";
constexpr std::size_t kMaxAddress = 4096;
constexpr std::size_t kMaxChildren = 8;

// The cast to unsigned char matters: tolower is undefined for negative values other than EOF.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The address as a log shows it: cut short, control characters replaced.
std::string shown(std::string_view address) {
    std::string out;
    for (unsigned char c : address.substr(0, 200)) out += (c < 0x20 || c == 0x7F) ? '?' : char(c);
    if (address.size() > 200) out += "...";
    return out;
}

// Answers false so that open() can log and return in one statement.
bool refuse(std::string_view address) {
    rt::log(std::string(kLog) + "refused: " + shown(address));
    return false;
}

}  // namespace

bool urlOpenable(std::string_view address) {
    if (address.empty() || address.size() > kMaxAddress) return false;
    // Bytes from 0x80 up pass, so UTF-8 text in an address is accepted.
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7F || c == '\\') return false;
    const auto colon = address.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string scheme = lower(address.substr(0, colon));
    const std::string_view rest = address.substr(colon + 1);
    if (scheme == "http" || scheme == "https") {
        if (rest.size() < 3 || rest.substr(0, 2) != "//") return false;
        const char first = rest[2];
        return first != '/' && first != '?' && first != '#' && first != '@' && first != ':';
    }
    if (scheme == "market" || scheme == "itms-apps") return !rest.empty();
    return false;
}

// ---------------------------------------------------------------- desktop form

DesktopUrlOpener::DesktopUrlOpener(std::optional<std::filesystem::path> program) : program_(std::move(program)) {
    // Looked up once; a later change of PATH has no effect on this object.
    if (!program_) program_ = findOnPath("xdg-open");
    on(rt::Event::ENTER_FRAME, this, &DesktopUrlOpener::onFrame);
}

DesktopUrlOpener::~DesktopUrlOpener() {
    // Without this, the destructor of each ChildProcess would kill its opener.
    for (auto& c : children_) c.detach();
}

bool DesktopUrlOpener::isSupported() const { return program_.has_value(); }

void DesktopUrlOpener::onFrame(rt::Event&) {
    if (!children_.empty()) reap();
}

void DesktopUrlOpener::reap() {
    // poll() returns true for an ended child and has reaped it by then, so erasing the entry kills
    // nothing.
    std::erase_if(children_, [](ChildProcess& c) { return c.poll(); });
}

bool DesktopUrlOpener::open(const std::string& address) {
    if (!urlOpenable(address)) return refuse(address);
    if (!program_) {
        rt::log(std::string(kLog) + "no xdg-open installed; cannot open " + shown(address));
        return false;
    }
    // Ended openers are dropped first, so that only running ones count towards the limit of 8.
    reap();
    if (children_.size() >= kMaxChildren) {
        rt::log(std::string(kLog) + "too many openers still running; not opening " + shown(address));
        return false;
    }
    // The first argument is the program's own name, such as "xdg-open"; the address follows as a
    // single argument, whatever characters it holds.
    auto child = ChildProcess::start(*program_, {program_->filename().string(), address});
    if (!child) {
        rt::log(std::string(kLog) + "cannot start " + program_->string());
        return false;
    }
    children_.push_back(std::move(*child));
    rt::log(std::string(kLog) + "opening " + shown(address));
    return true;
}

// ---------------------------------------------------------------- simulated phone

bool SimulatedUrlOpener::open(const std::string& address) {
    if (!urlOpenable(address)) return refuse(address);
    opened_.push_back(address);
    rt::log(std::string(kLog) + "opened " + shown(address));
    return true;
}

// ---------------------------------------------------------------- test form

bool TestUrlOpener::open(const std::string& address) {
    // Recorded before the checks, so refused addresses appear in calls but not in opened.
    calls.push_back("open " + address);
    if (!supported || !urlOpenable(address)) return false;
    opened.push_back(address);
    return true;
}

}  // namespace extensions
