/*
 * Turns the categories of a SettingData into tabs, rows and sub-category blocks, and passes
 * presses on them back to the settings. A tab press reaches HandleSettingUpdate through an event;
 * that drops the old rows and starts a routine that builds the new ones over several frames, while
 * a second routine waits on the shared `spawning` flag before it sizes and scrolls the list. Each
 * row is tied to its setting in both directions, so the setting can draw on the row and the row
 * can save the setting. The screen and the page module share the same building code through two
 * templates, BuildRows and MakeRow.
 */
#include "frontend/settings/setting_handler.hpp"

#include "engine/application.hpp"
#include "engine/log.hpp"
#include "engine/prefab.hpp"
#include "engine/transform.hpp"
#include "core/services/localization_services.hpp"
#include "frontend/settings/settings.hpp"

namespace quelmark::frontend {

using engine::Delegate;
using engine::GameObject;

// ---------------------------------------------------------------- row

void SettingTypeTemplate::ShowOnOff(bool state) {
    // The chosen and the other side are picked first, so one set of assignments serves both
    // states: with state true the on button takes the selected colours and the off button the
    // unselected ones. A row may lack any of the four parts.
    engine::Image* chosenImage = state ? onButtonImage.get() : offButtonImage.get();
    engine::Image* otherImage = state ? offButtonImage.get() : onButtonImage.get();
    engine::Text* chosenText = state ? onButtonText.get() : offButtonText.get();
    engine::Text* otherText = state ? offButtonText.get() : onButtonText.get();
    if (chosenImage) chosenImage->color = selectedTabOnOff;
    if (otherImage) otherImage->color = unSelectedTabOnOff;
    if (chosenText) chosenText->color = selectedColorOnOff;
    if (otherText) otherText->color = unSelectedColorOnOff;
}

// Reached from the row's buttons and from a graphics tile: closes the description panel through
// the event, then stores the setting's current value.
void SettingTypeTemplate::HandleOnEnable_STATE() {
    displayInfoStateEvent->Invoke(false);
    if (typeComparison) typeComparison->Save();
}

// The info button's handler. It sends the row itself, from which DisplayInfo takes the description
// and the position of the panel.
void SettingTypeTemplate::HandleOnEnable_GENERIC() {
    displayInfoEvent->Invoke(this);
    if (typeComparison) typeComparison->Save();
}

GameObject* SettingTypeTemplate::Creator(const ObjectTemplate& original, engine::Transform* parent) {
    return original ? original(parent) : nullptr;
}

// Connects whichever controls this kind of row has; each reference may be empty, so one class
// serves all kinds. The four buttons share one handler, while the info button gets its own because
// it must open the panel that the others close.
void SettingTypeTemplate::Start() {
    started_ = true;
    const auto state = Delegate<>::Bind<&SettingTypeTemplate::HandleOnEnable_STATE>(this);
    for (engine::Button* b : {onButton.get(), offButton.get(), buttonSpawn.get(), inputButton.get()})
        if (b) b->onClick.AddListener(state);
    if (engine::Slider* s = sliderValues.get())
        s->onValueChanged.AddListener(Delegate<float>::Bind<&SettingTypeTemplate::HandleSliderState>(this));
    if (engine::Dropdown* d = dropDownValue.get())
        d->onValueChanged.AddListener(Delegate<int>::Bind<&SettingTypeTemplate::HandleDropdownState>(this));
    for (engine::InputField* f : {inputFieldButton.get(), inputFieldSolo.get()})
        if (f) f->onValueChanged.AddListener(Delegate<std::string>::Bind<&SettingTypeTemplate::HandleTextState>(this));
    if (engine::Button* info = infoDescriptionButton.get())
        info->onClick.AddListener(Delegate<>::Bind<&SettingTypeTemplate::HandleOnEnable_GENERIC>(this));
    for (const auto& g : imageList)
        if (engine::Graphic* graphic = g.get()) graphic->CrossFadeAlpha(1, kFadeSeconds, true);
}

// Undoes both the listeners and the tie to the setting. The setting outlives its row, so it must
// not keep pointing at a row that is gone.
void SettingTypeTemplate::OnDestroy() {
    for (engine::Button* b :
         {onButton.get(), offButton.get(), buttonSpawn.get(), inputButton.get(), infoDescriptionButton.get()})
        if (b) b->onClick.RemoveAllListeners();
    if (engine::Slider* s = sliderValues.get()) s->onValueChanged.RemoveAllListeners();
    if (engine::Dropdown* d = dropDownValue.get()) d->onValueChanged.RemoveAllListeners();
    for (engine::InputField* f : {inputFieldButton.get(), inputFieldSolo.get()})
        if (f) f->onValueChanged.RemoveAllListeners();
    // Clear comes before the pointers are reset. The setting is untied only if it still names this
    // row; if another row has taken it over in the meantime, that newer tie has to survive.
    if (SettingType* s = typeComparison) {
        s->Clear();
        if (s->row() == this) s->tiedSettingType = nullptr;
    }
    typeComparison = nullptr;
}

// ---------------------------------------------------------------- tab

SettingCategoryTemplate::SettingCategoryTemplate() : buttontappedEvent(std::make_unique<ButtonTappedEvent>()) {}
SettingCategoryTemplate::~SettingCategoryTemplate() = default;

int32_t SettingCategoryTemplate::instanceId() const { return GetInstanceID(); }

// A button assigned beforehand is kept, otherwise the one on the same object is used. The tap
// event is listened to globally because each tab has to hear the taps of its neighbours, not just
// its own.
void SettingCategoryTemplate::OnEnable() {
    if (!currentButton) currentButton = GetComponent<engine::Button>();
    if (engine::Button* b = currentButton.get())
        b->onClick.AddListener(Delegate<>::Bind<&SettingCategoryTemplate::OnPress>(this));
    ButtonTappedEvent::AddGlobalListener(Delegate<int32_t>::Bind<&SettingCategoryTemplate::OnButtonTapped>(this));
    listening_ = true;
}

// The tap goes out first so that the other tabs turn themselves off, then this one turns on and
// asks for its rows. With tabs 7 and 9, pressing 7 sends 7: tab 7 ignores it as its own id, tab 9
// goes grey.
void SettingCategoryTemplate::OnPress() {
    buttontappedEvent->Invoke(instanceId());
    SelectedTier(true);
    isSelected = true;
    switchCategorySettingEvent->Invoke(CategoryComparison);
}

// Does nothing for the tab's own id, so this handler can only deselect; selecting is left to
// OnPress and to the screen.
void SettingCategoryTemplate::OnButtonTapped(int32_t id) {
    if (id == instanceId()) return;
    SelectedTier(false);
    isSelected = false;
}

void SettingCategoryTemplate::SelectedTier(bool selected) {
    if (GameObject* mark = SelectedTab.get()) mark->SetActive(selected);
    if (engine::Text* t = categoryText.get()) t->color = selected ? kSettingWhite : kSettingGrey;
    if (engine::Image* i = categoryImage.get()) i->color = selected ? selectedColor : unSelectedColor;
    // Present only on tabs that were built for the in-match screen; elsewhere the pointer stays
    // null and nothing is sent.
    if (pauseMenuSettingsToggledEvent) pauseMenuSettingsToggledEvent->Invoke(true);
}

// Safe to call repeatedly: the flag lets the removal run once per OnEnable. The delegate is bound
// anew here, so it must name the same object and method as the one added in OnEnable.
void SettingCategoryTemplate::Clear() {
    if (!listening_) return;
    listening_ = false;
    ButtonTappedEvent::RemoveGlobalListener(Delegate<int32_t>::Bind<&SettingCategoryTemplate::OnButtonTapped>(this));
    if (engine::Button* b = currentButton.get()) b->onClick.RemoveAllListeners();
}

// ---------------------------------------------------------------- tile

void ImageTier::SelectedTier(bool selected) {
    // The mark is shown or hidden as a whole object, whereas border and name stay visible and
    // merely change colour.
    if (engine::Image* mark = selectedTier.get()) mark->gameObject().SetActive(selected);
    if (engine::Image* border = borderTier.get()) border->color = selected ? kSettingWhite : kSettingGrey;
    if (engine::Text* t = nameTier.get()) t->color = selected ? kSettingWhite : kSettingGrey;
}

// Works only in a row whose setting is a GraphicsTierSettings; in any other row, or without a row,
// the press is ignored. The tier has to be set before the row's handler runs, since that handler
// saves whatever value is current.
void ImageTier::OnPress() {
    SettingTypeTemplate* row = settingTypeTemplate.get();
    auto* tiers = row ? dynamic_cast<GraphicsTierSettings*>(row->typeComparison) : nullptr;
    if (!tiers) return;
    tiers->SetGraphicsTier(tierPlacement);
    row->HandleOnEnable_STATE();  // the choice is stored at once
}

void ImageTier::OnEnable() {
    if (!currentButton) currentButton = GetComponent<engine::Button>();
    if (engine::Button* b = currentButton.get()) b->onClick.AddListener(Delegate<>::Bind<&ImageTier::OnPress>(this));
}

// Pairs with OnEnable, which adds the listener each time. Without the removal, a tile switched off
// and on again would run OnPress twice for one press.
void ImageTier::OnDisable() {
    if (engine::Button* b = currentButton.get()) b->onClick.RemoveAllListeners();
}

// ---------------------------------------------------------------- screen

SettingData& SettingHandler::data() const { return settingsData ? *settingsData : SharedSettingData(); }

// The list is at least as tall as the visible area and gets spare room only when the rows do not
// fit. With a view of 800 and rows of 600 the result is 800; with rows of 1200 on a screen 1080
// high it is 1200 plus kExtraHeightShare times 1080.
float SettingHandler::ContentHeight(float h, float added, float screenHeight) {
    return h < added ? added + kExtraHeightShare * screenHeight : h;
}

void SettingHandler::OnSingletonEnabled() {
    if (spawning) StopRoutine(spawningSettingTemplates);
    spawning = false;
    // The first category is opened by a direct call in here, so it does not depend on the event
    // listeners added below.
    GenerateSettingsBlock();
    DisplayInfoEvent::AddGlobalListener(Delegate<SettingTypeTemplate*>::Bind<&SettingHandler::DisplayInfo>(this));
    DisplayInfoStateEvent::AddGlobalListener(Delegate<bool>::Bind<&SettingHandler::DisplayInfoState>(this));
    SwitchCategorySettingEvent::AddGlobalListener(
        Delegate<SettingCategoryHandler*>::Bind<&SettingHandler::HandleSettingUpdate>(this));
    LanguageUpdateEvent::AddGlobalListener(Delegate<>::Bind<&SettingHandler::RedrawInLanguage>(this));
    listening_ = true;
    // In a match DisplayInfo shows no panel, so there is nothing for scrolling to hide. OnDisable
    // tests the same flag when it removes this listener.
    if (!inGame)
        if (engine::ScrollRect* view = scrollRectRef.get())
            if (engine::Scrollbar* bar = view->verticalScrollbar.get())
                bar->onValueChanged.AddListener(Delegate<float>::Bind<&SettingHandler::HideInfoOnScroll>(this));
}

// Builds the side bar from top to bottom. Outside a match the first tab is selected and its rows
// are started at once; in a match no rows appear until a tab is pressed.
void SettingHandler::GenerateSettingsBlock() {
    SettingData& d = data();
    engine::Transform* bar = categorySideBarContent ? &categorySideBarContent->transform() : &transform();
    float y = 0;
    for (const auto& category : d.settingsListed) {
        // Skipped before anything is created, so a left-out category leaves no gap in the bar.
        if (!category || (inGame && category->disableInGame)) continue;
        GameObject* go = d.categoryTemplate ? d.categoryTemplate(bar) : nullptr;
        auto* tab = go ? go->GetComponent<SettingCategoryTemplate>() : nullptr;
        if (!tab) {
            engine::Debug::LogError("The settings have no category tab template; the side bar stays empty");
            return;
        }
        if (engine::Text* t = tab->categoryText.get()) t->text = category->name();
        tab->CategoryComparison = category.get();
        if (inGame) tab->pauseMenuSettingsToggledEvent = std::make_unique<PauseMenuSettingsToggledEvent>();
        engine::RectTransform& rt = engine::EnsureRectTransform(*go);
        // Positions run downwards as negative y: three tabs of height 60 land at 0, -60 and -120.
        // The height is read after Apply and added for the next tab.
        rt.anchoredPosition = {0, -y};
        rt.Apply();
        y += rt.rect().height;
        tab->SelectedTier(false);
        cachedCategoryObjects.emplace_back(go);
    }
    if (!inGame && !cachedCategoryObjects.empty()) {
        if (auto* first = cachedCategoryObjects.front()->GetComponent<SettingCategoryTemplate>()) {
            first->SelectedTier(true);
            first->isSelected = true;
        }
        HandleSettingUpdate(d.settingsListed.front().get());
    }
}

// A new language: the tabs take their names in it and the open category's rows are built
// again, so every text on the screen is in the new language.
void SettingHandler::RedrawInLanguage() {
    // Stays null when no tab is selected, for example after ClearTypeInstance in a match; then the
    // tabs are renamed and no rows are built.
    SettingCategoryHandler* open = nullptr;
    for (const auto& o : cachedCategoryObjects)
        if (GameObject* go = o.get())
            if (auto* tab = go->GetComponent<SettingCategoryTemplate>(); tab && tab->CategoryComparison) {
                if (engine::Text* t = tab->categoryText.get()) t->text = tab->CategoryComparison->name();
                if (tab->isSelected) open = tab->CategoryComparison;
            }
    if (open) HandleSettingUpdate(open);
}

// Replaces the shown rows with those of the given category; null just empties the list. The
// running build must stop before ClearType, or it would go on adding rows of the old category to
// the emptied list.
void SettingHandler::HandleSettingUpdate(SettingCategoryHandler* category) {
    if (spawning) StopRoutine(spawningSettingTemplates);
    spawning = false;
    ClearType();
    if (!category) return;
    SettingCategoryHandler* shown = nullptr;
    const std::string name = category->name();
    // Looks the category up by its name in the current language, and the first match in the list
    // wins. A category whose name is not listed is shown as it was passed in.
    for (const auto& c : data().settingsListed)
        if (c && c->name() == name) {
            shown = c.get();
            break;
        }
    if (!shown) shown = category;
    // Set before the routine starts, because BuildRows clears the flag at its end. If a category
    // without entries finished right at the start, setting the flag afterwards would leave it true
    // and ReloadScrollRef would wait forever.
    spawning = true;
    spawningSettingTemplates = StartRoutine(HandleTypeSetting(shown));
    // One reload at a time: an earlier one still waiting would otherwise resume as well and repeat
    // the sizing, the scrolling and the Delayed calls.
    if (reload_) StopRoutine(reload_);
    reload_ = StartRoutine(ReloadScrollRef());
}

namespace {

// Places a top-level object below the ones before it.
void StackAt(GameObject& go, float y) {
    // y is the distance down from the top, hence the minus sign. The x set by the template is
    // kept.
    engine::RectTransform& rt = engine::EnsureRectTransform(go);
    rt.anchoredPosition = {rt.anchoredPosition.x, -y};
    rt.Apply();
}

float HeightOf(GameObject& go) { return engine::EnsureRectTransform(go).rect().height; }

// Builds the entries of a category one top-level entry per frame (shared by the screen and the
// page module). `skipInGameRows`: rows inside sub-categories marked disableInGame are left out.
template <class Owner>
engine::Routine BuildRows(Owner* owner, SettingCategoryHandler* category, engine::Transform* content,
                          bool skipInGameRows) {
    // The running height of all top-level entries so far. It is both the place of the next entry
    // and, once the build is over, the content height that ReloadScrollRef works with.
    owner->addedY = 0;
    SettingData& d = owner->dataForRows();
    for (size_t i = 0; i < category->settingsSubCategoryList.size(); ++i) {
        SettingBase* entry = category->settingsSubCategoryList[i].get();
        if (auto* sub = dynamic_cast<SettingSubCategoryHandler*>(entry)) {
            // A switched-off sub-category takes neither space nor a frame.
            if (!sub->toggleEnabled) continue;
            GameObject* block = d.subCategoryTemplate ? d.subCategoryTemplate(content) : nullptr;
            if (!block) {
                engine::Debug::LogError("The settings have no sub-category template; the rows stop here");
                break;
            }
            if (auto* t = block->GetComponent<SettingSubCategoryTemplate>()) {
                if (engine::Text* n = t->categoryNameText.get()) n->text = sub->name();
                if (engine::Text* n = t->categoryDescriptionText.get()) n->text = sub->description();
            }
            engine::RectTransform& br = engine::EnsureRectTransform(*block);
            // The template's own height, read before any row is added, is the room kept for the
            // title and description above the rows.
            const float header = br.rect().height;
            float sum = 0;
            bool failed = false;
            for (const auto& row : sub->settingsTypeList) {
                SettingType* s = row ? row->typeUsed.get() : nullptr;
                if (!s || s->disableSetting || (skipInGameRows && s->disableInGame)) continue;
                const float h = owner->CreateSettingTemplates(*row, &block->transform());
                // A negative height means that no row was made. The block still gets its size and
                // place from the rows already in it, and only then does the whole build stop.
                if (h < 0) {
                    failed = true;
                    break;
                }
                // MakeRow appends the new row to the list, so the last element is the row just
                // made. With a header of 40 and rows of 50 and 60, the rows sit at -40 and -90,
                // the block becomes 150 high and the next entry starts 150 further down.
                if (!owner->cachedTypeObjects.empty())
                    if (GameObject* made = owner->cachedTypeObjects.back().get()) StackAt(*made, header + sum);
                sum += h;
            }
            br.SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, header + sum);
            StackAt(*block, owner->addedY);
            // Added after its rows, so that back() above always means a row. A block is created,
            // filled and listed without a wait in between, so stopping the routine at a wait
            // leaves no block that ClearType would not find.
            owner->cachedTypeObjects.emplace_back(block);
            owner->addedY += HeightOf(*block);
            if (failed) break;
            co_await engine::WaitEndOfFrame{};
        } else if (auto* row = dynamic_cast<SettingTypeHandler*>(entry); row && row->typeUsed &&
                                                                          !row->typeUsed->disableSetting) {
            const float h = owner->CreateSettingTemplates(*row, content);
            if (h < 0) break;
            if (GameObject* made = owner->cachedTypeObjects.back().get()) StackAt(*made, owner->addedY);
            owner->addedY += h;
            co_await engine::WaitEndOfFrame{};
        } else {
            co_await engine::WaitEndOfFrame{};
        }
    }
    // Reached at the normal end and after each break, so the reload does not hang when a template
    // is missing. A stopped routine does not get here, which is why the callers that stop it reset
    // the flag themselves.
    owner->spawning = false;
}

// One row: the kind's template under the parent, linked both ways, the setting's Initialize.
// Below 0 (after one error) when the kind has no template.
template <class Owner>
float MakeRow(Owner* owner, SettingTypeHandler& entry, engine::Transform* parent) {
    // The entry must have a setting, as typeUsed is used below without a check; BuildRows tests
    // this before each call.
    const ObjectTemplate* t = owner->dataForRows().TemplateFor(entry.settingTypeEnum());
    GameObject* go = t ? (*t)(parent) : nullptr;
    auto* row = go ? go->GetComponent<SettingTypeTemplate>() : nullptr;
    if (!row) {
        engine::Debug::LogErrorf("No row template for settings of kind {}; the rows stop here",
                                 int(entry.settingTypeEnum()));
        if (go) engine::DestroyImmediate(go);
        // Negative rather than 0, because 0 is a possible height for a row that was made.
        return -1;
    }
    if (engine::Text* name = row->typeNameText.get()) name->text = entry.name();
    row->typeComparison = entry.typeUsed.get();
    row->typeHandler = &entry;
    row->settingTypeEnum = entry.settingTypeEnum();
    // Both directions are linked before Initialize, which may already reach the row through row().
    // The height is measured after it, so a size that Initialize changes is counted in the layout.
    entry.typeUsed->tiedSettingType = row;
    entry.typeUsed->Initialize();
    owner->cachedTypeObjects.emplace_back(go);
    return HeightOf(*go);
}

}  // namespace

