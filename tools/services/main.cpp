// tardimo-services: the stand-in for the maker's services, on 127.0.0.1.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "StandIn.h"

namespace {

// Turns the command line into a data folder, a port, an optional log file and a list of game keys,
// then serves from a StandIn until told to stop. The order of setup matters: arguments and folder
// are checked first, signals are blocked before the StandIn exists, and routes, log and port are
// in place before run(). The main thread stays in run() while a detached thread waits for SIGINT
// or SIGTERM and calls stop() on the same object. The exit status is 2 for a bad command line,
// folder or log, and 1 when listening or run() fails.
const char* kUsage =
    "Usage: tardimo-services [--port N] [--data DIR] [--log FILE] [--game-key KEY]... [--help]\n"
    "A stand-in for the game's online services (the consent server and the cross-promotion\n"
    "service), answering on 127.0.0.1 only. Its first line of output is\n"
    "\"listening on http://127.0.0.1:PORT/\".\n"
    "\n"
    "Options:\n"
    "  --port N     the port to listen on (default 0: a free one)\n"
    "  --data DIR   the files and routes.json to serve (default: the project's assets/services)\n"
    "  --log FILE   write one JSON line per request (method, path and query, its pairs decoded,\n"
    "               form fields, status, and what a service route took it for)\n"
    "  --game-key KEY  a game key the cross-promotion service knows (may be given again);\n"
    "               without it, the game_keys of DIR/talvorn/config.json, else the build's key\n"
    "  --help       show this help\n"
    "\n"
    "Routes: GET /health answers \"ok\".\n"
    "  The consent server: GET /consent.php (the popup data DIR/consent/popup-data.txt, or a\n"
    "  callback with the consent answers, logged), /privacy.mobile.html (DIR/consent/privacy.html),\n"
    "  /cookie.privacy.php (DIR/consent/cookie.json).\n"
    "  The cross-promotion service: GET /index.php?r=ROUTE&... (getAuth/index, campaign/view,\n"
    "  campaign/viewMoreapps, sendData/...; POST for sendData/click), answering from DIR/talvorn/;\n"
    "  its pictures are GET /images/uploads/NAME.\n"
    "  Any other GET serves the file of that path in DIR.\n"
    "Behaviours (DIR/routes.json, re-read when it changes, or POST /_control/route with the\n"
    "fields path, mode, status, delay_ms, body, content_type; GET /_control/reset forgets them;\n"
    "a path may name one route, as in /index.php?r=getAuth/index):\n"
    "  answer, delay (answer after delay_ms), hold (never answer), fail (with status),\n"
    "  drop (close without answering), cut (close after half the answer).\n"
    "SIGINT and SIGTERM stop it.\n";

// Returns the exit status, so main can report and leave in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "tardimo-services: %s\nTry 'tardimo-services --help'.\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::string data = TARDIMO_SERVICES_DATA;
    std::string logFile;
    services::ServiceSettings settings;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // A following "--" word counts as a missing value: "--port --log x" is refused. A single
        // dash gets through, so "--port -5" reaches the range check.
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return nullptr;
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--port") {
            const std::string* v = value();
            if (!v) return fail("option --port needs a value");
            auto r = std::from_chars(v->data(), v->data() + v->size(), port);
            // The parse must end exactly at the end of the text: "80x" yields 80 but stops at the
            // x and is refused, as are empty and overflowing numbers.
            if (r.ec != std::errc() || r.ptr != v->data() + v->size() || port < 0 || port > 65535)
                return fail("bad port \"" + *v + "\" (use 0 to 65535)");
        } else if (a == "--data") {
            const std::string* v = value();
            if (!v) return fail("option --data needs a value");
            data = *v;
        } else if (a == "--log") {
            const std::string* v = value();
            if (!v) return fail("option --log needs a value");
            logFile = *v;
        } else if (a == "--game-key") {
            const std::string* v = value();
            if (!v) return fail("option --game-key needs a value");
            // Repeated keys add up, whereas a repeated --port, --data or --log replaces the
            // earlier value.
            settings.gameKeys.push_back(*v);
        } else {
            return fail("unknown option \"" + a + "\"");
        }
    }
    std::error_code ec;
    // With the error_code overload, a path that cannot be examined gives false instead of an
    // exception.
    if (!std::filesystem::is_directory(data, ec)) return fail("no data folder \"" + data + "\"");

    // Signals are taken by one thread of their own; every other thread has them blocked.
    // A shell starts background jobs with SIGINT ignored: take it back.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit this mask, so it must be set before any are started. A blocked signal
    // stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Kept to the end of the process: the signal thread may still reach it while main returns.
    // The static pointer keeps it reachable, so leak checkers do not count it.
    static services::StandIn* const kept = new services::StandIn(data);
    auto& standIn = *kept;
    services::addServiceRoutes(standIn, settings);
    if (!logFile.empty() && !standIn.openLog(logFile)) return fail("cannot write the log \"" + logFile + "\"");
    int bound = standIn.bind(port);
    if (bound < 0) {
        std::fprintf(stderr, "tardimo-services: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    // Prints the port actually bound, since the requested one may be 0.
    std::printf("listening on http://127.0.0.1:%d/\n", bound);
    // Output to a pipe or file is normally buffered in full, so without the flush a waiting reader
    // would not see this line.
    std::fflush(stdout);

    // The signal set is copied because this detached thread can outlive main's locals.
    std::thread([&standIn, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        standIn.stop();
    }).detach();
    return standIn.run() ? 0 : 1;
}
