#pragma once
// Per-tag subscriptions of one message catalogue. Each tag has at most one handler; the
// handling decodes a message whole into its Message, then routes it here, and the handler
// applies it. Routing is one array index and one call: it allocates nothing.
//
// Handlers are plain functions of the context (the network manager) and the decoded message,
// so a subscription holds no state of its own; the session, the replication code and later
// subsystems each subscribe their tags from their own folder.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quelmark {

template <class Context, class Message, size_t kTags>
class TagRouter {
public:
    using Handler = void (*)(Context&, Message&);
    struct Route {
        uint16_t tag;
        Handler apply;
    };

    // False (and nothing changes) when the tag is beyond the catalogue or already taken.
    bool Subscribe(uint16_t tag, Handler apply) {
        if (tag >= kTags || !apply || handlers_[tag]) return false;
        handlers_[tag] = apply;
        return true;
    }
    // Every row of a table; false when any row was refused (the others stay subscribed).
    template <size_t N>
    bool Subscribe(const Route (&routes)[N]) {
        bool all = true;
        for (const Route& r : routes) all = Subscribe(r.tag, r.apply) && all;
        return all;
    }
    // Ends the subscription of that handler to that tag (another handler's stays).
    void Unsubscribe(uint16_t tag, Handler apply) {
        if (tag < kTags && handlers_[tag] == apply) handlers_[tag] = nullptr;
    }
    Handler HandlerOf(uint16_t tag) const { return tag < kTags ? handlers_[tag] : nullptr; }
    // Calls the tag's handler; false when nobody subscribed to it.
    bool Dispatch(uint16_t tag, Context& context, Message& message) const {
        Handler apply = HandlerOf(tag);
        if (!apply) return false;
        apply(context, message);
        return true;
    }

private:
    std::array<Handler, kTags> handlers_{};
};

}  // namespace quelmark
