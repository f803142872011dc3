// A language change that fills again every text field of the game's eight screens: the
// label clips of the text buttons, the preloader texts and the selector's name fields,
// about 60 fields in all, with the game's own tables.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "localization/LanguageList.h"
#include "localization/LocalizationGAMETITLE.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"
#include "runtime/TextField.h"

namespace {

using localization::LocalizationGAMETITLE;
namespace fs = std::filesystem;

struct Label {
    const char* key;
    int lines;
    double w, h, size;
    int count;  // instances over the eight screens
};

// The text buttons' label fields (case "caseUp") and the preloader's texts.
const Label kLabels[] = {
    {LocalizationGAMETITLE::IDS_TR_PLAY, 2, 170, 62, 34, 2},
    {LocalizationGAMETITLE::IDS_TR_NEXT, 2, 130, 48, 28, 8},
    {LocalizationGAMETITLE::IDS_TR_NEXT, 2, 130, 48, 28, 4},
    {LocalizationGAMETITLE::IDS_TR_MORE_GAMES, 3, 120, 70, 24, 6},
    {LocalizationGAMETITLE::IDS_TR_RESET, 2, 110, 44, 26, 3},
    {LocalizationGAMETITLE::IDS_TR_SHOW, 2, 120, 44, 26, 3},
    {LocalizationGAMETITLE::IDS_TR_REPLAY, 1, 140, 44, 28, 2},
    {LocalizationGAMETITLE::IDS_TR_LOADING, 1, 300, 40, 30, 1},
    {LocalizationGAMETITLE::IDS_TR_PLEASE_WAIT, 1, 300, 32, 22, 2},
};

class Screens {
public:
    Screens() {
        root_ = fs::temp_directory_path() / ("loc_bench_" + std::to_string(::getpid()));
        rt::setDataRoot(root_);
        rt::LocalStore::resetAllForTests();
        rt::Runtime::get().reset();
        previousSink_ = rt::setLogSink([](std::string_view) {});
        LocalizationGAMETITLE::resetForTests();
        cat_ = LocalizationGAMETITLE::INS();
        auto& stage = rt::Runtime::get().stage();
        double y = 0;
        for (const Label& l : kLabels) {
            for (int i = 0; i < l.count; ++i) {
                auto tf = makeField(l.w, l.h, l.size, y += 7);
                stage.addChild(tf);
                cat_->locText(tf, l.key, l.lines, true, LocalizationGAMETITLE::CASE_UP);
                fields_.push_back(tf);
            }
        }
        // The selector's name fields: one per language (start size 12) and its own (20).
        for (const auto& row : localization::LANGUAGE_LIST) {
            auto tf = makeField(66, 18, 12, y += 3);
            stage.addChild(tf);
            cat_->writeInArea(tf, row.longName, 1, 12);
            fields_.push_back(tf);
        }
        auto name = makeField(110, 30, 20, 0);
        cat_->writeInArea(name, "ENGLISH", 1, 20);
        fields_.push_back(name);
    }
    ~Screens() {
        fields_.clear();
        cat_.reset();
        LocalizationGAMETITLE::resetForTests();
        rt::LocalStore::resetAllForTests();
        rt::setDataRoot({});
        rt::Runtime::get().reset();
        rt::setLogSink(previousSink_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void changeTo(const char* code) {
        rt::LocalStore::open("localization")->set("loc", code);
        cat_->loadCookiesOrUseOSlangOrSetDefault();
    }
    LocalizationGAMETITLE& catalogue() { return *cat_; }
    std::size_t fieldCount() const { return fields_.size(); }

private:
    static std::shared_ptr<rt::TextField> makeField(double w, double h, double size, double y) {
        auto tf = std::make_shared<rt::TextField>();
        tf->setBoxSize(w, h);
        rt::TextFormat f;
        f.size = size;
        f.align = "center";
        tf->setTextFormat(f);
        tf->setY(y);
        return tf;
    }

    fs::path root_;
    rt::LogSink previousSink_;
    std::shared_ptr<LocalizationGAMETITLE> cat_;
    std::vector<std::shared_ptr<rt::TextField>> fields_;
};

// Codes that reach every kind of script of the tables.
const char* const kCodes[] = {"DE", "RU", "FR", "JA", "AR", "TH", "HI", "KO", "ZH", "SV", "PL", "CS"};
constexpr int kCodeCount = int(std::size(kCodes));

// A language change as the selector makes it: store and flush the code, parse the table,
// fill every field again. The measured widths of earlier fits are reused.
void BM_LanguageChange(benchmark::State& state) {
    Screens screens;
    for (int i = 0; i < kCodeCount; ++i) screens.changeTo(kCodes[i]);
    int i = 0;
    for (auto _ : state) screens.changeTo(kCodes[i++ % kCodeCount]);
    state.counters["fields"] = double(screens.fieldCount());
}
BENCHMARK(BM_LanguageChange)->Unit(benchmark::kMillisecond);

// The same with nothing remembered of earlier fits: every width measured afresh.
void BM_LanguageChangeFirstFits(benchmark::State& state) {
    Screens screens;
    int i = 0;
    for (auto _ : state) {
        screens.catalogue().clearMeasureMemo();
        screens.changeTo(kCodes[i++ % kCodeCount]);
    }
    state.counters["fields"] = double(screens.fieldCount());
}
BENCHMARK(BM_LanguageChangeFirstFits)->Unit(benchmark::kMillisecond);

// Filling every field again in the current language (what reading mcComboBox does).
void BM_RefitAllFields(benchmark::State& state) {
    Screens screens;
    screens.changeTo("DE");
    for (auto _ : state) screens.catalogue().redrawTextFieldsText();
    state.counters["fields"] = double(screens.fieldCount());
}
BENCHMARK(BM_RefitAllFields)->Unit(benchmark::kMillisecond);


// The same with nothing remembered of earlier fits.
void BM_RefitAllFieldsFirstFits(benchmark::State& state) {
    Screens screens;
    screens.changeTo("DE");
    for (auto _ : state) {
        screens.catalogue().clearMeasureMemo();
        screens.catalogue().redrawTextFieldsText();
    }
    state.counters["fields"] = double(screens.fieldCount());
}
BENCHMARK(BM_RefitAllFieldsFirstFits)->Unit(benchmark::kMillisecond);

}  // namespace
