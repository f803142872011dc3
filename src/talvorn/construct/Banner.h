#pragma once
// The cross-promotion banner inside a rectangle of a host clip. Version 1: the three icons of
// the set in a row or a column over a background picture. Version 2: one game at a time in
// the carousel `McTalvornBanner` (title, two arrows, an advance every 5 seconds counted in
// frame ticks of 1 / frame rate; an arrow press holds the advance for 5 seconds).
//
// A set's icons start loading when it arrives (`prepare`); a later set replaces the icons of
// one still waiting, whose loads are cancelled, so a build always shows the icons of its own
// set. Sets of any length are shown: version 1 places the icons there are (up to three),
// version 2 goes round the entries there are; a `total` beyond the list counts the list.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/MovieClip.h"
#include "talvorn/CrossPromotionViews.h"
#include "talvorn/construct/BannerPieces.h"

namespace talvorn::construct {

class Banner : public IBanner {
public:
    static constexpr int VERSION2_ICON_SIZE = 140;
    static constexpr double CAROUSEL_SECONDS = 5;
    static constexpr double CAROUSEL_WIDTH = 290, CAROUSEL_HEIGHT = 240;
    static constexpr const char* WRONG_TYPE =
        "TalVorn.construct: You need enter a valid type, it can be 'horizontal' or 'vertical'.";

    Banner();
    ~Banner() override;

    // IBanner
    void makeBackgrounds(const std::string& horizontalPicture, const std::string& verticalPicture) override;
    void place(const BannerPlace& place) override { place_ = place; }
    void prepare(const nlohmann::json& set, int version) override;
    void build(const nlohmann::json& set, int version, rt::DisplayObject* host) override;
    void remove() override;
    bool built() const override { return back_ != nullptr; }

    // A picture of a shown icon arrived: the shown entry is shown again.
    void iconLoadedUpdBanner(Frame1& frame);
    // Shows the entry `step` (-1, 0, +1) from the shown one, with or without effect.
    void showEntry(int step, bool effect);
    // One frame tick of the carousel.
    void carouselTick();
    // The arrows' presses.
    void pressArrow(int step);

    // State, for tests and diagnostics.
    const std::vector<std::shared_ptr<Frame1>>& icons() const { return icons_; }
    const std::vector<std::shared_ptr<Frame1>>& iconsNext() const { return iconsNext_; }
    rt::MovieClip* bannerMc() const { return bannerMc_.get(); }
    rt::Sprite* back() const { return back_.get(); }
    rt::Sprite* thumbsContainer() const { return thumbsContainer_.get(); }
    int iconInxNow() const { return iconInxNow_; }
    double pause() const { return pause_; }
    double carouselTime() const { return time_; }
    double thumbSize() const { return place_.thumbSize; }
    double thumbSeparation() const { return thumbSeparation_; }
    const BannerPlace& showPlace() const { return place_; }

private:
    // The entries of the shown set: its first `total` games that are objects.
    std::vector<const nlohmann::json*> entries() const;
    void buildVersion1(rt::DisplayObjectContainer& host);
    void buildVersion2(rt::DisplayObjectContainer& host);
    void setThumbDimentions();
    void makeLayer(rt::DisplayObjectContainer& host);
    void makeCarousel();

    BannerPlace place_;
    std::optional<nlohmann::json> shownSet_;
    std::vector<std::shared_ptr<Frame1>> icons_, iconsNext_;
    std::shared_ptr<rt::Sprite> back_, thumbsContainer_;
    std::weak_ptr<rt::DisplayObjectContainer> host_;
    std::shared_ptr<rt::MovieClip> bannerMc_;
    std::shared_ptr<Background> bgH_, bgV_;
    double thumbSeparation_ = 0;
    int iconInxNow_ = 0;
    double pause_ = 0, time_ = 0;
};

}  // namespace talvorn::construct
