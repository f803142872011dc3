/*
 * Turns the command line into an Options value and holds the help text that describes it. The
 * parser walks the arguments once, left to right, and a shared helper fetches the value of an
 * option that takes one. Values are checked as they are met, and the first bad one ends the parse
 * with a message and no Options. Nothing is started here: the extension script is loaded and the
 * service address checked, but both are only stored for the caller to apply.
 */
#include "app/Options.h"

#include <charconv>

#include "runtime/BuildSettings.h"

namespace app {

// The text is kept by hand, apart from the code that does the parsing. A new option, a changed
// default or size limit, or a new step verb has to be entered here as well.
std::string usage() {
    return "Usage: tardimo [OPTIONS]\n"
           "A makeover game for children: get the doll ready, brush, wash, make up and dress her,\n"
           "then save the look as a picture.\n"
           "\n"
           "Options:\n"
           "  --headless             run without a window (scripted steps, screenshots)\n"
           "  --device KIND          simulate a device: android, ios or desktop (default desktop)\n"
           "  --lang CODE            the device language, e.g. de, ja, ar (default: the system's)\n"
           "  --screen WxH           screen size in pixels (default 1280x768)\n"
           "  --data-dir DIR         where saved outfits, pictures and settings go\n"
           "                         (default: $XDG_DATA_HOME/tardimo)\n"
           "  --run \"STEP; ...\"      headless steps: wait N, wait-ms N, tap NAME, tap-at X Y,\n"
           "                         drag X1 Y1 X2 Y2 STEPS, key NAME, net off|on, deactivate,\n"
           "                         activate, screen N, shot FILE.png, draw, dump FILE.json,\n"
           "                         settle, house-interstitial, more-games, quit\n"
           "                         key NAME: back, menu, search, escape, enter, space, tab,\n"
           "                         backspace, delete, left, up, right, down, home, end, pageup,\n"
           "                         pagedown, f1-f12, a letter or a digit\n"
           "                         net off|on: the network goes away or comes back\n"
           "  --extensions FILE.json scripted answers of the phone's extensions for this run, e.g.\n"
           "                         {\"adNetwork\":{\"interstitial\":\"fail\",\"consent\":\"required\"},\n"
           "                          \"advertisingId\":{\"tracking\":\"denied\"},\n"
           "                          \"reachability\":{\"reachable\":false}}\n"
           "                         (parts: adNetwork, advertisingId, appServices, reachability,\n"
           "                         appGroup, appRater, urlOpener, nativeExtension; see README)\n"
           "  --verbose              also print the lines logged on every frame (such as the\n"
           "                         tool scenes' \"moving\" / \"not moving\")\n"
           "  --services URL         the base address of the consent and cross-promotion services\n"
           "                         for this run (https; plain http only to 127.0.0.1, ::1,\n"
           "                         localhost), e.g. the stand-in tardimo-services\n"
           "  --quick-start          start on the title at once, without the start-up road (no\n"
           "                         privacy popups, consent steps, services or preloader)\n"
           "  --help                 show this help\n"
           "  --version              show the version\n"
           "\n"
           "In the window: the mouse is the finger, Escape is the Back key, F1 the Menu key.\n";
}

// When an option is repeated, the last value wins. Asking for help does not stop the parse, so
// "--help --bogus" still fails with the unknown option. `error` is written only on failure, so it
// means nothing when a value is returned.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    // The struct's own default is off, so code that builds Options itself starts on the title;
    // only a parsed command line begins with the road on.
    o.startUpRoad = true;
    // The value of an option is the next argument, unless that is an option itself.
    auto need = [&](size_t& i, const std::string& flag) -> std::optional<std::string> {
        // `i` is taken by reference and still points at the option here, so the last argument has
        // no value to offer.
        if (i + 1 >= args.size()) {
            error = "option " + flag + " needs a value";
            return std::nullopt;
        }
        // rfind with position 0 is a starts-with test. "--lang --verbose" is therefore reported as
        // a missing value rather than taking "--verbose" as the language. A value with a single
        // dash passes, and so does an empty one.
        if (args[i + 1].rfind("--", 0) == 0) {
            error = "option " + flag + " needs a value before " + args[i + 1];
            return std::nullopt;
        }
        // Advancing the caller's index steps onto the value, and the loop's own increment then
        // goes past it. Without this the value would be parsed as an option.
        return args[++i];
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--verbose") o.verbose = true;
        else if (a == "--quick-start") o.startUpRoad = false;
        else if (a == "--device") {
            auto v = need(i, a);
            if (!v) return std::nullopt;
            // The comparison is exact, so "Android" is refused.
            if (*v != "android" && *v != "ios" && *v != "desktop") {
                error = "unknown device \"" + *v + "\" (use android, ios or desktop)";
                return std::nullopt;
            }
            o.device = *v;
        } else if (a == "--lang") {
            auto v = need(i, a);
            if (!v) return std::nullopt;
            o.lang = *v;
        } else if (a == "--screen") {
            auto v = need(i, a);
            if (!v) return std::nullopt;
            // Splits at the first lower-case x. For "1280x768" x is 4: the width is read from
            // characters 0 to 3 and the height from 5 to 7.
            auto x = v->find('x');
            int w = 0, h = 0;
            bool ok = x != std::string::npos;
            if (ok) {
                auto r1 = std::from_chars(v->data(), v->data() + x, w);
                auto r2 = std::from_chars(v->data() + x + 1, v->data() + v->size(), h);
                // Each number must use up its whole part, so "1280x768px" fails on the leftover
                // "px" and "x768" fails on an empty width. from_chars accepts a minus sign, which
                // the lower bound then rejects, and it reports overflow through ec. The limits are
                // inclusive: 64 and 8192 both pass.
                ok = r1.ec == std::errc() && r1.ptr == v->data() + x && r2.ec == std::errc() &&
                     r2.ptr == v->data() + v->size() && w >= 64 && h >= 64 && w <= 8192 && h <= 8192;
            }
            if (!ok) {
                error = "bad screen size \"" + *v + "\" (use WxH, e.g. 1280x768, 64 to 8192 each)";
                return std::nullopt;
            }
            o.screenWidth = w;
            o.screenHeight = h;
        } else if (a == "--data-dir") {
            auto v = need(i, a);
            if (!v) return std::nullopt;
            // An empty folder is refused because an empty dataDir later means the default folder,
            // and the request would be silently ignored.
            if (v->empty()) {
                error = "--data-dir needs a folder";
                return std::nullopt;
            }
            o.dataDir = *v;
        } else if (a == "--extensions") {
            auto v = need(i, a);
            if (!v) return std::nullopt;
            std::string why;
            // The file is loaded during the parse, so a bad script stops the program before any of
            // it runs.
            o.extensions = extensions::ExtensionScript::load(*v, why);
            if (!o.extensions) {
                error = "--extensions " + *v + ": " + why;
                return std::nullopt;
            }
        } else if (a == "--run") {
            auto v = need(i, a);
            if (!v) return std::nullopt;
            o.run = *v;
        } else if (a == "--services") {
            auto v = need(i, a);
            if (!v) return std::nullopt;
            std::string why;
            // The address that comes back from the check is stored, not the text as typed.
            auto base = rt::serviceBaseAddress(*v, why);
            if (!base) {
                error = "--services: " + why;
                return std::nullopt;
            }
            o.services = *base;
        } else {
            // Bare words land here too, since the program takes no positional arguments.
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace app
