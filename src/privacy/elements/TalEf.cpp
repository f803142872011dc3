#include "privacy/elements/TalEf.h"

#include <algorithm>
#include <cmath>

#include "privacy/CtrlEU.h"

namespace privacy {

namespace {

// One runner is shared by all elements; it is made at first use and stays empty until
// setCommandRunner fills it.
TalEf::CommandRunner& standIn() {
    static TalEf::CommandRunner runner;
    return runner;
}

// A setter of a clamped display number: refused when not finite.
template <class F> auto clamped(std::optional<double> (*bound)(double), F set) {
    // The two functions are captured by value, because the returned setter outlives this call.
    return [bound, set](TalEf& e, double v) {
        std::optional<double> b = bound(v);
        // The refused number never reaches the display setter, so the element keeps its old value.
        if (!b) return false;
        set(e, *b);
        return true;
    };
}

std::optional<double> offset(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    // The bound is 8 * 1280 = 10240, so -20000 becomes -10240.
    return std::clamp(v, -TalEf::MAX_OFFSET, TalEf::MAX_OFFSET);
}

}  // namespace

const rt::PropertyTable& TalEf::clipTable() {
    // The temporary clip serves only to look up the table; the static reference makes that happen
    // once.
    static const rt::PropertyTable& table = rt::PropertyTable::of(rt::MovieClip());
    return table;
}

std::optional<double> TalEf::size(double v) {
    // Tested before the clamp, since a NaN compares false with both bounds and would pass through
    // it. An infinity is refused too, not cut to the bound; -5 becomes 0.
    if (!std::isfinite(v)) return std::nullopt;
    return std::clamp(v, 0.0, MAX_EXTENT);
}

std::optional<double> TalEf::scaleValue(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    // Negative scales are kept, as they mirror the element.
    return std::clamp(v, -MAX_SCALE, MAX_SCALE);
}

const rt::PropertyTable& TalEf::properties() {
    return rt::PropertyTable::define<TalEf>("TalEf", clipTable(), [](rt::PropertyTable& t) {
        t.number<TalEf>("x", [](const TalEf& e) { return e.x(); }, clamped(offset, [](TalEf& e, double v) { e.setX(v); }));
        t.number<TalEf>("y", [](const TalEf& e) { return e.y(); }, clamped(offset, [](TalEf& e, double v) { e.setY(v); }));
        t.number<TalEf>("width", [](const TalEf& e) { return e.width(); },
                        clamped(size, [](TalEf& e, double v) { e.setWidth(v); }));
        t.number<TalEf>("height", [](const TalEf& e) { return e.height(); },
                        clamped(size, [](TalEf& e, double v) { e.setHeight(v); }));
        t.number<TalEf>("scaleX", [](const TalEf& e) { return e.scaleX(); },
                        clamped(scaleValue, [](TalEf& e, double v) { e.setScaleX(v); }));
        t.number<TalEf>("scaleY", [](const TalEf& e) { return e.scaleY(); },
                        clamped(scaleValue, [](TalEf& e, double v) { e.setScaleY(v); }));
        t.boolean<TalEf>("clicked", [](const TalEf& e) { return e.clicked; }, nullptr);
        t.text<TalEf>("onStart", nullptr, [](TalEf& e, std::string v) { return e.setOnStart(v); });
        t.text<TalEf>("onPress", nullptr, [](TalEf& e, std::string v) { e.setOnPress(std::move(v)); });
        t.text<TalEf>("onEf", [](const TalEf& e) { return e.onEf(); }, [](TalEf& e, std::string v) { e.setOnEf(std::move(v)); });
    });
}

TalEf::TalEf() {
    properties();
    on(rt::MouseEvent::MOUSE_DOWN, this, &TalEf::onMouseDown);
}

TalEf::~TalEf() = default;

bool TalEf::setOnStart(const std::string& list) {
    if (disposed_) return true;
    // The list may dispose this element (a goto): keep it alive until the list is done.
    auto keep = weak_from_this().lock();
    return runCommands(list);
}

void TalEf::dispose() {
    if (disposed_) return;
    disposed_ = true;
    // The flag is still needed with the handler gone, because a derived element may call press by
    // itself.
    off(rt::MouseEvent::MOUSE_DOWN, this, &TalEf::onMouseDown);
}

void TalEf::onMouseDown(rt::Event&) {
    auto keep = weak_from_this().lock();
    press();
}

void TalEf::press() {
    if (disposed_) return;
    // Set before the list runs, so a command that reads it sees true, and set even when there is
    // no list.
    clicked = true;
    if (onPress_.empty()) return;
    std::string list = onPress_;  // the list may give the element a new one
    runCommands(list);
}

bool TalEf::runCommands(const std::string& list) {
    // An empty runner tests false, so setting an empty function hands the lists back to the
    // engine.
    if (auto& runner = standIn()) return runner(list);
    if (CtrlEU::INS) return CtrlEU::INS->parseCmdList(list);
    return false;
}

void TalEf::setCommandRunner(CommandRunner runner) { standIn() = std::move(runner); }

}  // namespace privacy
