#pragma once
// The popup elements' contract and their base element.
//
// Every element of a consent popup is a display clip derived from TalEf. The popup engine
// (CtrlEU) makes an element from the prefix of its name (ElementFactory), adds it to the
// popup container, and applies the popup data's attributes to it by name through the
// element's property table (rt::PropertyTable: only the members listed there are reachable).
//
// Hooks: `onStart` runs its command list at once through the engine; `onPress` is kept and
// run at every pointer-down on the element (or anything inside it), after `clicked` is set;
// `onEf` is kept for the engine, which runs it at each frame tick while a popup is up.
//
// Disposal: dispose() makes an element inert for good (no more presses, hooks, frame steps;
// attribute writes are accepted and ignored). It never destroys the element: the element is
// kept alive by whoever still holds it (the running handler holds its own element), so a
// goto inside a press or a frame handler may dispose the element whose handler is running.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/MovieClip.h"
#include "runtime/PropertyTable.h"

namespace privacy {

class IPopupElement {
public:
    virtual ~IPopupElement() = default;
    virtual void dispose() = 0;
};

class IPopupEnterFramable : public IPopupElement {
public:
    virtual const std::string& onEf() const = 0;
    virtual void setOnEf(std::string list) = 0;
};

class TalEf : public rt::MovieClip, public IPopupEnterFramable {
public:
    TalEf();
    ~TalEf() override;

    // Makes an element: constructed, owned by a shared pointer, then built (its children
    // added and set up, which a constructor cannot do). Every element is made this way.
    template <class T> static std::shared_ptr<T> create() {
        auto element = rt::create<T>();
        static_cast<TalEf&>(*element).build();
        return element;
    }

    // True from the first pointer-down on the element on.
    bool clicked = false;

    // Runs the list at once; false when the list failed (the attribute then fails).
    bool setOnStart(const std::string& list);
    void setOnPress(std::string list) { onPress_ = std::move(list); }
    const std::string& onPress() const { return onPress_; }
    const std::string& onEf() const override { return onEf_; }
    void setOnEf(std::string list) override { onEf_ = std::move(list); }

    // Releases what the element registered and makes it inert. Derived elements release
    // their own parts first, then call this. A second call does nothing.
    void dispose() override;
    bool disposed() const { return disposed_; }

    // The table of TalEf's attributes: clicked, onStart, onPress, onEf and the display
    // properties (sizes, scales and positions clamped to what the stage can show).
    static const rt::PropertyTable& properties();
    // The runtime's table of clips (display properties and currentFrame), which TalEf's and
    // the container's extend.
    static const rt::PropertyTable& clipTable();

    // Runs a command list through the popup engine (CtrlEU::INS); false when it failed or
    // there is no engine. A stand-in may take the engine's place (tests): while one is set,
    // lists go to it instead.
    static bool runCommands(const std::string& list);
    using CommandRunner = std::function<bool(const std::string& list)>;
    static void setCommandRunner(CommandRunner runner);

    // Bounds for numbers from popup data (design points of the stage, 1280 x 768).
    static constexpr double MAX_EXTENT = 4 * 1280.0;  // widths, heights
    static constexpr double MAX_OFFSET = 8 * 1280.0;  // positions, either sign
    static constexpr double MAX_SCALE = 16;           // scales, either sign
    // A size from data: none when not finite, else clamped to [0, MAX_EXTENT].
    static std::optional<double> size(double v);
    // A scale from data: none when not finite, else clamped to [-MAX_SCALE, MAX_SCALE].
    static std::optional<double> scaleValue(double v);

protected:
    // Adds and sets up the element's children; runs once, right after construction.
    virtual void build() {}
    // The pointer-down on the element: sets clicked, then runs the press list. Derived
    // elements with presses of their own (a link) call it too.
    void press();

private:
    void onMouseDown(rt::Event& e);
    std::string onPress_, onEf_;
    bool disposed_ = false;
};

}  // namespace privacy
