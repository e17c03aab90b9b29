/*
 * Plays spoken lines through channels, one child object per voice source, each with its own bank
 * of lines. Generic and operator lines play on their channel, whose watch routine reports the end
 * to the manager so that the next queued generic line can start. Player lines take only their bank
 * from a channel; the manager plays them itself, one after another, in a single routine. Operator
 * lines wait for the player's voice to finish and for a short gap, then check that the operator is
 * still alive. The preload calls must come first, since a source without a channel stays silent.
 */
#include "presentation/audio/voice_line_manager.hpp"

#include <algorithm>

#include "backend/item_database_manager.hpp"
#include "core/audio/fmod_extensions.hpp"
#include "core/item_object.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "match/game_mode.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/player_entity.hpp"

namespace quelmark::presentation {

// ---------------------------------------------------------------- channel

void VoiceLineComponent::PlayAudio(const VoiceLineID& id) {
    auto it = voiceLines.find(id);
    // A missing line returns before the current sound is touched, so whatever the channel is
    // playing goes on.
    if (it == voiceLines.end()) {
        engine::Debug::LogWarning("Voice line " + id.Name + " not found in " + gameObject().GetName() +
                                  "'s voice line bank");
        return;
    }
    platform::IAudioService& audio = platform::Audio();
    // A channel holds one instance, so a running line is cut off and released before its handle is
    // overwritten.
    if (isPlaying && audio.IsValid(currentAudio)) {
        audio.Stop(currentAudio, platform::StopMode::Immediate);
        audio.Release(currentAudio);
    }
    currentAudio = audio.CreateInstance(it->second);
    // The position is set before the start, so the sound begins in the right place.
    audio.Set3DAttributes(currentAudio, transform().position());
    audio.Start(currentAudio);
    isPlaying = true;
    StartRoutine(EndWatch());
}

engine::Routine VoiceLineComponent::EndWatch() {
    platform::IAudioService& audio = platform::Audio();
    // Starts as Playing so that the state is read at least once before the loop can end on it.
    platform::PlaybackState previous = platform::PlaybackState::Playing;
    while (true) {
        co_await engine::NextFrame{};
        // Tests the state read one frame earlier, so a line that ends by itself is released the
        // frame after it was seen stopped. A handle that has become invalid, as after an outside
        // stop, ends the watch too.
        if (!audio.IsValid(currentAudio) || previous == platform::PlaybackState::Stopped) break;
        audio.GetPlaybackState(currentAudio, previous);
    }
    if (audio.IsValid(currentAudio)) audio.Release(currentAudio);
    isPlaying = false;
    // The watch runs on the channel, so it checks that a manager still exists before reporting.
    if (VoiceLineManager::hasInstance()) VoiceLineManager::instance()->AudioFinished(this);
}

void VoiceLineComponent::StopPlaying() {
    platform::IAudioService& audio = platform::Audio();
    // Does not tell the manager itself; the running watch notices the lost handle and reports the
    // end.
    if (!isPlaying || !audio.IsValid(currentAudio)) return;
    audio.Stop(currentAudio, platform::StopMode::Immediate);
    audio.Release(currentAudio);
    isPlaying = false;
}

// ---------------------------------------------------------------- manager

void VoiceLineManager::OnSingletonEnabled() { serviceToken_ = engine::RegisterService<IVoiceLineManager>(this); }

void VoiceLineManager::OnDestroy() {
    SingletonMonoBehaviour::OnDestroy();
    // The service is withdrawn before the sounds are stopped, so the manager is no longer offered
    // while it shuts down.
    serviceToken_.Release();
    StopAudio();
}

VoiceLineComponent* VoiceLineManager::Channel(const VoiceSourceID& source) const {
    auto it = AudioBank.find(source);
    // Null means that nothing was preloaded for this source, so callers have to test the result.
    return it == AudioBank.end() ? nullptr : it->second.get();
}

VoiceLineComponent* VoiceLineManager::MakeChannel(const std::string& name, const VoiceSourceID& source,
                                                  const VoiceLineDictionary& lines) {
    engine::GameObject* go = engine::GameObject::Create(name);
    // Channels hang under the manager, so their sounds are placed relative to it.
    go->transform().SetParent(&transform(), false);
    VoiceLineComponent* channel = go->AddComponent<VoiceLineComponent>();
    channel->voiceLines = lines;
    AudioBank[source] = channel;
    return channel;
}

void VoiceLineManager::PreloadPlayerVoiceLines(const VoiceLineDictionary& voiceLines) {
    // A second call swaps the player's bank in place, unlike the generic and operator banks, where
    // the first preload stays.
    if (VoiceLineComponent* channel = Channel(VoiceSourceID::Player))
        channel->voiceLines = voiceLines;
    else
        MakeChannel("Player Voice Lines", VoiceSourceID::Player, voiceLines);
}

void VoiceLineManager::PreloadGenericVoiceLines(const VoiceLineDictionary& voiceLines) {
    if (!Channel(VoiceSourceID::Generic)) MakeChannel("Generic Voice Lines", VoiceSourceID::Generic, voiceLines);
}

engine::GameObject* VoiceLineManager::PreloadOperatorVoiceLines(const VoiceLineDictionary& voiceLines,
                                                                 const std::string& operatorID) {
    const VoiceSourceID source = VoiceSourceID::ForOperator(operatorID);
    // A repeated preload returns the existing object and ignores the new lines. The indicator is
    // made only together with the channel, so the HUD container has to exist by the first call.
    if (VoiceLineComponent* channel = Channel(source)) return &channel->gameObject();
    VoiceLineComponent* channel = MakeChannel("Operator Voice Lines (" + operatorID + ")", source, voiceLines);
    CreateIndicator(operatorID);
    return &channel->gameObject();
}

void VoiceLineManager::CreateIndicator(const std::string& operatorID) {
    // One indicator per operator: a second call would otherwise take another entity from the pool
    // and lose track of the first.
    if (operatorVCEntities.count(operatorID)) return;
    match::GameMode* mode = match::GameMode::instance();
    GameplayUIManager* hud = mode ? mode->uiManager() : nullptr;
    engine::Transform* container = hud ? hud->vcContentTransform.get() : nullptr;
    // Without a game mode, a HUD or its container there is nowhere to show an indicator. The voice
    // lines do not depend on it.
    if (!container) return;
    VCEntity* entity = hud->vcPrefabID ? PoolingManager::GetFromPool<VCEntity>(hud->vcPrefabID, false, false, false,
                                                                               container)
                                       : nullptr;
    if (!entity) {
        engine::Debug::LogError("(VoiceLineManager - SpawnVCEntityForOperator) Failed to spawn VC entity for operator " +
                                operatorID);
        return;
    }
    entity->transform().SetLocalScale(engine::Vector3{1, 1, 1});
    if (const std::shared_ptr<ItemObject> item = backend::ItemDatabaseManager::GetItemFromIDSync(operatorID)) {
        const engine::AssetReference& icon = item->itemIcon();
        // The icon is loaded only if its address resolves to an asset path; otherwise the entity
        // keeps the icon it came with.
        if (!icon.empty() && !engine::Assets::PathOf(icon.address).empty())
            entity->SetOperatorIcon(engine::LoadAssetNow<engine::Sprite>(icon.address));
    }
    // Stays hidden until ShowVCEntity enables it for a line.
    entity->gameObject().SetActive(false);
    operatorVCEntities[operatorID] = {operatorID, entity};
}

void VoiceLineManager::PlayVoiceLine(const VoiceLineID& id, bool queue, const std::string& operatorID) {
    // Lines with an operator take the delayed path, where the queue flag has no effect; a line
    // arriving while another is pending is dropped, whichever operator it belongs to.
    if (!operatorID.empty()) {
        if (voiceDelay.running()) return;  // one pending operator line at a time
        // Kept beside the handle so that Interrupt can tell whose line is pending.
        voiceDelayOpID = operatorID;
        voiceDelay = StartRoutine(OperatorDelay(id, operatorID));
        return;
    }
    PlayGeneralTrack(id, queue);
}

void VoiceLineManager::PlayOn(VoiceLineComponent* channel, const VoiceLineID& id) {
    channel->PlayAudio(id);
    // The entry makes queued generic lines wait; AudioFinished, Interrupt or StopAudio takes it
    // out again.
    currentlyPlaying.emplace_back(channel);
}

void VoiceLineManager::PlayGeneralTrack(const VoiceLineID& id, bool queue) {
    // The list covers operator channels as well, so a queued generic line also waits for operators
    // to finish. Without the queue flag the line starts at once and cuts off the one on the
    // generic channel.
    if (queue && !currentlyPlaying.empty()) {
        genericQueue.push_back(id);
        return;
    }
    if (VoiceLineComponent* channel = Channel(VoiceSourceID::Generic)) PlayOn(channel, id);
}

void VoiceLineManager::AudioFinished(VoiceLineComponent* channel) {
    auto it = std::find_if(currentlyPlaying.begin(), currentlyPlaying.end(),
                           [channel](const engine::Ref<VoiceLineComponent>& c) { return c.get() == channel; });
    // An interrupted channel may already be off the list; the call still goes on to the queue
    // below.
    if (it != currentlyPlaying.end()) currentlyPlaying.erase(it);
    // The queue moves only when the last channel falls silent. With a generic and an operator line
    // playing and two lines queued, the first end starts nothing, the second starts the first
    // queued line, and that line's end starts the other.
    if (currentlyPlaying.empty() && !genericQueue.empty()) {
        VoiceLineID next = std::move(genericQueue.front());
        genericQueue.pop_front();
        PlayGeneralTrack(next, false);
    }
}

// The id and operator are taken by value because the routine outlives the call that started it,
// and references to the caller's strings could dangle during the waits.
engine::Routine VoiceLineManager::OperatorDelay(VoiceLineID id, std::string operatorID) {
    platform::IAudioService& audio = platform::Audio();
    while (audio.IsValid(currentPlayerAudio)) co_await engine::NextFrame{};
    // The gap is counted from the end of the player's voice, so an operator does not answer over
    // it.
    co_await engine::WaitSeconds{operatorVoiceGap};
    // Cleared before the line plays, so that the next operator line is accepted and Interrupt no
    // longer sees this one as pending.
    voiceDelay = {};
    // Checked after the waits, not when the line was requested, since the operator may die in
    // between.
    if (IsOperatorDead(operatorID)) {
        StartRoutine(Interrupt(operatorID));
        co_return;
    }
    if (VoiceLineComponent* channel = Channel(VoiceSourceID::ForOperator(operatorID))) {
        PlayOn(channel, id);
        ShowVCEntity(operatorID);
    }
}

bool VoiceLineManager::IsOperatorDead(const std::string& operatorID) const {
    // Without a network, a match or a matching body the answer is false, so the line is allowed to
    // play.
    if (!StormvaleNetwork::hasInstance()) return false;
    const MatchPtr& match = StormvaleNetwork::instance()->currentMatch();
    if (!match) return false;
    for (const auto& player : match->players) {
        if (!player) continue;
        auto* body = dynamic_cast<player::PlayerEntity*>(player->currentOperator.get());
        // Players whose body is missing or belongs to another operator are passed over; the first
        // match decides.
        if (!body || body->operatorID != operatorID) continue;
        if (body->isAlive) {
            engine::Debug::Log("Player is alive, allowing voice");
            return false;
        }
        engine::Debug::Log("Player is NOT alive and we are trying to play the voice. Killing it");
        return true;
    }
    return false;
}

void VoiceLineManager::PlayPlayerTrack(const VoiceLineID& id, bool queue, const std::string& operatorID) {
    // A repeat of the line now being spoken is dropped, even when it asks to be queued.
    if (FmodExtensions::IsPlaying(currentPlayerAudio, true) && id == currentPlayerVoiceline) {
        engine::Debug::Log("Returning because same audio is already playing");
        return;
    }
    if (playerSpeakingCoroutine.running()) {
        if (queue) {
            playerQueue.push_back(id);
            return;
        }
        // The routine is stopped first: left running, it would wake from its wait and stop the new
        // line's instance, as both use currentPlayerAudio.
        StopRoutine(playerSpeakingCoroutine);
        playerSpeakingCoroutine = {};
        StopPlayerVoice();
    }
    if (!operatorID.empty()) currentPlayerOperatorID = operatorID;
    // Added after StopPlayerVoice has emptied the queue, so an interrupting line is spoken first
    // and the lines it displaced are gone.
    playerQueue.push_back(id);
    playerSpeakingCoroutine = StartRoutine(PlayerVoice());
}

void VoiceLineManager::StopPlayerVoice() {
    platform::IAudioService& audio = platform::Audio();
    if (audio.IsValid(currentPlayerAudio)) {
        audio.Stop(currentPlayerAudio, platform::StopMode::Immediate);
        audio.Release(currentPlayerAudio);
    }
    playerQueue.clear();
}

engine::Routine VoiceLineManager::PlayerVoice() {
    platform::IAudioService& audio = platform::Audio();
    while (!playerQueue.empty()) {
        while (audio.IsValid(currentPlayerAudio)) co_await engine::NextFrame{};
        // The queue may have been emptied while the routine waited for the previous sound, so it
        // is tested again before the front is read.
        if (playerQueue.empty()) break;
        VoiceLineID id = std::move(playerQueue.front());
        playerQueue.pop_front();
        VoiceLineComponent* channel = Channel(VoiceSourceID::Player);
        auto it = channel ? channel->voiceLines.find(id) : VoiceLineDictionary::iterator{};
        // The channel is tested first, so the empty iterator made for a missing channel is never
        // compared. An unknown line is skipped and the next one is tried.
        if (!channel || it == channel->voiceLines.end()) continue;
        currentPlayerAudio = audio.CreateInstance(it->second);
        audio.Start(currentPlayerAudio);
        const int32_t lengthMs = audio.GetEventDescription(it->second).lengthMs;
        currentPlayerVoiceline = id;
        if (!currentPlayerOperatorID.empty()) ShowVCEntity(currentPlayerOperatorID);
        // Waits the full length, so 2500 ms gives 2.5 s, without the rounding to whole seconds
        // that the music playlist uses.
        co_await engine::WaitSeconds{static_cast<float>(lengthMs) * 0.001f};
        // A fading instance can stay valid for a while; the wait at the top of the loop keeps the
        // next line from starting over it.
        audio.Stop(currentPlayerAudio, platform::StopMode::AllowFadeout);
        audio.Release(currentPlayerAudio);
        co_await engine::NextFrame{};
    }
    // Marks the player as silent, so that the next PlayPlayerTrack starts a new routine instead of
    // queueing behind a finished one.
    playerSpeakingCoroutine = {};
}

void VoiceLineManager::InterruptVoiceLine(const std::string& operatorID) { StartRoutine(Interrupt(operatorID)); }

engine::Routine VoiceLineManager::Interrupt(std::string operatorID) {
    co_await engine::NextFrame{};
    engine::Debug::Log("Attempting to interrupt a voice.");
    // An empty id is never looked up and ends in the warning below.
    VoiceLineComponent* channel = operatorID.empty() ? nullptr : Channel(VoiceSourceID::ForOperator(operatorID));
    if (!channel) {
        engine::Debug::LogWarning("Operator " + operatorID + " not found in audio bank. Cannot interrupt voice line.");
        co_return;
    }
    // With nothing playing on the channel there is nothing to cut off, so the interrupt sound and
    // the death mark are skipped too.
    if (!channel->isPlaying) co_return;
    if (voiceDelay.running() && voiceDelayOpID == operatorID) {
        StopRoutine(voiceDelay);
        voiceDelay = {};
    } else {
        channel->StopPlaying();
    }
    auto it = std::find_if(currentlyPlaying.begin(), currentlyPlaying.end(),
                           [channel](const engine::Ref<VoiceLineComponent>& c) { return c.get() == channel; });
    if (it != currentlyPlaying.end()) currentlyPlaying.erase(it);
    platform::Audio().PlayOneShot("event:/VOs/AIVOs/DeathInterrupt", engine::Vector3{});
    auto vc = operatorVCEntities.find(operatorID);
    if (vc != operatorVCEntities.end())
        if (VCEntity* entity = vc->second.VCEntityInstance.get(); entity && entity->gameObject().activeSelf()) {
            entity->ToggleDeath(true);
            entity->EnableVC(2);
        }
    engine::Debug::Log("Interrupted voice line for operator " + operatorID);
}

void VoiceLineManager::ShowVCEntity(const std::string& operatorID) {
    auto it = operatorVCEntities.find(operatorID);
    if (it == operatorVCEntities.end()) return;
    if (VCEntity* entity = it->second.VCEntityInstance.get()) entity->EnableVC(vcFadeOutDuration);
}

void VoiceLineManager::StopAudio() {
    // Channels are cut off at once, while the player's voice below is allowed to fade out.
    for (const engine::Ref<VoiceLineComponent>& ref : currentlyPlaying)
        if (VoiceLineComponent* channel = ref.get()) channel->StopPlaying();
    platform::IAudioService& audio = platform::Audio();
    if (audio.IsValid(currentPlayerAudio)) {
        audio.Stop(currentPlayerAudio, platform::StopMode::AllowFadeout);
        audio.Release(currentPlayerAudio);
    }
    // The channels' watch routines may still report their end after this; with the queue empty,
    // AudioFinished has nothing left to start.
    genericQueue.clear();
    currentlyPlaying.clear();
    StopAllRoutines();
    // The handles are reset along with the routines, so later requests find no player or operator
    // line pending.
    playerSpeakingCoroutine = {};
    voiceDelay = {};
}

void VoiceLineManager::ClearAudioBank() {
    // Sounds are stopped while the channels still exist, because StopPlaying needs the component
    // that holds the instance.
    StopAudio();
    playerQueue.clear();
    for (auto& [source, ref] : AudioBank)
        if (VoiceLineComponent* channel = ref.get()) engine::Destroy(&channel->gameObject());
    // From here on Channel finds nothing, so each bank has to be preloaded again before its lines
    // can be heard.
    AudioBank.clear();
    for (auto& [id, data] : operatorVCEntities)
        if (VCEntity* entity = data.VCEntityInstance.get()) engine::Destroy(&entity->gameObject());
    operatorVCEntities.clear();
}

}  // namespace quelmark::presentation

using QmVoiceLineManager = quelmark::presentation::VoiceLineManager;
// Registers the two timings by name: the pause in seconds before an operator line, and the value
// ShowVCEntity hands to EnableVC.
QM_REFLECT(QmVoiceLineManager) {
    using T = quelmark::presentation::VoiceLineManager;
    engine::reflect::Type<T>("VoiceLineManager")
        .Base<engine::Component>()
        .Field("operatorVoiceGap", &T::operatorVoiceGap)
        .Field("vcFadeOutDuration", &T::vcFadeOutDuration);
}
