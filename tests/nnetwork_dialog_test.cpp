// The no-network dialog: the lookup by name, centring, the buttons, no stacking, the texts.
#include <gtest/gtest.h>

#include "extensions_fixture.h"
#include "localization/LocalizationGAMETITLE.h"
#include "nnetwork/NNetwork.h"
#include "runtime/Registry.h"
#include "runtime/TextField.h"

namespace {

using nnetwork::NNetwork;

// Each test starts with NNetwork reset and its class registered by name, so that a request can
// find it. Teardown also drops any translation class a test added, so neither a dialog nor a fake
// reaches the next test.
class NNetworkTest : public ExtensionTest {
protected:
    // The reset must come before the registration because it drops the registered class:
    // WithoutTheClassNothingIsShown calls it alone and then finds the class unavailable.
    void SetUp() override {
        ExtensionTest::SetUp();
        NNetwork::resetForTests();
        NNetwork::registerByName();
    }
    void TearDown() override {
        NNetwork::resetForTests();
        rt::ServiceRegistry::remove(nnetwork::ITranslateClass::CLASS_NAME);
        ExtensionTest::TearDown();
    }
    static std::shared_ptr<rt::Stage> stage() { return rt::Runtime::get().stageShared(); }
    // Counts direct children of the stage only, each comparison adding 0 or 1. A closed dialog
    // that a test still holds is therefore not counted.
    static int dialogsUp() {
        int n = 0;
        for (auto& c : stage()->children()) n += c->symbolName() == "NNetworkDialogMc";
        return n;
    }
    // Sends the event straight to the button without going through the stage, so it also works on
    // a dialog that has been closed. The button must exist, as the lookup is not checked.
    static void press(rt::DisplayObjectContainer& dialog, const char* button) {
        rt::MouseEvent e(rt::MouseEvent::MOUSE_DOWN, true);
        dialog.getChildByName(button)->dispatchEvent(e);
    }
    static rt::TextField* message(NNetwork& n) { return n.dialog()->child<rt::TextField>("text_label"); }
};

TEST_F(NNetworkTest, ARequestShowsTheDialogCentredOnTop) {
    // With another child already on the stage, being last in the child list shows that the dialog
    // is on top and not merely alone.
    stage()->addChild(std::make_shared<rt::Sprite>());
    ASSERT_TRUE(NNetwork::request(stage()));
    auto dlg = NNetwork::INS()->dialog();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg.get(), stage()->getChildAt(stage()->numChildren() - 1));
    // On the 1280 by 768 stage a dialog 600 wide would sit at x = (1280 - 600) / 2 = 340.
    EXPECT_NEAR((1280 - dlg->width()) / 2, dlg->x(), 1e-9);
    EXPECT_NEAR((768 - dlg->height()) / 2, dlg->y(), 1e-9);
    for (const char* name : {"text_label", "closeBtn", "okBtn"}) EXPECT_TRUE(dlg->getChildByName(name)) << name;
    EXPECT_TRUE(dlg->child<rt::DisplayObjectContainer>("okBtn")->child<rt::TextField>("ok_label"));
}

TEST_F(NNetworkTest, WithoutTheClassNothingIsShown) {
    NNetwork::resetForTests();
    EXPECT_FALSE(NNetwork::available());
    EXPECT_FALSE(NNetwork::request(stage()));
    EXPECT_EQ(0, dialogsUp());
}

TEST_F(NNetworkTest, EitherButtonClosesAndAPressWhenClosedDoesNothing) {
    for (const char* button : {"closeBtn", "okBtn"}) {
        NNetwork::request(stage());
        // Holding the dialog here allows a second press after closing has taken it off the stage.
        auto dlg = NNetwork::INS()->dialog();
        press(*dlg, button);
        EXPECT_EQ(0, dialogsUp()) << button;
        press(*dlg, button);
        NNetwork::INS()->closeDialog();
        EXPECT_EQ(0, dialogsUp()) << button;
    }
}

