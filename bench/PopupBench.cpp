// The popup engine: a 64 KiB popup data text parsed with its first popup of 40 elements
// built (goal: under 2 ms), and one frame pass over the onEf lists of 20 elements (goal:
// under 50 microseconds).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "privacy/CtrlEU.h"
#include "privacy/elements/TalPopup.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"

namespace {

namespace fs = std::filesystem;

class Engine {
public:
    Engine() {
        root_ = fs::temp_directory_path() / ("popup_bench_" + std::to_string(::getpid()));
        rt::setDataRoot(root_);
        rt::LocalStore::resetAllForTests();
        rt::Runtime::get().reset();
        previous_ = rt::setLogSink([](std::string_view) {});
        engine = privacy::CtrlEU::make(false);
        rt::stage().addChild(engine);
    }
    ~Engine() {
        engine.reset();
        rt::Runtime::get().reset();
        rt::LocalStore::resetAllForTests();
        rt::setDataRoot({});
        rt::setLogSink(previous_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::shared_ptr<privacy::CtrlEU> engine;

private:
    fs::path root_;
    rt::LogSink previous_;
};

// One element of each kind in turn, with the attributes a consent popup gives them.
std::string element(int i) {
    std::string n = std::to_string(i);
    std::string pos = " x:'" + std::to_string(-400 + (i % 8) * 100) + "' y:'" + std::to_string(-300 + (i / 8) * 120) + "'";
    switch (i % 5) {
        case 0: return " ctrl_" + n + ":{" + pos + " onEf:'if(btn_1.clicked==true)[int_seen=1;];' }";
        case 1: return " btn_" + n + ":{" + pos + " text:'OK' textSize:'30' color:'#B8F5B0' onPress:'int_agree=1; goto=game;' }";
        case 2: return " txt_" + n + ":{" + pos + " textSize:'26' align:'center' color:'0x5A3A00' width:'300' height:'40' text:'Hello there' }";
        case 3: return " pic_" + n + ":{" + pos + " defPic:'BmpBgDark' width:'80' height:'60' color:'#FF9715' }";
        default: return " vec_" + n + ":{" + pos + " defPic:'VecBgBlue' width:'90' height:'60' }";
    }
}

std::string dataText(std::size_t bytes, int elements) {
    std::string head = "btnMainConsent.scaleX:'0', onStart:'int_callback=null; int_iba=0; int_coppa=1; str_country=str_EU;'";
    std::string first = " first:{";
    for (int i = 0; i < elements; ++i) first += element(i);
    first += " }";
    // Further popups fill the text to its size; only the first one is built.
    std::string rest;
    for (int p = 0; head.size() + first.size() + rest.size() + 40 < bytes; ++p) {
        rest += " more" + std::to_string(p) + ":{";
        for (int i = 0; i < 10; ++i) rest += element(i);
        rest += " }";
    }
    std::string text = head + " popup_group:{" + first + rest + " }";
    return text;
}

void BM_ParseAndBuildPopup(benchmark::State& state) {
    Engine e;
    const std::string text = dataText(64 * 1024, 40);
    for (auto _ : state) {
        e.engine->parse(text);
        state.PauseTiming();
        if (e.engine->curPopUp->numChildren() != 40) state.SkipWithError("the popup was not built");
        rt::Runtime::get().stepFrame();  // frees the popup replaced by this parse
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ParseAndBuildPopup)->Unit(benchmark::kMillisecond);

void BM_FramePass20Elements(benchmark::State& state) {
    Engine e;
    std::string text = "popup_group:{ p:{";
    for (int i = 0; i < 20; ++i)
        text += " ctrl_" + std::to_string(i) + ":{ onEf:'if(ctrl_" + std::to_string(i) +
                ".clicked==true)[int_pressed=1;]; if(int_age>=16)[int_adult=1;];' }";
    text += " } }";
    e.engine->parse(text);
    for (auto _ : state) e.engine->enterFramePass();
}
BENCHMARK(BM_FramePass20Elements)->Unit(benchmark::kMicrosecond);

}  // namespace