engine::Routine SettingHandler::HandleTypeSetting(SettingCategoryHandler* category) {
    // Without an assigned content area the rows go directly under this object. This method is no
    // coroutine itself; it hands on the routine of BuildRows, which keeps the category pointer, so
    // the category must outlive the build.
    engine::Transform* content = typeMiddleBarContent ? &typeMiddleBarContent->transform() : &transform();
    return BuildRows(this, category, content, inGame);
}

float SettingHandler::CreateSettingTemplates(SettingTypeHandler& entry, engine::Transform* parent) {
    return MakeRow(this, entry, parent);
}

// Finishes the list in stages with a frame between them: wait for the build, set the content
// height, move the scroll bar, then give the settings their Delayed call. The height cannot be set
// earlier because addedY still grows while rows are being built.
engine::Routine SettingHandler::ReloadScrollRef() {
    engine::WaitWhile building{[this] { return spawning; }};
    co_await building;
    co_await engine::WaitEndOfFrame{};
    engine::ScrollRect* view = scrollRectRef.get();
    engine::RectTransform* content = typeMiddleBarContent.get();
    if (view && content) {
        const float h = ContentHeight(engine::EnsureRectTransform(view->gameObject()).rect().height, addedY,
                                      float(engine::Screen::height()));
        content->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, h);
    }
    co_await engine::WaitEndOfFrame{};
    if (view)
        if (engine::Scrollbar* bar = view->verticalScrollbar.get()) bar->SetValue(1);
    co_await engine::WaitEndOfFrame{};
    DoDelay();
}

