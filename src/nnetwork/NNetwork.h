#pragma once
// The no-network dialog: the holder NNetwork (found by the name CLASS_NAME) and its dialog
// clip NNetworkDialog on the library symbol "NNetworkDialogMc" (text_label, closeBtn, okBtn
// with ok_label).
//
// Callers (the more-games link offline, a rewarded ad asked for offline) go through
// request(): the class is looked up by name, a new holder is made on the container and the
// last holder's dialog is shown. Two dialogs never stack: a holder made while the dialog of
// the last holder is up takes that dialog over instead of making a second one, and a press
// on a dialog's close or OK button closes that dialog, whichever holder is INS by then.
//
// Texts: when a translation service "TranslateClass" is registered, its non-empty texts for
// IDS_TR_NETWORK_CONNECTION_FAILED (5 lines, upper case) and IDS_TR_OK (1 line, upper case)
// are fitted into the fields; otherwise the fields keep the texts of the art (the game
// catalogue's texts in the language of the moment).
#include <memory>
#include <string>

#include "runtime/Display.h"
#include "runtime/MovieClip.h"

namespace rt {
class TextField;
}

namespace nnetwork {

// The optional translation class.
class ITranslateClass {
public:
    static constexpr const char* CLASS_NAME = "TranslateClass";
    static constexpr const char* IDS_TR_NETWORK_CONNECTION_FAILED = "IDS_TR_NETWORK_CONNECTION_FAILED";
    static constexpr const char* IDS_TR_OK = "IDS_TR_OK";
    virtual ~ITranslateClass() = default;
    virtual std::string getTxt(const std::string& key) = 0;
    virtual void locText(const std::shared_ptr<rt::TextField>& field, const std::string& key, int maxLine, bool setY,
                         const std::string& toCase) = 0;
};

class NNetworkDialog : public rt::MovieClip {
public:
    NNetworkDialog();
    // Wires the buttons and fills the texts (after construction, when shared).
    void setUp();

private:
    void closeGui(rt::MouseEvent& e);
};

class NNetwork : public rt::EventDispatcher {
    struct Token {};

public:
    static constexpr const char* CLASS_NAME = "com.nnetwork.NNetwork";

    // Makes the class findable by CLASS_NAME (rt::ServiceRegistry, answering INS()).
    static void registerByName();
    static bool available();
    // "new NNetwork(dsp)": the new holder becomes INS.
    static std::shared_ptr<NNetwork> create(std::shared_ptr<rt::DisplayObjectContainer> dsp);
    // The holder made last; none before the first.
    static std::shared_ptr<NNetwork> INS();
    // The callers' use: when the class is found, a new holder on dsp and INS()->showDialog().
    // False (and nothing shown) when it is not.
    static bool request(std::shared_ptr<rt::DisplayObjectContainer> dsp);
    static void resetForTests();

    NNetwork(Token, std::shared_ptr<rt::DisplayObjectContainer> dsp);

    // Centres the dialog on the stage and adds it on top of the container.
    void showDialog();
    // Takes the dialog off its container; nothing when it is not shown.
    void closeDialog();
    const std::shared_ptr<NNetworkDialog>& dialog() const { return _nnetworkMc; }

private:
    std::weak_ptr<rt::DisplayObjectContainer> _dsp;
    std::shared_ptr<NNetworkDialog> _nnetworkMc;
};

}  // namespace nnetwork
