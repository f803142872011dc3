/*
 * Finds a program on PATH and runs it as a child whose standard output comes back through a pipe.
 * start() hands the process id and the pipe's read end to a ChildProcess, which owns both. poll()
 * drains the pipe and asks for the child's end without blocking; waitFor() repeats it until a
 * deadline, and runForOutput() joins these steps into one call. An id of -1 means no child is left
 * to reap and a descriptor of -1 means the pipe is closed, so cleaning up twice does nothing.
 */
#include "extensions/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

extern char** environ;

namespace extensions {

// With PATH "/usr/bin::bin:/opt" and "ls" the candidates are /usr/bin/ls and /opt/ls. A name
// holding a slash is refused, since it would be a path and not a name to look up.
std::optional<std::filesystem::path> findOnPath(std::string_view program) {
    if (program.empty() || program.find('/') != std::string_view::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        auto colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (dir.empty() || dir.front() != '/') continue;  // relative PATH entries are skipped
        std::filesystem::path candidate = std::filesystem::path(dir) / program;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

std::optional<ChildProcess> ChildProcess::start(const std::filesystem::path& program, const std::vector<std::string>& args) {
    if (args.empty()) return std::nullopt;
    int fds[2];
    // Both ends close on exec. The copy that dup2 puts on descriptor 1 does not inherit that flag,
    // so it is the one the child keeps.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The pointers lead into the strings of args, which must stay unchanged until the spawn call
    // returns. The list ends with a null pointer.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The write end is closed by now in either case: while the parent held it, read() could not
    // report end of file.
    if (rc != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    return ChildProcess(pid, fds[0]);
}

ChildProcess::ChildProcess(ChildProcess&& o) noexcept : pid_(o.pid_), fd_(o.fd_), exit_(o.exit_), out_(std::move(o.out_)) {
    o.pid_ = -1;
    o.fd_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& o) noexcept {
    if (this != &o) {
        // The child held so far is killed and reaped before its id is overwritten.
        kill();
        pid_ = o.pid_;
        fd_ = o.fd_;
        exit_ = o.exit_;
        out_ = std::move(o.out_);
        o.pid_ = -1;
        o.fd_ = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess() { kill(); }

// Blocks until the killed child is reaped, so that no zombie stays behind.
void ChildProcess::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void ChildProcess::detach() {
    pid_ = -1;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void ChildProcess::readAvailable() {
    if (fd_ < 0) return;
    char buf[4096];
    for (;;) {
        ssize_t r = ::read(fd_, buf, sizeof buf);
        // The size is checked before appending, so the output can reach 65535 + 4096 = 69631
        // bytes. Later bytes are still read and dropped, or the child would block on a full pipe.
        if (r > 0) {
            // A file name is short; anything beyond this is not an answer worth keeping.
            if (out_.size() < 65536) out_.append(buf, static_cast<std::size_t>(r));
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) {
            ::close(fd_);
            fd_ = -1;
        }
        return;  // EAGAIN: nothing more for now
    }
}

bool ChildProcess::poll() {
    if (pid_ < 0) return true;
    readAvailable();
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return false;
    if (r == pid_) {
        // Picks up what the child wrote between the first read and its end.
        readAvailable();
        exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A failed waitpid also lands here: the child counts as ended and exit_ keeps its value.
    pid_ = -1;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    return true;
}

bool ChildProcess::waitFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!poll()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            kill();
            exit_ = -1;
            return false;
        }
        // Waits in slices of at most 50 ms, because the pipe may stay open and silent after the
        // child has ended if a process it started holds it. Once the pipe is closed, short sleeps
        // take over.
        if (fd_ >= 0) {
            struct pollfd p {fd_, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
        } else {
            ::usleep(2000);
        }
    }
    return true;
}

std::optional<std::string> runForOutput(const std::filesystem::path& program, const std::vector<std::string>& args, int ms) {
    auto child = ChildProcess::start(program, args);
    if (!child || !child->waitFor(ms) || child->exitCode() != 0) return std::nullopt;
    return child->output();
}

}  // namespace extensions
