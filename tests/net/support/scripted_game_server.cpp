/*
 * Plays the game server's side of a match over the test transport. Each handshake datagram is
 * decoded into a profile, and a later Pump answers it with the match or the custom room. Stream
 * steps are then sent one by one, and the last announced state decides whether a step's table goes
 * along. Nothing here runs by itself: the test drives it by calling Pump and the send methods.
 */
#include "net/support/scripted_game_server.hpp"

#include "net/connection/iunity_client.hpp"

namespace testing_support {

using platform::net::Message;
using namespace quelmark;

// Serialize and Deserialize must keep the same order, base part first and player part second,
// because the fields are read back purely by position.
void WireMatchPlayer::Serialize(MessageWriter& w) const {
    PlayerBase::Serialize(w);
    WritePlayerPart(w, playerIDHash);
}

void WireMatchPlayer::Deserialize(MessageReader& r) {
    PlayerBase::Deserialize(r);
    ReadPlayerPart(r, playerIDHash);
}

void WireMatch::Serialize(MessageWriter& w) const {
    LobbyMatch::Serialize(w);
    WriteHead(w, settings);
    // The count stands between head and tail, and the players follow it directly, so a reader
    // knows where the tail begins.
    w.Write(static_cast<int32_t>(players.size()));
    for (auto& p : players) p->Serialize(w);
    WriteTail(w);
}

void WireMatch::Deserialize(MessageReader& r) {
    LobbyMatch::Deserialize(r);
    ReadHead(r, settings);
    int32_t n = r.ReadCount(kMatchPlayerMinBytes);
    // Without the clear, reading into a match that already has players would add the new ones
    // after the old.
    players.clear();
    for (int32_t i = 0; i < n; ++i) {
        auto p = std::make_shared<WireMatchPlayer>();
        p->Deserialize(r);
        players.push_back(std::move(p));
    }
    ReadTail(r);
}

ScriptedGameServer::ScriptedGameServer() {
    match.matchID = "match-1";
    match.matchName = "scripted";
    match.gamemode = MatchGameModeType::BombDefuse;
    match.matchType = MatchType::UnRanked;
    match.settings = std::make_shared<MatchSettings>();
    match.settings->matchCustomProperties.Add("map", std::string("Harbour"));
    match.masterClientID = "acc-1";
    room.matchID_ = "room-1";
    room.matchName_ = "scripted room";
    // A later change to match.matchState reaches the stream when the match is sent as the
    // Authenticated answer.
    streamState_ = match.matchState;
}

MatchFoundResponse ScriptedGameServer::FoundMatch() const {
    MatchFoundResponse r;
    r.ipAddress = server_.host();
    r.tcpPort = tcpPort();
    r.udpPort = udpPort();
    return r;
}

Message ScriptedGameServer::FoundMatchMessage() const {
    MessageWriter w;
    FoundMatch().Serialize(w);
    return Message::Create(TagOf(LobbyServerResponseTags::FoundMatch), w);
}

void ScriptedGameServer::SetRefusing(bool refuse) {
    server_.script.greeting = refuse ? TestServer::Greeting::CloseWithoutSending : TestServer::Greeting::Normal;
}

// Answering comes before noticing, so a profile found in one call waits for a later one. With one
// new datagram, the first call moves the seen count from 0 to 1 and the second answers profile 0.
// Handshakes passed while answerProfile is off count as dealt with, so switching it on later does
// not answer them.
void ScriptedGameServer::Pump() {
    // Handshakes noticed in an earlier call: the server has sent the client id by now.
    for (; answeredHandshakes_ < seenHandshakes_; ++answeredHandshakes_)
        if (answeredHandshakes_ < profiles_.size() && script.answerProfile) Answer(profiles_[answeredHandshakes_]);

    auto auth = server_.authDatagrams();
    for (; seenHandshakes_ < auth.size(); ++seenHandshakes_) {
        PlayerProfile profile;
        try {
            Message m = Message::Decode(auth[seenHandshakes_].data(), auth[seenHandshakes_].size());
            MessageReader r = m.GetReader();
            profile.Deserialize(r);
        } catch (const std::exception&) {
            profile = PlayerProfile();  // not a profile: answered like an empty one
        }
        // One entry per datagram, even an undecodable one, keeps profile indexes in step with the
        // handshake counters.
        profiles_.push_back(std::move(profile));
    }
}

std::vector<PlayerProfile> ScriptedGameServer::profiles() { return profiles_; }

void ScriptedGameServer::Answer(const PlayerProfile&) {
    bool sent;
    if (script.customMatch) {
        MessageWriter w;
        WriteCustomLobby(w, room, nullptr, nullptr);
        sent = Send(GameServerResponseTags::AuthenticatedForCustomMatch, w);
    } else {
        sent = Send(GameServerResponseTags::Authenticated, match);
        // The client learns this state from the match itself, so the next stream step is compared
        // with it.
        streamState_ = match.matchState;
    }
    if (sent) ++answered_;
}

bool ScriptedGameServer::SendNextStream() {
    // With no client connected the step stays queued for a later call. Past this check it is taken
    // off the queue before the send.
    if (streamScript.empty() || !server_.connected()) return false;
    StreamStep step = std::move(streamScript.front());
    streamScript.pop_front();
    // Starting from state A, steps A, B, B send a table with the second step alone.
    bool changed = step.state != streamState_;
    return SendMatchStream(step.timeLeft, step.state, changed ? &step.stateData : nullptr);
}

bool ScriptedGameServer::SendMatchStream(float timeLeft, MatchState state, const NetworkHashtable* stateData) {
    MessageWriter w;
    WriteMatchStream(w, timeLeft, state, stateData);
    // A failed send leaves streamState_ as it was, so a later step is still compared with the last
    // state sent.
    if (!Send(GameServerResponseTags::SendMatchStream, w)) return false;
    streamState_ = state;
    return true;
}

bool ScriptedGameServer::Send(GameServerResponseTags tag, const ISerializable& payload) {
    MessageWriter w;
    payload.Serialize(w);
    return Send(tag, w);
}

bool ScriptedGameServer::Send(GameServerResponseTags tag, const MessageWriter& payload) {
    return server_.SendReliable(Message::Create(TagOf(tag), payload));
}

bool ScriptedGameServer::SendTag(GameServerResponseTags tag) { return server_.SendReliable(Message::Create(TagOf(tag))); }

bool ScriptedGameServer::SendDisconnectionReason(DisconnectionReason reason) {
    MessageWriter w;
    WriteDisconnectionReason(w, reason);
    return Send(GameServerResponseTags::DisconnectionReason, w);
}

void ScriptedGameServer::Drop() { server_.DropConnection(); }

std::vector<TestServer::Received> ScriptedGameServer::Requests(GameServerClientRequestTags tag) {
    return server_.receivedWithTag(TagOf(tag));
}

}  // namespace testing_support
