// The default tab, sub-category block, row and tile templates of the settings screen, built from
// the engine's widgets; every row kind but None has one. Rows span their parent's width and are
// 90 high; a block's header is 70 high and grows by its rows; tabs are 80 high.

#include "engine/transform.hpp"
#include "engine/ui_controls.hpp"
#include "engine/ui_layout.hpp"
#include "engine/ui_mask.hpp"
#include "frontend/localization_manager.hpp"
#include "frontend/settings/setting_handler.hpp"
#include "frontend/settings/settings.hpp"

namespace quelmark::frontend {

using engine::GameObject;
using engine::Vector2;

namespace {

constexpr float kRowHeight = 90;
constexpr float kHeaderHeight = 70;
constexpr float kTabHeight = 80;
const engine::Color kRowColor{0.1f, 0.11f, 0.14f, 0.85f};
const engine::Color kControlColor{0.22f, 0.24f, 0.3f, 1};
const engine::Color kAccent{0.2f, 0.45f, 0.85f, 1};

// An object under the parent spanning the anchors' box (fractions of the parent), inset by pad.
GameObject* Part(const char* name, engine::Transform* parent, Vector2 min, Vector2 max, float pad = 0) {
    // A null parent leaves the object unparented, so a template function can also be called
    // without one. SetParent gets false so that the object takes its place from the rect set below
    // rather than from where it stood before.
    GameObject* go = GameObject::Create(name);
    if (parent) go->transform().SetParent(parent, false);
    engine::RectTransform& rt = engine::EnsureRectTransform(*go);
    rt.anchorMin = min;
    rt.anchorMax = max;
    rt.anchoredPosition = {0, 0};
    // sizeDelta is added to the size of the anchors' box. A pad of 4 gives -8 in both directions,
    // which leaves 4 free at each edge; a pad of 0 fills the box exactly.
    rt.sizeDelta = {-2 * pad, -2 * pad};
    // The rect's fields are written directly, so Apply comes after the last of them; a caller that
    // changes fields again, as DropdownRow does, has to call it again.
    rt.Apply();
    return go;
}

// Returns the image so that callers can hand it on as a button's target or keep it in the row.
engine::Image* Fill(GameObject* go, engine::Color c) {
    auto* i = go->AddComponent<engine::Image>();
    i->color = c;
    return i;
}

engine::Text* Label(GameObject* go, const std::string& text, int size, engine::TextAnchor align) {
    auto* t = go->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->alignment = align;
    // A label lies over the graphic that takes the press. If it caught raycasts itself, a press on
    // the words of a button would not land on the button's image.
    t->raycastTarget = false;
    return t;
}

// A top-anchored block spanning the parent's width.
GameObject* TopBlock(const char* name, engine::Transform* parent, float height) {
    // Both anchors sit on the parent's top edge, so the box between them has no height and
    // sizeDelta.y is the full height, while a width delta of 0 follows the parent. With the pivot
    // on the top edge, a later change of height grows the block downwards.
    GameObject* go = GameObject::Create(name);
    if (parent) go->transform().SetParent(parent, false);
    engine::RectTransform& rt = engine::EnsureRectTransform(*go);
    rt.anchorMin = {0, 1};
    rt.anchorMax = {1, 1};
    rt.pivot = {0.5f, 1};
    rt.anchoredPosition = {0, 0};
    rt.sizeDelta = {0, height};
    rt.Apply();
    return go;
}

// The row's frame: background, title on the left, the row component; the control's area
// (none for a row of text only, whose title spans the row).
SettingTypeTemplate* RowFrame(engine::Transform* parent, GameObject*& control, bool withControl = true) {
    // Builds what the row kinds share and hands the control's area back through the reference; the
    // caller fills that area and sets the widget fields of its kind. Fields of other kinds stay
    // null, which is why the settings test each widget before using it.
    GameObject* go = TopBlock("SettingRow", parent, kRowHeight);
    auto* row = go->AddComponent<SettingTypeTemplate>();
    // Only the background and the title enter imageList here; the graphics that the row builders
    // add to the control are not put in it.
    row->imageList.emplace_back(Fill(Part("Background", &go->transform(), {0, 0}, {1, 1}, 4), kRowColor));
    row->typeNameText = Label(Part("Title", &go->transform(), {0.02f, 0}, {withControl ? 0.45f : 0.98f, 1}), "", 30,
                              engine::TextAnchor::MiddleLeft);
    row->imageList.emplace_back(row->typeNameText.get());
    // The area runs from 0.47 to 0.85 of the width, clear of the title that ends at 0.45 and of
    // the slider's value text that starts at 0.86. Its height is 0.7 of the row, so 63 of 90.
    // Without a control the pointer is null and must not be used.
    control = withControl ? Part("Control", &go->transform(), {0.47f, 0.15f}, {0.85f, 0.85f}) : nullptr;
    return row;
}

// A one-line text field filling the area; its text widget is the field's.
engine::InputField* TextField(GameObject* area) {
    // The area itself carries the background and the InputField, and the text is a child inset by
    // 6, so the whole area belongs to the field and not just the part with words.
    Fill(area, kControlColor);
    auto* text = Label(Part("Text", &area->transform(), {0, 0}, {1, 1}, 6), "", 28, engine::TextAnchor::MiddleLeft);
    auto* f = area->AddComponent<engine::InputField>();
    f->textComponent = text;
    f->characterLimit = 24;
    return f;
}

// No listener is added here: the setting shown in the row adds its own in Initialize and removes
// them in Clear.
engine::Button* MakeButton(GameObject* go, engine::Image* target) {
    auto* b = go->AddComponent<engine::Button>();
    b->targetGraphic = target;
    return b;
}

// The track and the fill area share one band, 0.35 to 0.65 of the control, so the fill covers the
// track exactly. The handle moves in a separate area of the control's full height.
GameObject* SliderRow(engine::Transform* parent) {
    GameObject* control = nullptr;
    SettingTypeTemplate* row = RowFrame(parent, control);
    Fill(Part("Track", &control->transform(), {0, 0.35f}, {1, 0.65f}), kControlColor);
    GameObject* fillArea = Part("Fill Area", &control->transform(), {0, 0.35f}, {1, 0.65f});
    GameObject* fill = Part("Fill", &fillArea->transform(), {0, 0}, {1, 1});
    Fill(fill, kAccent);
    GameObject* handleArea = Part("Handle Slide Area", &control->transform(), {0, 0}, {1, 1});
    // The handle's anchors share one x, so their box has no width and the 24 set below is the
    // handle's whole width; its height follows the area.
    GameObject* handle = Part("Handle", &handleArea->transform(), {0, 0}, {0, 1});
    engine::EnsureRectTransform(*handle).SetSizeDelta({24, 0});
    Fill(handle, engine::Color::white());
    // The slider is added once the fill and the handle exist, as it is given their rects and moves
    // them with its value.
    auto* s = control->AddComponent<engine::Slider>();
    s->fillRect = &engine::EnsureRectTransform(*fill);
    s->handleRect = &engine::EnsureRectTransform(*handle);
    row->sliderValues = s;
    // The value text hangs on the row and not on the control, because it lies to the right of the
    // control's area. SliderSetting::ShowLabel writes it.
    row->valueText = Label(Part("Value", &row->transform(), {0.86f, 0}, {0.98f, 1}), "", 30,
                           engine::TextAnchor::MiddleRight);
    return &row->gameObject();
}

// The word keys of the controls' captions (rows are built anew in the language in force).
constexpr int32_t kOkWordKey = 346;
constexpr int32_t kOnWordKey = 1017;
constexpr int32_t kOffWordKey = 1018;
// The caption in the language in force; the English one while no word table is loaded.
std::string Caption(int32_t key, const char* english) {
    std::string words = LocalizationManager::QuickFetch(key);
    return words.empty() ? std::string(english) : words;
}

// The halves take 0.48 of the width each, with a gap of 0.04 between them. Which one is chosen is
// not known yet, as the template has no setting.
GameObject* OnOffRow(engine::Transform* parent) {
    GameObject* control = nullptr;
    SettingTypeTemplate* row = RowFrame(parent, control);
    GameObject* on = Part("On", &control->transform(), {0, 0}, {0.48f, 1});
    GameObject* off = Part("Off", &control->transform(), {0.52f, 0}, {1, 1});
    // Both buttons start in the row's own unselected colour; ShowOnOff later marks the chosen one,
    // so the colours have to come from the same row component.
    row->onButtonImage = Fill(on, row->unSelectedTabOnOff);
    row->offButtonImage = Fill(off, row->unSelectedTabOnOff);
    row->onButton = MakeButton(on, row->onButtonImage.get());
    row->offButton = MakeButton(off, row->offButtonImage.get());
    row->onButtonText = Label(Part("Label", &on->transform(), {0, 0}, {1, 1}), Caption(kOnWordKey, "ON"), 28,
                              engine::TextAnchor::MiddleCenter);
    row->offButtonText = Label(Part("Label", &off->transform(), {0, 0}, {1, 1}), Caption(kOffWordKey, "OFF"), 28,
                               engine::TextAnchor::MiddleCenter);
    return &row->gameObject();
}

GameObject* DropdownRow(engine::Transform* parent) {
    GameObject* control = nullptr;
    SettingTypeTemplate* row = RowFrame(parent, control);
    Fill(control, kControlColor);
    auto* caption = Label(Part("Label", &control->transform(), {0, 0}, {1, 1}, 6), "", 28,
                          engine::TextAnchor::MiddleLeft);
    // The anchors lie on the control's bottom edge and the pivot on the list's top edge, so the
    // list hangs below the control. Its 240 hold four whole items of 56, which make 224, and a
    // part of the fifth.
    GameObject* templ = Part("Template", &control->transform(), {0, 0}, {1, 0});
    engine::RectTransform& tr = engine::EnsureRectTransform(*templ);
    tr.pivot = {0.5f, 1};
    tr.sizeDelta = {0, 240};
    tr.Apply();
    Fill(templ, kRowColor);
    // The open list is a window on its items: a long list (the languages) scrolls inside the
    // template's height under the control instead of running off the screen.
    GameObject* viewport = Part("Viewport", &templ->transform(), {0, 0}, {1, 1});
    viewport->AddComponent<engine::RectMask>();
    // The content is pinned to the top of the viewport, so a taller content reaches down past the
    // mask and the first item is the one seen on opening.
    GameObject* content = Part("Content", &viewport->transform(), {0, 1}, {1, 1});
    engine::RectTransform& cr = engine::EnsureRectTransform(*content);
    cr.pivot = {0.5f, 1};
    cr.sizeDelta = {0, 56};
    cr.Apply();
    auto* scroll = templ->AddComponent<engine::ScrollRect>();
    scroll->content = &cr;
    scroll->viewport = &engine::EnsureRectTransform(*viewport);
    scroll->horizontal = false;
    // Clamped stops the list at its first and last item instead of letting it be pulled beyond
    // them.
    scroll->movementType = engine::MovementType::Clamped;
    GameObject* item = Part("Item", &content->transform(), {0, 1}, {1, 1});
    engine::RectTransform& ir = engine::EnsureRectTransform(*item);
    ir.pivot = {0.5f, 1};
    ir.sizeDelta = {0, 56};
    ir.Apply();
    // The item's own graphic takes the press (its label does not).
    Fill(item, kControlColor);
    // The toggle is what makes the item choosable; the drop-down uses this one item as the pattern
    // for its options.
    item->AddComponent<engine::Toggle>();
    auto* itemText = Label(Part("Item Label", &item->transform(), {0, 0}, {1, 1}, 6), "", 26,
                           engine::TextAnchor::MiddleLeft);
    // The template is hidden once it is complete, as it serves as a pattern and would otherwise
    // cover the rows below.
    templ->SetActive(false);
    auto* d = control->AddComponent<engine::Dropdown>();
    d->templateRect = &tr;
    d->captionText = caption;
    d->itemText = itemText;
    row->dropDownValue = d;
    return &row->gameObject();
}

// The layout group of ImageRow sets the tiles side by side, so the anchors given here matter only
// for a parent without one.
GameObject* TierTile(engine::Transform* parent) {
    GameObject* go = Part("Tier", parent, {0, 0}, {1, 1});
    engine::Image* border = Fill(go, kSettingGrey);
    MakeButton(go, border);  // before the tile, which takes it when enabled
    auto* tile = go->AddComponent<ImageTier>();
    auto* element = go->AddComponent<engine::LayoutElement>();
    // Equal flexible widths make the tiles share the row's width evenly, however many tiers there
    // are.
    element->flexibleWidthValue = 1;
    tile->borderTier = border;
    // The border is an image over the whole tile; this inner part, inset by 3, covers its middle
    // and leaves a rim 3 wide to be seen.
    Fill(Part("Inside", &go->transform(), {0, 0}, {1, 1}, 3), kControlColor);
    // The mark is a bar along the lowest 0.12 of the tile. It starts hidden, and
    // GraphicsTierSettings::Initialize then calls SelectedTier on the tiles it makes.
    GameObject* mark = Part("Selected", &go->transform(), {0, 0}, {1, 0.12f}, 3);
    tile->selectedTier = Fill(mark, kAccent);
    mark->SetActive(false);
    tile->nameTier = Label(Part("Name", &go->transform(), {0, 0}, {1, 1}), "", 20, engine::TextAnchor::MiddleCenter);
    tile->nameTier->wrapping = false;
    return go;
}

// The row holds no tiles yet. It carries the container and the function that makes one tile, and
// GraphicsTierSettings::Initialize calls that function once for each tier, so the number of tiers
// is not fixed here.
GameObject* ImageRow(engine::Transform* parent) {
    GameObject* control = nullptr;
    SettingTypeTemplate* row = RowFrame(parent, control);
    auto* tiles = control->AddComponent<engine::HorizontalLayoutGroup>();
    tiles->spacing = 8;
    row->contentImageTier = &engine::EnsureRectTransform(*control);
    row->templateImageTier = &TierTile;
    return &row->gameObject();
}

// The whole control area is the button. Its caption stays empty until the setting writes it
// through buttonSpawnText.
GameObject* ButtonRow(engine::Transform* parent) {
    GameObject* control = nullptr;
    SettingTypeTemplate* row = RowFrame(parent, control);
    row->buttonSpawn = MakeButton(control, Fill(control, kAccent));
    row->buttonSpawnText = Label(Part("Label", &control->transform(), {0, 0}, {1, 1}), "", 28,
                                 engine::TextAnchor::MiddleCenter);
    return &row->gameObject();
}

GameObject* InputButtonRow(engine::Transform* parent) {
    GameObject* control = nullptr;
    SettingTypeTemplate* row = RowFrame(parent, control);
    row->inputFieldButton = TextField(Part("Field", &control->transform(), {0, 0}, {0.68f, 1}));
    GameObject* confirm = Part("Confirm", &control->transform(), {0.72f, 0}, {1, 1});
    row->inputButton = MakeButton(confirm, Fill(confirm, kAccent));
    // The row keeps no reference to this label: PlayerNameSetting::GreyButton finds it as the text
    // among the button's children, so it has to stay below the confirm button.
    Label(Part("Label", &confirm->transform(), {0, 0}, {1, 1}), Caption(kOkWordKey, "OK"), 28,
          engine::TextAnchor::MiddleCenter);
    return &row->gameObject();
}

GameObject* InputSoloRow(engine::Transform* parent) {
    GameObject* control = nullptr;
    SettingTypeTemplate* row = RowFrame(parent, control);
    row->inputFieldSolo = TextField(Part("Field", &control->transform(), {0, 0}, {1, 1}));
    return &row->gameObject();
}

// The control pointer stays null and is dropped; the title takes the width up to 0.98.
GameObject* TextOnlyRow(engine::Transform* parent) {
    GameObject* control = nullptr;
    return &RowFrame(parent, control, false)->gameObject();
}

GameObject* CategoryTab(engine::Transform* parent) {
    GameObject* go = TopBlock("SettingCategory", parent, kTabHeight);
    // The button first: the tab takes it when it is enabled.
    engine::Image* background = Fill(Part("Background", &go->transform(), {0, 0}, {1, 1}, 4), kControlColor);
    MakeButton(go, background);
    auto* tab = go->AddComponent<SettingCategoryTemplate>();
    tab->categoryImage = background;
    // The image was made before the tab because the button needs it, so the tab's own unselected
    // colour can replace the first one only now.
    background->color = tab->unSelectedColor;
    GameObject* mark = Part("Selected", &go->transform(), {0, 0}, {0.03f, 1}, 4);
    Fill(mark, engine::Color::white());
    tab->SelectedTab = mark;
    tab->categoryText = Label(Part("Title", &go->transform(), {0.08f, 0}, {1, 1}), "", 32,
                              engine::TextAnchor::MiddleLeft);
    return go;
}

// The header is a block of its own inside the outer one. When the outer block grows by its rows,
// the header keeps its 70 at the top; as a fraction of the outer block it would stretch with it.
// The name takes the upper 0.6, so 42, and the description the lower 28.
GameObject* SubCategoryBlock(engine::Transform* parent) {
    GameObject* go = TopBlock("SettingSubCategory", parent, kHeaderHeight);
    auto* block = go->AddComponent<SettingSubCategoryTemplate>();
    GameObject* header = TopBlock("Header", &go->transform(), kHeaderHeight);
    block->categoryNameText = Label(Part("Name", &header->transform(), {0.01f, 0.4f}, {1, 1}), "", 34,
                                    engine::TextAnchor::MiddleLeft);
    block->categoryDescriptionText = Label(Part("Description", &header->transform(), {0.01f, 0}, {1, 0.4f}), "",
                                           20, engine::TextAnchor::MiddleLeft);
    return go;
}

}  // namespace

// Stores functions and builds nothing: an object is made when one of them is called with a parent.
// Entries already in the data for these kinds are overwritten. The array is indexed by the enum's
// value, so a new row kind needs both room in the array and a line here.
void UseDefaultTemplates(SettingData& data) {
    data.categoryTemplate = &CategoryTab;
    data.subCategoryTemplate = &SubCategoryBlock;
    data.settingTemplateType[int(SettingTypeEnum::Image)] = &ImageRow;
    data.settingTemplateType[int(SettingTypeEnum::OnOff)] = &OnOffRow;
    data.settingTemplateType[int(SettingTypeEnum::Slider)] = &SliderRow;
    data.settingTemplateType[int(SettingTypeEnum::Dropdown)] = &DropdownRow;
    data.settingTemplateType[int(SettingTypeEnum::ButtonSpawn)] = &ButtonRow;
    data.settingTemplateType[int(SettingTypeEnum::InputSolo)] = &InputSoloRow;
    data.settingTemplateType[int(SettingTypeEnum::InputButton)] = &InputButtonRow;
    data.settingTemplateType[int(SettingTypeEnum::TextOnly)] = &TextOnlyRow;
}

}  // namespace quelmark::frontend
