// Pictures of the no-network, leave and resume dialogs in several languages, written headless
// and read back: the dialogs' art and texts are drawn in every script. With
// TARDIMO_DIALOG_SHOTS=<folder> the pictures are kept there (docs/screenshots).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/Program.h"
#include "dialogs/LeaveUi.h"
#include "dialogs/RateBoxExample.h"
#include "extensions_fixture.h"
#include "library/Library.h"
#include "localization/LocalizationGAMETITLE.h"
#include "nnetwork/NNetwork.h"
#include "runtime/ImageCodec.h"
#include "runtime/TextField.h"

namespace {

// Renders whole screens per language and checks them in two ways: text fields are asked for
// missing characters, and single pixels show that the art was drawn.
class DialogScreens : public ExtensionTest {
protected:
    void TearDown() override {
        nnetwork::NNetwork::resetForTests();
        localization::LocalizationGAMETITLE::resetForTests();
        localization::LocalizationGAMETITLE::registerByName();  // as the program has it
        ExtensionTest::TearDown();
    }
    // A fresh run in a language, with the title screen behind the dialogs.
    void startIn(const std::string& lang) {
        // Languages follow one another within a single test, so everything the last one left
        // behind, singletons, stores, stage and listeners, is dropped before the new device is
        // set.
        nnetwork::NNetwork::resetForTests();
        localization::LocalizationGAMETITLE::resetForTests();
        rt::LocalStore::resetAllForTests();
        rt::Runtime::get().reset();
        rt::NativeApplication::instance().resetForTests();
        rt::LocalStore::open(localization::LocalizationEngine::STORE_NAME)->clear();  // no stored choice
        // The device carries the language. It must be set before the catalogue loads, which falls
        // back to the system's language because no choice is stored.
        rt::setDevice(rt::deviceFor("android", 1280, 768, lang));
        localization::LocalizationGAMETITLE::registerByName();
        localization::LocalizationGAMETITLE::INS()->loadCookiesOrUseOSlangOrSetDefault();
        nnetwork::NNetwork::registerByName();
        // Added after the runtime's reset and before any dialog, so the title lies behind them.
        rt::stage().addChild(library::art("screens/title.svg"));
    }
    // Writes the stage and reads it back.
    rt::Image shot(const std::string& name) {
        const char* keep = std::getenv("TARDIMO_DIALOG_SHOTS");
        // A variable that is set but empty counts as unset, and the picture then goes to the
        // fixture's folder.
        const std::string path = (keep && *keep ? std::filesystem::path(keep) : base_) / (name + ".png");
        EXPECT_TRUE(app::writeScreenshot(path));
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto img = rt::decodeImage(bytes);
        EXPECT_TRUE(img) << path;
        // An undecodable file gives an empty image after the failed expectation; a function that
        // returns a value cannot use ASSERT.
        return img ? *img : rt::Image{};
    }
    // Pixels are stored row by row as ARGB. The mask drops the alpha, so white compares as FFFFFF.
    // The point must lie inside the image, as nothing checks it.
    static unsigned at(const rt::Image& img, int x, int y) { return img.argb[std::size_t(y) * img.width + x] & 0xFFFFFF; }
    // Every text field under a clip draws all its characters.
    static void allGlyphs(rt::DisplayObjectContainer& c, const std::string& lang) {
        for (auto& k : c.children()) {
            if (auto* tf = dynamic_cast<rt::TextField*>(k.get())) {
                EXPECT_FALSE(tf->text().empty()) << lang << " " << tf->name;
                EXPECT_EQ(0, tf->missingGlyphs()) << lang << " " << tf->name;
            } else if (auto* cc = dynamic_cast<rt::DisplayObjectContainer*>(k.get())) {
                allGlyphs(*cc, lang);
            }
        }
    }
};

TEST_F(DialogScreens, NoNetworkLeaveAndResumeInSeveralLanguages) {
    for (const std::string lang : {"en", "ar", "ja", "de", "ru", "th", "hi"}) {
        startIn(lang);
        ASSERT_TRUE(nnetwork::NNetwork::request(rt::Runtime::get().stageShared()));
        auto dlg = nnetwork::NNetwork::INS()->dialog();
        allGlyphs(*dlg, lang);
        // A text equal to the English one would mean that the language was not applied or has no
        // translation.
        if (lang != "en") EXPECT_NE("Network connection failed. Please check your connection and try again.",
                                    dlg->child<rt::TextField>("text_label")->text()) << lang;
        auto img = shot("dialogs-nonetwork-" + lang);
        // Stops the test if no picture was decoded, before a pixel is read from it.
        ASSERT_EQ(1280, img.width);
        EXPECT_EQ(0xFFFFFFu, at(img, int(dlg->x() + 12), int(dlg->y() + 200))) << "the card's white edge";
        // Closed first, so that it does not cover the leave dialog in the next picture.
        nnetwork::NNetwork::INS()->closeDialog();

        auto ui = dialogs::LeaveUi::create(rt::Runtime::get().stageShared(), {});
        ui->showBanner = nullptr;
        rt::NativeApplication::instance().deliverKey(rt::Keyboard::BACK);
        allGlyphs(*ui->child<rt::MovieClip>("leave_ui"), lang);
        img = shot("dialogs-leave-" + lang);
        // The panel starts at x = 32, so this is ten pixels inside its left edge, at half of the
        // stage's 768.
        EXPECT_EQ(0xFFFFFFu, at(img, 32 + 10, 384)) << "the card's white edge";
        // Deactivating with the leave dialog up turns it into the resume dialog, so no close is
        // needed in between.
        rt::NativeApplication::instance().setActive(false);
        allGlyphs(*ui->child<rt::MovieClip>("resume_ui"), lang);
        img = shot("dialogs-resume-" + lang);
        // 640 is the middle of the stage. The height is the panel's top plus a design distance at
        // scale: 19.5 + 178 * 1.51875 = 289.8, cut to 289.
        EXPECT_EQ(0xFFFFFFu, at(img, 640, int(19.5 + 178 * ui->heightRatio()))) << "the play sign's white arrow";
    }
}

// The simulated phone's rating dialog with the game's texts, and the review sheet.
TEST_F(DialogScreens, TheSimulatedRatersDialogAndReviewSheet) {
    for (const std::string lang : {"en", "ja", "ar"}) {
        startIn(lang);
        auto phone = std::make_shared<extensions::SimulatedAppRater>(false);
        phone->store = extensions::InstallerStore::Amazon;  // no in-app review: the rater's dialog
        extensions::installAppRater(phone);
        auto box = dialogs::RateBoxExample::create();
        box->showRatingDialog();
        frames(1);
        auto* dialog = dynamic_cast<rt::DisplayObjectContainer*>(rt::stage().getChildByName("rater_dialog"));
        ASSERT_TRUE(dialog) << lang;
        allGlyphs(*dialog, lang);
        auto img = shot("dialogs-rater-" + lang);
        EXPECT_EQ(0xFFFFFFu, at(img, 335, 420)) << "the dialog's card";
        // The Later button closes the dialog, so the next picture starts without it.
        dialog->getChildByName("rater_later")->dispatchEvent(rt::MouseEvent(rt::MouseEvent::CLICK, true));
        EXPECT_FALSE(rt::stage().getChildByName("rater_dialog"));
        // Set after this round's dialog is done. The rater of the last round stays installed
        // beyond the loop, so the box made there gets an in-app review and its sheet.
        phone->store = extensions::InstallerStore::GooglePlay;
    }
    auto box = dialogs::RateBoxExample::create();
    box->showRatingDialog();
    ASSERT_TRUE(rt::stage().getChildByName("review_sheet"));
    // No pixel is compared here; shot() itself checks that the picture was written and can be
    // decoded.
    shot("dialogs-review-sheet");
}

}  // namespace
