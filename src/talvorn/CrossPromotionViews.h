#pragma once
// What the cross-promotion facade needs of its three views: the more-games panel, the house
// interstitial and the banner. The facade makes them through the makers installed here; the
// default makers give the data side only (the panel's list cache, the interstitial's data
// cache, the banner's prepared sets), whose showing writes a log line.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/Display.h"

namespace talvorn {

class IMoreGamesPanel {
public:
    virtual ~IMoreGamesPanel() = default;
    // The list it holds is not empty (read from its cache, or merged from service lists).
    virtual bool hasGames() const = 0;
    // A more-games list (an object with `total` and a `games` list) to merge.
    virtual void takeList(const nlohmann::json& list) = 0;
    virtual void show(rt::DisplayObject* dsp) = 0;
    // Closes the panel; true when it was shown (then "moreAppsDismissed" was dispatched).
    virtual bool hide() = 0;
    virtual bool shown() const = 0;
};

class IHouseInterstitial {
public:
    virtual ~IHouseInterstitial() = default;
    // The interstitial data (an object), or none.
    virtual const nlohmann::json* data() const = 0;
    // New data: kept and cached; `redraw` false keeps the advert on screen as it is.
    virtual void takeData(const nlohmann::json& data, bool redraw) = 0;
    virtual void show(rt::DisplayObject* dsp, int delayMilSec) = 0;
};

// The show parameters of the banner's last `show`: its type ("horizontal" or "vertical"), its
// area in the host, the icons' area inside it and the thumb size (0: fitted by version 1).
struct BannerPlace {
    std::string type;
    double x = 0, y = 0, width = 0, height = 0;
    double containerX = 0, containerY = 0, containerWidth = 0, containerHeight = 0;
    double thumbSize = 0;
};

class IBanner {
public:
    virtual ~IBanner() = default;
    // A `show` began with these parameters (before its build).
    virtual void place(const BannerPlace& place) {}
    // The backgrounds from an authorisation answer's picture names (empty: none).
    virtual void makeBackgrounds(const std::string& horizontalPicture, const std::string& verticalPicture) = 0;
    // A set arrived: its icons start loading at the size the version gives.
    virtual void prepare(const nlohmann::json& set, int version) = 0;
    // The shown set is built into the host.
    virtual void build(const nlohmann::json& set, int version, rt::DisplayObject* host) = 0;
    virtual void remove() = 0;
    virtual bool built() const = 0;
};

using PanelClick = std::function<void(const nlohmann::json& record)>;
using InterstitialClick = std::function<void(const nlohmann::json* entry)>;

struct CrossPromotionViews {
    std::function<std::unique_ptr<IMoreGamesPanel>(const std::string& key, PanelClick)> panel;
    std::function<std::unique_ptr<IHouseInterstitial>(const std::string& key, InterstitialClick)> interstitial;
    std::function<std::unique_ptr<IBanner>()> banner;

    // The makers in use (the defaults until install).
    static CrossPromotionViews& current();
    // Installs makers; an empty one keeps the default for its view.
    static void install(CrossPromotionViews views);
    static CrossPromotionViews defaults();
};

}  // namespace talvorn
