/*
 * Extends the round-based mode with a side banner and trigger-driven pop-ups, and registers the
 * objective modes; both overrides run the ClassicGamemode step first.
 */
#include "match/objective_gamemodes.hpp"

#include "engine/reflect.hpp"

QM_REFLECT_DECLARE(QmBombDefuseGamemode);
QM_REFLECT_DECLARE(QmObjectiveGamemodes);

namespace quelmark::match {

void TriggerFollowingObjectiveMode::OnPreparationPhase() {
    ClassicGamemode::OnPreparationPhase();
    ShowSideBanner(*this, banner());
}

void TriggerFollowingObjectiveMode::PopupCondition(ShowPopupOnTrigger* trigger, PopupType type, bool enable) {
    ClassicGamemode::PopupCondition(trigger, type, enable);
    // Raised after the base call with the same arguments, so the trigger's own flag is the last
    // word.
    showDynamicPopupEvent.Invoke(trigger, type, enable);
}

void RegisterObjectiveModeTypes() {
    static const bool once = [] {
        // The objective types are declared before the modes that play with them.
        RegisterObjectiveTypes();
        QmReflect_QmBombDefuseGamemode();
        QmReflect_QmObjectiveGamemodes();
        return true;
    }();
    (void)once;
}

}  // namespace quelmark::match

QM_REFLECT(QmObjectiveGamemodes) {
    using namespace quelmark::match;
    engine::reflect::Type<SecureTheAreaGamemode>("SecureTheAreaGamemode").Base<ClassicGamemode>();
    engine::reflect::Type<IntelGatherGamemode>("IntelGatherGamemode").Base<ClassicGamemode>();
}
