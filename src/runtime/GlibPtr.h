#pragma once
// Owners of GLib, GObject and Pango handles: each frees or unreferences what it holds when it
// goes, so no free or unref call is written by hand. A null pointer owns nothing.
#include <glib-object.h>
#include <pango/pango.h>

#include <memory>
#include <string>

namespace rt {

// A GObject (a Pango layout or context, a librsvg handle, ...): one reference.
struct GObjectDeleter {
    void operator()(gpointer o) const { g_object_unref(o); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

// Memory GLib allocated (g_free).
struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct PangoFontDescriptionDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, PangoFontDescriptionDeleter>;

struct PangoLayoutIterDeleter {
    void operator()(PangoLayoutIter* i) const { pango_layout_iter_free(i); }
};
using LayoutIterPtr = std::unique_ptr<PangoLayoutIter, PangoLayoutIterDeleter>;

struct PangoAttrListDeleter {
    void operator()(PangoAttrList* l) const { pango_attr_list_unref(l); }
};
using AttrListPtr = std::unique_ptr<PangoAttrList, PangoAttrListDeleter>;

// The text GLib handed over, as a string, freed; empty for none.
inline std::string takeGString(gchar* text) {
    GCharPtr owned(text);
    return owned ? std::string(owned.get()) : std::string();
}

}  // namespace rt
