/*
 * Builds the consent dialog from plain sprites and labels and turns the player's taps into one
 * TcfChoice. Two views share a white panel over a dimming cover: a main view with a consent
 * button, and a manage view with a switch for each of two purposes. Both are built up front and
 * swapped by visibility. Consenting or confirming ends in finish(), which hands the choice to the
 * callback once and locks the dialog. The dialog does not take itself off the stage; that is left
 * to its holder.
 */
#include "extensions/AdNetworkConsentDialog.h"

#include "runtime/Events.h"
#include "runtime/Stage.h"
#include "runtime/TextField.h"

namespace extensions {

namespace {

constexpr double kPanelW = 760, kPanelH = 470;
constexpr double kPanelX = (rt::Stage::DESIGN_WIDTH - kPanelW) / 2;
constexpr double kPanelY = (rt::Stage::DESIGN_HEIGHT - kPanelH) / 2;
constexpr unsigned kBlue = 0x1A73E8;

std::shared_ptr<rt::TextField> label(const std::string& name, const std::string& text, double size, bool bold, unsigned color,
                                     const char* align, double x, double y, double w, double h, bool wrap = false) {
    // The wrap flag sets both multiline and wordWrap, so a label is either one line or a wrapped
    // block.
    auto tf = rt::makeLabel(
        {.width = w, .height = h, .size = size, .color = color, .bold = bold, .align = align, .multiline = wrap, .wordWrap = wrap},
        text);
    tf->name = name;
    tf->setX(x);
    tf->setY(y);
    return tf;
}

std::shared_ptr<rt::Sprite> button(const std::string& name, const std::string& text, bool filled, double x, double y) {
    constexpr double w = 300, h = 64;
    auto b = std::make_shared<rt::Sprite>();
    b->name = name;
    b->buttonMode = true;
    // With its children out of mouse handling, a tap on the label text counts as a tap on the
    // button itself.
    b->mouseChildren = false;
    b->setX(x);
    b->setY(y);
    auto& g = b->graphics();
    g.lineStyle(2, kBlue);
    g.beginFill(filled ? kBlue : 0xFFFFFF);
    g.drawRoundRect(0, 0, w, h, 16);
    g.endFill();
    // The suffix keeps the label's name apart from the button's, which build() uses for its
    // lookups.
    b->addChild(label(name + "_label", text, 24, true, filled ? 0xFFFFFF : kBlue, "center", 0, 16, w, 36));
    return b;
}

}  // namespace

// Construction takes two steps: build() runs once a shared_ptr owns the dialog, which is not yet
// so inside the constructor. The views and toggles are null until then, so a dialog has to come
// from here.
std::shared_ptr<AdNetworkConsentDialog> AdNetworkConsentDialog::make(const std::string& appName, bool manageFirst, Done done) {
    auto d = std::make_shared<AdNetworkConsentDialog>(appName, manageFirst, std::move(done));
    d->build(appName, manageFirst);
    return d;
}

AdNetworkConsentDialog::AdNetworkConsentDialog(const std::string&, bool, Done done) : done_(std::move(done)) { name = NAME; }

void AdNetworkConsentDialog::build(const std::string& appName, bool manageFirst) {
    // The cover takes every tap meant for the game below.
    graphics().beginFill(0x000000, 0.55);
    graphics().drawRect(0, 0, rt::Stage::DESIGN_WIDTH, rt::Stage::DESIGN_HEIGHT);
    graphics().endFill();
    auto panel = std::make_shared<rt::Sprite>();
    panel->name = "ump_panel";
    panel->setX(kPanelX);
    panel->setY(kPanelY);
    panel->graphics().beginFill(0xFFFFFF);
    panel->graphics().drawRoundRect(0, 0, kPanelW, kPanelH, 28);
    panel->graphics().endFill();
    addChild(panel);

    main_ = std::make_shared<rt::Sprite>();
    main_->name = "ump_main_view";
    main_->addChild(label("ump_title", appName + " asks for your consent to use your personal data to:", 26, true, 0x202124,
                          "center", 30, 28, kPanelW - 60, 80, true));
    main_->addChild(label("ump_text",
                          "\xE2\x80\xA2 Personalised advertising and content, advertising and content measurement, "
                          "audience research and services development\n\xE2\x80\xA2 Store and/or access information on a device\n\n"
                          "Your personal data will be processed and information from your device (cookies, unique "
                          "identifiers and other device data) may be stored by, accessed by and shared with third parties.",
                          18, false, 0x3C4043, "left", 40, 118, kPanelW - 80, 230, true));
    main_->addChild(button("ump_manage_btn", "Manage options", false, 60, kPanelH - 100));
    // Mirrors the manage button: 760 - 360 puts the left edge at 400 and the right edge at 700,
    // leaving the same 60 margin.
    main_->addChild(button("ump_consent_btn", "Consent", true, kPanelW - 360, kPanelH - 100));
    panel->addChild(main_);

    manage_ = std::make_shared<rt::Sprite>();
    manage_->name = "ump_manage_view";
    manage_->addChild(label("ump_manage_title", "Manage your data", 28, true, 0x202124, "center", 30, 28, kPanelW - 60, 44));
    manage_->addChild(label("ump_purpose1_label", "Store and/or access information on a device", 20, false, 0x3C4043, "left", 40,
                            120, 560, 60, true));
    manage_->addChild(label("ump_purpose2_label",
                            "Personalised advertising and content, advertising and content measurement, audience research",
                            20, false, 0x3C4043, "left", 40, 220, 560, 80, true));
    toggle1_ = std::make_shared<rt::Sprite>();
    toggle1_->name = "ump_purpose1_toggle";
    toggle1_->setX(kPanelW - 130);
    toggle1_->setY(124);
    toggle2_ = std::make_shared<rt::Sprite>();
    toggle2_->name = "ump_purpose2_toggle";
    toggle2_->setX(kPanelW - 130);
    toggle2_->setY(232);
    for (auto* t : {toggle1_.get(), toggle2_.get()}) t->buttonMode = true;
    manage_->addChild(toggle1_);
    manage_->addChild(toggle2_);
    manage_->addChild(button("ump_confirm_btn", "Confirm choices", true, (kPanelW - 300) / 2, kPanelH - 100));
    panel->addChild(manage_);
    // The switches have no shape until drawn, so both get their first picture here from the
    // current purposes.
    drawToggle(1);
    drawToggle(2);

    // The lookups go by name and the result is used unchecked, so these strings must match the
    // names given to button() above.
    main_->getChildByName("ump_consent_btn")->on(rt::MouseEvent::CLICK, this, &AdNetworkConsentDialog::onConsent);
    main_->getChildByName("ump_manage_btn")->on(rt::MouseEvent::CLICK, this, &AdNetworkConsentDialog::onManage);
    manage_->getChildByName("ump_confirm_btn")->on(rt::MouseEvent::CLICK, this, &AdNetworkConsentDialog::onConfirm);
    toggle1_->on(rt::MouseEvent::CLICK, this, &AdNetworkConsentDialog::onToggle1);
    toggle2_->on(rt::MouseEvent::CLICK, this, &AdNetworkConsentDialog::onToggle2);

    // Exactly one view starts visible. With manageFirst the main view stays hidden, so confirming
    // is the button that ends the dialog.
    main_->setVisible(!manageFirst);
    manage_->setVisible(manageFirst);
}

bool AdNetworkConsentDialog::manageShowing() const { return manage_ && manage_->visible(); }

void AdNetworkConsentDialog::drawToggle(int i) {
    rt::Sprite* t = i == 1 ? toggle1_.get() : toggle2_.get();
    const bool on = purpose(i);
    auto& g = t->graphics();
    // The old picture is cleared first, as each redraw would otherwise add to it.
    g.clear();
    g.beginFill(on ? kBlue : 0xBDBDBD);
    g.drawRoundRect(0, 0, 84, 44, 44);
    g.endFill();
    g.beginFill(0xFFFFFF);
    // The knob sits 5 from the track's edge on either side: off spans 5 to 39, on spans 45 to 79
    // of 84.
    g.drawCircle(on ? 62 : 22, 22, 17);
    g.endFill();
}

void AdNetworkConsentDialog::chooseConsent() { finish(TcfChoice{true, true}); }

void AdNetworkConsentDialog::showManage() {
    // Once a choice is reported the views stay as they are. The switch is one-way: nothing here
    // returns to the main view.
    if (finished_) return;
    main_->setVisible(false);
    manage_->setVisible(true);
}

void AdNetworkConsentDialog::toggle(int i) {
    // Other indexes must stop here, because the lines below treat anything but 1 as the second
    // purpose; toggle(3) would flip purpose2_.
    if (finished_ || (i != 1 && i != 2)) return;
    (i == 1 ? purpose1_ : purpose2_) = !purpose(i);
    drawToggle(i);
}

// Both purposes may be off; that is still a complete answer and ends the dialog like any other.
void AdNetworkConsentDialog::confirm() { finish(TcfChoice{purpose1_, purpose2_}); }

void AdNetworkConsentDialog::finish(const TcfChoice& choice) {
    if (finished_) return;
    // Set before the callback runs, so a second tap or a call back into the dialog from done_
    // cannot report twice. No member is used after the callback returns.
    finished_ = true;
    if (done_) done_(choice);
}

}  // namespace extensions
