#pragma once
// Owners of libcurl handles: each cleans up what it holds when it goes, so no cleanup call is
// written by hand. A null pointer owns nothing. An easy handle must have left its multi handle
// before it goes (CurlTransport's transfers see to that).
#include <curl/curl.h>

#include <memory>
#include <string>

namespace rt {

struct CurlEasyDeleter {
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct CurlMultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct CurlUrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlSlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct CurlFreeDeleter {
    void operator()(char* p) const { curl_free(p); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlMultiPtr = std::unique_ptr<CURLM, CurlMultiDeleter>;
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlDeleter>;
using CurlSlistPtr = std::unique_ptr<curl_slist, CurlSlistDeleter>;
using CurlStringPtr = std::unique_ptr<char, CurlFreeDeleter>;

// One part of a parsed address as libcurl reads it; empty when the address has none.
inline std::string curlUrlPart(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK) return {};
    CurlStringPtr owned(text);
    return owned ? std::string(owned.get()) : std::string();
}

}  // namespace rt
