/*
 * Shows one shared bitmap through an inner Bitmap child. Width and height go to that child, while
 * tint and scale go to the element around it, so the shared pixels are not changed. Wanted sizes
 * are remembered, which lets the data give the picture and its size in either order.
 */
#include "privacy/elements/TalPicture.h"

#include "privacy/elements/GM.h"
#include "privacy/elements/TalPicBase.h"

namespace privacy {

const rt::PropertyTable& TalPicture::properties() {
    using P = TalPicture;
    return rt::PropertyTable::define<P>("TalPicture", TalEf::properties(), [](rt::PropertyTable& t) {
        t.text<P>("defPic", nullptr, [](P& p, std::string v) { p.setDefPic(v); });
        t.text<P>("color", nullptr, [](P& p, std::string v) { p.setColor(v); });
        // Named like the base element's entry, but it sizes the inner bitmap and remembers the
        // value for later pictures.
        t.number<P>("width", [](const P& p) { return p.picWidth(); }, [](P& p, double v) {
            auto s = size(v);
            if (s) p.setPicWidth(*s);
            return s.has_value();
        });
        t.number<P>("height", [](const P& p) { return p.picHeight(); }, [](P& p, double v) {
            auto s = size(v);
            if (s) p.setPicHeight(*s);
            return s.has_value();
        });
        t.number<P>("scale", nullptr, [](P& p, double v) {
            auto s = scaleValue(v);
            if (s) p.setScale(*s);
            return s.has_value();
        });
    });
}

TalPicture::TalPicture() : bmp_(std::make_shared<rt::Bitmap>()) {
    properties();
    bmp_->name = "bmp";
}

void TalPicture::build() { addChild(bmp_); }

void TalPicture::setDefPic(const std::string& name) {
    if (disposed()) return;
    // An unknown name gives null and leaves the bitmap without pixels.
    bmp_->bitmapData = TalPicBase::INS().getPic(name);
    // A width of 200 set earlier is applied to the new picture here; a dimension that was never
    // set is left alone.
    wanted_.applyTo(*bmp_);
}

void TalPicture::setColor(const std::string& tint) { GM::setColorHex(*this, GM::tintColor(tint)); }

void TalPicture::setPicWidth(double w) {
    wanted_.setWidth(w);
    bmp_->setWidth(w);
}

void TalPicture::setPicHeight(double h) {
    wanted_.setHeight(h);
    bmp_->setHeight(h);
}

// Works on top of the bitmap's size: width 200 at scale 0.5 shows 100 wide, while picWidth still
// gives 200.
void TalPicture::setScale(double s) { rt::DisplayObject::setScale(s); }

void TalPicture::dispose() {
    if (disposed()) return;
    // Drops this element's hold on the pixels; TalPicBase keeps them for other pictures.
    bmp_->bitmapData = nullptr;
    TalEf::dispose();
}

}  // namespace privacy
