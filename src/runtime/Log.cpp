#include "runtime/Log.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace rt {

namespace {

// The default sink. A type of its own, so that log() knows it in whatever copy of a sink.
struct TerminalPrinter {
    void operator()(std::string_view line) const {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
};

LogSink& currentSink() {
    static LogSink sink = TerminalPrinter{};
    return sink;
}

bool& verboseTerminal() {
    static bool verbose = false;
    return verbose;
}

}  // namespace

void log(std::string_view line, LogLevel level) {
    // A copy, so that a sink replacing itself while it runs stays alive until it returns.
    LogSink sink = currentSink();
    if (level == LogLevel::EveryFrame && !verboseTerminal() && sink.target<TerminalPrinter>()) return;
    sink(line);
}

void setTerminalVerbose(bool verbose) { verboseTerminal() = verbose; }
bool terminalVerbose() { return verboseTerminal(); }

LogSink setLogSink(LogSink sink) {
    if (!sink) sink = TerminalPrinter{};
    return std::exchange(currentSink(), std::move(sink));
}

LogCapture::LogCapture()
    : previous_(setLogSink([this](std::string_view line) { lines_.emplace_back(line); })) {}

LogCapture::~LogCapture() { setLogSink(std::move(previous_)); }

bool LogCapture::contains(std::string_view part) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

std::string maskId(std::string_view id) {
    // Byte offsets of the code points.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < id.size(); ++i)
        if (i == 0 || (static_cast<unsigned char>(id[i]) & 0xC0) != 0x80) starts.push_back(i);
    const std::size_t count = starts.size();
    if (count == 0) return {};
    const std::size_t keep = count >= 8 ? 4 : count / 2;
    std::string out(id.substr(0, keep < count ? starts[keep] : id.size()));
    out.append(std::min<std::size_t>(count - keep, 8), '*');
    return out;
}

}  // namespace rt
