#pragma once
// The transport of a run: libcurl's multi interface, polled from the frame tick.
//
// Only http and https are spoken (redirects are not followed: a redirect is an answer with a
// 3xx status); certificates and host names are verified; requests to loopback addresses never
// go through a proxy. An answer is cut off when it grows past the call's byte bound or when
// its announced length is above it.
#include <map>
#include <memory>

#include "runtime/net/HttpTransport.h"

typedef void CURLM;
struct curl_slist;

namespace rt {

class CurlTransport : public HttpTransport {
public:
    CurlTransport();
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    Id start(const HttpCall& call, Done done) override;
    void cancel(Id id) override;
    void poll(int waitMs) override;
    std::size_t inFlight() const override { return transfers_.size(); }

    struct Transfer;

private:
    bool collect();
    CURLM* multi_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::map<Id, std::unique_ptr<Transfer>> transfers_;
    Id nextId_ = 1;
};

}  // namespace rt
