/*
 * Turns a popup data text into values, popups and actions. parse runs the head, keeps the group
 * and opens its first popup; showPopup builds the elements and hands their attributes to
 * applyAttribute. Command lists go through parseCmdList, parseCmd and doResult, which write to
 * dicVal or an element, or go to another popup and so come back to showPopup. These paths share
 * the element table, the generation number that tells a popup has been replaced, and the handling
 * counters. Until parse has run, showPopup builds nothing.
 */
#include "privacy/CtrlEU.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "library/PopupElementSymbols.h"
#include "library/PrivacySymbols.h"
#include "privacy/elements/ElementFactory.h"
#include "privacy/elements/TalEf.h"
#include "privacy/elements/TalPopup.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"

namespace privacy {

CtrlEU* CtrlEU::INS = nullptr;

namespace {

constexpr const char* kFail = "\t!!!\t[CtrlEU]:";
// Group texts in log lines are cut to this many bytes.
constexpr std::size_t kLogTextMax = 160;

// text[cut] is the first byte left out, so the loop steps back while that byte continues a
// character. With a two-byte character at bytes 159 and 160 the cut moves from 160 to 159.
std::string shortText(std::string_view text) {
    if (text.size() <= kLogTextMax) return std::string(text);
    std::size_t cut = kLogTextMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
    return std::string(text.substr(0, cut)) + "...";
}

// An unknown symbol is logged and replaced by a new clip carrying the symbol's name, so build can
// set names and listeners without testing for null.
std::shared_ptr<rt::MovieClip> makeClip(const std::string& symbol) {
    if (auto clip = rt::ClassRegistry::createAs<rt::MovieClip>(symbol)) return clip;
    rt::log(std::string(kFail) + "no library symbol " + symbol);
    auto clip = rt::create<rt::MovieClip>();
    clip->setSymbolName(symbol);
    return clip;
}

std::shared_ptr<rt::LocalStore> talEU() { return rt::LocalStore::open(CtrlEU::STORE_NAME); }

}  // namespace

// One handling: counts the nesting of lists and popups; when the outermost one ends, the
// jump count and a cap's stop are cleared for the next handling.
class CtrlEU::Handling {
public:
    explicit Handling(CtrlEU& e) : e_(e) { ++e_.depth_; }
    ~Handling() {
        if (--e_.depth_ == 0) {
            e_.jumps_ = 0;
            e_.aborted_ = false;
        }
    }
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

private:
    CtrlEU& e_;
};

const rt::PropertyTable& CtrlEU::properties() {
    return rt::PropertyTable::define<CtrlEU>("CtrlEU", TalEf::clipTable(), [](rt::PropertyTable& t) {
        t.clip<CtrlEU>("btnMainPrivacy", [](const CtrlEU& e) -> rt::DisplayObject* { return e.btnMainPrivacy.get(); });
        t.clip<CtrlEU>("btnMainConsent", [](const CtrlEU& e) -> rt::DisplayObject* { return e.btnMainConsent.get(); });
        t.clip<CtrlEU>("curPopUp", [](const CtrlEU& e) -> rt::DisplayObject* { return e.curPopUp.get(); });
        t.number<CtrlEU>("aspectStageWH", [](const CtrlEU& e) { return e.aspectStageWH; }, [](CtrlEU& e, double v) {
            // Zero, negative and non-finite ratios are refused and leave the member as it was;
            // others are brought into range, so 40 becomes 16.
            if (!std::isfinite(v) || v <= 0) return false;
            e.aspectStageWH = std::clamp(v, 1.0 / 16, 16.0);
            return true;
        });
        t.text<CtrlEU>("defaultSettingsData", [](const CtrlEU& e) { return e.defaultSettingsData; },
                       [](CtrlEU& e, std::string v) {
                           if (v.size() > PopupText::MAX_DATA) return false;
                           e.defaultSettingsData = std::move(v);
                           return true;
                       });
    });
}

std::shared_ptr<CtrlEU> CtrlEU::make(bool loadPrev) {
    auto e = rt::create<CtrlEU>(Token{}, loadPrev);
    // build needs self(), a shared pointer to the engine, which is not available while the
    // constructor runs; hence the second step.
    e->build(loadPrev);
    return e;
}

CtrlEU::CtrlEU(Token, bool) {
    properties();
    INS = this;
}

CtrlEU::~CtrlEU() {
    // A newer engine may have taken INS over; destroying the older one must not clear it.
    if (INS == this) INS = nullptr;
}

void CtrlEU::build(bool loadPrev) {
    library::definePrivacySymbols();
    library::definePopupElementSymbols();
    if (loadPrev) load();
    btnMainPrivacy = makeClip(library::SYMBOL_BTN_MAIN_PRIVACY);
    btnMainPrivacy->name = "btnMainPrivacy";
    rt::log("CtrEU : showSettings set");
    btnMainConsent = makeClip(library::SYMBOL_BTN_MAIN_CONSENT);
    btnMainConsent->name = "btnMainConsent";
    // The engine owns the buttons and they hold these listeners, so a strong pointer in the
    // capture would be a cycle that keeps the engine alive.
    std::weak_ptr<CtrlEU> weak = std::static_pointer_cast<CtrlEU>(self());
    btnMainPrivacy->addEventListener(rt::MouseEvent::MOUSE_DOWN, rt::ListenerKey{this, "privacy"}, [weak](rt::Event&) {
        auto e = weak.lock();
        if (!e) return;
        if (e->hooks.showPrivacy) e->hooks.showPrivacy();
        else rt::log(std::string(kFail) + "no privacy text panel");
    });
    btnMainConsent->addEventListener(rt::MouseEvent::MOUSE_DOWN, rt::ListenerKey{this, "consent"}, [weak](rt::Event&) {
        auto e = weak.lock();
        if (e && e->hooks.consentPressed) e->hooks.consentPressed();
    });
    btnMainConsent->setScaleX(0);
    shadow_ = makeClip(library::SYMBOL_MC_BG_COVER);
    shadow_->name = "bgCover";
    curPopUp = rt::create<TalPopup>();
    curPopUp->name = "curPopUp";
    addChild(curPopUp);
    // Must be the first entry: removePopup cuts the table down to slot 0 and enterFramePass starts
    // at slot 1.
    setElement("this", curPopUp);
    on(rt::Event::ENTER_FRAME, this, &CtrlEU::onFrame);
}

// --- Store ---

void CtrlEU::setVal(std::string_view name, const rt::Value& value) {
    dicVal.setVal(name, value);
    storeChanged();
}

void CtrlEU::storeChanged() {
    // Once saved, the stored entry follows the live store (committed with the local store).
    if (saved_) talEU()->set(ENTRY_LEVEL, dicVal.toJson());
}

// Also switches on the copying in storeChanged. load does not set saved_, so after a start changes
// stay in memory until a save.
void CtrlEU::save() {
    auto store = talEU();
    store->set(ENTRY_LEVEL, dicVal.toJson());
    saved_ = true;
    store->flush();
}

void CtrlEU::load() {
    auto store = talEU();
    if (auto data = store->get(ENTRY_DEFAULT_DATA); data && data->is_string()) {
        const std::string& text = data->get_ref<const std::string&>();
        if (!text.empty() && text.size() <= PopupText::MAX_DATA) defaultSettingsData = text;
    }
    if (auto level = store->get(ENTRY_LEVEL); level && level->is_array()) dicVal = ValueStore::fromJson(*level);
}

// --- Popup data ---

bool CtrlEU::fail(const std::string& why) {
    // The first failure of a handling is the one logged. The flag then makes the command functions
    // answer false until the outermost Handling clears it, so callers unwind without running more
    // commands.
    if (!aborted_) rt::log(kFail + why + ", handling ended");
    aborted_ = true;
    return false;
}

void CtrlEU::parse(std::string_view text) {
    if (text.size() > PopupText::MAX_DATA) {
        rt::log(std::string(kFail) + "mainParse: data text of " + std::to_string(text.size()) + " bytes refused (more than " +
                std::to_string(PopupText::MAX_DATA) + ")");
        return;
    }
    Handling h(*this);
    // Done before the head runs, because onStart may itself set int_agree. Once that has a value,
    // a new text is still applied but no longer replaces the kept default.
    if (getVal("int_agree").isNone()) {
        defaultSettingsData = std::string(text);
        talEU()->set(ENTRY_DEFAULT_DATA, defaultSettingsData);
    }
    // Set ahead of the head because a goto in onStart would otherwise find showPopup still
    // inactive.
    parsed_ = true;
    auto [head, group] = PopupText::splitGroup(text);
    if (!runHead(head, group)) return;
    scalePopup();
    if (group.empty()) return;
    std::vector<NamedText> blocks = PopupText::readBlocks(group);
    if (blocks.empty()) return;
    // The popups lie inside the first outer block, so its content is read as blocks once more.
    // Further outer blocks are ignored.
    group_ = PopupText::readBlocks(blocks.front().text);
    // With an answer present, from the store or from onStart, the popups are kept for a later
    // makePopup but none opens here.
    if (!getVal("int_agree").isNone()) return;
    // An empty group fails like a name the group does not hold.
    showPopup(group_.empty() ? nullptr : &group_.front());
}

// Pairs take effect in the order of the text. An unknown name is logged and passed over; a failed
// onStart stops the head and with it the rest of parse.
bool CtrlEU::runHead(std::string_view head, std::string_view group) {
    auto self = weak_from_this().lock();  // a hook may drop the engine
    for (const NamedText& pair : PopupText::readPairs(head)) {
        if (aborted_) return false;
        if (pair.name == "onStart") {
            if (!parseCmdList(pair.text)) return false;
        } else if (!applyAttribute(*this, pair.name, rt::Value(pair.text))) {
            rt::log(std::string(kFail) + "mainParse: no parameter in element ''->" + shortText(group) + " " + pair.name);
        }
    }
    return !aborted_;
}

// Runs after the head, which may have set aspectStageWH and the popup's own scale. With scaleY 1,
// size 1, aspectStageWH 1.5 and a 2000 by 1000 screen, scaleX is 1 * 1.5 / 2 = 0.75 and an x of
// 100 becomes 75. Both scales are worked out before either is set, so a refused one leaves the
// popup as it was.
void CtrlEU::scalePopup() {
    if (!stage()) return;
    double w = stage()->fullScreenWidth(), h = stage()->fullScreenHeight();
    if (!(w > 0) || !(h > 0)) return;
    double size = hooks.popupSize ? hooks.popupSize() : 1.0;
    if (!std::isfinite(size)) size = 1.0;
    std::optional<double> sy = TalEf::scaleValue(curPopUp->scaleY() * size);
    if (!sy) return;
    std::optional<double> sx = TalEf::scaleValue(*sy * (aspectStageWH / (w / h)));
    if (!sx) return;
    curPopUp->setScaleY(*sy);
    curPopUp->setScaleX(*sx);
    double x = curPopUp->x() * *sx;
    if (std::isfinite(x)) curPopUp->setX(std::clamp(x, -TalEf::MAX_OFFSET, TalEf::MAX_OFFSET));
}

void CtrlEU::popupXY(std::int32_t x, double y) {
    curPopUp->setX(x);
    // A non-finite y keeps the old one, since clamp would let NaN through.
    if (std::isfinite(y)) curPopUp->setY(std::clamp(y, -TalEf::MAX_OFFSET, TalEf::MAX_OFFSET));
}

// --- Popups ---

void CtrlEU::setElement(const std::string& name, std::shared_ptr<rt::DisplayObject> obj) {
    // A repeated name takes over the slot of the earlier one. The earlier element stays in made_
    // and is disposed with the popup, but commands and the frame pass no longer reach it.
    if (auto it = tableIndex_.find(name); it != tableIndex_.end()) {
        table_[it->second].second = std::move(obj);
        return;
    }
    tableIndex_.emplace(name, table_.size());
    table_.emplace_back(name, std::move(obj));
}

rt::DisplayObject* CtrlEU::element(std::string_view name) const {
    auto it = tableIndex_.find(std::string(name));
    return it == tableIndex_.end() ? nullptr : table_[it->second].second.get();
}

// The first popup of that name wins. The pointer passed on leads into group_, which a parse can
// replace, so showPopup must copy what it needs before building.
bool CtrlEU::makePopup(std::string_view name) {
    auto body = std::find_if(group_.begin(), group_.end(), [&](const NamedText& p) { return p.name == name; });
    return showPopup(body == group_.end() ? nullptr : &*body);
}

bool CtrlEU::showPopup(const NamedText* body) {
    if (!parsed_) return true;
    if (aborted_) return false;
    Handling h(*this);
    if (depth_ > MAX_DEPTH) return fail("popups nested deeper than " + std::to_string(MAX_DEPTH));
    auto self = weak_from_this().lock();
    if (auto* p = parent()) p->setChildIndex(this, p->numChildren() - 1);
    addChild(shadow_);
    addChild(curPopUp);
    frameOn_ = true;
    // The old popup goes before body is tested, so an unknown name still takes it down.
    removePopup();
    // Read after removePopup has raised it. If that gave 5 and an attribute leads to another
    // showPopup, the number becomes 6 and the loop below stops instead of adding its elements to
    // the new popup.
    const unsigned generation = generation_;
    if (!body) {
        rt::log(std::string(kFail) + "findBody >> no key in arr ");
        return false;
    }
    current_ = body->name;
    // The group may change while the popup is built (an onStart that parses): work on a copy.
    std::vector<NamedText> blocks = PopupText::readBlocks(body->text);
    for (const NamedText& block : blocks) {
        if (generation != generation_) return !aborted_;  // a goto inside built another popup
        if (!createElement(block, generation)) return false;
    }
    return !aborted_;
}

bool CtrlEU::createElement(const NamedText& block, unsigned generation) {
    std::vector<NamedText> attributes = PopupText::readPairs(block.text);
    std::shared_ptr<TalEf> el;
    // A throwing factory is logged and then treated like an unknown class, since el stays null.
    // Elements built before this block stay.
    try {
        el = ElementFactory::make(block.name);
    } catch (const std::exception& e) {
        rt::log(std::string(kFail) + "cannot make '" + block.name + "': " + e.what());
    }
    if (!el) {
        rt::log(std::string(kFail) + "no element class for '" + block.name + "', popup '" + current_ + "' stopped there");
        return false;
    }
    // Shown and registered before its attributes are set, so that a command set off by one of them
    // can already find the element by name.
    curPopUp->addChild(el);
    setElement(block.name, el);
    made_.push_back(el);
    for (const NamedText& a : attributes) {
        // An attribute may have removed this popup. That is no failure: true is returned, and
        // showPopup notices the changed generation.
        if (el->disposed() || generation != generation_) break;
        if (!applyAttribute(*el, a.name, rt::Value(a.text)))
            rt::log(std::string(kFail) + "no parameter in element '" + block.name + "'->" + a.name);
        if (aborted_) return false;
    }
    return true;
}

// Raising the number first tells builders still on the call stack that their popup is gone. The
// swap empties made_ before dispose is called, so the loop walks a list of its own.
void CtrlEU::removePopup() {
    ++generation_;
    current_.clear();
    std::vector<std::shared_ptr<rt::DisplayObject>> removed;
    removed.swap(made_);
    table_.resize(1);  // "this" stays
    tableIndex_.clear();
    tableIndex_.emplace(table_.front().first, 0);
    for (auto& obj : removed)
        if (auto* el = dynamic_cast<IPopupElement*>(obj.get())) el->dispose();
    curPopUp->dispose();
    graveyard_.insert(graveyard_.end(), removed.begin(), removed.end());
}

void CtrlEU::endPopups() {
    frameOn_ = false;
    removePopup();
    if (auto* p = shadow_->parent()) p->removeChild(shadow_.get());
}

void CtrlEU::onFrame(rt::Event&) {
    // Emptied before this tick's lists run, so elements they remove last until the next tick.
    graveyard_.clear();
    if (frameOn_) enterFramePass();
}

void CtrlEU::enterFramePass() {
    if (aborted_) return;
    Handling h(*this);
    auto self = weak_from_this().lock();
    // A list may go to another popup and rewrite table_, so the pass walks a copy that also keeps
    // the elements alive. Those of a replaced popup are skipped as disposed, and the new popup's
    // elements wait for the next tick.
    std::vector<std::shared_ptr<rt::DisplayObject>> snapshot;
    snapshot.reserve(table_.size());
    for (std::size_t i = 1; i < table_.size(); ++i) snapshot.push_back(table_[i].second);
    for (auto& obj : snapshot) {
        auto* el = dynamic_cast<TalEf*>(obj.get());
        if (!el || el->disposed()) continue;
        if (el->onEf().empty()) continue;
        std::string list = el->onEf();
        if (!parseCmdList(list)) break;
    }
}

// --- Attributes ---

namespace {

bool isDisplayNumber(std::string_view m) {
    return m == "x" || m == "y" || m == "width" || m == "height" || m == "scaleX" || m == "scaleY";
}

// A display number bounded to what the stage can show; none when not finite.
std::optional<double> bounded(std::string_view member, double v) {
    if (!std::isfinite(v)) return std::nullopt;
    if (member == "width" || member == "height") return TalEf::size(v);
    if (member == "scaleX" || member == "scaleY") return TalEf::scaleValue(v);
    return std::clamp(v, -TalEf::MAX_OFFSET, TalEf::MAX_OFFSET);
}

}  // namespace

// False means the attribute was not applied. runHead and createElement log that and go on, while
// doResult passes it up and so ends the command list.
bool CtrlEU::applyAttribute(rt::DisplayObject& obj, std::string_view name, const rt::Value& value) {
    try {
        std::optional<rt::MemberPath> path = rt::resolvePath(obj, name);
        if (!path) return false;
        bool dotted = name.find('.') != std::string_view::npos;
        if (dotted && (path->member == "frameS" || path->member == "frameP")) {
            auto* clip = dynamic_cast<rt::MovieClip*>(path->object);
            if (!clip) return false;
            double n = value.isNumber() ? value.toNumber() : rt::stringToNumber(textOf(value));
            bool stop = path->member == "frameS";
            if (std::isfinite(n)) {
                // A value with a finite number form is a frame number, others are a label. The
                // clamp comes before the cast because a double outside int's range has no defined
                // conversion: 3.7 gives frame 3, -5 gives -1.
                int frame = int(std::clamp(std::trunc(n), -1.0, 1e6));
                stop ? clip->gotoAndStop(frame) : clip->gotoAndPlay(frame);
            } else {
                std::string label = textOf(value);
                stop ? clip->gotoAndStop(label) : clip->gotoAndPlay(label);
            }
            return true;
        }
        if (isDisplayNumber(path->member)) {
            std::optional<double> v = bounded(path->member, value.toNumber());
            if (!v) return false;
            return rt::setMember(*path->object, path->member, rt::Value(*v));
        }
        return rt::setMember(*path->object, path->member, value);
    } catch (const std::exception& e) {
        rt::log(std::string(kFail) + "attribute " + std::string(name) + ": " + e.what());
        return false;
    }
}

// --- Command language ---

bool CtrlEU::parseCmdList(std::string_view text) {
    if (aborted_) return false;
    if (text.size() > PopupText::MAX_DATA) {
        rt::log(std::string(kFail) + "command list of " + std::to_string(text.size()) + " bytes refused");
        return false;
    }
    Handling h(*this);
    if (depth_ > MAX_DEPTH) return fail("command lists nested deeper than " + std::to_string(MAX_DEPTH));
    auto self = weak_from_this().lock();
    std::optional<std::vector<std::string_view>> commands = PopupText::cutList(text);
    if (!commands) return false;
    if (commands->empty()) return true;
    // Commands view `text`, which the commands themselves may free (a new onEf list): copy.
    std::string own(text);
    std::string_view base(own);
    if (commands->size() == 1) return parseCmd(base);
    for (std::string_view c : *commands) {
        // The pieces point into text, so their offsets are carried over to the copy: a piece 5
        // bytes into text is taken 5 bytes into own. parseCmdList then cuts it again, one level
        // deeper, until a single command is left.
        std::string_view cmd = base.substr(std::size_t(c.data() - text.data()), c.size());
        if (!parseCmdList(cmd)) return false;
    }
    return true;
}

bool CtrlEU::parseCmd(std::string_view command) {
    if (aborted_) return false;
    if (command.empty()) return true;
    // Brackets mark the action and parentheses the test. "if(int_age>=16)[goto=game]" gives the
    // content "goto=game" and the condition "int_age>=16"; with int_age 18 the content runs as a
    // list. A false or absent condition skips the command with true, so the list goes on.
    std::optional<std::string_view> content = PopupText::pairContent(command, '[', ']');
    if (!content || content->empty()) return doResult(command);
    if (command.find("if") == std::string_view::npos) return doResult(*content);
    std::optional<std::string_view> condition = PopupText::pairContent(command, '(', ')');
    if (!condition) return true;
    std::optional<bool> holds = checkCondition(*condition);
    if (!holds) return false;
    return *holds ? parseCmdList(*content) : true;
}

bool CtrlEU::doResult(std::string_view command) {
    if (aborted_) return false;
    if (command.empty()) return true;
    std::size_t eq = command.find('=');
    // A command without '=' is ignored, so save needs one too: "save=1" saves, "save" alone does
    // nothing.
    if (eq == std::string_view::npos) return true;
    std::string target(PopupText::tokenBefore(command, eq));
    std::string source(PopupText::tokenAfter(command, eq + 1).value_or(command));
    if (target == "save") {
        save();
        return true;
    }
    if (target == "goto") return gotoPopup(source);
    if (target == "tr") {
        std::optional<rt::Value> v = toValue(source);
        if (!v) return false;
        rt::log("\t" + source + " = " + textOf(*v));
        return true;
    }
    // Takes the number straight from the source text, with no look-up in the store. The scale is
    // recorded through setRaw, not setVal, so storeChanged has to be called here.
    if (target == "btnMainConsent") {
        if (std::optional<double> s = TalEf::scaleValue(rt::stringToNumber(source))) {
            btnMainConsent->setScaleX(*s);
            dicVal.setRaw("int_btn_consent", rt::Value(btnMainConsent->scaleX()));
            storeChanged();
        }
        return true;
    }
    std::optional<rt::Value> value = toValue(source);
    if (!value) return false;
    std::string_view name = target;
    // A prefix that names an element makes this an attribute; otherwise the prefix is dropped.
    // "form.int_age=5" sets the store value int_age to 5 when the popup has no element "form".
    if (std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        if (rt::DisplayObject* el = element(name.substr(0, dot))) {
            auto keep = el->weak_from_this().lock();
            return applyAttribute(*el, name.substr(dot + 1), *value);
        }
        name = name.substr(dot + 1);
    }
    setVal(name, *value);
    return true;
}

// Numbers are tested before the dot, or "1.5" would be split into an element "1" and a member "5".
// "str_yes" gives the text "yes" and "cmd_next" the text "next;". A store name without a value is
// still an answer, not a failure.
std::optional<rt::Value> CtrlEU::toValue(std::string_view token) {
    if (token == "true") return rt::Value(true);
    if (token == "false") return rt::Value(false);
    if (!token.empty() && ((token[0] >= '0' && token[0] <= '9') || token[0] == '.'))
        return rt::Value(rt::stringToNumber(token));
    if (token.starts_with("str_")) return rt::Value(token.substr(4));
    if (token.starts_with("cmd_")) return rt::Value(std::string(token.substr(4)) + ";");
    if (std::size_t dot = token.find('.'); dot != std::string_view::npos) {
        if (rt::DisplayObject* el = element(token.substr(0, dot))) {
            auto keep = el->weak_from_this().lock();
            std::optional<rt::Value> v = rt::getPath(*el, token.substr(dot + 1));
            if (!v) return std::nullopt;
            return v;
        }
        return getVal(token.substr(dot + 1));
    }
    return getVal(token);
}

namespace {

struct Operator {
    const char* text;
    enum { Eq, Ne, Ge, Le, Gt, Lt } kind;
};
// Two-character operators come first: searching "int_age>=16" for ">" first would leave "=16" as
// the right side.
constexpr Operator kOperators[] = {{"==", Operator::Eq}, {"!=", Operator::Ne}, {">=", Operator::Ge},
                                   {"<=", Operator::Le}, {">", Operator::Gt},  {"<", Operator::Lt}};

}  // namespace

std::optional<bool> CtrlEU::checkCondition(std::string_view condition) {
    const Operator* op = nullptr;
    std::size_t at = std::string_view::npos;
    for (const Operator& o : kOperators) {
        at = condition.find(o.text);
        if (at != std::string_view::npos) {
            op = &o;
            break;
        }
    }
    // No operator counts as a false condition, not as a failure, so the list goes on.
    if (!op) return false;
    std::size_t len = std::char_traits<char>::length(op->text);
    std::string_view leftToken = PopupText::tokenBefore(condition, at);
    std::string_view rightToken = PopupText::tokenAfter(condition, at + len).value_or(condition);
    std::optional<rt::Value> left = toValue(leftToken);
    if (!left) return std::nullopt;
    std::optional<rt::Value> right = toValue(rightToken);
    if (!right) return std::nullopt;
    // A side without a value is the text "null" (a number form of NaN).
    rt::Value l = left->isNone() ? rt::Value("null") : *left;
    rt::Value r = right->isNone() ? rt::Value("null") : *right;
    // Equality compares texts, the order tests compare numbers. NaN fails the order tests, so a
    // missing int_age makes both int_age>=16 and int_age<16 false.
    switch (op->kind) {
        case Operator::Eq: return textOf(l) == textOf(r);
        case Operator::Ne: return textOf(l) != textOf(r);
        case Operator::Ge: return numberOf(l) >= numberOf(r);
        case Operator::Le: return numberOf(l) <= numberOf(r);
        case Operator::Gt: return numberOf(l) > numberOf(r);
        case Operator::Lt: return numberOf(l) < numberOf(r);
    }
    return false;
}

bool CtrlEU::gotoPopup(std::string_view target) {
    if (aborted_) return false;
    Handling h(*this);
    // jumps_ is cleared when the outermost Handling ends, so nested gotos add up: 32 pass, the
    // 33rd ends the handling.
    if (++jumps_ > MAX_JUMPS) return fail("more than " + std::to_string(MAX_JUMPS) + " gotos in one handling");
    auto self = weak_from_this().lock();
    if (target == "game") {
        // An int_callback that has a value is kept. The default is set before save so that it is
        // in the flushed entry, and the hook runs while the popup is still up.
        if (getVal("int_callback").isNone()) setVal("int_callback", rt::Value(1));
        save();
        if (hooks.allFormsClosed) hooks.allFormsClosed();
        endPopups();
        return !aborted_;
    }
    if (target == "privacy") {
        if (hooks.showPrivacy) hooks.showPrivacy();
        else rt::log(std::string(kFail) + "no privacy text panel");
        return !aborted_;
    }
    return makePopup(target);
}

void CtrlEU::makeCallbackToServer(bool checkCallBackVar) {
    if (hooks.callbackToServer) {
        hooks.callbackToServer(checkCallBackVar);
        return;
    }
    rt::log(std::string(kFail) + "makeCallbackToServer: no consent server exchange");
}

}  // namespace privacy
