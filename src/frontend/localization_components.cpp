/*
 * Fills interface text widgets with words that LocalizationManager looks up by integer key.
 * Gathering works backwards: it turns a widget's present English text into a key, and the stored
 * keys then drive every later translation. The handler repeats that translation on language
 * updates, while the single-widget components fetch their word once per enable.
 */
#include "frontend/localization_components.hpp"

#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark::frontend {

void LocalizationHandler::Start() {
    // The keys are gathered from English text, so a start in English leaves the widgets alone. The
    // listener is added either way, so a later switch still reaches them.
    if (Localization::CurrentLanguage() != LocalizationManager::kEnglish) TranslateText();
    LanguageUpdateEvent::AddGlobalListener(
        engine::Delegate<>::Bind<&LocalizationHandler::TranslateText>(this));
}

void LocalizationHandler::OnDestroy() {
    // Binds the same method and object as Start, so that the removal names the delegate added
    // there.
    LanguageUpdateEvent::RemoveGlobalListener(
        engine::Delegate<>::Bind<&LocalizationHandler::TranslateText>(this));
}

void LocalizationHandler::TranslateText() {
    // The widget reference that is set picks the branch; usingTextMeshPro is not read here. An
    // entry with neither widget is skipped, and a wordKey of 0 blanks its widget.
    for (const textContent& entry : currentSceneList) {
        std::string words = LocalizationManager::QuickFetch(entry.wordKey);
        if (engine::Text* text = entry.textComp.get())
            text->text = std::move(words);
        else if (engine::RichText* rich = entry.textTMPComp.get())
            rich->SetText(words);
    }
}

void LocalizationHandler::FetchAllTextObjects() {
    // Starting from an empty list keeps a second call from gathering every widget twice.
    currentSceneList.clear();
    std::vector<engine::Text*> plain;
    std::vector<engine::RichText*> rich;
    if (searchMode == SearchMode::ChildObjectSearch) {
        plain = GetComponentsInChildren<engine::Text>(true);
        rich = GetComponentsInChildren<engine::RichText>(true);
    } else {
        plain = engine::FindObjectsOfType<engine::Text>(true);
        rich = engine::FindObjectsOfType<engine::RichText>(true);
    }
    int unmatched = 0;
    for (engine::Text* t : plain) {
        const int32_t key = LocalizationManager::FetchKey(t->text);
        // FetchKey also gives -1 for empty text, without a manager, or before a word table is
        // built, so gathering then yields an empty list.
        if (key == -1) {
            ++unmatched;
            continue;
        }
        currentSceneList.push_back({false, key, engine::Ref<engine::Text>(t), {}});
    }
    for (engine::RichText* t : rich) {
        const int32_t key = LocalizationManager::FetchKey(t->text);
        if (key == -1) continue;
        currentSceneList.push_back({true, key, {}, engine::Ref<engine::RichText>(t)});
    }
    engine::Debug::Logf("DUMPED TEXT FIELDS: {}", unmatched);
}

void LocalizationQuickSwitch::OnEnable() {
    StartRoutine(Switch());
}

// Writes the word before its first suspension; the closing await makes this function a coroutine.
engine::Routine LocalizationQuickSwitch::Switch() {
    std::string words = LocalizationManager::QuickFetch(wordKey);
    // The flag decides alone: when it is set and textTMPComp is null, textComp is not tried.
    if (usingTextMeshPro) {
        if (engine::RichText* t = textTMPComp.get()) t->SetText(words);
    } else if (engine::Text* t = textComp.get()) {
        t->text = std::move(words);
    }
    co_await engine::NextFrame{};
}

void LocalizationText::OnEnable() {
    // The base widget is enabled before its text is set.
    RichText::OnEnable();
    SetText(LocalizationManager::QuickFetch(wordKey));
}

}  // namespace quelmark::frontend

using QmLocalizationHandler = quelmark::frontend::LocalizationHandler;
using QmLocalizationQuickSwitch = quelmark::frontend::LocalizationQuickSwitch;
using QmLocalizationText = quelmark::frontend::LocalizationText;
// One block registers all four types, so its name is a label and needs no type alias.
QM_REFLECT(QmLocalizationComponents) {
    using C = quelmark::frontend::textContent;
    engine::reflect::Type<C>("textContent")
        .Field("usingTextMeshPro", &C::usingTextMeshPro)
        .Field("wordKey", &C::wordKey)
        .Field("textComp", &C::textComp)
        .Field("textTMPComp", &C::textTMPComp);
    engine::reflect::Type<quelmark::frontend::LocalizationHandler>("LocalizationHandler")
        .Base<engine::Component>()
        .Field("searchMode", &quelmark::frontend::LocalizationHandler::searchMode)
        .Field("currentSceneList", &quelmark::frontend::LocalizationHandler::currentSceneList);
    engine::reflect::Type<quelmark::frontend::LocalizationQuickSwitch>("LocalizationQuickSwitch")
        .Base<engine::Component>()
        .Field("usingTextMeshPro", &quelmark::frontend::LocalizationQuickSwitch::usingTextMeshPro)
        .Field("wordKey", &quelmark::frontend::LocalizationQuickSwitch::wordKey)
        .Field("textComp", &quelmark::frontend::LocalizationQuickSwitch::textComp)
        .Field("textTMPComp", &quelmark::frontend::LocalizationQuickSwitch::textTMPComp);
    engine::reflect::Type<quelmark::frontend::LocalizationText>("LocalizationText")
        .Base<engine::RichText>()
        .Field("wordKey", &quelmark::frontend::LocalizationText::wordKey);
}
