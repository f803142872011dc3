#pragma once
// A scriptable transport for tests, exact to the frame tick.
//
// Routes match a method ("GET", "POST" or "*") and an address, exactly or by prefix; an exact
// route wins over a prefix route, a longer prefix over a shorter one, a later route over an
// earlier one of the same kind and length. Each route holds a list of replies: the calls it
// matches take them in turn, and the last one repeats. A call that no route matches fails.
//
// When a reply comes, counted in polls of the transport (one per frame tick):
//   now        reported inside start() (the client still delivers it on a later turn);
//   nextTurn   reported by the first poll after the call (the default);
//   afterFrames(n)  reported by the n-th poll after the call (n >= 1; 1 is nextTurn);
//   never      held until cancelled.
// Every call is logged with its method, address, form fields and the frame it was made in.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/net/HttpTransport.h"

namespace rt {

class TestTransport : public HttpTransport {
public:
    struct Reply {
        enum class When { Now, AfterFrames, Never };
        When when = When::AfterFrames;
        int frames = 1;
        int status = 200;
        std::vector<std::uint8_t> body;
        std::optional<std::string> failure;  // fails with this description (and the status, if not 0)

        static Reply text(std::string_view body, int status = 200);
        static Reply bytes(std::vector<std::uint8_t> body, int status = 200);
        static Reply withStatus(int status, std::string_view body = "");
        static Reply fail(std::string why, int status = 0);

        Reply& now() { when = When::Now; return *this; }
        Reply& nextTurn() { return afterFrames(1); }
        Reply& afterFrames(int n) { when = When::AfterFrames; frames = n < 1 ? 1 : n; return *this; }
        Reply& never() { when = When::Never; return *this; }
    };

    enum class Match { Prefix, Exact };

    struct Call {
        std::string method;
        std::string address;
        FormFields form;
        long long frame = 0;  // the runtime's frame count when the call was made
        bool cancelled = false;
        bool answered = false;
    };

    // Adds a reply to the route of (method, address, match), making the route if needed.
    void route(const std::string& method, const std::string& address, Reply reply, Match match = Match::Prefix);
    void clearRoutes() { routes_.clear(); }

    const std::vector<Call>& calls() const { return calls_; }
    // The calls whose address starts with the prefix.
    std::vector<Call> callsTo(const std::string& prefix) const;
    void clearCalls() { calls_.clear(); }

    Id start(const HttpCall& call, Done done) override;
    void cancel(Id id) override;
    void poll(int waitMs) override;
    std::size_t inFlight() const override { return pending_.size(); }

private:
    struct Route {
        std::string method, address;
        Match match;
        std::vector<Reply> replies;
        std::size_t next = 0;
        unsigned long long order = 0;
    };
    struct Pending {
        Reply reply;
        long long pollsLeft;  // < 0: never
        Done done;
        std::size_t call;
    };
    Route* find(const std::string& method, const std::string& address);
    static HttpResult resultOf(const Reply& r);

    std::vector<Route> routes_;
    std::map<Id, Pending> pending_;
    std::vector<Call> calls_;
    Id nextId_ = 1;
    unsigned long long nextOrder_ = 1;
};

}  // namespace rt
