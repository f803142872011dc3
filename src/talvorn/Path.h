#pragma once
// The cross-promotion service's addresses, and the rules for what the client fetches and opens.
//
// Requests are the route after url() and then "&name=value" pairs in a fixed order. Values
// made only of letters, digits, "_", "-", "," and "." go out byte for byte; every other byte
// is percent-encoded, so that no value can change the query it is put into.
#include <optional>
#include <string>
#include <string_view>

namespace talvorn {

class Path {
public:
    // The service base address (build settings; `--services` points it elsewhere) + "index.php?r=".
    static std::string url();
    // The base address + "images/uploads/" + name, or none when the name is not a plain picture
    // path (letters, digits, "_", "-", "." and "/" between non-empty parts other than "." and "..").
    static std::optional<std::string> icon(std::string_view name);

    // Pictures are fetched only over https (plain http to this machine's loopback addresses).
    static bool pictureAllowed(std::string_view address);
    // Store pages opened: https, and the device's store scheme ("market:" on Android,
    // "itms-apps:" on iOS and Mac), each as the URL opener accepts them.
    static bool storePageAllowed(std::string_view address);
};

// One request address: the route after Path::url(), then the pairs in the order added.
class RouteAddress {
public:
    explicit RouteAddress(std::string_view route);
    // A `secret` value (the device id, the game key) shows masked in logText.
    RouteAddress& add(std::string_view name, std::string_view value, bool secret = false);
    RouteAddress& add(std::string_view name, long long value) { return add(name, std::to_string(value)); }
    const std::string& text() const { return text_; }
    const std::string& logText() const { return logText_; }

private:
    std::string text_;
    std::string logText_;
};

}  // namespace talvorn
