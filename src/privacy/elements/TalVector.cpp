/*
 * Displays a named vector clip as the element's picture. setDefPic swaps the clip, while wanted_
 * remembers the requested width and height apart from it, so the size attributes may arrive before
 * or after the picture name. Tint and scale are set on the element itself and not on the clip.
 */
#include "privacy/elements/TalVector.h"

#include "privacy/elements/GM.h"
#include "privacy/elements/TalPicBase.h"

namespace privacy {

const rt::PropertyTable& TalVector::properties() {
    using V = TalVector;
    return rt::PropertyTable::define<V>("TalVector", TalEf::properties(), [](rt::PropertyTable& t) {
        t.text<V>("defPic", nullptr, [](V& p, std::string v) { p.setDefPic(v); });
        t.text<V>("color", nullptr, [](V& p, std::string v) { p.setColor(v); });
        t.number<V>("width", [](const V& p) { return p.picWidth(); }, [](V& p, double v) {
            auto s = size(v);
            if (s) p.setPicWidth(*s);
            return s.has_value();
        });
        t.number<V>("height", [](const V& p) { return p.picHeight(); }, [](V& p, double v) {
            auto s = size(v);
            if (s) p.setPicHeight(*s);
            return s.has_value();
        });
        t.number<V>("scale", nullptr, [](V& p, double v) {
            auto s = scaleValue(v);
            if (s) p.setScale(*s);
            return s.has_value();
        });
    });
}

TalVector::TalVector() { properties(); }

void TalVector::setDefPic(const std::string& name) {
    if (disposed()) return;
    if (mc_ && mc_->parent() == this) removeChild(mc_.get());
    mc_ = TalPicBase::INS().getVec(name);
    // The old clip is gone by now, so a name that yields no picture leaves the element empty, with
    // picWidth and picHeight at 0.
    if (!mc_) return;
    mc_->name = "mc";
    addChild(mc_);
    // A new clip comes with its own size; without this the width and height asked for earlier
    // would be lost.
    wanted_.applyTo(*mc_);
}

void TalVector::setColor(const std::string& tint) { GM::setColorHex(*this, GM::tintColor(tint)); }

void TalVector::setPicWidth(double w) {
    wanted_.setWidth(w);
    if (mc_) mc_->setWidth(w);
}

void TalVector::setPicHeight(double h) {
    wanted_.setHeight(h);
    if (mc_) mc_->setHeight(h);
}

void TalVector::setScale(double s) { rt::DisplayObject::setScale(s); }

void TalVector::dispose() {
    if (disposed()) return;
    if (mc_ && mc_->parent() == this) removeChild(mc_.get());
    mc_.reset();
    TalEf::dispose();
}

}  // namespace privacy
