#pragma once
// The house interstitial: the cross-promotion client's own full-screen advert for one of the
// maker's games.
//
// Data: the interstitial data of the service (`games`, each with its `creative_set`, and the
// `frame_template`), cached within the storage right as JSON text in the length-prefixed file
// "data.jst" of DIRECTORY (documents folder when writable, else the app's private storage).
// A text too long for the file's 16-bit count is not cached; the data still shows in the run.
//
// Layout on a 1280 x 960 canvas (scaled by stage width / 1280 and stage height / 960): the
// creative nearest in ratio to the screen, the frame over it, the close button and the
// additional elements of the template. Pictures come through PicLoader.
//
// Showing: after the delay the stage is drawn into a screenshot, the stage's children are
// hidden, and the screenshot, a coloured background (fading in) and the advert (sliding up
// from below) are put on top. The close button slides it up and fades it out; a press on the
// creative calls the click handler and dismisses it at once. "interstitialDismissed" is
// dispatched on the facade's DISPACHER when it leaves the stage.
//
// Safety: the advert comes up only when it is laid out and its creative and close pictures
// are at hand; when they are not when the delay ends, nothing covers the game and
// "interstitialDismissed" ends the display announced by the facade. The close button is kept
// on top of every element and inside the canvas, at a size that can be pressed. Element
// records reach only the members of the display classes' property tables.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Display.h"
#include "runtime/Events.h"
#include "talvorn/CrossPromotionViews.h"
#include "talvorn/construct/PicLoader.h"

namespace rt {
class Stage;
class TextField;
}  // namespace rt

namespace talvorn {

namespace construct {
class StaticLayer;
}

class InterstitialAds : public IHouseInterstitial {
public:
    static constexpr int DEFAULT_MC_WIDTH = 1280;
    static constexpr int DEFAULT_MC_HEIGHT = 960;
    static const std::string DIRECTORY;  // "marvost/interstitialAds"
    static constexpr const char* FILE_NAME = "data.jst";
    static constexpr std::size_t MAX_ELEMENTS = 32;
    static constexpr std::size_t MAX_FILTERS = 4;

    InterstitialAds(const std::string& key, InterstitialClick click);
    ~InterstitialAds() override;

    // New data: from the authorisation answer (drawn at once) or from the impression answer
    // (redrawV false: drawn after the next dismissal).
    void newGamesListFromServer(const nlohmann::json* listObj, bool redrawV = true);
    void show(rt::DisplayObject* dsp, int delayMilSec) override;
    // Dismisses the advert at once; true when it was on the stage.
    bool hide();

    const nlohmann::json* data() const override { return DATA ? &*DATA : nullptr; }
    void takeData(const nlohmann::json& d, bool redraw) override { newGamesListFromServer(&d, redraw); }

    int screenRatio() const { return screenRatio_; }
    bool externalWrite() const { return externalWrite_; }
    PicLoader& PIC() { return *pic_; }

    // The rules of the layout, as tables can test them.
    static int defaultRatio(int screenRatio);
    // The index of the creative nearest in ratio (scanned from the last; a tie goes to the
    // later entry; none under 1000 away: the first).
    static std::size_t nearestCreative(const nlohmann::json& creativeSet, int screenRatio);
    // The ratio in an address: the three characters before the last four, read as a number
    // (0 when they are not one).
    static int ratioOfAddress(const std::string& address);
    static std::size_t findNearestRatioJpg(const std::vector<std::string>& addresses, int screenRatio);

    class View;
    View& view() { return *view_; }

private:
    void writeCache();

    std::optional<nlohmann::json> DATA;
    int screenRatio_ = 100;
    bool externalWrite_ = false;
    std::unique_ptr<PicLoader> pic_;
    std::unique_ptr<View> view_;
};

class InterstitialAds::View {
public:
    View(InterstitialAds& owner, InterstitialClick click);
    ~View();