TEST_F(NNetworkTest, ASecondRequestReusesTheDialogThatIsUp) {
    NNetwork::request(stage());
    // INS() must be read again after a request, since each request here puts a new holder in place
    // while the dialog itself may be shared.
    auto first = NNetwork::INS();
    // Covers the dialog, so the second request has to move it up again to pass the check below.
    stage()->addChild(std::make_shared<rt::Sprite>());
    NNetwork::request(stage());
    auto second = NNetwork::INS();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->dialog(), second->dialog());
    EXPECT_EQ(1, dialogsUp());
    EXPECT_EQ(second->dialog().get(), stage()->getChildAt(stage()->numChildren() - 1)) << "brought on top again";
    // The first holder's dialog is the one up: its button closes it.
    press(*first->dialog(), "okBtn");
    EXPECT_EQ(0, dialogsUp());
    // Once closed, the next request makes a fresh dialog.
    NNetwork::request(stage());
    EXPECT_NE(first->dialog(), NNetwork::INS()->dialog());
    EXPECT_EQ(1, dialogsUp());
    press(*NNetwork::INS()->dialog(), "closeBtn");
    EXPECT_EQ(0, dialogsUp());
}

TEST_F(NNetworkTest, TheArtShowsTheCatalogueTextInTheLanguage) {
    localization::LocalizationGAMETITLE::resetForTests();
    localization::LocalizationGAMETITLE::registerByName();
    auto loc = localization::LocalizationGAMETITLE::INS();
    // The language is settled before the request, so the catalogue and the dialog's text field can
    // be compared in the same language.
    loc->loadCookiesOrUseOSlangOrSetDefault();
    NNetwork::request(stage());
    EXPECT_EQ(loc->getTxt("IDS_TR_NETWORK_CONNECTION_FAILED").value_or("?"), message(*NNetwork::INS())->text());
    // The fixture's teardown does not reset the catalogue, so the test does it here.
    localization::LocalizationGAMETITLE::resetForTests();
}

struct FakeTranslation : nnetwork::ITranslateClass {
    std::map<std::string, std::string> texts;
    std::vector<std::string> fitted;
    // Looks before indexing, so asking for an unknown key yields an empty text without adding an
    // entry.
    std::string getTxt(const std::string& key) override { return texts.count(key) ? texts[key] : ""; }
    void locText(const std::shared_ptr<rt::TextField>& field, const std::string& key, int maxLine, bool,
                 const std::string& toCase) override {
        // Notes the call as one string, for example "ok_label IDS_TR_OK 1 caseUp". The case is
        // only recorded and not applied to the text.
        fitted.push_back(field->name + " " + key + " " + std::to_string(maxLine) + " " + toCase);
        field->setText(texts[key]);
    }
};

TEST_F(NNetworkTest, ATranslationClassFitsItsTextsAndEmptyTextsKeepTheArt) {
    auto tr = std::make_shared<FakeTranslation>();
    // The factory hands out the same object the test holds, so texts filled in later are seen by
    // the next request.
    rt::ServiceRegistry::add<nnetwork::ITranslateClass>(nnetwork::ITranslateClass::CLASS_NAME, [tr] { return tr; });
    NNetwork::request(stage());
    const std::string art = message(*NNetwork::INS())->text();
    EXPECT_FALSE(art.empty());
    EXPECT_TRUE(tr->fitted.empty());
    // The dialog must be closed first, otherwise the next request would reuse the one showing the
    // art's text.
    press(*NNetwork::INS()->dialog(), "okBtn");
    tr->texts = {{"IDS_TR_NETWORK_CONNECTION_FAILED", "KEIN NETZ"}, {"IDS_TR_OK", "JA"}};
    NNetwork::request(stage());
    EXPECT_EQ((std::vector<std::string>{"text_label IDS_TR_NETWORK_CONNECTION_FAILED 5 caseUp", "ok_label IDS_TR_OK 1 caseUp"}),
              tr->fitted);
    EXPECT_EQ("KEIN NETZ", message(*NNetwork::INS())->text());
}

// Taps at the middle of the buttons' drawn bounds reach them.
TEST_F(NNetworkTest, TapsOnTheStageReachTheButtons) {
    auto& st = rt::Runtime::get().stage();
    for (const char* button : {"closeBtn", "okBtn"}) {
        NNetwork::request(stage());
        // The bounds are taken in stage coordinates and kept by value, so the release can use them
        // after the press may have closed the dialog.
        rt::Rect b = NNetwork::INS()->dialog()->getChildByName(button)->getBounds(&st);
        EXPECT_LT(b.width, 300) << button;
        st.pointerDown(b.x + b.width / 2, b.y + b.height / 2);
        st.pointerUp(b.x + b.width / 2, b.y + b.height / 2);
        EXPECT_EQ(0, dialogsUp()) << button;
    }
}

}  // namespace
