/*
 * Turns network enum values into constant text for diagnostics. The functions return pointers to
 * string literals, which live as long as the program and are not freed, and a value without a name
 * gives a fallback text instead of failing.
 */
#pragma once
// Member names of the network states the front end's diagnostics write out.

#include <iterator>

#include "net/protocol/lobby_tags.hpp"
#include "platform/net/client.hpp"

namespace quelmark::frontend {

inline const char* ConnectionStateName(platform::net::ConnectionState s) {
    switch (s) {
        case platform::net::ConnectionState::Disconnected: return "Disconnected";
        case platform::net::ConnectionState::Connecting: return "Connecting";
        case platform::net::ConnectionState::Connected: return "Connected";
        case platform::net::ConnectionState::Disconnecting: return "Disconnecting";
        case platform::net::ConnectionState::Interrupted: return "Interrupted";
    }
    // Reached only by a number that matches no case above. The switch has no default, so a
    // compiler that checks for it can warn when an enumerator is missing.
    return "Disconnected";
}

// The enum's number is the index, so the names must keep the enum's order. The table has five
// names: 3 gives "ReconnectPlayer", and 5 or more gives the first name.
inline const char* DisconnectionReasonName(DisconnectionReason r) {
    static constexpr const char* kNames[] = {"DefaultDisconnect", "InvalidAccount",
                                             "AnotherDeviceAuthenticatedWithThisAccount", "ReconnectPlayer",
                                             "OnOldBuild"};
    auto i = static_cast<size_t>(r);
    return i < std::size(kNames) ? kNames[i] : "DefaultDisconnect";
}

// Indexed like the table above: 6 gives "GamePhase" and 10, the last, "CustomMatch". From 11 on
// the result is the text "null", not a null pointer, so it can be printed as it is.
inline const char* MatchStateName(MatchState s) {
    static constexpr const char* kNames[] = {"WaitingForMorePlayersInLobbyPhase",
                                             "InitializingMatchPhase",
                                             "WaitingForPlayersToLoadIntoTheScenePhase",
                                             "MatchCinematicsPhase",
                                             "WaitingForPlayersToBeReadyInMatchPhase",
                                             "PreparationPhase",
                                             "GamePhase",
                                             "RoundEndedPhase",
                                             "MatchEndedPhase",
                                             "Countdown",
                                             "CustomMatch"};
    auto i = static_cast<size_t>(s);
    return i < std::size(kNames) ? kNames[i] : "null";
}

inline const char* BoolName(bool b) { return b ? "True" : "False"; }

}  // namespace quelmark::frontend
