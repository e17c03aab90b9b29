#pragma once
// The contract between a networked object's view and the components that synchronise the
// object through its stream.
//
// While the local client owns the object, the view sends one stream every send interval: its
// own header (object id, owner id) and then one section per stream partner, in the order of
// the view's partner list. Every other client hands the relayed stream to its copy, whose view
// lets the same partners, in the same order, read their sections. A section has no tag and no
// length: each partner must consume exactly the bytes it (or the server, for the fields it
// inserts) wrote, and a short section raises WireError inside the partner, which the view
// catches and reports.
//
// What NetworkView (and its bot and throwable variants) must provide, and nothing more:
//   - implement INetworkStreamView on the view component, so partners find it with
//     GetComponent<INetworkStreamView>() on their own object;
//   - call WriteStreamSections / ReadStreamSections with its partner list (the objects'
//     ISynchronizeView components in their authored order);
//   - tell every IDisposableComponent of the object ObjectInstantiated(spawn data) when it
//     takes in the spawn data and DisposeObject() when it disables the object for good;
//   - a bot view: call OnAgentOwnerChanged() on every IBotRunnerListener of its object right
//     after the client that runs the bot changes (claim and unclaim).
// The game-server connection implements IPositionQueueSender and installs it while it exists.

#include <concepts>
#include <cstdint>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "core/services/disposable_component.hpp"
#include "engine/gameobject.hpp"
#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

// Kind of a networked object (32-bit; uint16 where a record carries it).
enum class StreamObjectType : int32_t {
    NotBuildIn = 0,
    Operator = 1,
    AmmoPickup = 2,
    Throwable = 3,
    Drone = 4,
    CCTV = 5,
    SpectateCamera = 6,
    DeathCamera = 7,
};

// Movement state recorded in position snapshots.
enum class ModifyTransformState : uint8_t {
    None = 0,
    Vault = 1,
    GrappleTransition = 2,
    Grapple = 3,
    Slide = 4,
    CrouchTransition = 5,
    ProneTransition = 6,
    StandTransition = 7,
    DroneJump = 8,
    Throw = 9,
    Falling = 10,
    GrappleBreach = 11,
};

// A stream partner: appends its section on the owner, consumes it on every other copy.
class ISynchronizeView {
public:
    virtual ~ISynchronizeView() = default;
    virtual void ReadFromStream(MessageReader& reader) = 0;
    virtual void WriteToStream(MessageWriter& writer) = 0;
};

// IDisposableComponent (told when the view takes in the object's spawn data and when it
// disables the object) is core/services/disposable_component.hpp.

// What a view gives its stream partners.
class INetworkStreamView {
public:
    virtual ~INetworkStreamView() = default;
    // The local client owns the object (always false for a bot view).
    virtual bool isMine() const = 0;
    // Backend id of the owner (the match id for a server object), the object id, the owner's
    // numeric id (0 when none).
    virtual const std::string& currentPlayerID() const = 0;
    virtual Guid currentObjectID() const = 0;
    virtual int32_t currentPlayerIDHash() const = 0;
    // Seconds between two stream sends.
    virtual float sendRate() const = 0;
    // Ping of the view's current player in milliseconds; -1 when the view has no current
    // player or none is recorded for it.
    virtual float currentPlayerPing() const = 0;
    // Bot views: the object is a bot, and this client runs it.
    virtual bool isBotView() const { return false; }
    virtual bool isLocalClientMaintaining() const { return false; }
};

// The view on the object, or nullptr.
inline INetworkStreamView* FindStreamView(const engine::GameObject& go) {
    return go.GetComponent<INetworkStreamView>();
}

// A partner list's entry as a pointer: plain pointers as they are, weak handles by get()
// (nullptr once their component is gone).
inline ISynchronizeView* PartnerOf(ISynchronizeView* p) { return p; }
template <class Handle>
    requires requires(const Handle& h) { { h.get() } -> std::convertible_to<ISynchronizeView*>; }
ISynchronizeView* PartnerOf(const Handle& h) {
    return h.get();
}

// Each partner in list order; null entries and partners gone are skipped. Exceptions pass to
// the caller.
template <class Partners>
void WriteStreamSections(const Partners& partners, MessageWriter& writer) {
    for (const auto& entry : partners)
        if (ISynchronizeView* p = PartnerOf(entry)) p->WriteToStream(writer);
}
template <class Partners>
void ReadStreamSections(const Partners& partners, MessageReader& reader) {
    for (const auto& entry : partners)
        if (ISynchronizeView* p = PartnerOf(entry)) p->ReadFromStream(reader);
}

// Components of a bot that follow whichever client runs it.
class IBotRunnerListener {
public:
    virtual ~IBotRunnerListener() = default;
    virtual void OnAgentOwnerChanged() = 0;
};

// Sends the owner's answer to the game server's queue request (SendPositionQueue, 24,
// unreliable, addressed with ownerId). The record must be written before the call returns:
// the caller empties the queue it refers to right after.
class IPositionQueueSender {
public:
    virtual ~IPositionQueueSender() = default;
    // False when there is no game-server connection (nothing was sent).
    virtual bool SendPositionQueue(const ISerializable& response, int32_t ownerId) = 0;
};

// nullptr when none is installed. The caller keeps the sender alive while set.
IPositionQueueSender* PositionQueueSender();

// Raised by the client game mode when the match enters its game phase, with the phase's
// state data.
class GamePhaseStarted : public EventManager<GamePhaseStarted, NetworkHashtable> {
public:
    GamePhaseStarted() = default;
};

}  // namespace quelmark
