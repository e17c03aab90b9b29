/*
 * Runs the shootable targets of the training range and the tutorial, the damage number that floats
 * up from a range target, and a few small tutorial event senders. A hit enters through
 * DecreaseHealth, which takes no health but starts a routine that turns the target a little each
 * frame with RotateTowardsAtMost until OrientationReached ends the phase. A range target swings
 * out and back and asks the pool for a number, which arrives in a callback. A tutorial target
 * falls and stays down, and the hit that completes its group starts the closing timeline and
 * dialogue.
 */
#include "match/training_targets.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "backend/item_damage.hpp"
#include "backend/item_model.hpp"
#include "core/pooling.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/hit_services.hpp"
#include "core/services/player_character_services.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "match/match_player_ops.hpp"
#include "platform/audio.hpp"

namespace quelmark::match {

// ---------------------------------------------------------------- orientation steps

bool OrientationReached(engine::Quaternion current, engine::Quaternion target) {
    // The dot product keeps its sign here, so a quaternion and its negation, which describe the
    // same rotation, do not count as reached; RotateTowardsAtMost settles that case through its
    // zero angle.
    return engine::Quaternion::Dot(current, target) > kOrientationReachedDot;
}

engine::Quaternion RotateTowardsAtMost(engine::Quaternion current, engine::Quaternion target, float maxDegrees) {
    if (OrientationReached(current, target)) return target;
    // Rounding can push the dot product of two unit quaternions slightly above 1, where acos would
    // return NaN and spoil the rotation for good.
    const float dot = std::min(std::fabs(engine::Quaternion::Dot(current, target)), 1.0f);
    // The angle between two rotations is twice the arc cosine of their dot product, here turned
    // into degrees. A dot of 0.7071 gives 90 degrees; with maxDegrees 9 the slerp factor below is
    // 0.1, and with 90 or more it is capped at 1 and lands on the target.
    const float angle = 2.0f * std::acos(dot) * 57.29578f;
    // Guards the division below; a current rotation that is the exact negation of the target gets
    // here with an angle of 0.
    if (angle == 0.0f) return target;
    return engine::Quaternion::SlerpUnclamped(current, target, std::min(1.0f, maxDegrees / angle));
}

// Brings each angle into the range above -180 up to and including 180: 350 becomes -10, -190
// becomes 170, and -180 becomes 180. Offsets and scales then work on the small signed angle and
// not on its 0 to 360 form.
engine::Vector3 SignedEulerAngles(engine::Vector3 degrees) {
    auto wrap = [](float a) {
        float r = std::fmod(a, 360.0f);  // (-360, 360)
        if (r > 180.0f) r -= 360.0f;
        if (r <= -180.0f) r += 360.0f;
        return r;
    };
    return {wrap(degrees.x), wrap(degrees.y), wrap(degrees.z)};
}

// Returns the first attached object whose view is active, is of type Operator and belongs to this
// client. Null means there is no such operator at the moment, and callers have to check for it.
IOperatorEntity* LocalOperatorEntity() {
    MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    if (!local) return nullptr;
    for (const NetworkedObjectPtr& o : local->attachedObjects) {
        NetworkView* v = o ? ViewOf(*o) : nullptr;
        if (!detail::ViewIsActive(v) || v->objectType != StreamObjectType::Operator || !v->isMine()) continue;
        if (auto* op = v->GetComponent<IOperatorEntity>()) return op;
    }
    return nullptr;
}

// Follows operator, held item and weapon, and gives 0 as soon as one link is missing, for example
// when the held item is not a weapon. The damage then depends on the weapon and on the distance
// from the operator to the target.
float DamageOnTargetFromLocalOperator(engine::Vector3 targetPosition) {
    IOperatorEntity* op = LocalOperatorEntity();
    if (!op) return 0;
    auto* holder = dynamic_cast<IHeldItemHolder*>(op->weaponControllerComponent());
    HeldItem* item = holder ? holder->heldItem() : nullptr;
    if (!item) return 0;
    const auto* weapon = dynamic_cast<const backend::WeaponObject*>(item->identityType.get());
    if (!weapon) return 0;
    const auto* self = dynamic_cast<const engine::Component*>(op);
    const engine::Vector3 from = self ? self->transform().position() : engine::Vector3{};
    return backend::DamageOnTrainingTarget(weapon, engine::Vector3::Distance(from, targetPosition));
}

namespace {

// The shortest general decimal form of the amount, written into the buffer in place.
void WriteAmount(std::string& out, float amount) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), amount);
    // On failure the buffer contents are unspecified, so the end is moved to the start and the
    // text becomes empty.
    if (ec != std::errc{}) end = buffer;
    out.assign(buffer, end);
}

