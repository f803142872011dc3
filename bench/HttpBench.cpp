// The HTTP client in the frame tick. Aims: its step costs under 5 us per tick while no
// request is in flight; with 100 loopback GETs of 10 KB in flight at once (an in-process
// cpp-httplib server), no single step blocks the frame for 1 ms or more: the counter
// longest_step_us reports the longest step seen (with mean_step_us and steps_over_1ms: a
// loaded machine preempts the step now and then).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/net/CurlTransport.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/HttpRequest.h"
#include "runtime/Runtime.h"

namespace {

void BM_HttpStepIdle(benchmark::State& state) {
    rt::Runtime::get().reset(rt::Stage::DESIGN_WIDTH, rt::Stage::DESIGN_HEIGHT, false);
    auto& client = rt::HttpClient::get();
    for (auto _ : state) client.poll();
}
BENCHMARK(BM_HttpStepIdle);

void BM_Http100LoopbackGets(benchmark::State& state) {
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server.set_keep_alive_max_count(1000);  // a server keeps connections, as web servers do
    const std::string answer(10 * 1024, 'x');
    server.Get("/item", [&](const httplib::Request&, httplib::Response& res) { res.set_content(answer, "text/plain"); });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // The real clock, as in a desktop run: the step never waits.
    rt::Runtime::get().reset(rt::Stage::DESIGN_WIDTH, rt::Stage::DESIGN_HEIGHT, false);
    auto& client = rt::HttpClient::get();
    client.setTransport(std::make_shared<rt::CurlTransport>());
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/item";
    const auto frame = std::chrono::milliseconds(33);
    double longest = 0;
    double total = 0;
    long long steps = 0, completed = 0, over = 0;
    for (auto _ : state) {
        std::vector<std::shared_ptr<rt::HttpRequest>> requests;
        for (int i = 0; i < 100; ++i) {
            auto r = std::make_shared<rt::HttpRequest>();
            r->addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(), [&](rt::Event&) { ++completed; });
            r->get(url);
            requests.push_back(std::move(r));
        }
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (client.inFlight() > 0 && std::chrono::steady_clock::now() < until) {
            auto t0 = std::chrono::steady_clock::now();
            client.poll();
            auto us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            longest = std::max(longest, us);
            total += us;
            over += us >= 1000;
            ++steps;
            // The rest of the frame: answers pile up until the next tick, as they would.
            std::this_thread::sleep_until(t0 + frame);
        }
    }
    state.counters["longest_step_us"] = longest;
    state.counters["mean_step_us"] = total / double(steps);
    state.counters["steps_over_1ms"] = double(over);
    state.counters["steps_per_batch"] = double(steps) / double(state.iterations());
    state.counters["completed"] = double(completed);
    client.setTransport(nullptr);
    rt::Runtime::get().reset();
    server.stop();
    serving.join();
}
BENCHMARK(BM_Http100LoopbackGets)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
