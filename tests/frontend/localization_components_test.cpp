/*
 * Drives the widgets that show localized text, using the small word table of the fixture. A
 * handler holds a list that ties text components to word keys, can fill that list by matching
 * texts already in the scene, and rewrites the texts once a new language table is built. The two
 * single-label widgets read the table only when they are enabled. Each test builds a language
 * first and then enables, waits or switches, because that order decides which text is shown.
 */
#include "frontend/localization_components.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/rich_text.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "localization_fixture.hpp"

namespace localization_test {
namespace {

using engine::SystemLanguage;
using quelmark::frontend::LocalizationManager;

class ComponentsTest : public LocalizationTest {
protected:
    // A null parent leaves the new text at the top level, outside any page.
    engine::Text* PlainText(engine::GameObject* parent, const std::string& text) {
        auto* go = engine::GameObject::Create("Text");
        if (parent) go->transform().SetParent(&parent->transform(), false);
        auto* t = go->AddComponent<engine::Text>();
        t->text = text;
        return t;
    }
};

// Texts are matched to keys by content, ignoring case and outer blanks, so "defenders " gets key
// 1. "Nobody" matches no word: it stays out of the list and is the one field counted as dumped.
TEST_F(ComponentsTest, HandlerGathersTextsBelowItIncludingInactiveOnes) {
    Switch(SystemLanguage::English);
    auto* root = engine::GameObject::Create("Page");
    auto* defenders = PlainText(root, "defenders ");
    auto* unknown = PlainText(root, "Nobody");
    auto* hidden = PlainText(root, "Attackers");
    hidden->gameObject().SetActive(false);
    auto* rich = engine::GameObject::Create("Rich");
    rich->transform().SetParent(&root->transform(), false);
    auto* richText = rich->AddComponent<engine::RichText>();
    richText->text = "Attackers";
    PlainText(nullptr, "Defenders");  // outside the page
    auto* handler = root->AddComponent<quelmark::frontend::LocalizationHandler>();
    handler->FetchAllTextObjects();
    ASSERT_EQ(handler->currentSceneList.size(), 3u);
    EXPECT_EQ(handler->currentSceneList[0].wordKey, 1);
    EXPECT_EQ(handler->currentSceneList[0].textComp.get(), defenders);
    EXPECT_EQ(handler->currentSceneList[1].textComp.get(), hidden);
    EXPECT_TRUE(handler->currentSceneList[2].usingTextMeshPro);
    EXPECT_EQ(handler->currentSceneList[2].textTMPComp.get(), richText);
    EXPECT_TRUE(log.Contains("DUMPED TEXT FIELDS: 1"));
    (void)unknown;

    // The wider search also reaches the text without a parent, so 3 entries become 4. The second
    // fetch does not pile its results on top of the first ones.
    handler->searchMode = quelmark::frontend::SearchMode::GlobalObjectSearch;
    handler->FetchAllTextObjects();
    EXPECT_EQ(handler->currentSceneList.size(), 4u);
    handler->ClearObjects();
    EXPECT_TRUE(handler->currentSceneList.empty());
}

TEST_F(ComponentsTest, HandlerStartedInEnglishWaitsForTheNextChange) {
    Switch(SystemLanguage::English);
    auto* root = engine::GameObject::Create("Page");
    auto* text = PlainText(root, "authored");
    auto* handler = root->AddComponent<quelmark::frontend::LocalizationHandler>();
    // The entry says: plain text, word key 1, this component, and no rich text.
    handler->currentSceneList.push_back({false, 1, engine::Ref<engine::Text>(text), {}});
    // Starting under English leaves the authored text alone; only the build of the Arabic table
    // rewrites it.
    Frames(2);
    EXPECT_EQ(text->text, "authored");
    Switch(SystemLanguage::Arabic);
    EXPECT_EQ(text->text, "مدافعون");
    // The handler has to leave the update event when it is destroyed, or a later switch would call
    // a dead object.
    engine::DestroyImmediate(root);
    EXPECT_EQ(quelmark::LanguageUpdateEvent::listenerCount(), 0);
}

// The Russian table is ready before the handler exists, so no update event will come for it. The
// handler has to fill its texts itself within the first frame.
TEST_F(ComponentsTest, HandlerStartedInAnotherLanguageTranslatesAtOnce) {
    Switch(SystemLanguage::Russian);
    auto* root = engine::GameObject::Create("Page");
    auto* text = PlainText(root, "authored");
    auto* rich = root->AddComponent<engine::RichText>();
    auto* handler = root->AddComponent<quelmark::frontend::LocalizationHandler>();
    handler->currentSceneList.push_back({false, 2, engine::Ref<engine::Text>(text), {}});
    // With the flag set, the key goes to the rich text and the plain reference stays empty.
    handler->currentSceneList.push_back({true, 1, {}, engine::Ref<engine::RichText>(rich)});
    Frames(1);
    EXPECT_EQ(text->text, "Атакующие");
    EXPECT_EQ(rich->text, "Защитники");
}

TEST_F(ComponentsTest, QuickSwitchAndLocalizationTextFillOnEnableOnly) {
    Switch(SystemLanguage::English);
    auto* go = engine::GameObject::Create("Label");
    // The object is inactive while the widget is added, so the key and the targets are set before
    // the first enable reads them.
    go->SetActive(false);
    auto* plain = go->AddComponent<engine::Text>();
    auto* rich = go->AddComponent<engine::RichText>();
    auto* sw = go->AddComponent<quelmark::frontend::LocalizationQuickSwitch>();
    sw->wordKey = 2;
    sw->textComp = engine::Ref<engine::Text>(plain);
    sw->textTMPComp = engine::Ref<engine::RichText>(rich);
    auto* textGo = engine::GameObject::Create("LocalizedText");
    textGo->SetActive(false);
    auto* lt = textGo->AddComponent<quelmark::frontend::LocalizationText>();
    lt->wordKey = 1;
    go->SetActive(true);
    textGo->SetActive(true);
    EXPECT_EQ(plain->text, "Attackers");
    // Both targets are assigned, but only the one picked by usingTextMeshPro is written.
    EXPECT_EQ(rich->text, "");
    EXPECT_EQ(lt->text, "Defenders");

    // A switch alone changes neither label; both need to be disabled and enabled again to read the
    // new table.
    Switch(SystemLanguage::Russian);
    EXPECT_EQ(plain->text, "Attackers");
    EXPECT_EQ(lt->text, "Defenders");
    go->SetActive(false);
    go->SetActive(true);
    textGo->SetActive(false);
    textGo->SetActive(true);
    EXPECT_EQ(plain->text, "Атакующие");
    EXPECT_EQ(lt->text, "Защитники");

    sw->usingTextMeshPro = true;
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(rich->text, "Атакующие");
}

TEST_F(ComponentsTest, AWidgetEnabledDuringASwitchShowsThePreviousLanguage) {
    Switch(SystemLanguage::English);
    // No frame runs after the request, so the English table still answers when the widget is
    // enabled. The Arabic one replaces it during the frames further down.
    Manager()->SetLocalizedLanguage(SystemLanguage::Arabic);
    LocalizationManager::InitializeLanguage();
    auto* textGo = engine::GameObject::Create("LocalizedText");
    textGo->SetActive(false);
    auto* lt = textGo->AddComponent<quelmark::frontend::LocalizationText>();
    lt->wordKey = 1;
    textGo->SetActive(true);
    EXPECT_EQ(lt->text, "Defenders");
    Frames(6);
    EXPECT_EQ(LocalizationManager::QuickFetch(1), "مدافعون");
}

}  // namespace
}  // namespace localization_test