void SettingHandler::DoDelay() {
    // The list holds sub-category blocks as well as rows; an object without a SettingTypeTemplate
    // is passed over. So is a row that has been destroyed, as its reference yields null.
    for (const auto& o : cachedTypeObjects)
        if (GameObject* go = o.get())
            if (auto* row = go->GetComponent<SettingTypeTemplate>(); row && row->typeComparison)
                row->typeComparison->Delayed();
}

// Shows the row's description at the row's position. Without a description the method returns
// early and leaves the panel as it was.
void SettingHandler::DisplayInfo(SettingTypeTemplate* row) {
    if (inGame || !row || !row->typeHandler) return;
    const std::string text = row->typeHandler->description();
    if (text.empty()) return;
    engine::RectTransform* panel = infoDisplay.get();
    if (!panel) return;
    panel->gameObject().SetActive(true);
    if (engine::Text* t = infoDisplayText.get()) t->text = text;
    panel->transform().SetPosition(row->transform().position());
}

void SettingHandler::DisplayInfoState(bool state) {
    if (inGame) return;
    if (engine::RectTransform* panel = infoDisplay.get()) panel->gameObject().SetActive(state);
}

void SettingHandler::ClearCategory() {
    for (auto& o : cachedCategoryObjects)
        if (GameObject* go = o.get()) engine::DestroyImmediate(go);
    cachedCategoryObjects.clear();
}

