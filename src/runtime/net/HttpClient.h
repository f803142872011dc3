#pragma once
// The HTTP client: the runtime's requests in flight and their transport.
//
// It checks each address (AddressCheck.h) and each answer (status, size), hands the transfer
// to the transport and delivers outcomes in its poll step of the frame tick: the outcomes
// that are ready when the step begins, in the order they became ready. Outcomes that become
// ready during the step (a request started by a listener) wait for the next tick. In runs on
// the virtual clock the step waits in real time, at most headlessWaitMs, while a request to a
// loopback address is in flight, so that a local server's answers arrive at the ticks they
// would in a real run instead of after thousands of instant ticks.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "runtime/net/HttpTransport.h"

namespace rt {

class HttpClient {
public:
    using Deliver = std::function<void(HttpResult)>;
    using Id = std::uint64_t;

    static HttpClient& get();

    // The transport for every request from now on; none: libcurl (made when first needed).
    // Requests in flight on the old transport end with a failure.
    void setTransport(std::shared_ptr<HttpTransport> transport);
    HttpTransport& transport();

    // Starts a request; `deliver` gets its outcome in a later poll step (a failure for an
    // address that is refused, an answer that is not 2xx or larger than call.maxBytes).
    // Whoever holds the id must cancel it before what `deliver` refers to goes away.
    Id start(HttpCall call, Deliver deliver);
    // An outcome known now, delivered like a request's: in the next poll step.
    Id deliverLater(HttpResult result, Deliver deliver);
    // Nothing is delivered for the id after this. Unknown and finished ids are ignored.
    void cancel(Id id);
    // True from start until the outcome is delivered, cancelled or dropped.
    bool busy(Id id) const { return id && active_.count(id); }

    // The frame tick's step. Costs next to nothing while no request is in flight.
    void poll();
    // Requests started and not yet delivered.
    std::size_t inFlight() const { return active_.size(); }

    int headlessWaitMs = 4;

    // Forgets every request without delivering anything (a fresh runtime).
    void dropAll();

private:
    HttpClient() = default;
    void ready(Id id, HttpResult result);

    struct Active {
        Deliver deliver;
        HttpTransport::Id transportId = 0;
        bool loopback = false;
        bool finished = false;
        std::size_t maxBytes = 0;
    };
    std::map<Id, Active> active_;
    std::vector<std::pair<Id, HttpResult>> ready_;
    std::shared_ptr<HttpTransport> transport_;
    Id nextId_ = 1;
    std::size_t loopbackWaiting_ = 0;  // loopback requests not yet finished
};

}  // namespace rt
