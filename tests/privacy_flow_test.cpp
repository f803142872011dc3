// The sample consent flow end to end: loaded from its file, run headless with scripted taps
// to its goto=game, the answers in the store, surviving a restart through talEU.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/HeadlessDriver.h"
#include "library/Library.h"
#include "privacy/CtrlEU.h"
#include "privacy/elements/TalEf.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "runtime/TextField.h"
#include "privacy_fixture.h"
#include "driver_steps.h"

namespace {

using privacy::CtrlEU;
namespace fs = std::filesystem;

std::string flowText() {
    std::ifstream in(library::assetPath("services/consent/popup-data.txt"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class PrivacyFlow : public PrivacyRuntimeTest {
protected:
    PrivacyFlow() : PrivacyRuntimeTest("tardimo-flow-") {}
    // As the privacy facade sets the engine up on the 1280 x 768 canvas.
    void start() {
        engine_ = CtrlEU::make(true);
        rt::stage().addChild(engine_);
        engine_->setPosition(640, 384);
        engine_->aspectStageWH = 1280.0 / 768;
        engine_->hooks.allFormsClosed = [this] { ++closed_; };
        engine_->hooks.showPrivacy = [this] { ++privacyShown_; };
    }
    void run(const std::string& script) { ASSERT_TRUE(playSteps(script)); }
    std::string text(const std::string& path) {
        auto* tf = dynamic_cast<rt::TextField*>(app::findByPath(path));
        return tf ? tf->text() : "(none)";
    }
    int store(const char* name) { return engine_->getVal(name).toInt32(); }
    // The answer button of the parental task that shows the right result.
    std::string rightAnswer() {
        auto result = rt::getPath(*engine_->element("prtask_task"), "result");
        if (!result) return "";
        for (int i = 0; i < 6; ++i) {
            std::string b = "prtask_task.mc.b" + std::to_string(i);
            if (text(b + ".txt") == result->toString()) return b;
        }
        return "";
    }
    // Screenshots of the popups; TARDIMO_FLOW_SHOTS names a folder that keeps them for a look.
    void shot(const std::string& name) {
        const char* keep = std::getenv("TARDIMO_FLOW_SHOTS");
        fs::path folder = keep && *keep ? fs::path(keep) : data_;
        run("shot " + (folder / (name + ".png")).string());
    }

    int closed_ = 0, privacyShown_ = 0;
};

TEST_F(PrivacyFlow, ChildWithKeypadAndParentalTaskThenRestart) {
    const std::string flow = flowText();
    start();
    engine_->parse(flow);
    ASSERT_EQ(engine_->currentPopup(), "age");
    shot("age");
    run("tap txt_keys.btn");
    ASSERT_EQ(engine_->currentPopup(), "agekeys");
    run("tap agebtns9_keys.mc.b7; tap btn_ok");
    ASSERT_EQ(engine_->currentPopup(), "parents");
    EXPECT_EQ(store("int_age"), 7);
    shot("parents");
    std::string answer = rightAnswer();
    ASSERT_FALSE(answer.empty());
    run("tap " + answer + "; wait 1");
    ASSERT_EQ(engine_->currentPopup(), "consent");
    EXPECT_EQ(store("int_parental_check"), 1);
    shot("consent");
    run("tap txt_link.btn");
    EXPECT_EQ(privacyShown_, 1);
    EXPECT_EQ(engine_->currentPopup(), "consent");  // the popup stays beneath the privacy text
    run("tap btn_accept");
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(engine_->currentPopup(), "");
    EXPECT_EQ(engine_->curPopUp->numChildren(), 0);
    EXPECT_EQ(store("int_agree"), 1);
    EXPECT_EQ(store("int_coppa"), 1);  // a child: the child flags stay
    EXPECT_EQ(store("int_callback"), 1);

    // A restart: the answers and the data come back from talEU.
    engine_.reset();
    rt::LocalStore::flushAll();
    rt::LocalStore::resetAllForTests();
    rt::Runtime::get().reset();
    closed_ = 0;
    start();
    EXPECT_EQ(store("int_agree"), 1);
    EXPECT_EQ(store("int_age"), 7);
    EXPECT_EQ(store("int_parental_check"), 1);
    EXPECT_EQ(engine_->getVal("str_country").toString(), "EU");
    EXPECT_EQ(engine_->defaultSettingsData, flow);
    // Agreed: re-applying the kept data runs its head but shows no popup.
    engine_->parse(engine_->defaultSettingsData);
    EXPECT_EQ(engine_->currentPopup(), "");
    EXPECT_EQ(store("int_agree"), 1);
}

TEST_F(PrivacyFlow, AdultWithScrollerDeclines) {
    start();
    engine_->parse(flowText());
    run("tap btn_ok");  // no year chosen yet: the hint shows, the popup stays
    EXPECT_EQ(engine_->currentPopup(), "age");
    EXPECT_TRUE(engine_->element("txt_hint")->visible());
    run("tap scroll_year.mc.btnUp; tap btn_ok");
    ASSERT_EQ(engine_->currentPopup(), "consent");
    EXPECT_EQ(store("int_age"), 18);
    run("tap btn_decline");
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(store("int_agree"), 0);
    EXPECT_EQ(store("int_iba"), 0);
}

TEST_F(PrivacyFlow, WrongAnswersEndInTheFailedPopup) {
    start();
    engine_->parse(flowText());
    run("tap txt_keys.btn; tap agebtns9_keys.mc.b6; tap btn_ok");
    ASSERT_EQ(engine_->currentPopup(), "parents");
    for (int round = 0; round < 2 && engine_->currentPopup() == "parents"; ++round) {
        std::string right = rightAnswer();
        std::string wrong;
        for (int i = 0; i < 6 && wrong.empty(); ++i) {
            std::string b = "prtask_task.mc.b" + std::to_string(i);
            if (b != right && text(b + ".txt") != text(right + ".txt")) wrong = b;
        }
        ASSERT_FALSE(wrong.empty());
        run("tap " + wrong + "; wait 1");
    }
    EXPECT_EQ(engine_->currentPopup(), "failed");
    run("tap btn_ok");
    EXPECT_EQ(engine_->currentPopup(), "parents");
    EXPECT_TRUE(engine_->getVal("int_agree").isNone());
}

}  // namespace