// Destroys what still exists and skips references that are already empty. Rows stand before their
// block in the list, so they go first, and each row's OnDestroy releases its setting.
void SettingHandler::ClearType() {
    for (auto& o : cachedTypeObjects)
        if (GameObject* go = o.get()) engine::DestroyImmediate(go);
    cachedTypeObjects.clear();
}

void SettingHandler::ClearAll() {
    ClearCategory();
    ClearType();
}

// Empties the rows of the current screen, if there is one, and keeps its tabs.
void SettingHandler::ClearTypeInstance() {
    if (!hasInstance()) return;
    SettingHandler* h = instance();
    if (h->inGame)
        for (auto& o : h->cachedCategoryObjects)
            if (GameObject* go = o.get())
                if (auto* tab = go->GetComponent<SettingCategoryTemplate>()) tab->buttontappedEvent->Invoke(0);
    h->ClearType();
}

void SettingHandler::OnDisable() {
    // Saving has to come first: ClearType destroys the rows, and OnDestroy cuts the link to the
    // setting that is needed here.
    for (const auto& o : cachedTypeObjects)
        if (GameObject* go = o.get())
            if (auto* row = go->GetComponent<SettingTypeTemplate>(); row && row->typeComparison)
                row->typeComparison->Save();
    if (spawning) StopRoutine(spawningSettingTemplates);
    spawning = false;
    ClearCategory();
    ClearType();
    // False if OnSingletonEnabled has not run on this object, or if the listeners are already
    // gone; then there is nothing to remove.
    if (listening_) {
        DisplayInfoEvent::RemoveGlobalListener(Delegate<SettingTypeTemplate*>::Bind<&SettingHandler::DisplayInfo>(this));
        DisplayInfoStateEvent::RemoveGlobalListener(Delegate<bool>::Bind<&SettingHandler::DisplayInfoState>(this));
        SwitchCategorySettingEvent::RemoveGlobalListener(
            Delegate<SettingCategoryHandler*>::Bind<&SettingHandler::HandleSettingUpdate>(this));
        LanguageUpdateEvent::RemoveGlobalListener(Delegate<>::Bind<&SettingHandler::RedrawInLanguage>(this));
        listening_ = false;
        if (!inGame)
            if (engine::ScrollRect* view = scrollRectRef.get())
                if (engine::Scrollbar* bar = view->verticalScrollbar.get()) bar->onValueChanged.RemoveAllListeners();
    }
}

