#pragma once
// The language selector of the game catalogue: the current language's flag and upper-cased
// name; while the pointer is over it, a popup of language buttons (one per language, in list
// order) fades in above it, 0.5 alpha a frame tick, and fades out the same way once the
// pointer has left. A click on a button changes the language at once and closes the popup.
//
// Popup layout, with i the button's position from 0, c the column count and w the integer
// part of a button's width: row = i / c, column = i - c * row; x = column * w, or
// (150 - c * w) / 2 + column * w with the centre alignment; y = -26 - row * 23. The popup
// grows upwards from the selector's top edge.
#include <memory>
#include <string>
#include <vector>

#include "localization/LanguageSelector.h"
#include "runtime/MovieClip.h"

namespace rt {
class TextField;
}

namespace localization {

class Localization;
class McComboBox;

// A language button (library clip LocBtnMc), carrying its language as `lang`. Frame 2 while
// the pointer is over its `msk`, frame 1 otherwise.
class LocBtnMc : public rt::MovieClip {
public:
    explicit LocBtnMc(std::shared_ptr<const rt::TimelineDef> def);
    const LocLanguage* lang = nullptr;

    rt::TextField* txt() const;
    rt::MovieClip* flag() const;
    rt::Sprite* msk() const;

private:
    friend class McComboBox;
    void onOver(rt::MouseEvent&);
    void onOut(rt::MouseEvent&);
};

class McComboBox : public rt::MovieClip, public LanguageSelector {
public:
    static constexpr const char* NAME = "mcComboBox";
    static constexpr double POPUP_TOP = -26, ROW_HEIGHT = 23, CENTER_WIDTH = 150;
    static constexpr double FADE_STEP = 0.5;
    static constexpr int NAME_SIZE = 20, BUTTON_NAME_SIZE = 12;

    // Registers the selector's symbols and makes every game engine from now on make its
    // selector as a McComboBox.
    static void install();

    // A selector for the engine, its language change, the column count and the alignment.
    static std::shared_ptr<McComboBox> make(Localization& engine, ChangeLang changeLang, int flagColumnNum = 3,
                                            std::string alignment = "menuAlignmentCenter");
    McComboBox(std::shared_ptr<const rt::TimelineDef> def, std::shared_ptr<const rt::TimelineDef> buttonDef,
               Localization& engine, ChangeLang changeLang, int flagColumnNum, std::string alignment);
    ~McComboBox() override;

    // The last selector made, when it holds at least two buttons; otherwise none.
    static McComboBox* INS();

    void addLang(const LocLanguage& lang) override;
    void redrawChosenLang(const LocLanguage& lang) override;
    rt::DisplayObjectPtr view() override { return self(); }
    void engineGone() override;

    // One frame tick of the popup's fade (runs on the frame tick while on the stage); the
    // first tick that opens the popup fits the buttons' names.
    void update();
    // Fits the names of the buttons added since the last time (done when the popup opens).
    void nameButtons();

    rt::Sprite& popup() const { return *popup_; }
    bool showFlag() const { return show_; }
    const std::vector<std::shared_ptr<LocBtnMc>>& buttons() const { return _arrBtn; }
    // The button of a language's flag label, or nullptr.
    LocBtnMc* buttonOf(const std::string& iconLabel) const;
    int flagColumnNum() const { return _flagColumnNum; }
    const std::string& alignment() const { return _alignment; }

    rt::TextField* txt() const;
    rt::MovieClip* flag() const;

private:
    void wire();
    void onEnterFrame(rt::Event&);
    void onAddedToStage(rt::Event&);
    void onRemovedFromStage(rt::Event&);
    void onOver(rt::MouseEvent&);
    void onOut(rt::MouseEvent&);
    void onButtonClick(rt::MouseEvent&);
    void drawBackdrop();

    std::shared_ptr<const rt::TimelineDef> buttonDef_;
    Localization* engine_;
    ChangeLang changeLang_;
    int _flagColumnNum;
    std::string _alignment;
    std::shared_ptr<rt::Sprite> popup_;
    bool show_ = false;
    std::vector<std::shared_ptr<LocBtnMc>> _arrBtn;
    std::vector<std::weak_ptr<LocBtnMc>> unnamed_;  // buttons whose names are not fitted yet
};

}  // namespace localization
