#pragma once
// A picture element (prefix "pic"): one of the named bitmaps of TalPicBase, sized and tinted.
#include <memory>
#include <optional>
#include <string>

#include "privacy/elements/TalEf.h"

namespace privacy {

// The wanted width and height of a picture element, applied to each picture it shows.
// A wanted value of 0 counts as unset for later pictures.
struct WantedSize {
    std::optional<double> width, height;
    void setWidth(double w) { width = w > 0 ? std::optional<double>(w) : std::nullopt; }
    void setHeight(double h) { height = h > 0 ? std::optional<double>(h) : std::nullopt; }
    void applyTo(rt::DisplayObject& picture) const {
        if (width) picture.setWidth(*width);
        if (height) picture.setHeight(*height);
    }
};

class TalPicture : public TalEf {
public:
    TalPicture();

    // Attributes.
    void setDefPic(const std::string& name);
    void setColor(const std::string& tint);
    void setPicWidth(double w);
    void setPicHeight(double h);
    double picWidth() const { return bmp_->width(); }
    double picHeight() const { return bmp_->height(); }
    void setScale(double s);

    rt::Bitmap& bmp() { return *bmp_; }
    const rt::Bitmap& bmp() const { return *bmp_; }

    void dispose() override;
    static const rt::PropertyTable& properties();

protected:
    void build() override;

private:
    std::shared_ptr<rt::Bitmap> bmp_;
    WantedSize wanted_;
};

}  // namespace privacy
