#pragma once
// Query strings and form bodies.
//
// A value made only of plain characters (ASCII letters, digits, "_", "-", "," and ".") goes
// out byte for byte, so addresses built by concatenation read as they always did. Every other
// byte (the query's own "&", "=", "#", "%", "?", "+", blanks, control characters, the UTF-8
// bytes of non-ASCII text, any other punctuation) is written as "%XX" with upper-case hex, so
// no value can change the shape of the query it is put into. Names follow the same rule.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt {

// Fields of a query or a form, in the order in which they go out.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// True for the bytes that go out as they are.
bool isPlainQueryByte(unsigned char c);

// The value ready to be put after "name=" in a query or a form body.
std::string encodeQueryValue(std::string_view value);

// "name=value&name=value" (application/x-www-form-urlencoded, blanks as "%20").
std::string encodeForm(const FormFields& fields);

// The address with the fields added to its query: after "?" when it has none yet, else after
// "&" (nothing is doubled when it already ends in "?" or "&"); a "#fragment" stays last.
std::string appendQuery(std::string_view address, const FormFields& fields);

}  // namespace rt
