#pragma once
// A shell command run to its end from a test, with what it wrote.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

struct ShellResult {
    int code = -1;    // the exit status; -1 when the command did not run or did not exit
    std::string out;  // its standard output (stderr too when the command sends it there)
};

// `s` in single quotes for the shell, quotes inside it kept.
inline std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline ShellResult runShell(const std::string& cmd) {
    ShellResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