// ---------------------------------------------------------------- page module

void SettingsGeneratorPageModule::Initialize() {
    PageModule::Initialize();
    // An assigned category takes precedence over the address. One read from the address is owned
    // by owned_, and the raw pointer merely refers to it, so owned_ must stay as it is while rows
    // are shown. If loading fails the pointer stays null and GenerateSettingItems builds nothing.
    if (!settingCategoryScriptableObject && !categoryAddress.empty()) {
        if (auto text = engine::LoadAssetNow<engine::TextAsset>(categoryAddress)) {
            owned_ = SettingData::CategoryFromJson(text->text, categoryAddress);
            settingCategoryScriptableObject = owned_.get();
        }
    }
    GenerateSettingItems();
}

void SettingsGeneratorPageModule::GenerateSettingItems() {
    if (!settingCategoryScriptableObject) return;
    if (spawning) StopRoutine(spawningSettingTemplates);
    spawning = true;
    spawningSettingTemplates = StartRoutine(HandleTypeSetting());
}

engine::Routine SettingsGeneratorPageModule::HandleTypeSetting() {
    engine::Transform* content = typeMiddleBarContent ? &typeMiddleBarContent->transform() : &transform();
    // The page passes true regardless of where it is shown, so rows marked disableInGame inside
    // sub-categories are left out here, whereas the screen leaves them out only in a match.
    return BuildRows(this, settingCategoryScriptableObject, content, true);
}