void PlayAttached(const std::string& eventPath, engine::Transform& at) {
    if (eventPath.empty()) return;
    platform::Audio().PlayOneShotAttached(eventPath, &at);
}

}  // namespace

// ---------------------------------------------------------------- floating damage number

void HitDamageText::OnValidate() {
    if (!textComponent) textComponent = GetComponentInChildren<engine::WorldText>(true);
    // The colour is remembered once as the base for the fade, because FloatRoutine later
    // overwrites the component's own colour.
    if (textComponent) originalColor = textComponent->color;
}

void HitDamageText::Awake() {
    Entity::Awake();
    // Scene data made without the editor's validation finds its text here.
    if (!textComponent) OnValidate();
}

void HitDamageText::SetText(const std::string& text) {
    if (textComponent) textComponent->text = text;
}

// Starts or restarts the effect from the current transform, so the caller must place and turn the
// object first: the sideways drift is taken along its right axis. It switches the text component
// back on after an earlier run, but leaves activating the object to the caller.
void HitDamageText::TriggerFloatEffect() {
    if (floatRoutine_.running()) StopRoutine(floatRoutine_);
    if (textComponent) textComponent->SetEnabled(true);
    basePosition = transform().position();
    startTime = engine::Time::time();
    driftDirection = transform().right() * engine::Random::Global().Range(-maxDrift, maxDrift);
    floatRoutine_ = StartRoutine(FloatRoutine());
}

engine::Routine HitDamageText::FloatRoutine() {
    while (true) {
        co_await engine::NextFrame{};
        const float now = engine::Time::time();
        const float dt = engine::Time::deltaTime();
        const float elapsed = now - startTime;
        // A duration of 0 or less would divide by zero; it gives 1 instead, and the check below
        // then ends the effect on the first frame.
        const float t = fadeDuration > 0 ? elapsed / fadeDuration : 1.0f;
        if (now >= startTime + fadeDuration) {
            // Within this routine, pooling is allowed only after the fade has ended, so a number
            // still on screen is not offered for reuse from here.
            SetAllowPooling(true);
            if (textComponent) {
                engine::Color c = originalColor;
                c.a = 0;
                textComponent->color = c;
                textComponent->SetEnabled(false);
            }
            gameObject().SetActive(false);
            co_return;
        }
        // The curve scales the speed, not the position: rise and drift are both multiplied by its
        // value at the elapsed fraction and by the frame time.
        const float s = speedCurve.Evaluate(t);
        engine::Transform& tr = transform();
        const engine::Vector3 up = engine::Vector3::up();
        tr.SetPosition(tr.position() + (up * (floatSpeed * s) + driftDirection * s) * dt);
        tr.SetPosition(tr.position() + up * (bobAmplitude * std::sin(elapsed * bobFrequency) * dt));
        if (textComponent) {
            engine::Color c = originalColor;
            // Alpha runs from 1 to 0 whatever alpha the original colour had: after 0.5 s of a 2 s
            // fade, t is 0.25 and alpha 0.75.
            c.a = 1.0f - std::clamp(t, 0.0f, 1.0f);
            textComponent->color = c;
        }
    }
}