    void show(rt::Stage* stage, int delayMilSec);
    void redraw();
    // The advert layer is on the stage.
    bool visible() const;
    // true asks for the display; false dismisses.
    void setVisible(bool v);

    bool redrawed = false;
    // A display is scheduled.
    bool expectVisible() const { return expectVisibleTrue_; }
    bool hideAnimation() const { return hideAnimation_; }
    double bgAlpha() const { return bgAlpha_; }
    double bgAlphaNeed() const { return bgAlphaNeed_; }
    unsigned bgColor() const { return bgColor_; }
    // Laid out, with the creative and the close picture at hand.
    bool ready() const;

    // The layers and pressable parts (tests, the headless driver).
    const std::shared_ptr<rt::Sprite>& mc() const { return mc_; }
    const std::shared_ptr<rt::Sprite>& mcBG() const { return mcBG_; }
    const std::shared_ptr<rt::Sprite>& creativeMc() const { return creativeMc_; }
    const std::shared_ptr<rt::Sprite>& closeMc() const { return closeMc_; }
    const std::shared_ptr<rt::Bitmap>& creativeBmp() const { return creativeBmp_; }
    const std::shared_ptr<rt::Bitmap>& frameBmp() const { return frameBmp_; }
    const std::shared_ptr<rt::Bitmap>& closeBmp() const { return closeBmp_; }
    const std::vector<rt::DisplayObjectPtr>& additionalElements() const { return arrAdditionalElements_; }
    const nlohmann::json* currentGame() const { return currentGame_ ? &*currentGame_ : nullptr; }
    std::string creativeName() const { return creativeName_; }
    std::string frameName() const { return frameName_; }
    std::string closeName() const { return closeName_; }

    // One frame of the animation (the enter-frame listener).
    void onFrame();
    void pressCreative();
    void pressClose();

private:
    void display();
    void dismiss();
    void layout();
    void placeFramePictures();
    void drawBackground();
    void attachPresses(bool on);
    void makeElement(const nlohmann::json& record, double frameX, double frameY, int frmW, int frmH);
    void listenToFrames(bool on);

    InterstitialAds& owner_;
    InterstitialClick sendClickFun_;
    // The advert layer holds, bottom to top: the creative's holder, the frame's layer, the
    // elements' layer and the close button's holder.
    std::shared_ptr<rt::Sprite> mc_, mcBG_, creativeMc_, closeMc_, frameMc_, elementsMc_;
    std::shared_ptr<rt::Bitmap> creativeBmp_, frameBmp_, closeBmp_, screenShot_;
    std::shared_ptr<rt::BitmapData> screenShotBmd_;
    // The creative and the frame as one raster at the screen's pixels.
    std::shared_ptr<construct::StaticLayer> artLayer_;
    std::weak_ptr<rt::Stage> stage_;
    bool hasStage_ = false;
    std::optional<nlohmann::json> currentGame_;
    bool hideAnimation_ = false;
    double bgAlpha_ = 0, bgAlphaNeed_ = 1;
    unsigned bgColor_ = 0;
    int delayMilSec_ = 100;
    bool expectVisibleTrue_ = false;
    unsigned delayId_ = 0;
    std::vector<std::weak_ptr<rt::DisplayObject>> arrUnvisibleDsp_;
    std::vector<rt::DisplayObjectPtr> arrAdditionalElements_;
    // The layout's values for pictures that arrive later.
    bool laidOut_ = false;
    double frameX_ = 0, frameY_ = 0;
    int frmW_ = 0, frmH_ = 0;
    double closeX_ = 0, closeY_ = 0, closeScale_ = 1;
    std::string creativeName_, frameName_, closeName_;
    std::shared_ptr<rt::EventDispatcher> ticker_;
    rt::ListenerKey tickKey_, creativeKey_, closeKey_;
    bool ticking_ = false;
    std::shared_ptr<bool> alive_;
};

// Makes the facade build its house interstitial as InterstitialAds from now on.
void installInterstitialAds();

}  // namespace talvorn
