/*
 * Keeps the newest holder of the no-network dialog in one static slot and puts its clip on a
 * container on request. request() checks the service registry, so registerByName() has to run
 * first; then create() builds a holder and showDialog() places the clip. The holder's constructor
 * still finds its predecessor in the slot, because create() stores the new holder only after
 * construction. The registry entry reads the same slot as INS().
 */
#include "nnetwork/NNetwork.h"

#include "dialogs/DialogTexts.h"
#include "library/DialogSymbols.h"
#include "localization/LocalizationEngine.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/TextField.h"

namespace nnetwork {

namespace {

std::shared_ptr<NNetwork>& last() {
    static std::shared_ptr<NNetwork> ins;
    return ins;
}

std::shared_ptr<ITranslateClass> translation() {
    if (!rt::ServiceRegistry::has(ITranslateClass::CLASS_NAME)) return nullptr;
    return rt::ServiceRegistry::get<ITranslateClass>(ITranslateClass::CLASS_NAME);
}

// A missing field or an empty translation leaves the field alone, so it keeps the catalogue text
// set earlier.
void fitTranslated(ITranslateClass& tr, rt::DisplayObjectContainer& parent, const char* field, const char* key, int lines) {
    auto* tf = parent.child<rt::TextField>(field);
    if (!tf || tr.getTxt(key).empty()) return;
    tr.locText(std::static_pointer_cast<rt::TextField>(tf->self()), key, lines, true, localization::LocalizationEngine::CASE_UP);
}

}  // namespace

// ---------------------------------------------------------------- NNetworkDialog

NNetworkDialog::NNetworkDialog() : rt::MovieClip(library::nnetworkDialogTimeline()) {
    setSymbolName(library::SYMBOL_NNETWORK_DIALOG);
}

void NNetworkDialog::setUp() {
    rt::log("NNetworkDialog");
    // The children have to exist before the texts and buttons below are looked up by name.
    buildIfNeeded();
    library::fillDialogTexts(*this);
    for (const char* name : {"closeBtn", "okBtn"})
        if (auto* btn = child<rt::DisplayObject>(name)) btn->on(rt::MouseEvent::MOUSE_DOWN, this, &NNetworkDialog::closeGui);
    // The buttons are wired by now, so a translation service that throws costs only texts, not the
    // way to close the dialog.
    try {
        if (auto tr = translation()) {
            fitTranslated(*tr, *this, "text_label", ITranslateClass::IDS_TR_NETWORK_CONNECTION_FAILED, 5);
            if (auto* ok = child<rt::DisplayObjectContainer>("okBtn"))
                fitTranslated(*tr, *ok, "ok_label", ITranslateClass::IDS_TR_OK, 1);
        }
    } catch (const std::exception& e) {
        rt::log(std::string("NNetworkDialog texts: ") + e.what());
    }
}

void NNetworkDialog::closeGui(rt::MouseEvent&) {
    rt::log("closeGui");
    // This dialog's own button: it closes this dialog, whichever holder was made last.
    if (auto* p = parent()) p->removeChild(this);
}

// ---------------------------------------------------------------- NNetwork

void NNetwork::registerByName() {
    // The lambda reads the slot when it runs, so the entry is not tied to the holder present at
    // registration.
    if (!rt::ServiceRegistry::has(CLASS_NAME)) rt::ServiceRegistry::add<NNetwork>(CLASS_NAME, [] { return last(); });
}

bool NNetwork::available() { return rt::ServiceRegistry::has(CLASS_NAME); }

NNetwork::NNetwork(Token, std::shared_ptr<rt::DisplayObjectContainer> dsp) : _dsp(dsp) {
    // A dialog that is up already stays the only one: the new holder takes it over.
    if (auto& prev = last(); prev && prev->_nnetworkMc && prev->_nnetworkMc->parent()) {
        // Both holders now share one clip. A closed dialog has no parent, so it is not taken over
        // and a new one is built.
        _nnetworkMc = prev->_nnetworkMc;
        return;
    }
    dialogs::useCatalogueTexts();
    library::defineDialogSymbols();
    _nnetworkMc = rt::create<NNetworkDialog>();
    _nnetworkMc->setUp();
}

std::shared_ptr<NNetwork> NNetwork::create(std::shared_ptr<rt::DisplayObjectContainer> dsp) {
    auto holder = std::make_shared<NNetwork>(Token{}, std::move(dsp));
    last() = holder;
    return holder;
}

std::shared_ptr<NNetwork> NNetwork::INS() { return last(); }

bool NNetwork::request(std::shared_ptr<rt::DisplayObjectContainer> dsp) {
    if (!available()) return false;
    try {
        create(std::move(dsp));
        INS()->showDialog();
        return true;
    } catch (const std::exception& e) {
        rt::log(std::string("NNetwork: ") + e.what());
        return false;
    }
}

void NNetwork::resetForTests() {
    last().reset();
    rt::ServiceRegistry::remove(CLASS_NAME);
}

// The container is held weakly: if it is gone, nothing is shown and nothing is thrown, and
// request() still answers true.
void NNetwork::showDialog() {
    auto dsp = _dsp.lock();
    if (!dsp || !_nnetworkMc) return;
    const rt::Stage& st = rt::stage();
    // A 300 wide clip on an 800 wide stage gets x = 250, in the container's coordinates.
    _nnetworkMc->setX((st.stageWidth() - _nnetworkMc->width()) / 2);
    _nnetworkMc->setY((st.stageHeight() - _nnetworkMc->height()) / 2);
    dsp->addChild(_nnetworkMc);
}

void NNetwork::closeDialog() {
    if (!_nnetworkMc) return;
    if (auto* p = _nnetworkMc->parent()) p->removeChild(_nnetworkMc.get());
}

}  // namespace nnetwork