// ---------------------------------------------------------------- range target

void BasicTargetHitable::Awake() {
    player::Hitable::Awake();
    // Records the rest pose before any hit can tilt the target; each bounce returns to this value,
    // so repeated hits do not shift where it comes to rest.
    originalRotation = SignedEulerAngles(transform().localEulerAngles());
    if (!floaterID) floaterID = LoadAuthoredIdentity(floaterIDAsset, "BasicTargetHitable", "floaterID");
}

// The damage value only sets how strongly the target swings; the number shown is worked out
// separately in ShowFloater.
void BasicTargetHitable::DecreaseHealth(float baseDamage, TypeOfHit /*hitType*/) { HitImpactReaction(baseDamage); }

void BasicTargetHitable::HitImpactReaction(float baseDamage) {
    // Two bounces at once would both write the local rotation each frame. The new one starts from
    // whatever tilt the stopped one left.
    if (hitCoroutine.running()) StopRoutine(hitCoroutine);
    hitCoroutine = StartRoutine(ProcessBounceEffect(baseDamage));
    FmodExtensions::PlayOneShot(hitmarkerEvent, engine::Vector3{0, 0, 0});
    if (!floaterID) return;
    ++floatersRequested;
    // The pool may answer later, so the callback holds a reference it can test and does nothing if
    // the target is gone by then.
    engine::Ref<BasicTargetHitable> self(this);
    PoolingManager::GetFromPoolAsync(
        [self](Entity* entity) {
            if (BasicTargetHitable* target = self.get()) target->ShowFloater(entity);
        },
        floaterID, true, false, std::nullopt, false, nullptr);
}

void BasicTargetHitable::ShowFloater(Entity* entity) {
    if (!entity) return;
    auto* text = entity->GetComponent<HitDamageText>();
    if (!text) {
        engine::Debug::LogError("The floating text of a range target has no HitDamageText");
        return;
    }
    const engine::Vector3 targetPosition = transform().position();
    engine::Transform& tr = text->transform();
    // The position comes first because LookAt turns the number from where it stands. Without a
    // local operator it keeps its old rotation and reads 0.
    tr.SetPosition(targetPosition + engine::Vector3::up());
    if (IOperatorEntity* op = LocalOperatorEntity())
        if (engine::Transform* head = op->headCameraTransform()) tr.LookAt(head->position());
    WriteAmount(textBuffer_, DamageOnTargetFromLocalOperator(targetPosition));
    text->SetText(textBuffer_);
    // Comes last, since the effect reads the position and right axis set above.
    text->TriggerFloatEffect();
    ++floatersShown;
}

engine::Routine BasicTargetHitable::ProcessBounceEffect(float hitMultiplier) {
    // A hit with no strength still gives a visible swing. The scale below is then 50 * 0.005 =
    // 0.25, so from zero angles an offset of 80 degrees tilts the target by 20.
    if (hitMultiplier == 0) hitMultiplier = 50;
    // Separates the two phases: false while swinging out, true while returning to rest. The swing
    // out is much faster: with strength 10 and multiplier 50 it turns 510 degrees per second, the
    // return 10.
    bool apex = false;
    const engine::Vector3 outEuler = SignedEulerAngles(
        (SignedEulerAngles(transform().localEulerAngles()) + hitImpulseOffset) * (hitMultiplier * 0.005f));
    const engine::Quaternion out = engine::Quaternion::Euler(outEuler);
    const engine::Quaternion rest = engine::Quaternion::Euler(originalRotation);
    while (true) {
        engine::Transform& tr = transform();
        const float dt = engine::Time::deltaTime();
        if (!apex) {
            if (OrientationReached(tr.localRotation(), out))
                apex = true;
            else
                tr.SetLocalRotation(RotateTowardsAtMost(
                    tr.localRotation(), out, (hitImpulseStrength + hitImpulseStrength * hitMultiplier) * dt));
        } else {
            if (OrientationReached(tr.localRotation(), rest)) {
                // Clears the handle so that the next hit finds no bounce to stop.
                hitCoroutine = engine::RoutineHandle{};
                co_return;
            }
            tr.SetLocalRotation(RotateTowardsAtMost(tr.localRotation(), rest, hitImpulseStrength * dt));
        }
        co_await engine::NextFrame{};
    }
}

