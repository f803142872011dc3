#pragma once
// What the picture of a stage depends on, taken in one walk of its display list: the screen
// size; each drawn object's transform, visibility, alpha, blend mode, colour transform,
// filters and mask; the order of children; clip frames; texts and their formats; the versions
// of graphics and of bitmap pixels; the art documents and elements drawn. Two equal
// signatures of a stage draw the same picture, so a frame whose signature equals that of the
// last frame drawn need not be drawn again.
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/Display.h"

namespace rt {

class Stage;

class RenderSignature {
public:
    // Takes the signature of the stage as it is now (the old one is replaced).
    void take(const Stage& st);
    bool operator==(const RenderSignature& o) const { return words_ == o.words_; }
    bool empty() const { return words_.empty(); }
    void clear() { words_.clear(); }
    void swap(RenderSignature& o) noexcept { words_.swap(o.words_); }

private:
    void object(const DisplayObject& o);
    void content(const DisplayObject& o);
    void add(std::uint64_t v) { words_.push_back(v); }
    void add(double v);
    void add(const Matrix& m);
    void add(std::string_view s);
    std::vector<std::uint64_t> words_;
};

}  // namespace rt
