#pragma once
// The popup engine: the consent value store, the popup data and the popups built from it.
//
// A popup data text is a head of name:'value' pairs (the pair "onStart" is a command list
// run at once; every other name is a member path on the engine) and, from the first
// "popup_group" on, a group text of name:{body} blocks: the first block's blocks are the
// popups, each popup's blocks its elements (element name: the prefix before the first "_"
// chooses the class), each element's body again name:'value' pairs, its attributes.
//
// The command language (parseCmdList and what it calls) sets store values and element
// members, tests values and moves between popups. Its cutting rules are those of the consent
// server's data and are kept exactly, quirks included (see PopupText.h).
//
// Hostile data: a data text larger than PopupText::MAX_DATA is refused; one handling (a
// parse, a press, a frame pass) may nest command lists and popups at most MAX_DEPTH deep
// and go to popups at most MAX_JUMPS times; past either the handling ends with a log line.
// Elements of a removed popup are disposed (inert at once) and kept alive until the next
// frame tick, so a goto inside a press or frame handler never frees a running handler's
// element.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "privacy/PopupText.h"
#include "privacy/ValueStore.h"
#include "privacy/elements/TalPopup.h"
#include "runtime/MovieClip.h"
#include "runtime/PropertyTable.h"
#include "runtime/Value.h"

namespace privacy {

class CtrlEU : public rt::MovieClip {
    struct Token {};

public:
    // The last engine made; the popup elements reach the engine through it.
    static CtrlEU* INS;

    static constexpr const char* STORE_NAME = "talEU";
    static constexpr const char* ENTRY_LEVEL = "level";
    static constexpr const char* ENTRY_DEFAULT_DATA = "defaultSettingsData";
    static constexpr int MAX_DEPTH = 32;
    static constexpr int MAX_JUMPS = 32;
    // The data applied when nothing better is known: hides the consent button, sets the
    // built-in values and ends the popups.
    static constexpr const char* BUILT_IN_DATA =
        "btnMainConsent.scaleX:'0', onStart:' int_callback=0; int_iba=0; int_age=null; str_country=null; "
        "int_agree=null; int_coppa=1; int_coppa_wr=1; int_coppa_eu=1; int_parental_check=0; int_fundingchoice=1; "
        "int_skip_fundingchoice=1; goto=game;'";

    // Makes the engine; with loadPrev it loads the stored state of talEU.
    static std::shared_ptr<CtrlEU> make(bool loadPrev = true);
    CtrlEU(Token, bool loadPrev);
    ~CtrlEU() override;

    // What the privacy facade plugs in (each may stay unset).
    struct Hooks {
        std::function<double()> popupSize;               // extra vertical popup scale (1)
        std::function<void()> allFormsClosed;            // the popups ended (goto=game)
        std::function<void()> showPrivacy;               // goto=privacy, the privacy button
        std::function<void()> consentPressed;            // the consent button
        std::function<void(bool check)> callbackToServer;  // makeCallbackToServer
    } hooks;

    std::shared_ptr<rt::MovieClip> btnMainPrivacy;
    std::shared_ptr<rt::MovieClip> btnMainConsent;
    std::shared_ptr<TalPopup> curPopUp;
    std::string defaultSettingsData = BUILT_IN_DATA;
    double aspectStageWH = 1;
    ValueStore dicVal;

    // The store.
    rt::Value getVal(std::string_view name) const { return dicVal.getVal(name); }
    void setVal(std::string_view name, const rt::Value& value);

    // Popup data.
    void parse(std::string_view text);
    static std::vector<NamedText> parseObj(std::string_view text) { return PopupText::readBlocks(text); }
    // Builds a popup of the group (a name the group does not hold builds nothing); false
    // when the handling ended.
    bool makePopup(std::string_view name);
    void popupXY(std::int32_t x, double y);

    // The command language. Each answers false when the handling ended (a failing command, a
    // cap) and true otherwise.
    bool parseCmdList(std::string_view text);
    bool parseCmd(std::string_view command);
    bool doResult(std::string_view command);
    // True or false; none when reading a side failed (the handling ends).
    std::optional<bool> checkCondition(std::string_view condition);
    // A source token's value; none when an element member cannot be read.
    std::optional<rt::Value> toValue(std::string_view token);
    bool gotoPopup(std::string_view target);

    // The answers back to the consent server (the facade's exchange does it).
    void makeCallbackToServer(bool checkCallBackVar = true);

    // Persistence in talEU.
    void save();
    void load();

    // An element of the current popup ("this": the container); nullptr when none.
    rt::DisplayObject* element(std::string_view name) const;
    // The current popup's name ("" when none is up) and the popup group of the last data.
    const std::string& currentPopup() const { return current_; }
    const std::vector<NamedText>& popupGroup() const { return group_; }
    bool frameHandlerOn() const { return frameOn_; }
    const std::shared_ptr<rt::DisplayObject>& shadow() const { return shadow_; }
    // Runs the onEf lists of the current popup's elements (what each frame tick does).
    void enterFramePass();

    // Sets an attribute (a member or a member path, or a frameS / frameP path) of an object.
    static bool applyAttribute(rt::DisplayObject& obj, std::string_view name, const rt::Value& value);

    static const rt::PropertyTable& properties();

private:
    class Handling;
    void build(bool loadPrev);
    bool fail(const std::string& why);
    bool runHead(std::string_view head, std::string_view group);
    bool showPopup(const NamedText* body);
    bool createElement(const NamedText& block, unsigned generation);
    void removePopup();
    void endPopups();
    void scalePopup();
    void storeChanged();
    void onFrame(rt::Event&);
    void setElement(const std::string& name, std::shared_ptr<rt::DisplayObject> obj);

    std::shared_ptr<rt::DisplayObject> shadow_;
    std::vector<NamedText> group_;
    std::string current_;
    // The element table ("this" first) and every element made for the current popup.
    std::vector<std::pair<std::string, std::shared_ptr<rt::DisplayObject>>> table_;
    std::unordered_map<std::string, std::size_t> tableIndex_;
    std::vector<std::shared_ptr<rt::DisplayObject>> made_;
    // Removed elements, alive until the next frame tick.
    std::vector<std::shared_ptr<rt::DisplayObject>> graveyard_;
    unsigned generation_ = 0;
    bool parsed_ = false;
    bool frameOn_ = false;
    bool saved_ = false;
    int depth_ = 0;
    int jumps_ = 0;
    bool aborted_ = false;
};

}  // namespace privacy
