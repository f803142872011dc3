#pragma once
// A vector picture element (prefix "vec"): a new clip of one of TalPicBase's vector pictures.
#include <memory>
#include <string>

#include "privacy/elements/TalPicture.h"

namespace privacy {

class TalVector : public TalEf {
public:
    TalVector();

    void setDefPic(const std::string& name);
    void setColor(const std::string& tint);
    void setPicWidth(double w);
    void setPicHeight(double h);
    double picWidth() const { return mc_ ? mc_->width() : 0; }
    double picHeight() const { return mc_ ? mc_->height() : 0; }
    void setScale(double s);

    // The clip shown; none until defPic names one.
    rt::DisplayObject* mc() const { return mc_.get(); }

    void dispose() override;
    static const rt::PropertyTable& properties();

private:
    std::shared_ptr<rt::DisplayObject> mc_;
    WantedSize wanted_;
};

}  // namespace privacy
