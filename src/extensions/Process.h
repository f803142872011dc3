#pragma once
// Small helpers to run a system program with an argument vector (posix_spawn, never a
// shell) and read what it writes to its standard output. Standard input and error are
// /dev/null.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace extensions {

// The first executable file of that name in the folders of PATH, or none.
std::optional<std::filesystem::path> findOnPath(std::string_view program);

class ChildProcess {
public:
    // Starts the program (args[0] is the program's name as it sees it); none when it cannot
    // be started.
    static std::optional<ChildProcess> start(const std::filesystem::path& program, const std::vector<std::string>& args);

    ChildProcess(ChildProcess&& o) noexcept;
    ChildProcess& operator=(ChildProcess&& o) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();  // kills and reaps a child that is still running

    // Reads what is available and checks for the end without waiting. True once the child
    // has ended; exitCode() is then its exit status (-1 when it was killed by a signal).
    bool poll();
    // Waits at most `ms` milliseconds for the end; kills the child when it runs longer.
    bool waitFor(int ms);
    // Lets a running child go on after this object (its output is no longer read); ended()
    // is then true.
    void detach();
    const std::string& output() const { return out_; }
    int exitCode() const { return exit_; }
    bool ended() const { return pid_ < 0; }

private:
    ChildProcess(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
    void readAvailable();
    void kill();

    pid_t pid_ = -1;
    int fd_ = -1;
    int exit_ = -1;
    std::string out_;
};

// Runs the program to its end (at most `ms` milliseconds) and answers its output when it
// exited with status 0.
std::optional<std::string> runForOutput(const std::filesystem::path& program, const std::vector<std::string>& args, int ms);

}  // namespace extensions
