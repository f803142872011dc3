#pragma once
// The placed banner clip, library symbol "Talvorn" (the show screen's `talvorn_mc`). When it
// reaches the stage it measures itself as placed, sets its scale to 1, stretches its invisible
// `talvorn_btn` to that size, takes the horizontal layout when it is wider than high (else the
// vertical one) and asks for a banner over its whole area, the icons' area and the thumb size
// scaled from the layout's base; it registers itself under its parent's name. Leaving the
// stage it takes the banner down.
//
//   layout       base        container (x, y, width x height)   thumb
//   horizontal   780 x 300   20, 20, 742 x 264                    242
//   vertical     300 x 780   18, 28, 264 x 742                    242
#include <memory>
#include <string>

#include "runtime/MovieClip.h"

namespace talvorn::construct {

class TalvornClip : public rt::MovieClip {
public:
    explicit TalvornClip(std::shared_ptr<const rt::TimelineDef> def);
    ~TalvornClip() override;

    // Measures again and shows again.
    void show();
    // The facade's hide, failures ignored.
    static void hide();
    // The clip registered under the name of `mc`, or none.
    static std::shared_ptr<TalvornClip> getInstance(const rt::DisplayObject& mc);
    // Sets the visibility with the log line "[talvorn] set visible true|false".
    void setVisibleLogged(bool on);

private:
    void added(rt::Event& e);
    void removed(rt::Event& e);
};

}  // namespace talvorn::construct
