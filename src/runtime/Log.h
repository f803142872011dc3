#pragma once
// The one log sink of the program. Lines are plain text without a trailing newline; the
// default sink, the terminal printer, writes each line and "\n" to stderr. Tests capture lines
// with LogCapture.
//
// A line logged on every frame tick is marked LogLevel::EveryFrame: every sink gets it, but
// the terminal printer shows it only when the terminal is verbose (the program's --verbose),
// so that thirty lines a second do not bury the others.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

using LogSink = std::function<void(std::string_view)>;

enum class LogLevel { Normal, EveryFrame };

void log(std::string_view line, LogLevel level = LogLevel::Normal);

// Whether the terminal printer shows the every-frame lines (off at start).
void setTerminalVerbose(bool verbose);
bool terminalVerbose();

// Installs a sink and answers the previous one; an empty function restores the default.
LogSink setLogSink(LogSink sink);

// Collects every line logged during its life and then puts the previous sink back.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view part) const;  // some line holds `part`
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    LogSink previous_;
};

// An identifier made fit for a log: its first four characters, then one '*' for each further
// character (at most eight). Identifiers of eight characters or fewer keep only their first
// half, so a short identifier is never shown whole. Counts UTF-8 code points.
std::string maskId(std::string_view id);

}  // namespace rt
