// Cold start of the program: the tardimo binary started headless with the shipped start-up
// road, until its first frame tick on the preloader, until that frame is drawn into the canvas
// a window shows, and until it is drawn and written as a PNG file; then it quits. The services
// address is a loopback port that nobody serves, so no request waits. Aim: the first frame
// drawn under 150 ms from the start of the process. Each benchmark also reports the CPU time
// the program used (all its threads), which a busy machine disturbs less than the time.
// TARDIMO_BENCH_BINARY names another build of the program to time instead (a comparison).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the program; its exit code (-1 when it could not run or did not exit) and its CPU time.
int runProgram(const std::vector<std::string>& args, double& cpuMs) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    struct rusage use {};
    wait4(pid, &status, 0, &use);
    cpuMs = (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void coldStart(benchmark::State& state, const std::string& steps) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const char* other = std::getenv("TARDIMO_BENCH_BINARY");
    const std::string binary = other && *other ? other : TARDIMO_BINARY;
    double cpuTotal = 0;
    const fs::path dir = fs::temp_directory_path() / ("tardimo-startup-bench-" + std::to_string(::getpid()));
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(dir, ec);  // a first start: no stored consent
        fs::create_directories(dir);
        state.ResumeTiming();
        double cpuMs = 0;
        int rc = runProgram({binary, "--headless", "--data-dir", dir.string(), "--lang", "en", "--services",
                             "http://127.0.0.1:9/", "--run", steps}, cpuMs);
        cpuTotal += cpuMs;
        if (rc != 0) {
            state.SkipWithError("the program failed");
            break;
        }
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuTotal, benchmark::Counter::kAvgIterations);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void BM_ColdStartToFirstPreloaderTick(benchmark::State& state) { coldStart(state, "wait 1; quit"); }
BENCHMARK(BM_ColdStartToFirstPreloaderTick)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first frame drawn as the window would show it (no file written).
void BM_ColdStartToFirstDrawnPreloaderFrame(benchmark::State& state) { coldStart(state, "wait 1; draw; quit"); }
BENCHMARK(BM_ColdStartToFirstDrawnPreloaderFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first frame drawn and written as a PNG file (the file's encoding is most of the rest).
void BM_ColdStartToFirstPreloaderPicture(benchmark::State& state) {
    const std::string shot = (fs::temp_directory_path() / "tardimo-startup-bench.png").string();
    coldStart(state, "wait 1; shot " + shot + "; quit");
    std::error_code ec;
    fs::remove(shot, ec);
}
BENCHMARK(BM_ColdStartToFirstPreloaderPicture)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
