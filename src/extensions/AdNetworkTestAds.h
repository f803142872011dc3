#pragma once
// What the simulated phone's ad network draws: the full-screen test interstitial (also used
// for the rewarded formats) and the test banner. Both are drawn on the stage, over
// everything else, and are clearly marked "Test ad".
//
//   test_ad_interstitial   the full-screen view of a shown ad
//     test_ad_label        the "Test ad" badge
//     test_ad_close        the close button: ends the ad as the player would
//   test_ad_banner         the banner of a loaded, shown banner view, centred at the top or
//                          the bottom of the stage, of the view's size in screen pixels
#include <memory>

#include "runtime/Display.h"

namespace extensions {

class FullScreenAd;
class BannerView;

class TestInterstitialView final : public rt::Sprite {
public:
    static constexpr const char* NAME = "test_ad_interstitial";
    static constexpr const char* CLOSE_NAME = "test_ad_close";
    static constexpr const char* LABEL_NAME = "test_ad_label";

    // Puts the view of a shown ad on top of the stage; removeFor takes it away again.
    static void present(FullScreenAd& ad);
    static void removeFor(const FullScreenAd& ad);
    // The view of an ad while it shows, else none.
    static std::shared_ptr<TestInterstitialView> of(const FullScreenAd& ad);

    explicit TestInterstitialView(FullScreenAd& ad);
    // The close button's action.
    void close();

private:
    void build(bool rewarded);
    void onClose(rt::Event&) { close(); }
    void onFrame(rt::Event&);
    std::weak_ptr<rt::EventDispatcher> ad_;
};

class TestBannerView final : public rt::Sprite {
public:
    static constexpr const char* NAME = "test_ad_banner";

    // Draws, moves or takes away the banner of a view after a change.
    static void update(BannerView& view);
    static std::shared_ptr<TestBannerView> of(const BannerView& view);

    TestBannerView() = default;

private:
    void draw(double width, double height);
    void onFrame(rt::Event&);
    double drawnW_ = -1, drawnH_ = -1;
};

}  // namespace extensions