// ---------------------------------------------------------------- tutorial pop-up target

void TutorialTargets::OnValidate() {
    // Only an empty list is filled from the scene, so an authored list can limit the group that
    // has to be shot.
    if (targets.empty())
        for (TutorialTargets* t : engine::FindObjectsOfType<TutorialTargets>(true)) targets.emplace_back(t);
    if (!dialogueSubtitle && emitter) dialogueSubtitle = emitter->GetComponent<SimpleDialogueWithSubtitle>();
}

void TutorialTargets::Awake() {
    player::Hitable::Awake();
    // Finds the dialogue for targets whose reference was not filled in by validation; an authored
    // one is kept.
    if (!dialogueSubtitle && emitter) dialogueSubtitle = emitter->GetComponent<SimpleDialogueWithSubtitle>();
}

void TutorialTargets::Start() {
    // Scene data made without the editor's validation: every target of the scene is known now.
    if (targets.empty()) OnValidate();
}

void TutorialTargets::DecreaseHealth(float /*baseDamage*/, TypeOfHit /*hitType*/) { HitImpactReaction(); }

bool TutorialTargets::AllTargetsShot() const {
    // A target that no longer exists counts as shot, so it cannot block the ending: of three
    // targets, one gone and two shot gives true. An empty list gives true as well.
    return std::all_of(targets.begin(), targets.end(), [](const engine::Ref<TutorialTargets>& t) {
        const TutorialTargets* target = t.get();
        return !target || target->hasBeenShot;
    });
}

// The layer changes at once, while the raise itself starts after a random wait. Hits are ignored
// until the raise has finished, because isRaising already holds the running routine.
void TutorialTargets::TriggerRaiseUp() {
    isRaising = StartRoutine(RaiseRoutine());
    if (targetShaderObject) targetShaderObject->SetLayer(kLiveLayer);
}

engine::Routine TutorialTargets::RaiseRoutine() {
    // Each target draws its own delay of up to two seconds, so targets triggered together do not
    // rise in step.
    co_await engine::WaitSeconds{engine::Random::Global().Range(0.0f, 2.0f)};
    PlayAttached(raiseUpSoundEvent, transform());
    const engine::Quaternion raised = engine::Quaternion::Euler(originalRotation);
    while (true) {
        engine::Transform& tr = transform();
        if (OrientationReached(tr.localRotation(), raised)) break;
        tr.SetLocalRotation(RotateTowardsAtMost(tr.localRotation(), raised, hitImpulseStrength * engine::Time::deltaTime()));
        co_await engine::NextFrame{};
    }
    PlayAttached(latchEvent, transform());
    // Ends the protection from hits, after the target has latched upright.
    isRaising.reset();
}

// Accepts a hit only when the target is neither rising nor already shot. None of these methods
// clears isShot, so a target falls once, even if it is raised again.
void TutorialTargets::HitImpactReaction() {
    // A raise stopped with its object (deactivated meanwhile) no longer shields the target.
    if ((isRaising && isRaising->running()) || isShot) return;
    isShot = StartRoutine(FallRoutine());
    FmodExtensions::PlayOneShot(hitmarkerEvent, engine::Vector3{0, 0, 0});
    // Must be set before AllTargetsShot is asked; otherwise the last target would still count
    // itself as standing and the ending would not start.
    hasBeenShot = true;
    if (targetShaderObject) targetShaderObject->SetLayer(kDownLayer);
    if (!AllTargetsShot()) return;
    // Timeline and dialogue are independent of each other: either may be unset and the other still
    // plays.
    if (engine::TimelineDirector* d = director.get()) d->Play();
    if (SimpleDialogueWithSubtitle* line = dialogueSubtitle.get()) line->PlayDialogue();
}

