#pragma once
// The transport of a run: libcurl's multi interface, polled from the frame tick.
//
// Only http and https are spoken (redirects are not followed: a redirect is an answer with a
// 3xx status); certificates and host names are verified; requests to loopback addresses never
// go through a proxy. An answer is cut off when it grows past the call's byte bound or when
// its announced length is above it.
//
// A frame tick's step must stay short however many requests are in flight: at most kMaxActive
// transfers run at a time (six connections a host) and a step lets at most kAdmitPerStep more
// begin, the others wait in line; and a step serves the sockets that are ready one by one
// (libcurl's socket interface) until it has spent kStepBudget, leaving the rest for the next
// step. A transfer's time-outs count from when it begins.
#include <chrono>
#include <deque>
#include <map>
#include <memory>

#include "runtime/net/CurlPtr.h"
#include "runtime/net/HttpTransport.h"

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

    static constexpr std::size_t kMaxActive = 8;
    static constexpr std::size_t kAdmitPerStep = 4;
    static constexpr std::chrono::microseconds kStepBudget{400};
    struct Transfer;

private:
    static int onSocket(void* easy, int fd, int what, void* self, void* socketData);
    static int onTimer(void* multi, long timeoutMs, void* self);
    void step(std::chrono::steady_clock::time_point budgetEnd);
    bool collect();
    void admit();
    CurlMultiPtr multi_;
    CurlSlistPtr headers_;
    std::map<Id, std::unique_ptr<Transfer>> transfers_;  // running and waiting; before multi_ goes
    std::deque<Id> waiting_;
    std::size_t running_ = 0;
    std::map<int, int> sockets_;  // the sockets of the transfers and what each waits for
    bool timerSet_ = false;
    std::chrono::steady_clock::time_point timerAt_;
    std::size_t rotate_ = 0;
    Id nextId_ = 1;
};

}  // namespace rt
