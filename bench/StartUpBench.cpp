// Cold start of the program: the tardimo binary started headless with the shipped start-up
// road, until its first frame tick on the preloader (and, in the second benchmark, until that
// frame is drawn into a picture), then it quits. The services address is a loopback port that
// nobody serves, so no request waits. Aim: under 150 ms from the start of the process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

int runProgram(const std::vector<std::string>& args) {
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
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void coldStart(benchmark::State& state, const std::string& steps) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const fs::path dir = fs::temp_directory_path() / ("tardimo-startup-bench-" + std::to_string(::getpid()));
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(dir, ec);  // a first start: no stored consent
        fs::create_directories(dir);
        state.ResumeTiming();
        int rc = runProgram({TARDIMO_BINARY, "--headless", "--data-dir", dir.string(), "--lang", "en", "--services",
                             "http://127.0.0.1:9/", "--run", steps});
        if (rc != 0) {
            state.SkipWithError("the program failed");
            break;
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void BM_ColdStartToFirstPreloaderTick(benchmark::State& state) { coldStart(state, "wait 1; quit"); }
BENCHMARK(BM_ColdStartToFirstPreloaderTick)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ColdStartToFirstPreloaderPicture(benchmark::State& state) {
    const std::string shot = (fs::temp_directory_path() / "tardimo-startup-bench.png").string();
    coldStart(state, "wait 1; shot " + shot + "; quit");
    std::error_code ec;
    fs::remove(shot, ec);
}
BENCHMARK(BM_ColdStartToFirstPreloaderPicture)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
