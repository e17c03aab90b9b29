#pragma once
// The components that put looked-up texts into interface text widgets: LocalizationHandler
// (a gathered list, retranslated on every language change), LocalizationQuickSwitch and
// LocalizationText (one widget each, filled when enabled).

#include <cstdint>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/rich_text.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "frontend/localization_manager.hpp"

namespace quelmark::frontend {

// One gathered widget and its word key.
struct textContent {
    bool usingTextMeshPro = false;
    int32_t wordKey = 0;
    engine::Ref<engine::Text> textComp;
    engine::Ref<engine::RichText> textTMPComp;
};

class LocalizationHandler : public engine::Component {
public:
    SearchMode searchMode = SearchMode::ChildObjectSearch;
    std::vector<textContent> currentSceneList;

    // Retranslates every gathered entry in list order.
    void TranslateText();
    // Gathers the text widgets (inactive ones too) below this object or in every loaded
    // scene whose text is an English line; logs "DUMPED TEXT FIELDS: {0}" with the unmatched
    // plain widgets.
    void FetchAllTextObjects();
    void ClearObjects() { currentSceneList.clear(); }

    void Start() override;
    void OnDestroy() override;
    const char* typeName() const override { return "LocalizationHandler"; }
};

class LocalizationQuickSwitch : public engine::Component {
public:
    bool usingTextMeshPro = false;
    int32_t wordKey = 0;
    engine::Ref<engine::Text> textComp;
    engine::Ref<engine::RichText> textTMPComp;

    void OnEnable() override;
    const char* typeName() const override { return "LocalizationQuickSwitch"; }

private:
    engine::Routine Switch();
};

// A rich-text widget that shows its word key's text from each enable on.
class LocalizationText : public engine::RichText {
public:
    int32_t wordKey = 0;

    void OnEnable() override;
    const char* typeName() const override { return "LocalizationText"; }
};

}  // namespace quelmark::frontend
