/*
 * Gives the screen clips their behaviour through frame scripts that the constructors attach and
 * that run when the playhead reaches the frame. Each script looks up the root scene at that
 * moment, since a clip under construction is not yet on one. Without a root, labels and the
 * language selector use the shared catalogue instead, while sounds and the settings button are
 * left out. The intro halts at its waiting frame until nzHandler lets it play on to its end.
 */
#include "game/LabelClips.h"

#include <exception>
#include <utility>

#include "game/RootScene.h"
#include "localization/LocalizationGAMETITLE.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "runtime/TextField.h"

namespace game {

RootScene* rootSceneOf(const rt::DisplayObject& obj) { return dynamic_cast<RootScene*>(obj.root()); }

namespace {
using S = library::ScreenClips;
using L = localization::LocalizationGAMETITLE;

// The shared_from_this call requires a root already owned by a shared_ptr, as the one made through
// rt::create is. The static cast needs no check because r already has that type.
std::shared_ptr<RootScene> sharedRoot(RootScene* r) {
    return r ? std::static_pointer_cast<RootScene>(r->shared_from_this()) : nullptr;
}

// Instances of a symbol share one timeline, which the registered factory keeps alive.
template <class T>
void registerClass(const char* symbol, std::shared_ptr<rt::TimelineDef> def) {
    rt::ClassRegistry::add(symbol, [def]() -> rt::DisplayObjectPtr { return std::make_shared<T>(def); });
}

// The catalogue text of each label clip.
constexpr std::pair<const char*, const char*> kLabelTexts[] = {
    {S::TEXT_PLAY, L::IDS_TR_PLAY},     {S::TEXT_NEXT, L::IDS_TR_NEXT},     {S::TEXT_MORE, L::IDS_TR_MORE_GAMES},
    {S::TEXT_RESET, L::IDS_TR_RESET},   {S::TEXT_SHOW, L::IDS_TR_SHOW},     {S::TEXT_REPLAY, L::IDS_TR_REPLAY},
    {S::TEXT_NEXT_TOOLS, L::IDS_TR_NEXT}, {S::TEXT_GAME_NAME, L::IDS_TR_GAMENAME},
};

// The catalogue text of a label clip, or nullptr.
const char* labelTextKey(const std::string& symbol) {
    // Compares the text of the names, not their addresses. Several symbols may map to one key, as
    // the two "next" labels do.
    for (auto [name, key] : kLabelTexts)
        if (symbol == name) return key;
    return nullptr;
}
}  // namespace

void registerScreenClips(const library::ScreenClipTimelines& clips) {
    for (const library::LabelTimeline& l : clips.labels) {
        const char* key = labelTextKey(l.symbol);
        if (!key) {
            rt::log("[game] the label clip " + l.symbol + " has no text; it stays a plain clip");
            continue;
        }
        // The label record is captured by value, because the factory runs long after the loop and
        // its reference are gone.
        rt::ClassRegistry::add(l.symbol, [l, key]() -> rt::DisplayObjectPtr {
            return std::make_shared<LabelClip>(l.def, key, l.lines, l.ownButton, l.toCase);
        });
    }
    registerClass<IntroClip>(S::INTRO, clips.intro);
    registerClass<LanguageHolder>(S::LANGUAGE_HOLDER, clips.languageHolder);
    registerClass<SettingsSlot>(S::SETTINGS_SLOT, clips.settingsSlot);
}

// ---- Label clips ---------------------------------------------------------------------------

LabelClip::LabelClip(std::shared_ptr<const rt::TimelineDef> def, std::string key, int maxLine, bool ownButton,
                     std::string toCase)
    : rt::MovieClip(std::move(def)), key_(std::move(key)), maxLine_(maxLine), ownButton_(ownButton), toCase_(std::move(toCase)) {
    addFrameScript(1, [this] { frame1(); });
}

// Inside this class the member rt hides the namespace of that name, so its types must be written
// with a leading ::. The result is null when the child is absent or is not a text field.
std::shared_ptr<::rt::TextField> LabelClip::txt() const {
    auto* t = getChildByName(S::TEXT_FIELD);
    return t ? std::dynamic_pointer_cast<::rt::TextField>(t->self()) : nullptr;
}

void LabelClip::frame1() {
    stop();
    auto root = sharedRoot(rootSceneOf(*this));
    // Stored as a weak pointer: the root holds this clip through its display tree, and a strong
    // one would make a cycle that keeps both alive.
    rt = root;
    if (auto field = txt()) {
        if (root) {
            root->catalogue();
            root->locTx(field, key_, maxLine_, true, toCase_, true);
        } else {
            // The same fitting with the same arguments, through the shared catalogue, so a label
            // shown outside the game's root still gets its text.
            localization::LocalizationGAMETITLE::INS()->locText(field, key_, maxLine_, true, toCase_, true);
        }
    }
    if (ownButton_) {
        mouseChildren = false;
        buttonMode = true;
    }
    if (root) {
        root->mouseEnabled = true;
        root->buttonMode = true;
    }
}

// ---- Intro clip ----------------------------------------------------------------------------

IntroClip::IntroClip(std::shared_ptr<const rt::TimelineDef> def) : rt::MovieClip(std::move(def)) {
    addFrameScript(2, [this] { frame2(); });
    addFrameScript(WAIT_FRAME, [this] { frame62(); });
    addFrameScript(END_FRAME, [this] { frame78(); });
}

void IntroClip::frame2() {
    if (auto* root = rootSceneOf(*this)) root->introWakeSound();
}

// Stops first, so the intro waits even if there is no root to play the alarm. The alarm is wired
// here, on the frame where it is looked up.
void IntroClip::frame62() {
    stop();
    auto* root = rootSceneOf(*this);
    if (root) root->introAlarmSound();
    auto* alarm = child<rt::Sprite>(S::ALARM);
    if (!alarm) return;
    alarm->buttonMode = true;
    if (root) {
        alarm->on(rt::MouseEvent::MOUSE_OVER, root, &RootScene::onOver);
        alarm->on(rt::MouseEvent::MOUSE_OUT, root, &RootScene::onOut);
        alarm->on(rt::MouseEvent::MOUSE_DOWN, root, &RootScene::onDown);
        alarm->on(rt::MouseEvent::MOUSE_UP, root, &RootScene::onUp);
    }
    // Attached with or without a root, since this listener is what gets the intro past its stop.
    // The root's own press listener is added before it.
    alarm->on(rt::MouseEvent::MOUSE_DOWN, this, &IntroClip::nzHandler);
}

// Silences the alarm, then resumes from the waiting frame towards END_FRAME.
void IntroClip::nzHandler(rt::Event&) {
    if (auto* root = rootSceneOf(*this)) root->introStopSound();
    play();
}

void IntroClip::frame78() {
    try {
        stop();
        auto* root = rootSceneOf(*this);
        if (!root) return;
        root->introEndSound();
        // The button is only made visible, not created; a root without it leaves the intro stopped
        // on its last frame.
        if (auto* next = root->getChildByName("next_btn")) next->setVisible(true);
    } catch (...) {
    }
}

// ---- Language-selector holder ------------------------------------------------------------

LanguageHolder::LanguageHolder(std::shared_ptr<const rt::TimelineDef> def) : rt::MovieClip(std::move(def)) {
    addFrameScript(1, [this] { frame1(); });
}

void LanguageHolder::frame1() {
    stop();
    // Frame 1 can run again when the clip returns to it; the selector already held is then kept.
    // locBox is set only once a selector was obtained, so an empty result is tried again next
    // time.
    if (locBox) return;
    removeChildren();
    auto* root = rootSceneOf(*this);
    // Both branches are cast to the base class so that the conditional has one type.
    auto& loc = root ? static_cast<localization::Localization&>(root->catalogue())
                     : static_cast<localization::Localization&>(*localization::LocalizationGAMETITLE::INS());
    if (auto box = loc.mcComboBox()) {
        addChild(box);
        locBox = box;
    }
}

// ---- Settings slot -------------------------------------------------------------------------

SettingsSlot::SettingsSlot(std::shared_ptr<const rt::TimelineDef> def) : rt::MovieClip(std::move(def)) {
    addFrameScript(1, [this] { frame1(); });
}

void SettingsSlot::frame1() {
    stop();
    // The slot passes itself to the root, which does the adding.
    if (auto* root = rootSceneOf(*this)) root->addSettingsButton(*this);
}

}  // namespace game
