/*
 * Carries one network connection's traffic between the networking client and the game. Subscribe
 * sets the client's callbacks; what they report goes through the dispatcher queue, which Update
 * drains, or runs directly when eventsFromDispatcher is off. Sends are encoded, built into a
 * message and then sent, or queued while a silent reconnect runs. A disconnection with an
 * unexpected error starts TriesRoutine, which repeats background connects until the state is
 * Connected or the tries run out, and FinishSilentReconnect then sends or drops the queue.
 * InitClient must have made the client before a connect; the connect methods call it themselves
 * when there is none.
 */
#include "net/connection/unity_client.hpp"

#include "engine/log.hpp"

namespace quelmark {

using platform::net::ConnectResult;
using platform::net::Message;
using platform::net::NetClient;
using platform::net::SendMode;
namespace SocketError = platform::net::SocketError;

namespace {
// Loops over a copy, so a listener may add or remove listeners while it runs; the change counts
// from the next raise. An exception ends only the listener that threw it.
void RaiseGuarded(const std::vector<std::function<void()>>& listeners) {
    auto copy = listeners;
    for (auto& l : copy) {
        try {
            if (l) l();
        } catch (const std::exception& e) {
            engine::Debug::LogError(e.what());
        } catch (...) {
            engine::Debug::LogError("Unknown failure in a reconnection listener");
        }
    }
}

// Equal ports are printed once: 4296 and 4296 give "4296", 4296 and 4297 give "4296|4297".
std::string PortText(int tcpPort, int udpPort) {
    return tcpPort == udpPort ? std::to_string(tcpPort) : std::to_string(tcpPort) + "|" + std::to_string(udpPort);
}
}  // namespace

// Does nothing more when OnDestroy or OnApplicationQuit has already closed the component.
UnityClient::~UnityClient() { Close(); }

// Without a client, before InitClient or after Close, the state reads as Disconnected, so callers
// need no null check.
ConnectionState UnityClient::connectionState() const {
    return client_ ? client_->connectionState() : ConnectionState::Disconnected;
}

std::string UnityClient::address() const { return platform::net::ResolveHost(host); }
std::string UnityClient::hostName() const { return host; }

// Settles the connection (its disconnection): queued even when the dispatcher is full.
void UnityClient::Post(std::function<void()> task) {
    // The direct call runs the task on whichever thread reported the event.
    if (eventsFromDispatcher && dispatcher_) dispatcher_->InvokeAsyncPastBound(std::move(task));
    else task();
}

// Needs client_ and dispatcher_ to exist, so InitClient makes both first. Two of the handlers hold
// the dispatcher through their own shared pointer and can still post to it after Close has reset
// the member.
void UnityClient::Subscribe() {
    auto dispatcher = dispatcher_;
    platform::net::ClientHandlers h;
    // Deliver's result goes back to the networking client: false refuses the message.
    h.messageReceived = [this](Message&& m, SendMode mode) { return Deliver(std::move(m), mode); };
    h.disconnected = [this](bool local, int error) { OnDisconnected(DisconnectedEventArgs{local, error}); };
    // These two are dropped while the dispatcher is full: the next message closes the connection.
    h.reconnectRequested = [dispatcher, this] {
        dispatcher->InvokeAsync([this] { StartSilentReconnect(std::nullopt); });
    };
    h.error = [dispatcher](const std::string& text) {
        dispatcher->InvokeAsync([text] { engine::Debug::LogError(text); });
    };
    client_->SetHandlers(std::move(h));
}

// Also reopens a closed component, since it clears closed_. An existing dispatcher is kept, so
// tasks queued before a ResetConnection still run, and a changed dispatcherCapacity takes effect
// only after Close has dropped the old one.
void UnityClient::InitClient() {
    closed_ = false;
    client_ = std::make_unique<NetClient>(clientSettings);
    if (!dispatcher_) dispatcher_ = std::make_shared<platform::net::Dispatcher>(dispatcherCapacity);
    Subscribe();
    if (connectOnStart) Connect(host, tcpPort_, tcpPort_, noDelay);
}

// Keeps a client that an earlier connect has already made, and does not revive a component closed
// before its Start.
void UnityClient::Start() {
    if (!client_ && !closed_) InitClient();
}

void UnityClient::Update() {
    if (dispatcher_) dispatcher_->ExecuteDispatcherTasks();
}

void UnityClient::OnDestroy() { Close(); }
void UnityClient::OnApplicationQuit() { Close(); }

void UnityClient::Close() {
    if (closed_) return;
    closed_ = true;
    if (client_) {
        // Handlers go first, so the component's own closing does not come back as a disconnection
        // and start a reconnect.
        client_->ClearHandlers();
        if (client_->connectionState() == ConnectionState::Connected) client_->Disconnect();
    }
    StopKeepAlive();
    client_.reset();
    // Update finds no dispatcher from here on, so tasks still queued are not run by it.
    dispatcher_.reset();
    pendingConnect_ = nullptr;  // the component is done: nobody is called back
}

// Replaces the client but keeps host, ports and queued messages. Unlike Close, it settles a
// background connect that is still open: its callback gets "Connection attempt cancelled.". The
// client is already gone by then, so the attempt is logged as failed and starts no keep-alive.
void UnityClient::ResetConnection() {
    if (client_) client_->ClearHandlers();
    StopKeepAlive();
    client_.reset();  // never waits: a running connect is cancelled, the connection closes in the background
    CancelPendingConnect();
    InitClient();
}

// pendingConnect_ stays set after an attempt has ended normally; calling it then does nothing,
// because the attempt is marked as settled.
void UnityClient::CancelPendingConnect() {
    if (auto pending = std::move(pendingConnect_)) pending();
    pendingConnect_ = nullptr;
}

// Leaves the handlers in place, unlike Close, so OnDisconnected can still hear of it. False
// without a client.
bool UnityClient::Disconnect() { return client_ ? client_->Disconnect() : false; }

// ---- connecting ----

void UnityClient::LogConnectResult(const std::string& ip, int tcpPort, int udpPort) {
    std::string where = ip + " on port " + PortText(tcpPort, udpPort);
    // The wording follows the state at this moment, not the result of the connect call.
    if (connectionState() == ConnectionState::Connected) engine::Debug::Log("Connected to " + where + ".");
    else engine::Debug::Log("Connection failed to " + where + ".");
}

// The token is stored in the record before it is serialised, so it goes out with the profile. The
// function shares ownership of the record, which keeps it alive while a background connect runs. A
// null record gives an empty function.
NetClient::AuthWriter UnityClient::AuthFor(std::shared_ptr<BasicAuthentication> auth) {
    if (!auth) return nullptr;
    return [auth](int64_t token, MessageWriter& w) {
        auth->token = token;
        auth->Serialize(w);
    };
}

// Host and ports are stored before the attempt, so a later silent reconnection aims at this target
// even if the attempt fails. No keep-alive is started and lastAuthentication_ is left alone.
bool UnityClient::Connect(const std::string& ip, int tcpPort, int udpPort, bool noDelay_) {
    if (!client_) InitClient();
    host = ip;
    tcpPort_ = static_cast<uint16_t>(tcpPort);
    udpPort_ = static_cast<uint16_t>(udpPort);
    messagesCachedForReconnect_.clear();
    ConnectResult r = client_->Connect(ip, tcpPort_, udpPort_, noDelay_);
    if (!r.ok) engine::Debug::LogWarning(r.message);
    LogConnectResult(ip, tcpPort, udpPort);
    return r.ok;
}

bool UnityClient::ConnectWithAuthentication(std::shared_ptr<BasicAuthentication> authentication,
                                            const std::string& ip, int tcpPort, int udpPort, bool noDelay_) {
    if (!client_) InitClient();
    host = ip;
    tcpPort_ = static_cast<uint16_t>(tcpPort);
    udpPort_ = static_cast<uint16_t>(udpPort);
    // Null replaces the earlier record here, whereas the background connect keeps the earlier one.
    lastAuthentication_ = authentication;
    messagesCachedForReconnect_.clear();  // an explicit connect never sends stale requests
    ConnectResult r = client_->Connect(ip, tcpPort_, udpPort_, noDelay_, AuthFor(authentication));
    if (!r.ok) engine::Debug::LogWarning(r.message);
    // Must follow a successful connect: KeepAliveRoutine ends as soon as it sees a state other
    // than Connected.
    if (r.ok) StartKeepAlive();
    LogConnectResult(ip, tcpPort, udpPort);
    return r.ok;
}

void UnityClient::ConnectInBackgroundWithAuthentication(std::shared_ptr<BasicAuthentication> authentication,
                                                        const std::string& ip, int tcpPort, int udpPort,
                                                        bool noDelay_, ConnectCallback callback) {
    if (!client_) InitClient();
    host = ip;
    tcpPort_ = static_cast<uint16_t>(tcpPort);
    udpPort_ = static_cast<uint16_t>(udpPort);
    if (authentication) lastAuthentication_ = authentication;
    // The tries of a silent reconnection pass through here too and must not lose what was queued
    // meanwhile.
    if (!isInSilentReconnect_) messagesCachedForReconnect_.clear();
    bool withAuth = authentication != nullptr;
    // Runs once, on the main thread (or the network thread without the dispatcher): with the
    // result, or with a cancellation when the client is replaced before the result came.
    auto settled = std::make_shared<bool>(false);
    // Both the connect result and pendingConnect_ call this, and the first to come wins. After a
    // ResetConnection the cancellation runs first, and a result still waiting in the dispatcher
    // then returns at the settled check.
    auto finish = [this, settled, withAuth, ip, tcpPort, udpPort, callback](bool ok, const std::string& failure) {
        if (*settled) return;
        *settled = true;
        if (callback) callback(failure);
        // The state is read again because the callback above may have closed the connection.
        if (withAuth && ok && connectionState() == ConnectionState::Connected) StartKeepAlive();
        if (!failure.empty()) engine::Debug::LogWarning(failure);
        LogConnectResult(ip, tcpPort, udpPort);
    };
    pendingConnect_ = [finish] { finish(false, "Connection attempt cancelled."); };
    // Both are read now, on the calling thread, so the network callback does not touch these
    // members. The copied pointer also keeps the dispatcher alive if Close resets the member.
    auto dispatcher = dispatcher_;
    bool viaDispatcher = eventsFromDispatcher;
    client_->ConnectInBackground(ip, tcpPort_, udpPort_, noDelay_, AuthFor(authentication),
                                 [dispatcher, viaDispatcher, finish](const ConnectResult& r) {
                                     // Network thread: game state is touched on the main thread only.
                                     std::string failure = r.ok ? std::string() : r.message;
                                     // Goes past the bound because TriesRoutine waits for this
                                     // result; losing it to a full queue could leave the routine
                                     // hanging.
                                     if (viaDispatcher)
                                         dispatcher->InvokeAsyncPastBound([finish, ok = r.ok, failure] { finish(ok, failure); });
                                     else finish(r.ok, failure);
                                 });
}

// ---- sending ----

Message UnityClient::Build(uint16_t tag, int playerID) {
    // Takes what writer_ holds at this moment, so the payload must be encoded directly before the
    // call.
    Message m = Message::Create(tag, writer_);
    m.SetOwner(playerID);
    return m;
}

void UnityClient::SendBuilt(Message message, bool isReliable, bool cacheable) {
    if (isInSilentReconnect_ && cacheable) {
        // isReliable is not kept: FinishSilentReconnect sends the queue as Reliable, oldest first.
        messagesCachedForReconnect_.push_back(std::move(message));
        return;
    }
    SendMessage(message, isReliable ? SendMode::Reliable : SendMode::Unreliable);
}

// Without a connection the message is not kept for later; false is the only sign of it.
bool UnityClient::SendMessage(const Message& message, SendMode mode) {
    if (!client_ || !client_->hasConnection()) return false;
    return client_->SendMessage(message, mode);
}

void UnityClient::SendPayload(uint16_t tag, OutgoingPayload payload, bool isReliable, bool cacheForSilentReconnect,
                              int playerID) {
    // A writer already holds encoded bytes, so writer_ is bypassed. A null writer still sends a
    // message, with an empty payload.
    if (auto* w = std::get_if<std::shared_ptr<MessageWriter>>(&payload)) {
        Message m = Message::Create(tag);
        if (*w) m.payload = (*w)->bytes();
        m.SetOwner(playerID);
        SendBuilt(std::move(m), isReliable, cacheForSilentReconnect);
        return;
    }
    if (auto* v = std::get_if<std::any>(&payload); v && !NetworkedValue::IsSupported(*v)) return;  // dropped silently
    // The writer is shared by successive sends; without this the previous message's bytes would
    // come first in this one.
    writer_.Clear();
    auto writeValue = [this](std::any v) {
        NetworkedValue value;
        value.UpdateValue(std::move(v));
        value.Serialize(writer_);
    };
    // No payload, or a null record, writes nothing, and the message then carries just tag and
    // owner. The writer case has returned above; its empty handler is there because visit needs
    // one for each alternative.
    std::visit(Overloaded{[](std::monostate) {},
                          [this](const RecordPtr& r) {
                              if (r) r->Serialize(writer_);
                          },
                          [this](const std::shared_ptr<NetworkedValue>& v) {
                              if (v) v->Serialize(writer_);
                          },
                          [this](const std::vector<RecordPtr>& list) {
                              writer_.Write(static_cast<int32_t>(list.size()));
                              for (auto& r : list)
                                  if (r) r->Serialize(writer_);
                          },
                          [&](std::any& v) { writeValue(std::move(v)); },
                          [&](std::vector<std::any>& list) {
                              // The values follow each other without a count, unlike the record
                              // list, so the payload does not say how many there are.
                              for (auto& v : list) writeValue(std::move(v));
                          },
                          [](const std::shared_ptr<MessageWriter>&) {}},
               payload);
    // Has to wait until the visit has read the list, since it is moved away here.
    if (auto* list = std::get_if<std::vector<RecordPtr>>(&payload)) GiveBackRecordList(std::move(*list));
    SendBuilt(Build(tag, playerID), isReliable, cacheForSilentReconnect);
}

// ---- receiving ----

bool UnityClient::Deliver(Message message, SendMode mode) {
    auto raise = [this](MessageReceivedEventArgs& args) {
        if (sniffData)
            engine::Debug::Log("Message Received: Tag = " + std::to_string(args.tag()) +
                               ", SendMode = " + platform::net::SendModeName(args.sendMode));
        InvokeMessageReceived(args);
    };
    if (eventsFromDispatcher && dispatcher_) {
        // The queued task runs after this call has returned, so it shares ownership of the
        // message.
        auto args = std::make_shared<MessageReceivedEventArgs>(MessageReceivedEventArgs{std::move(message), mode});
        if (dispatcher_->InvokeAsync([raise, args] { raise(*args); })) return true;
        // The server outruns the main thread: the connection refuses it and closes, once.
        std::string text = "Protocol error: " + std::to_string(dispatcher_->capacity()) +
                           " received messages wait for the main thread; closing the connection";
        // The queue has just refused a task, so a normal InvokeAsync would most likely refuse this
        // log line too.
        dispatcher_->InvokeAsyncPastBound([text] { engine::Debug::LogError(text); });
        return false;
    }
    // Without the dispatcher the listeners run on the delivering thread, before this call returns.
    MessageReceivedEventArgs args{std::move(message), mode};
    raise(args);
    return true;
}

// Success and Disconnecting count as an intended end, and the listeners hear of it at once. Any
// other error starts a silent reconnect, and they hear of the loss only if that fails.
void UnityClient::OnDisconnected(DisconnectedEventArgs args) {
    Post([this, args] {
        if (!args.localDisconnect)
            engine::Debug::Log(std::string("Disconnected from server, error: ") + platform::net::SocketErrorName(args.error));
        if (disconnectedListenerCount() == 0) return;  // nobody listens: no reconnection either
        if (args.error == SocketError::Success || args.error == SocketError::Disconnecting) {
            auto copy = args;
            InvokeDisconnect(copy);
            return;
        }
        StartSilentReconnect(args);
    });
}

// ---- keep-alive ----

engine::Routine UnityClient::KeepAliveRoutine() {
    // Sends first and waits afterwards, so a new connection gets its first keep-alive at once.
    // client_ is tested on each round because Close or ResetConnection may have dropped it during
    // the wait.
    while (client_ && client_->connectionState() == ConnectionState::Connected) {
        client_->SendMessage(Message::Create(0), SendMode::Reliable);
        co_await engine::WaitSecondsRealtime{keepAliveTime};
    }
}

void UnityClient::StartKeepAlive() {
    // Stops the previous routine, or two would run side by side and double the keep-alive traffic.
    StopKeepAlive();
    cachedKeepAliveRoutine_ = StartRoutine(KeepAliveRoutine());
}

void UnityClient::StopKeepAlive() {
    if (cachedKeepAliveRoutine_.running()) StopRoutine(cachedKeepAliveRoutine_);
    cachedKeepAliveRoutine_ = {};
}

// ---- silent reconnection ----

void UnityClient::TestSilentReconnect() {
    // Also works on a live connection, since TriesRoutine resets that first. Like a real loss, it
    // needs a disconnect listener.
    if (disconnectedListenerCount() > 0) StartSilentReconnect(std::nullopt);
}

void UnityClient::StartSilentReconnect(std::optional<DisconnectedEventArgs> args) {
    // Set before the listeners run, so cacheable messages they send are queued instead of lost.
    isInSilentReconnect_ = true;
    StopKeepAlive();
    engine::Debug::LogWarning(std::string("Silent reconnect trial happening due to ") +
                              (args ? platform::net::SocketErrorName(args->error) : ""));
    RaiseGuarded(silentReconnectStartedEvent);
    // A new loss during running tries starts the count again; the old routine must stop, or both
    // would connect at the same time.
    if (cachedSilentReconnectRoutine_.running()) StopRoutine(cachedSilentReconnectRoutine_);
    cachedSilentReconnectRoutine_ = {};
    cachedSilentReconnectRoutine_ =
        StartRoutine(TriesRoutine(host, tcpPort_, udpPort_, 5, [this, args](const std::string& failure) {
            FinishSilentReconnect(failure.empty(), args);
        }));
}

void UnityClient::FinishSilentReconnect(bool ok, std::optional<DisconnectedEventArgs> args) {
    // Cleared before anything is sent, or sends made by the listeners would go back into the
    // queue. Those sends leave ahead of the queued messages.
    isInSilentReconnect_ = false;
    if (ok) {
        engine::Debug::LogWarning("Silent reconnect succeeded!");
        RaiseGuarded(silentReconnectSucceeded);
        engine::Debug::LogWarning("Sending " + std::to_string(messagesCachedForReconnect_.size()) +
                                  " messages since they weren't send while you silently reconnected!");
        while (!messagesCachedForReconnect_.empty()) {
            Message m = std::move(messagesCachedForReconnect_.front());
            messagesCachedForReconnect_.pop_front();
            SendMessage(m, SendMode::Reliable);
        }
        return;
    }
    // The 5 is fixed text and matches the count StartSilentReconnect passes; change both together.
    engine::Debug::LogWarning("Silent reconnect failed after 5 attempts");
    messagesCachedForReconnect_.clear();  // stale requests are never sent on a later connection
    // A reconnect that no disconnection caused reports localDisconnect false and error Success.
    DisconnectedEventArgs a = args.value_or(DisconnectedEventArgs{});
    InvokeDisconnect(a);
}

// Does not set isInSilentReconnect_, so each try clears the message queue, yet the profile it
// sends still has isSilentReconnect set.
void UnityClient::ConnectToServerWithTries(const std::string& ip, int tcpPort, int udpPort, int reconnectAttempts,
                                           ConnectCallback callback) {
    StartRoutine(TriesRoutine(ip, tcpPort, udpPort, reconnectAttempts, std::move(callback)));
}

// Takes ip and callback by value because the routine outlives the call that started it. The state
// is tested at the top of each pass, so the last try is judged one pass later.
engine::Routine UnityClient::TriesRoutine(std::string ip, int tcpPort, int udpPort, int attempts,
                                          ConnectCallback callback) {
    // Read once, so all tries of one run carry the same time stamp.
    int64_t ticks = DateTimeTicks::UtcNow();
    // A connection still standing would make the first test below report success without
    // reconnecting.
    if (client_ && client_->connectionState() == ConnectionState::Connected) ResetConnection();
    int tries = 0;
    while (true) {
        if (connectionState() == ConnectionState::Connected) {
            if (callback) callback({});
            co_return;
        }
        ++tries;
        engine::Debug::LogWarning("Trying to reconnect for the " + std::to_string(tries) + " time");
        // With 5 attempts, passes 1 to 5 connect; pass 6 logs its line and then reports the
        // failure.
        if (tries > attempts) {
            if (callback) callback("Failed to connect");
            co_return;
        }
        PlayerProfile profile;
        if (reconnectProfileSource) {
            profile = reconnectProfileSource();
        } else if (auto* last = dynamic_cast<PlayerProfile*>(lastAuthentication_.get())) {
            // Works on a copy, which leaves the earlier record unchanged. Each try then becomes
            // lastAuthentication_ itself, so after a plain record has supplied name and id once,
            // later tries take this branch.
            profile = *last;
        } else if (lastAuthentication_) {
            profile.name = lastAuthentication_->name;
            profile.id = lastAuthentication_->id;
        }
        profile.dateTimeInTicks = ticks;
        profile.isSilentReconnect = true;
        // AuthFor fills in the token given for the new connection.
        profile.token = 0;
        // Shared with the callback, which can arrive after the routine and its locals are gone.
        auto failed = std::make_shared<bool>(false);
        auto done = std::make_shared<bool>(false);
        ConnectInBackgroundWithAuthentication(std::make_shared<PlayerProfile>(profile), ip, tcpPort, udpPort, true,
                                              [failed, done](const std::string& failure) {
                                                  *done = true;
                                                  if (!failure.empty()) *failed = true;
                                              });
        engine::WaitUntil settled{[this, failed, done] {
            return *failed || *done || connectionState() == ConnectionState::Connected;
        }};
        co_await settled;
        // The delay follows a successful try as well: success is reported about reconnectTryDelay
        // later, 1.5 seconds by default, and only if the connection still stands then.
        co_await engine::WaitSecondsRealtime{reconnectTryDelay};
    }
}

}  // namespace quelmark
