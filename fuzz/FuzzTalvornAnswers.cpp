// The cross-promotion client's answer handlers: whatever the service answers (the first byte
// picks the handler, the rest is the answer's text), no handler throws or crashes, the guards
// keep their values, and the banner version and alignment stay in their ranges.
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "consent/AdvertConsent.h"
#include "extensions/Extensions.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/TestTransport.h"
#include "talvorn/TalVorn.h"

using talvorn::TalVorn;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    rt::setDataRoot(fuzz::scratchFolder());
    rt::Runtime::get().reset();
    // Requests go nowhere: every call fails on a later turn.
    rt::HttpClient::get().setTransport(std::make_shared<rt::TestTransport>());
    consent::AdvertConsent::init();
    TalVorn::init(nullptr, "0123456789abcdef0123456789abcdef");
    TalVorn::initByEvent();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 5) {
            case 0: TalVorn::onAuthAnswer(text); break;
            case 1: TalVorn::onMoreAppsAnswer(text); break;
            case 2: TalVorn::onCampaignAnswer(text); break;
            case 3: TalVorn::onInterstitialImpressionAnswer(text); break;
            default: TalVorn::onPackageRemovedAnswer(text); break;
        }
        // What the answers left is used as the client would use it next.
        TalVorn::showMoreGamesApp(nullptr);
        TalVorn::showInterstitialAds(nullptr);
        if (const auto* set = TalVorn::preparedBannerSet()) TalVorn::impressionBannerV1(*set);
    } catch (...) {
        fuzz::check(false, "an answer handler threw");
    }
    fuzz::check(TalVorn::authGuard() >= -1 && TalVorn::authGuard() <= 1, "authorisation guard in range");
    fuzz::check(TalVorn::listGuard() >= -1 && TalVorn::listGuard() <= 1, "list guard in range");
    fuzz::check(TalVorn::bannerVersion() == 1 || TalVorn::bannerVersion() == 2, "banner version 1 or 2");
    fuzz::check(TalVorn::bannerAlign() >= -1 && TalVorn::bannerAlign() <= 1, "banner alignment -1, 0 or 1");
    rt::Runtime::get().stepFrame();
    return 0;
}