engine::Routine TutorialTargets::FallRoutine() {
    // The end pose is fixed once, from the pose at the moment of the hit. Adding the offset anew
    // each frame would move the goal along with the target. An angle of 170 plus an offset of 90
    // is 260, stored as -100.
    const engine::Quaternion down = engine::Quaternion::Euler(
        SignedEulerAngles(SignedEulerAngles(transform().localEulerAngles()) + hitImpulseOffset));
    while (true) {
        engine::Transform& tr = transform();
        if (OrientationReached(tr.localRotation(), down)) co_return;
        // Falls at twice the speed used for raising.
        tr.SetLocalRotation(
            RotateTowardsAtMost(tr.localRotation(), down, 2.0f * hitImpulseStrength * engine::Time::deltaTime()));
        co_await engine::NextFrame{};
    }
}

// ---------------------------------------------------------------- tutorial senders

void ReceiveTutorialPlantedReceiver::Start() {
    // Prevents a second registration, which OnDestroy's single removal might not undo.
    if (listening_) return;
    TutorialDefuserPlantedEvent::AddGlobalListener(
        engine::Delegate<>::Bind<&ReceiveTutorialPlantedReceiver::OnPlanted>(this));
    listening_ = true;
}

void ReceiveTutorialPlantedReceiver::OnDestroy() {
    if (!listening_) return;
    // The delegate is built from the same method and object as in Start, so that it matches the
    // registered one. A listener left behind would point to a destroyed component.
    TutorialDefuserPlantedEvent::RemoveGlobalListener(
        engine::Delegate<>::Bind<&ReceiveTutorialPlantedReceiver::OnPlanted>(this));
    listening_ = false;
}

void ReceiveTutorialPlantedReceiver::OnPlanted() {
    engine::Debug::Log("Tutorial planted event received");
    onReceiveEvent.Invoke();
}

void TriggerBombBreach::TriggerBreach() {
    // The event is created on first use, so the trigger needs no earlier setup call.
    if (!triggerBombBreachEvent) triggerBombBreachEvent.emplace();
    triggerBombBreachEvent->Invoke();
}

void TutorialInputEnableSender::Start() {
    if (!enableTutorialInputEvent) enableTutorialInputEvent.emplace();
    if (!disableInputHighlightEvent) disableInputHighlightEvent.emplace();
}

void TutorialInputEnableSender::EnableInput(const std::string& inputName) {
    // Covers a call that arrives before Start has created the event.
    if (!enableTutorialInputEvent) enableTutorialInputEvent.emplace();
    enableTutorialInputEvent->Invoke(inputName);
}

void TutorialInputEnableSender::DisableHighlight(const std::string& inputName) {
    if (!disableInputHighlightEvent) disableInputHighlightEvent.emplace();
    disableInputHighlightEvent->Invoke(inputName);
}

}  // namespace quelmark::match

QM_REFLECT_DECLARE(QmTrainingTargets);

namespace quelmark::match {
void RegisterTrainingTargetTypes() {
    // The initializer of a function-local static runs exactly once, even with several threads, so
    // repeated calls do not register the types again.
    static const bool once = [] {
        RegisterDialogueServices();
        QmReflect_QmTrainingTargets();
        return true;
    }();
    (void)once;
}
}  // namespace quelmark::match

