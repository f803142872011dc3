#pragma once
// The banner's pieces: `LoadThumb` loads one picture into a clip, `Frame1` is one game's
// icon (a picture holder that opens the game's store page when released), `Background` the
// version-1 background sized by a hidden outline rectangle (780 x 300 or 300 x 780).
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/Display.h"

namespace rt {
class PictureLoader;
}

namespace talvorn::construct {

class Frame1;

class LoadThumb {
public:
    LoadThumb();
    ~LoadThumb();
    // Loads `url` into `clip`: a background picture is sized 780 x 300 (`h`) or 300 x 780, any
    // other picture `size` x `size`. A later load replaces an earlier one still running, whose
    // picture never arrives. When the load is for a Frame1, `onArrival` runs first and
    // `afterAdd` once the picture is in `clip`.
    void load(const std::string& url, std::shared_ptr<rt::DisplayObjectContainer> clip, bool bg = false, bool h = false,
              int size = 192, std::function<void()> onArrival = {}, std::function<void()> afterAdd = {});
    void close();

private:
    std::shared_ptr<rt::PictureLoader> loader_;
};

class Frame1 : public rt::Sprite {
public:
    // Starts loading the picture "images/uploads/" + icon at size x size. `onArrival` runs when
    // the picture arrives, before it is added.
    static std::shared_ptr<Frame1> make(const nlohmann::json& entry, int master_id, int size,
                                        std::function<void(Frame1&)> onArrival);
    Frame1(const nlohmann::json& entry, int master_id, int size);
    ~Frame1() override;

    const std::string& game_id() const { return game_id_; }
    const std::string& campaign_id() const { return campaign_id_; }
    int master_id() const { return master_id_; }
    int size() const { return size_; }
    // The holder's picture once it has arrived.
    rt::Bitmap* picture() const;
    // Sizes the picture (when it has arrived) to size x size.
    void sizePicture(double size);
    // Cancels the picture's load.
    void cancel();

private:
    void start(std::function<void(Frame1&)> onArrival);
    void released(rt::Event& e);
    nlohmann::json entry_;
    std::string game_id_, campaign_id_;
    int master_id_ = 0;
    int size_ = 0;
    double sizedTo_ = -1;  // the size the banner gave the picture, kept for one still on its way
    std::shared_ptr<rt::Sprite> holder_;
    LoadThumb loader_;
};

class Background : public rt::Sprite {
public:
    static constexpr double LONG_SIDE = 780, SHORT_SIDE = 300;
    // type "horizontal" or "vertical"; `picture` the answer's image_h or image_v.
    static std::shared_ptr<Background> make(const std::string& type, const std::string& picture);
    explicit Background(const std::string& type);
    bool horizontal() const { return horizontal_; }
    // Scales the background to w x h.
    void sizeTo(double w, double h);

private:
    bool horizontal_;
    std::shared_ptr<rt::Sprite> holder_;
    LoadThumb loader_;
};

}  // namespace talvorn::construct
