// The language selector: the popup's fade, the layout of its buttons, the click that changes
// and stores the language and redraws every fitted text, the flags, and a run from the title.
#include <gtest/gtest.h>

#include "driver_steps.h"
#include "game_start.h"
#include "temp_dir.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/HeadlessDriver.h"
#include "app/Program.h"
#include "game/Install.h"
#include "game/LabelClips.h"
#include "library/SelectorSymbols.h"
#include "localization/LanguageList.h"
#include "localization/Localization.h"
#include "localization/LocalizationGAMETITLE.h"
#include "localization/McComboBox.h"
#include "runtime/Device.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "runtime/TextField.h"

namespace fs = std::filesystem;
using localization::LocBtnMc;
using localization::LocLanguage;
using localization::Localization;
using localization::McComboBox;

namespace {

// An engine on the game's tables with the selector's column count and alignment given.
class TableCatalogue : public Localization {
public:
    explicit TableCatalogue(int columns = 2, const std::string& alignment = MENU_ALIGNMENT_LEFT)
        : Localization(columns, alignment) {
        buildCatalogue("LocalizationGAMETITLE");
    }
};

// A missing entry and one that is not a string both read as an empty code.
std::string storedCode() {
    auto v = rt::LocalStore::open("localization")->get("loc");
    return v && v->is_string() ? v->get<std::string>() : "";
}

class Selector : public ::testing::Test {
protected:
    static constexpr double HOLDER_X = 100, HOLDER_Y = 700;

