// The house interstitial's layout from interstitial data: whatever the service or the
// "data.jst" cache holds (the input is its JSON text), the layout, the pictures it asks for,
// the element records and a display with its animation never throw or crash, and the close
// button stays on the canvas above every element.
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/TestTransport.h"
#include "talvorn/construct/InterstitialAds.h"
#include "talvorn/utils/AnswerJson.h"

namespace {
std::unique_ptr<talvorn::InterstitialAds> ads;
std::shared_ptr<rt::Sprite> game;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    rt::setDataRoot(fuzz::scratchFolder());
    rt::Runtime::get().reset(1920, 1080);
    // Pictures go nowhere: every download fails on a later turn.
    rt::HttpClient::get().setTransport(std::make_shared<rt::TestTransport>());
    game = std::make_shared<rt::Sprite>();
    rt::stage().addChild(game);
    ads = std::make_unique<talvorn::InterstitialAds>("key", [](const nlohmann::json*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = talvorn::AnswerJson::parse(fuzz::textOf(data, size));
    if (!parsed) return 0;
    try {
        ads->newGamesListFromServer(&*parsed);
        ads->show(game.get(), 1);
        rt::Runtime::get().stepFrames(4);
        auto& view = ads->view();
        if (view.visible()) {
            fuzz::check(view.mc()->getChildIndex(view.closeMc().get()) == view.mc()->numChildren() - 1,
                        "the close button is on top");
            rt::Rect r = view.closeMc()->getBounds(view.mc().get());
            fuzz::check(r.x >= -1 && r.y >= -1 && r.x + r.width <= 1281 && r.y + r.height <= 961,
                        "the close button is on the canvas");
            view.pressClose();
            rt::Runtime::get().stepFrames(200);
            fuzz::check(!view.visible(), "the close button closes the advert");
        }
        ads->hide();
    } catch (...) {
        fuzz::check(false, "the interstitial threw");
    }
    return 0;
}
