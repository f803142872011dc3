// Length-prefixed text: a 16-bit big-endian byte count and that many bytes of UTF-8.
#include "FuzzSupport.h"
#include "runtime/Storage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = rt::decodeUTF({data, size});
    if (!text) return 0;
    fuzz::check(size >= 2 && text->size() == ((std::size_t(data[0]) << 8) | data[1]), "the text has its count of bytes");
    auto bytes = rt::encodeUTF(*text);
    fuzz::check(bytes.has_value(), "a decoded text encodes");
    auto again = rt::decodeUTF(*bytes);
    fuzz::check(again == text, "a decoded text survives encoding");
    return 0;
}