    void SetUp() override {
        dir_ = makeTempDir("loc_selector_");
        rt::setDataRoot(dir_);
        rt::LocalStore::resetAllForTests();
        rt::Runtime::get().reset();
        // The device language is set to German while the store is empty, so catalogues here start
        // in German. The old device goes back in TearDown, since it is shared by the whole
        // process.
        previousDevice_ = rt::device();
        rt::DeviceInfo d = rt::device();
        d.language = "de";
        rt::setDevice(d);
        // The factory has to be in place before a catalogue needs its selector; TearDown replaces
        // it with an empty one.
        McComboBox::install();
    }
    void TearDown() override {
        Localization::setSelectorFactory({});
        rt::Runtime::get().reset();
        rt::setDevice(previousDevice_);
        rt::LocalStore::resetAllForTests();
        rt::setDataRoot({});
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The catalogue's selector, on the stage in a holder at the bottom left.
    McComboBox& placed(Localization& cat) {
        auto holder = std::make_shared<rt::Sprite>();
        holder->setPosition(HOLDER_X, HOLDER_Y);
        rt::stage().addChild(holder);
        // The stage owns the holder and the holder owns the view, so the returned reference stays
        // good while both remain in the tree.
        auto view = cat.mcComboBox();
        holder->addChild(view);
        auto* box = dynamic_cast<McComboBox*>(view.get());
        EXPECT_NE(box, nullptr);
        return *box;
    }
    static void pointAt(const rt::DisplayObject& d) {
        rt::Rect b = d.getBounds(&rt::stage());
        rt::stage().pointerMove(b.x + b.width / 2, b.y + b.height / 2);
    }
    // Over the selector itself (its bounds take in the popup, hidden or not).
    static void pointAt(const McComboBox& box) { pointAt(*box.txt()); }
    // With two columns the popup's top row starts 325 above the holder at y 700, so a pointer at y
    // 100 is clear of it.
    static void pointAway() { rt::stage().pointerMove(1200, 100); }
    static void tick() { rt::Runtime::get().stepFrame(); }
    // Opens the popup with `ticks` frame ticks (1: half faded in), then taps the button.
    static void choose(McComboBox& box, LocBtnMc& btn, int ticks = 2) {
        // The popup reacts to the pointer in the frame step, so at least one tick has to pass
        // before the button can be tapped.
        pointAt(box);
        for (int i = 0; i < ticks; ++i) tick();
        rt::Rect b = btn.getBounds(&rt::stage());
        double x = b.x + b.width / 2, y = b.y + b.height / 2;
        rt::stage().pointerMove(x, y);
        rt::stage().pointerDown(x, y);
        rt::stage().pointerUp(x, y);
    }

    fs::path dir_;
    rt::DeviceInfo previousDevice_;
};

// ---- the fade --------------------------------------------------------------------------------

TEST_F(Selector, ThePopupFadesHalfAnAlphaATickAndHidesOnTheThirdTickAfterThePointerLeft) {
    TableCatalogue cat;
    McComboBox& box = placed(cat);
    struct Row {
        const char* before;  // what the pointer does before the tick
        double alpha;
        bool visible;
        int frame;
    };
    // Alpha moves by 0.5 a tick, held between 0 and 1. Fading out from 1 gives 0.5, then 0 while
    // still visible, and the next tick hides the popup and sets frame 1. From the half-open state
    // one tick reaches 0, so it is hidden on the second.
    const Row rows[] = {
        {"", 0, false, 1},  // never shown: hidden at the first update
        {"over", 0.5, true, 2}, {"", 1, true, 2}, {"", 1, true, 2},
        {"gap", 1, true, 2},  // between the selector and the lowest row: still over it
        {"button", 1, true, 2},
        {"out", 0.5, true, 2}, {"", 0, true, 2}, {"", 0, false, 1}, {"", 0, false, 1},
        {"over", 0.5, true, 2}, {"out", 0, true, 2}, {"", 0, false, 1},
    };
    int n = 0;
    for (const Row& r : rows) {
        std::string what = r.before;
        if (what == "over") pointAt(box);
        if (what == "out") pointAway();
        if (what == "gap") rt::stage().pointerMove(HOLDER_X + 60, HOLDER_Y - 2);
        if (what == "button") pointAt(*box.buttons().front());
        tick();
        SCOPED_TRACE("row " + std::to_string(n++) + " " + what);
        EXPECT_DOUBLE_EQ(r.alpha, box.popup().alpha());
        EXPECT_EQ(r.visible, box.popup().visible());
        EXPECT_EQ(r.frame, box.currentFrame());
        // The button under the pointer is highlighted, the others are not.
        EXPECT_EQ(what == "button" ? 2 : 1, box.buttons().front()->currentFrame());
    }
}

TEST_F(Selector, TheFadeRunsOnlyWhileTheSelectorIsOnTheStageAndShown) {
    TableCatalogue cat;
    McComboBox& box = placed(cat);
    pointAt(box);
    tick();
    ASSERT_DOUBLE_EQ(0.5, box.popup().alpha());
    // While hidden or off the stage, the popup keeps alpha 0.5; it is not reset, so the first tick
    // back on the stage brings it straight to 1.
    box.setVisible(false);
    tick();
    EXPECT_DOUBLE_EQ(0.5, box.popup().alpha());
    box.setVisible(true);
    // These shared pointers keep the holder and the selector alive while the stage no longer owns
    // them.
    auto holder = box.parentShared();
    auto keep = box.self();
    rt::stage().removeChild(holder.get());
    tick();
    EXPECT_DOUBLE_EQ(0.5, box.popup().alpha());
    rt::stage().addChild(holder);
    tick();
    EXPECT_DOUBLE_EQ(1, box.popup().alpha());
}

// ---- the layout ------------------------------------------------------------------------------

TEST_F(Selector, ButtonsFillRowsUpwardsInListOrder) {
    const double w = library::SelectorSymbols::BUTTON_WIDTH;
    struct Row {
        int columns;
        const char* alignment;
        int index;
        double x, y;
    };
    // The column is index % columns and the row index / columns; y is -26 - 23 * row. With 2
    // columns, index 25 is in column 1 of row 12, at -26 - 276 = -302. Left alignment starts at 0,
    // centring at (150 - columns * width) / 2, so a row wider than 150 starts left of 0.
    const Row rows[] = {
        {2, Localization::MENU_ALIGNMENT_LEFT, 0, 0, -26},
        {2, Localization::MENU_ALIGNMENT_LEFT, 1, w, -26},
        {2, Localization::MENU_ALIGNMENT_LEFT, 2, 0, -49},
        {2, Localization::MENU_ALIGNMENT_LEFT, 25, w, -302},
        {2, Localization::MENU_ALIGNMENT_LEFT, 26, 0, -325},  // Czech alone on the top row
        {3, Localization::MENU_ALIGNMENT_CENTER, 0, (150 - 3 * w) / 2, -26},
        {3, Localization::MENU_ALIGNMENT_CENTER, 5, (150 - 3 * w) / 2 + 2 * w, -49},
        {3, Localization::MENU_ALIGNMENT_CENTER, 26, (150 - 3 * w) / 2 + 2 * w, -210},
        {1, Localization::MENU_ALIGNMENT_CENTER, 3, (150 - w) / 2, -95},
        {1, Localization::MENU_ALIGNMENT_LEFT, 3, 0, -95},
    };
    for (const Row& r : rows) {
        Localization::setSelectorFactory({});
        McComboBox::install();
        TableCatalogue cat(r.columns, r.alignment);
        auto* box = dynamic_cast<McComboBox*>(cat.selector());
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(localization::LANGUAGE_LIST.size(), box->buttons().size());
        SCOPED_TRACE(std::to_string(r.columns) + " " + r.alignment + " #" + std::to_string(r.index));
        const LocBtnMc& btn = *box->buttons()[size_t(r.index)];
        EXPECT_EQ(localization::LANGUAGE_LIST[size_t(r.index)].iconLabel, btn.lang->iconLabel);
        EXPECT_DOUBLE_EQ(r.x, btn.x());
        EXPECT_DOUBLE_EQ(r.y, btn.y());
        // Each button goes in beneath the ones before it.
        EXPECT_EQ(&box->popup(), btn.parent());
        // With 27 buttons the first is child 26 and the last is child 0.
        EXPECT_EQ(int(box->buttons().size()) - 1 - r.index, box->popup().getChildIndex(&btn));
    }
}

// ---- choosing --------------------------------------------------------------------------------

TEST_F(Selector, EveryLanguageIsReachableAndEachClickStoresItAndRedrawsEveryFittedText) {
    TableCatalogue cat;
    McComboBox& box = placed(cat);
    auto play = std::make_shared<rt::TextField>();
    play->setBoxSize(300, 80);
    play->setTextFormat([] { rt::TextFormat f; f.size = 30; return f; }());
    rt::stage().addChild(play);
    // locText registers the field with the engine, which is what makes later choices redraw it
    // without another call.
    cat.locText(play, "IDS_TR_PLAY", 2);
    tick();
    ASSERT_EQ("de", cat.currentLanguage()->iconLabel);

    int n = 0;
    for (const auto& btnPtr : box.buttons()) {
        LocBtnMc& btn = *btnPtr;
        SCOPED_TRACE(btn.lang->iconLabel);
        // Every other choice is made while the popup is still fading in.
        choose(box, btn, n++ % 2 ? 1 : 2);
        // Compared by address: button and engine share one language object.
        EXPECT_EQ(btn.lang, cat.currentLanguage());
        EXPECT_EQ(btn.lang->short_, storedCode());
        // No line breaks are removed here, so this also needs the text to fit unwrapped in the 300
        // by 80 box in all languages.
        EXPECT_EQ(cat.getTxt("IDS_TR_PLAY").value_or(""), play->text());
        EXPECT_EQ(Localization::applyCase(btn.lang->long_, Localization::CASE_UP), box.txt()->text());
        EXPECT_EQ(btn.lang->iconLabel, box.flag()->currentFrameLabel());
        // Closed at once, in the frame of the click.
        EXPECT_DOUBLE_EQ(0, box.popup().alpha());
        EXPECT_FALSE(box.popup().visible());
        EXPECT_FALSE(box.showFlag());
        // The click hides the popup at once, but the selector's own frame is checked for 1 only
        // after the next tick.
        tick();
        EXPECT_EQ(1, box.currentFrame());
    }
}

TEST_F(Selector, TheButtonNamesAreFittedAgainWithEachLanguagesSizeOffset) {
    TableCatalogue cat;
    McComboBox& box = placed(cat);
    tick();
    // The names are fitted when the popup first opens, not before (no font searches at start).
    EXPECT_EQ("", box.buttonOf("de")->txt()->text());
    pointAt(box);
    tick();
    EXPECT_EQ("deutsch", box.buttonOf("de")->txt()->text());
    auto sizeOf = [&](const char* label) { return box.buttonOf(label)->txt()->getTextFormat().size.value_or(0); };
    // Sizes under German, which has no offset, serve as the base for the comparisons below.
    const double de = sizeOf("de"), nameDe = box.txt()->getTextFormat().size.value_or(0);
    choose(box, *box.buttonOf("sv"));  // Swedish: 2 points less
    EXPECT_DOUBLE_EQ(de - 2, sizeOf("de"));
    // French gives the base less 1 and not less 3, so the offset is taken from the recorded size
    // and not from what Swedish left behind.
    choose(box, *box.buttonOf("fr"));  // French: 1 point less
    EXPECT_DOUBLE_EQ(de - 1, sizeOf("de"));
    choose(box, *box.buttonOf("de"));
    EXPECT_DOUBLE_EQ(de, sizeOf("de"));
    EXPECT_DOUBLE_EQ(nameDe, box.txt()->getTextFormat().size.value_or(0));
    // Every name fits its button on one line.
    for (const auto& b : box.buttons()) {
        SCOPED_TRACE(b->lang->iconLabel);
        EXPECT_EQ(1, b->txt()->numLines());
        EXPECT_LE(b->txt()->textWidth(), b->txt()->boxWidth());
        EXPECT_EQ(b->lang->long_, b->txt()->text());
    }
}

TEST_F(Selector, ChoosingTheCurrentLanguageChangesToItAgain) {
    TableCatalogue cat;
    McComboBox& box = placed(cat);
    int changes = 0;
    cat.changeLangEvent = [&] { ++changes; };
    // A different code in the store shows below that the click writes it again even though German
    // is already current.
    rt::LocalStore::open("localization")->set("loc", "XX");
    choose(box, *box.buttonOf("de"));
    EXPECT_EQ(1, changes);
    EXPECT_EQ("DE", storedCode());
    EXPECT_EQ("DEUTSCH", box.txt()->text());
}

TEST_F(Selector, TheTwoEnglishRowsShowOneNameAndDifferByTheirFlags) {
    TableCatalogue cat;
    McComboBox& box = placed(cat);
    LocBtnMc& us = *box.buttonOf("en_us");
    LocBtnMc& uk = *box.buttonOf("en_uk");
    EXPECT_EQ(us.txt()->text(), uk.txt()->text());
    EXPECT_EQ("en_us", us.flag()->currentFrameLabel());
    EXPECT_EQ("en_uk", uk.flag()->currentFrameLabel());
    // The flag follows the row's icon label, so the two stay apart even where the name is the
    // same.
    choose(box, us);
    EXPECT_EQ("en_us", box.flag()->currentFrameLabel());
    choose(box, uk);
    EXPECT_EQ("en_uk", box.flag()->currentFrameLabel());
    EXPECT_EQ("ENGLISH", box.txt()->text());
}

// ---- flags, INS, the engine's end ------------------------------------------------------------

TEST_F(Selector, TheFlagClipHasAFrameForEveryLanguageAndTheFallback) {
    // The clip is created by name from the registry, so the symbols have to be registered first.
    library::registerSelectorSymbols();
    auto flag = rt::ClassRegistry::createAs<rt::MovieClip>(library::SelectorSymbols::FLAG);
    ASSERT_NE(flag, nullptr);
    // 27 languages and the fallback "gg".
    EXPECT_EQ(28, flag->totalFrames());
    std::vector<std::string> labels;
    for (const auto& row : localization::LANGUAGE_LIST) labels.push_back(row.iconLabel);
    labels.push_back("gg");
    for (const auto& label : labels) {
        SCOPED_TRACE(label);
        flag->gotoAndStop(label);
        EXPECT_EQ(label, flag->currentFrameLabel());
        // Each frame shows its own flag art, 36 x 24.
        ASSERT_EQ(1, flag->numChildren());
        EXPECT_NEAR(36, flag->width(), 0.5);
        EXPECT_NEAR(24, flag->height(), 0.5);
    }
}

TEST_F(Selector, ALanguageWithoutAFlagShowsTheFallbackAndIsLoggedTheSelectorsFlagStays) {
    TableCatalogue cat;
    McComboBox& box = placed(cat);
    std::vector<std::string> lines;
    // setLogSink hands back the old sink. It must be restored before lines goes out of scope,
    // since the lambda holds a reference to it.
    auto previous = rt::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    LocLanguage nowhere("", "xx_nowhere", "XX", "nowhere");
    box.addLang(nowhere);
    box.redrawChosenLang(nowhere);
    rt::setLogSink(previous);
    LocBtnMc* btn = box.buttonOf("xx_nowhere");
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ("gg", btn->flag()->currentFrameLabel());
    // Two calls met the missing flag, but one line is logged. The new button falls back to "gg";
    // the selector's own flag keeps German while its name changes.
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("xx_nowhere"));
    EXPECT_EQ("de", box.flag()->currentFrameLabel());
    EXPECT_EQ("NOWHERE", box.txt()->text());
}

TEST_F(Selector, INSIsTheSelectorOnceItHoldsTwoButtons) {
    TableCatalogue cat;
    // This box starts without buttons, so INS can be watched through none, one and two.
    auto box = McComboBox::make(cat, {}, 2, Localization::MENU_ALIGNMENT_LEFT);
    EXPECT_EQ(nullptr, McComboBox::INS());
    box->addLang(*cat.languages()[0]);
    EXPECT_EQ(nullptr, McComboBox::INS());
    box->addLang(*cat.languages()[1]);
    EXPECT_EQ(box.get(), McComboBox::INS());
}

TEST_F(Selector, ASelectorThatOutlivesItsEngineChangesNothing) {
    std::shared_ptr<rt::DisplayObject> view;
    LocBtnMc* ja = nullptr;
    {
        TableCatalogue cat;
        placed(cat);
        // The view is held past the engine's scope. It keeps the buttons alive, so the plain
        // pointer ja stays valid as well.
        view = cat.mcComboBox();
        ja = dynamic_cast<McComboBox&>(*view).buttonOf("ja");
    }
    auto& box = dynamic_cast<McComboBox&>(*view);
    ASSERT_NE(ja, nullptr);
    EXPECT_EQ(nullptr, ja->lang);  // the engine's languages went with it
    // The button's language is null by now. The tap still closes the popup but changes no text,
    // and redrawChosenLang below leaves the name as it was.
    choose(box, *ja);
    EXPECT_FALSE(box.popup().visible());
    LocLanguage other("", "ja", "JA", "nihongo");
    box.redrawChosenLang(other);
    EXPECT_EQ("DEUTSCH", box.txt()->text());
}

// ---- from the title --------------------------------------------------------------------------

class TitleSelector : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir_ = makeTempDir("tardimo_title_selector_");
        // The catalogue is dropped and the store emptied before the game starts, so that the
        // catalogue is built anew for this test's data folder.
        localization::LocalizationGAMETITLE::resetForTests();
        rt::LocalStore::resetAllForTests();
        startGame(dataDir_);
    }
    void TearDown() override {
        // The runtime goes first, taking the title's clips off the stage before the catalogue
        // behind their texts is dropped.
        rt::Runtime::get().reset();
        Localization::setSelectorFactory({});
        localization::LocalizationGAMETITLE::resetForTests();
        rt::LocalStore::resetAllForTests();
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }
    // Returns an empty string when the steps ran without an error.
    std::string run(const std::string& steps) { return stepsError(steps); }
    fs::path dataDir_;
};

