/*
 * Composes a button from a picture and a text and passes its attributes on to them: the tint to
 * the picture, the rest to the label. Both children are made in build, so the setters need an
 * element that came from TalEf::create. The label is placed by the picture's size as it is when
 * build or setTextSize runs.
 */
#include "privacy/elements/TalButton.h"

#include <cmath>

#include "privacy/elements/TalPicture.h"
#include "privacy/elements/TalText.h"

namespace privacy {

const rt::PropertyTable& TalButton::properties() {
    using B = TalButton;
    return rt::PropertyTable::define<B>("TalButton", TalEf::properties(), [](rt::PropertyTable& t) {
        t.text<B>("text", nullptr, [](B& b, std::string v) { b.setText(std::move(v)); });
        t.number<B>("textSize", nullptr, [](B& b, double v) {
            if (!std::isfinite(v)) return false;
            b.setTextSize(v);
            return true;
        });
        t.text<B>("textColor", nullptr, [](B& b, std::string v) { b.setTextColor(std::move(v)); });
        t.text<B>("color", nullptr, [](B& b, std::string v) { b.setColor(std::move(v)); });
    });
}

TalButton::TalButton() { properties(); }

void TalButton::build() {
    bg_ = create<TalPicture>();
    txt_ = create<TalText>();
    bg_->name = "bg";
    txt_->name = "txt";
    addChild(bg_);
    addChild(txt_);
    // The picture comes first, because the label's place below is worked out from its width and
    // height.
    bg_->setDefPic("BmpBtnHoney");
    txt_->setText("Accept");
    txt_->setTextSize(DFL_SIZE);
    const double bgW = bg_->picWidth(), bgH = bg_->picHeight();
    // A picture 300 wide gives a label 270 wide at x = 15; the label height is 36 + 10 = 46.
    const double w = 0.9 * bgW, h = DFL_SIZE + adt;
    txt_->tf().setWidth(w);
    txt_->tf().setHeight(h);
    txt_->setX((bgW - w) / 2);
    txt_->setY((bgH - h) / 2);
    txt_->setColor("0");
    txt_->setAlign("center");
}

TalButton::~TalButton() = default;

void TalButton::setText(std::string text) { txt_->setText(std::move(text)); }

void TalButton::setTextSize(double size) {
    txt_->setTextSize(size);
    // The size is read back from the label, so the height follows the size the label reports.
    const double s = txt_->textSize(), h = s + adt;
    txt_->tf().setHeight(h);
    // For a picture 100 high and size 36, h is 46 and y is 3 + (100 - 46 - 10) / 2 = 25.
    txt_->setY(3 + (bg_->picHeight() - h - adt) / 2);
}

void TalButton::setTextColor(std::string color) { txt_->setColor(std::move(color)); }

void TalButton::setColor(std::string tint) { bg_->setColor(tint); }

void TalButton::dispose() {
    if (disposed()) return;
    // bg_ and txt_ are disposed but not reset, so a setter called afterwards still has an object
    // to reach.
    txt_->dispose();
    bg_->dispose();
    removeChildren();
    TalEf::dispose();
}

}  // namespace privacy
