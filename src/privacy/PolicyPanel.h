#pragma once
// The privacy text panel's workings, on the facade's clip (the library symbol McPolicy with
// its children `txt`, `btnScroll` and `btnClose`): the request for the consent server's page
// with its retries, the text shown (the server's page cleaned up and cut, or the cached text,
// or the please-connect text), the cache file, and the drag scrolling with its thumb.
//
// Retries: a frame ticker runs from start() until the first answer; while the field shows the
// please-connect text and fewer than 5 retries were made it counts 240 ticks down and asks
// again, so requests go out at 0, 240, 480, 720, 960 and 1200 ticks at most.
#include <memory>
#include <optional>
#include <string>

#include "runtime/Events.h"
#include "runtime/MovieClip.h"

namespace rt {
class HttpRequest;
class TextField;
class Stage;
}  // namespace rt

namespace privacy {

class PolicyPanel : public rt::EventDispatcher {
public:
    static constexpr int RETRY_TICKS = 240;
    static constexpr int MAX_RETRIES = 5;
    static constexpr double PLEASE_CONNECT_SIZE = 35;
    static constexpr unsigned LINK_COLOR = 0xFF9715;
    static constexpr int LINK_TAP_SLOP = 10;  // stage pixels a tap on a link may move
    static constexpr double THUMB_TOP = -260;
    static constexpr double THUMB_RUN = 555;

    // The clip holds the panel's art; the application id and OS tag go into the request.
    PolicyPanel(rt::MovieClip& clip, std::string applicationId, std::string os);
    ~PolicyPanel() override;

    // Starts the ticker, shows the cached text and asks for the page.
    void start();
    void show(rt::DisplayObject& container);
    void hide();
    void disposeScrolling();
    void disposeLoading();
    // Shows a text: the server's answer (fromHtml, cleaned up) or the cached one.
    void updText(const std::optional<std::string>& text, bool fromHtml);
    // From now on the ticker stops as soon as the root shows another frame than now.
    void watchRoot(const std::shared_ptr<rt::MovieClip>& root);

    std::string pageAddress() const;
    rt::TextField* field() const;
    rt::DisplayObject* thumb() const;
    double startPosition() const { return start_; }
    int endPosition() const { return end_; }
    int retries() const { return retries_; }
    int countdown() const { return countdown_; }
    bool loading() const { return loading_; }
    bool attached() const { return attached_; }
    bool pressed() const { return pressed_; }
    bool showsPleaseConnect() const;
    bool shown() const;

private:
    void request();
    void closeRequest();
    void onTick(rt::Event&);
    void onScroll(rt::Event&);
    void onPress(rt::Event&);
    void onRelease(rt::Event&);
    void placeThumb();

    rt::MovieClip& clip_;
    std::string appId_, os_;
    std::shared_ptr<rt::HttpRequest> request_;
    std::weak_ptr<rt::Stage> stage_;
    std::weak_ptr<rt::MovieClip> euRoot_;
    int euFrame_ = 0;
    bool watching_ = false;
    double start_ = -340;
    int end_ = 0;
    bool pressed_ = false;
    int lastY_ = 0;
    int pressY_ = 0;            // where a press began, to tell a tap on a link from a drag
    std::string pressedLink_;   // the web address under that press, or ""
    bool attached_ = false;
    int countdown_ = RETRY_TICKS;
    int retries_ = 0;
    bool loading_ = false;
    bool pleaseConnect_ = false;
    double artSize_ = 24;
};

}  // namespace privacy