TEST_F(TitleSelector, TheTitlesSelectorSwitchesTheLanguageAndThePlayLabelFollows) {
    ASSERT_EQ("", run("screen 2; wait 3"));
    // INS is null until the selector has two buttons, so this also shows that it was filled.
    auto* box = McComboBox::INS();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->onStage());
    auto* holder = dynamic_cast<game::LanguageHolder*>(box->parent());
    ASSERT_NE(holder, nullptr);
    auto cat = localization::LocalizationGAMETITLE::INS();
    auto* play = dynamic_cast<rt::TextField*>(app::findByPath("play_btn.lbl.txt"));
    ASSERT_NE(play, nullptr);
    // Fitting turns spaces into line breaks, so these go back to spaces before the comparison with
    // the table's text.
    auto flat = [](std::string t) {
        for (char& c : t)
            if (c == '\n') c = ' ';
        return t;
    };
    for (const char* label : {"ja", "ar", "hi", "th", "en_us"}) {
        SCOPED_TRACE(label);
        // Buttons are found as lang_ plus the icon label. The wait between the taps lets the popup
        // open first.
        ASSERT_EQ("", run(std::string("tap mcComboBox.txt; wait 2; tap lang_") + label + "; wait 1"));
        EXPECT_EQ(label, cat->currentLanguage()->iconLabel);
        // The label is filled in upper case, so the table's text is raised the same way; scripts
        // without case come through unchanged.
        EXPECT_EQ(Localization::applyCase(cat->getTxt("IDS_TR_PLAY").value_or(""), Localization::CASE_UP), flat(play->text()));
        EXPECT_FALSE(box->popup().visible());
    }
}

}  // namespace