QM_REFLECT(QmTrainingTargets) {
    namespace m = quelmark::match;
    namespace r = engine::reflect;
    // Only the authored settings are registered; the running state of the effect, such as start
    // time and drift direction, is set anew by TriggerFloatEffect.
    r::Type<m::HitDamageText>("HitDamageText")
        .Base<quelmark::Entity>()
        .Field("textComponent", &m::HitDamageText::textComponent)
        .Field("originalColor", &m::HitDamageText::originalColor)
        .Field("floatSpeed", &m::HitDamageText::floatSpeed)
        .Field("maxDrift", &m::HitDamageText::maxDrift)
        .Field("speedCurve", &m::HitDamageText::speedCurve)
        .Field("bobFrequency", &m::HitDamageText::bobFrequency)
        .Field("bobAmplitude", &m::HitDamageText::bobAmplitude)
        .Field("fadeDuration", &m::HitDamageText::fadeDuration)
        .Method("SetText", &m::HitDamageText::SetText)
        .Method("TriggerFloatEffect", &m::HitDamageText::TriggerFloatEffect);
    // The name "floaterID" is bound to floaterIDAsset, the authored value from which Awake loads
    // the member floaterID.
    r::Type<m::BasicTargetHitable>("BasicTargetHitable")
        .Base<quelmark::player::Hitable>()
        .Field("hitImpulseOffset", &m::BasicTargetHitable::hitImpulseOffset)
        .Field("hitmarkerEvent", &m::BasicTargetHitable::hitmarkerEvent)
        .Field("floaterID", &m::BasicTargetHitable::floaterIDAsset)
        .Field("hitImpulseStrength", &m::BasicTargetHitable::hitImpulseStrength)
        .Field("originalRotation", &m::BasicTargetHitable::originalRotation);
    // The routine handles isRaising and isShot are not registered, while the lasting result
    // hasBeenShot is.
    r::Type<m::TutorialTargets>("TutorialTargets")
        .Base<quelmark::player::Hitable>()
        .Field("hitImpulseOffset", &m::TutorialTargets::hitImpulseOffset)
        .Field("hitmarkerEvent", &m::TutorialTargets::hitmarkerEvent)
        .Field("raiseUpSoundEvent", &m::TutorialTargets::raiseUpSoundEvent)
        .Field("latchEvent", &m::TutorialTargets::latchEvent)
        .Field("targetShaderObject", &m::TutorialTargets::targetShaderObject)
        .Field("hitImpulseStrength", &m::TutorialTargets::hitImpulseStrength)
        .Field("originalRotation", &m::TutorialTargets::originalRotation)
        .Field("targets", &m::TutorialTargets::targets)
        .Field("hasBeenShot", &m::TutorialTargets::hasBeenShot)
        .Field("director", &m::TutorialTargets::director)
        .Field("emitter", &m::TutorialTargets::emitter)
        .Field("dialogueSubtitle", &m::TutorialTargets::dialogueSubtitle)
        .Method("TriggerRaiseUp", &m::TutorialTargets::TriggerRaiseUp);
    r::Type<m::ReceiveTutorialPlantedReceiver>("ReceiveTutorialPlantedReceiver")
        .Base<engine::Component>()
        .Field("onReceiveEvent", &m::ReceiveTutorialPlantedReceiver::onReceiveEvent);
    r::Type<m::TriggerBombBreach>("TriggerBombBreach")
        .Base<engine::Component>()
        .Method("TriggerBreach", &m::TriggerBombBreach::TriggerBreach);
    r::Type<m::TutorialInputEnableSender>("TutorialInputEnableSender")
        .Base<engine::Component>()
        .Field("inputName", &m::TutorialInputEnableSender::inputName)
        .Method("EnableInput", &m::TutorialInputEnableSender::EnableInput)
        .Method("DisableHighlight", &m::TutorialInputEnableSender::DisableHighlight)
        .Method("EnableAuthoredInput", &m::TutorialInputEnableSender::EnableAuthoredInput)
        .Method("DisableAuthoredHighlight", &m::TutorialInputEnableSender::DisableAuthoredHighlight);
}
