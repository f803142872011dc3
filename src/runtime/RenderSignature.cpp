/*
 * Flattens a stage into a list of 64-bit words, so that comparing two pictures is comparing two
 * vectors. The walk alternates between two methods: one writes an object's placement and effects,
 * the other writes what its kind draws and then returns to the first for each child. Marks and
 * counts between the parts keep different trees from producing the same words by shifting values.
 * Heavy content such as graphics and pixels is represented by a version number, not copied.
 */
#include "runtime/RenderSignature.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "runtime/MovieClip.h"
#include "runtime/Stage.h"
#include "runtime/SvgArt.h"
#include "runtime/TextField.h"

namespace rt {

namespace {
// Marks that keep the words of different kinds of content apart.
enum Mark : std::uint64_t { kHidden = 1, kMaskOnly, kObject, kShape, kSprite, kBitmap, kNoBitmap, kText, kArt, kClip, kChildren, kEnd };

// Gives 0 for unset, 2 for false and 3 for true, so unset differs from false.
std::uint64_t opt(const std::optional<bool>& v) { return v ? 2 + *v : 0; }
}  // namespace

// The exact bits are kept: a NaN equals itself here, and 0.0 differs from -0.0, which costs at
// most a needless redraw.
void RenderSignature::add(double v) { words_.push_back(std::bit_cast<std::uint64_t>(v)); }

void RenderSignature::add(const Matrix& m) {
    for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) add(v);
}

void RenderSignature::add(std::string_view s) {
    // The length goes first so that neighbouring strings cannot run together: "ab" then "c"
    // differs from "a" then "bc".
    add(std::uint64_t(s.size()));
    for (size_t i = 0; i < s.size(); i += 8) {
        // Zeroed first because the last copy may fill only part of it. A string of 10 bytes takes
        // three words: the length, 8 bytes, then 2 bytes and padding.
        std::uint64_t w = 0;
        std::memcpy(&w, s.data() + i, std::min<size_t>(8, s.size() - i));
        add(w);
    }
}

void RenderSignature::take(const Stage& st) {
    words_.clear();
    // The casts choose the integer overload; a plain int would be ambiguous between it and the
    // double one.
    add(std::uint64_t(st.fullScreenWidth()));
    add(std::uint64_t(st.fullScreenHeight()));
    content(st);
}

void RenderSignature::object(const DisplayObject& o) {
    // What is not drawn leaves only a mark (a mask is drawn through the object it masks).
    if (!o.visible()) return add(std::uint64_t(kHidden));
    // The walk stops here without entering the children, so changes below a hidden object or a
    // mask in its own place leave the words as they were.
    if (o.isMask()) return add(std::uint64_t(kMaskOnly));
    add(std::uint64_t(kObject));
    add(o.x());
    add(o.y());
    add(o.scaleX());
    add(o.scaleY());
    add(o.rotation());
    add(o.alpha());
    add(std::uint64_t(o.blendMode()));
    const ColorTransform& ct = o.colorTransform();
    for (double v : {ct.redMultiplier, ct.greenMultiplier, ct.blueMultiplier, ct.alphaMultiplier, ct.redOffset, ct.greenOffset,
                     ct.blueOffset, ct.alphaOffset})
        add(v);
    add(std::uint64_t(o.filters().size()));
    for (const GlowFilter& f : o.filters()) {
        add(std::uint64_t(f.color));
        add(f.alpha);
        add(f.blurX);
        add(f.blurY);
        add(f.strength);
        add(std::uint64_t(std::int64_t(f.quality)));
        add(std::uint64_t(f.inner) << 1 | std::uint64_t(f.knockout));
    }
    if (auto m = o.mask()) {
        // The mask is drawn where it stands, whatever its visibility.
        add(m->globalMatrix());
        // The mask's content is recorded with the object it masks, since its own place in the tree
        // leaves only a mark.
        content(*m);
    } else {
        add(std::uint64_t(0));
    }
    content(o);
}

void RenderSignature::content(const DisplayObject& o) {
    if (auto* shape = dynamic_cast<const Shape*>(&o)) {
        add(std::uint64_t(kShape));
        add(std::uint64_t(shape->graphics().version()));
    } else if (auto* bitmap = dynamic_cast<const Bitmap*>(&o)) {
        if (bitmap->bitmapData) {
            add(std::uint64_t(kBitmap));
            add(std::uint64_t(bitmap->bitmapData->version()));
            add(std::uint64_t(bitmap->smoothing));
        } else {
            add(std::uint64_t(kNoBitmap));
        }
    } else if (auto* tf = dynamic_cast<const TextField*>(&o)) {
        add(std::uint64_t(kText));
        add(tf->text());
        add(tf->htmlText());
        TextFormat f = tf->getTextFormat();
        // An unset font gets a marker string, which keeps it apart from a font set to an empty
        // name.
        add(f.font ? *f.font : std::string_view("\x01"));
        add(f.size ? *f.size : -1.0);
        add(opt(f.bold));
        add(f.color ? std::uint64_t(*f.color) : ~std::uint64_t(0));
        add(f.align ? *f.align : std::string_view("\x01"));
        add(opt(f.underline));
        add(f.url ? *f.url : std::string_view("\x01"));
        const LinkStyle& ls = tf->linkStyle();
        add(std::uint64_t(ls.color) << 2 | std::uint64_t(ls.bold) << 1 | std::uint64_t(ls.underline));
        add(tf->boxWidth());
        add(tf->boxHeight());
        add(std::uint64_t(tf->multiline) | std::uint64_t(tf->wordWrap) << 1 | std::uint64_t(tf->border) << 2 |
            std::uint64_t(tf->background) << 3);
        add(std::uint64_t(tf->backgroundColor));
        add(tf->autoSize);
    } else if (auto* art = dynamic_cast<const SvgArt*>(&o)) {
        add(std::uint64_t(kArt));
        add(std::uint64_t(art->document().serial()));
        add(art->elementId());
    }
    // Not part of the chain above: one object may be a sprite, a clip and a container at once, and
    // each part adds its own words.
    if (auto* sprite = dynamic_cast<const Sprite*>(&o)) {
        add(std::uint64_t(kSprite));
        add(std::uint64_t(sprite->graphics().version()));
    }
    if (auto* clip = dynamic_cast<const MovieClip*>(&o)) {
        add(std::uint64_t(kClip));
        add(std::uint64_t(std::int64_t(clip->currentFrame())));
    }
    if (auto* cont = dynamic_cast<const DisplayObjectContainer*>(&o)) {
        add(std::uint64_t(kChildren));
        add(std::uint64_t(cont->numChildren()));
        // Children are written in list order, so swapping two different ones changes the
        // signature.
        for (const auto& c : cont->children()) object(*c);
    }
    add(std::uint64_t(kEnd));
}

}  // namespace rt
