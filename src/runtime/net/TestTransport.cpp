/*
 * Answers HTTP calls from a table of prepared replies and logs each call. route() fills the table;
 * start() logs the call, takes the next reply of the route that find() picks, and either runs done
 * at once or parks it in pending_. poll() counts parked replies down and runs those that fall due,
 * while cancel() drops a parked one together with its done.
 */
#include "runtime/net/TestTransport.h"

#include "runtime/Runtime.h"

namespace rt {

TestTransport::Reply TestTransport::Reply::text(std::string_view body, int status) {
    Reply r;
    r.status = status;
    r.body.assign(body.begin(), body.end());
    return r;
}

TestTransport::Reply TestTransport::Reply::bytes(std::vector<std::uint8_t> body, int status) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

TestTransport::Reply TestTransport::Reply::withStatus(int status, std::string_view body) { return text(body, status); }

TestTransport::Reply TestTransport::Reply::fail(std::string why, int status) {
    Reply r;
    r.status = status;
    r.failure = std::move(why);
    return r;
}

void TestTransport::route(const std::string& method, const std::string& address, Reply reply, Match match) {
    for (auto& r : routes_)
        if (r.method == method && r.address == address && r.match == match) {
            r.replies.push_back(std::move(reply));
            return;
        }
    // The order number is fixed here; adding a reply to an existing route does not move it ahead
    // of later ones.
    routes_.push_back({method, address, match, {std::move(reply)}, 0, nextOrder_++});
}

TestTransport::Route* TestTransport::find(const std::string& method, const std::string& address) {
    Route* best = nullptr;
    auto better = [](const Route& a, const Route* b) {
        if (!b) return true;
        if (a.match != b->match) return a.match == Match::Exact;
        if (a.address.size() != b->address.size()) return a.address.size() > b->address.size();
        // Decides between routes of equal kind and length, for example "*" and "GET" on one
        // address: the later one wins, whichever names the method.
        return a.order > b->order;
    };
    for (auto& r : routes_) {
        if (r.method != "*" && r.method != method) continue;
        bool hit = r.match == Match::Exact ? address == r.address : address.compare(0, r.address.size(), r.address) == 0;
        if (hit && better(r, best)) best = &r;
    }
    return best;
}

std::vector<TestTransport::Call> TestTransport::callsTo(const std::string& prefix) const {
    std::vector<Call> out;
    for (auto& c : calls_)
        if (c.address.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
}

HttpResult TestTransport::resultOf(const Reply& r) {
    // A failure passes on its description and status; the reply's body is left out.
    if (r.failure) return HttpResult::failure(*r.failure, r.status);
    HttpResult out;
    out.status = r.status;
    out.body = r.body;
    return out;
}

HttpTransport::Id TestTransport::start(const HttpCall& call, Done done) {
    Id id = nextId_++;
    std::string method = methodName(call.method);
    calls_.push_back({method, call.address, call.form, Runtime::get().frameCount(), false, false});
    // An index rather than a reference, because done may start another call and make calls_
    // reallocate.
    std::size_t index = calls_.size() - 1;
    Route* r = find(method, call.address);
    Reply reply;
    if (r) {
        reply = r->replies[r->next];
        // Moves on but stops at the last reply: with two replies, the calls get the first, the
        // second, the second again. This happens before done runs, so a call made from inside it
        // already sees the next reply.
        if (r->next + 1 < r->replies.size()) ++r->next;
    } else {
        // Keeps the default timing, so an unmatched call fails on the first poll and not inside
        // start().
        reply = Reply::fail("no route for " + method + " " + call.address);
    }
    if (reply.when == Reply::When::Now) {
        calls_[index].answered = true;
        done(resultOf(reply));
        return id;
    }
    // Taken before reply is moved into the pending entry.
    long long polls = reply.when == Reply::When::Never ? -1 : reply.frames;
    pending_.emplace(id, Pending{std::move(reply), polls, std::move(done), index});
    return id;
}

void TestTransport::cancel(Id id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    if (it->second.call < calls_.size()) calls_[it->second.call].cancelled = true;
    pending_.erase(it);
}

void TestTransport::poll(int) {
    // Collected first and run after the loop, since a done that starts a new call changes pending_
    // during the walk. Such a call also waits for the next poll to be counted.
    std::vector<std::pair<Done, HttpResult>> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        Pending& p = it->second;
        // With afterFrames(2) the count goes from 2 to 1 on the first poll and to 0, which is due,
        // on the second. A count of -1 fails the first test and stays parked.
        if (p.pollsLeft > 0 && --p.pollsLeft == 0) {
            if (p.call < calls_.size()) calls_[p.call].answered = true;
            due.emplace_back(std::move(p.done), resultOf(p.reply));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [done, r] : due) done(std::move(r));
}

}  // namespace rt