float SettingsGeneratorPageModule::CreateSettingTemplates(SettingTypeHandler& entry, engine::Transform* parent) {
    return MakeRow(this, entry, parent);
}

}  // namespace quelmark::frontend

// ---- type registrations

using QmSettingHandler = quelmark::frontend::SettingHandler;
// The alias above gives the macro a plain name without "::", which becomes part of the function
// name QmReflect_QmSettingHandler called below. This one function registers both the screen and
// the page module.
QM_REFLECT(QmSettingHandler) {
    using H = quelmark::frontend::SettingHandler;
    using P = quelmark::frontend::SettingsGeneratorPageModule;
    engine::reflect::Type<H>("SettingHandler")
        .Base<engine::Component>()
        .Field("destroyable", &H::destroyable)
        .Field("inGame", &H::inGame)
        .Field("infoDisplay", &H::infoDisplay)
        .Field("infoDisplayText", &H::infoDisplayText)
        .Field("categorySideBarContent", &H::categorySideBarContent)
        .Field("typeMiddleBarContent", &H::typeMiddleBarContent)
        .Field("transformObjectsPlacement", &H::transformObjectsPlacement)
        .Field("scrollRectRef", &H::scrollRectRef);
    engine::reflect::Type<P>("SettingsGeneratorPageModule")
        .Base<quelmark::frontend::PageModule>()
        .Field("typeMiddleBarContent", &P::typeMiddleBarContent)
        .Field("categoryAddress", &P::categoryAddress);
}

// The page container types are registered first, since the settings page module names PageModule
// as its base.
void quelmark::frontend::RegisterSettingsTypes() {
    RegisterPageContainerTypes();
    QmReflect_QmSettingHandler();
}
