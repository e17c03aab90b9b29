/*
 * Builds a radial menu as a tree of UI objects, then turns pointer events into one chosen entry
 * type. Start fills in the sprites, generates the wheel and hides it; pressing shows it, dragging
 * moves the selection, and releasing hides it and sends the choice. currentSessionSelection on the
 * button is the shared state: the entries write it from OnSelect and OnDeselect, and OnPointerUp
 * reads it. Outside ButtonMode::Play the pointer handlers hand over to the base button and leave
 * the wheel alone.
 */
#include "hud/touch/selection_wheel.hpp"

#include "engine/physics2d.hpp"
#include "engine/transform.hpp"
#include "engine/ui_mask.hpp"

namespace quelmark::touch {

// ---------------------------------------------------------------- WheelEntry

void WheelEntry::Awake() {
    // Fills only an unset reference, so one already assigned is kept.
    if (!rectTransform) rectTransform = &engine::EnsureRectTransform(gameObject());
}

// For a masked image the mask is the parent of rectTransform, so the two scales multiply: the mask
// grows to 1.25 and the image inside it to 1.25 * 1.25 = 1.5625.
void WheelEntry::OnSelect() {
    const engine::Vector3 s{kSelectedScale, kSelectedScale, kSelectedScale};
    if (rectTransformMask) rectTransformMask->transform().SetLocalScale(s);
    if (rectTransform) rectTransform->transform().SetLocalScale(s);
    if (wheel) wheel->currentSessionSelection = type;
}

// Deselecting a real entry falls back to Cancel, so a newly chosen entry must get its OnSelect
// after the old one's OnDeselect, or its type would be overwritten.
void WheelEntry::OnDeselect() {
    if (type != WheelEntryType::Cancel && wheel) wheel->currentSessionSelection = WheelEntryType::Cancel;
    if (rectTransformMask) rectTransformMask->transform().SetLocalScale({1, 1, 1});
    if (rectTransform) rectTransform->transform().SetLocalScale({1, 1, 1});
}

// Leaves currentSessionSelection as it is: OnPointerUp deactivates the wheel before it reads the
// choice, so clearing it here would lose the ping.
void WheelEntry::OnDisable() {
    if (rectTransform) rectTransform->transform().SetLocalScale({1, 1, 1});
}

// ---------------------------------------------------------------- FixedSelectionWheelButton

void FixedSelectionWheelButton::Start() {
    // An assigned sprite wins over the texture. This has to run before GenerateWheel, which hands
    // the sprites to the images it creates.
    auto fill = [](std::shared_ptr<engine::Sprite>& sprite, const engine::AssetReference& texture) {
        if (!sprite && !texture.empty()) sprite = TextureSprite(texture);
    };
    fill(WheelBackground, wheelBackgroundTexture);
    fill(CancelBackground, cancelBackgroundTexture);
    fill(MaskBackground, maskBackgroundTexture);
    for (SelectionWheelEntry& e : entries) fill(e.Icon, e.iconTexture);
    if (!wheel) GenerateWheel();
    if (wheel) wheel->SetActive(false);
}

engine::Image* FixedSelectionWheelButton::CreateImage(engine::Transform& parent, std::shared_ptr<engine::Sprite> sprite,
                                                      engine::Vector2 size, const char* name, engine::Vector2 position,
                                                      const engine::Color* color) {
    engine::GameObject* go = engine::GameObject::Create(name ? name : "New Game Object");
    go->transform().SetParent(&parent, false);
    engine::RectTransform& rt = engine::EnsureRectTransform(*go);
    rt.sizeDelta = size;
    rt.anchoredPosition = position;
    rt.Apply();
    go->transform().SetLocalScale({1, 1, 1});
    engine::Image* img = go->AddComponent<engine::Image>();
    img->sprite = std::move(sprite);
    if (color) img->color = *color;
    return img;
}

// Returns the inner image and passes the mask out through maskImg. The image is centred in the
// mask, so placing or turning the mask carries both.
engine::Image* FixedSelectionWheelButton::CreateMaskedImage(engine::Transform& parent,
                                                            std::shared_ptr<engine::Sprite> sprite,
                                                            engine::Vector2 size, engine::Image*& maskImg,
                                                            const char* name, engine::Vector2 position, bool showColor,
                                                            const engine::Color* color) {
    maskImg = CreateImage(parent, MaskBackground, size, "Mask", position, nullptr);
    maskImg->gameObject().AddComponent<engine::Mask>()->showMaskGraphic = showColor;
    return CreateImage(maskImg->transform(), std::move(sprite), size, name, {0, 0}, color);
}

void FixedSelectionWheelButton::RotateImage(engine::Image& img, engine::Vector2 pivot, float rotation) {
    engine::RectTransform& rt = img.rectTransform();
    rt.pivot = pivot;
    // With the offset zeroed, the pivot lies on the parent's anchor point. A pivot outside the
    // image therefore makes it orbit the wheel's centre rather than spin in place.
    rt.anchoredPosition = {0, 0};
    rt.Apply();
    img.transform().SetLocalEulerAngles({0, 0, rotation});
}

WheelEntry* FixedSelectionWheelButton::ListenToEntry(engine::Image& img, WheelEntryType type,
                                                     engine::RectTransform* reference) {
    WheelEntry* entry = img.gameObject().AddComponent<WheelEntry>();
    entry->wheel = this;
    entry->type = type;
    if (reference) {
        entry->rectTransform = reference;
        entry->rectTransformMask = reference->parentRect();
    }
    // Cancel gets no collider because it is chosen by the drag line hitting nothing. The other
    // boxes sit on a child object, which is why OnDrag looks for the WheelEntry on the collider's
    // parent.
    if (type != WheelEntryType::Cancel) {
        engine::GameObject* col = engine::GameObject::Create("Collider");
        col->transform().SetParent(&img.transform(), false);
        engine::RectTransform& rt = engine::EnsureRectTransform(*col);
        rt.sizeDelta = img.rectTransform().sizeDelta;
        rt.Apply();
        col->AddComponent<engine::BoxCollider2D>()->size = rt.sizeDelta;
    }
    cachedEntries.emplace_back(entry);
    return entry;
}

void FixedSelectionWheelButton::GenerateWheel() {
    // Also guards the division by the entry count below; an existing wheel is then left standing.
    if (entries.empty()) return;
    if (wheel) engine::DestroyImmediate(wheel.get());
    cachedEntries.clear();
    const float r = radiusInPixels;
    const engine::Color clear{0, 0, 0, 0};
    engine::Image* wheelImg = CreateImage(transform(), WheelBackground, {r, r}, "Wheel", {0, 0}, &defaultWheelColor);
    wheel = &wheelImg->gameObject();
    engine::Transform& root = wheelImg->transform();
    engine::Image* bordersMask = nullptr;
    engine::Image* borders = CreateMaskedImage(root, nullptr, {r, r}, bordersMask, "Borders", {0, 0}, false, &clear);
    engine::Image* interaction = CreateImage(root, nullptr, {r, r}, "Interaction", {0, 0}, &clear);
    engine::Image* cancelMask = nullptr;
    engine::Image* cancel = CreateMaskedImage(root, CancelBackground, thisComp().sizeDelta, cancelMask, "Cancel", {0, 0},
                                              false, nullptr);
    cancelOption = ListenToEntry(*cancel, WheelEntryType::Cancel, &cancel->rectTransform());

    const size_t n = entries.size();
    // a is the angle per entry, h half of it, and d the distance from the centre to the middle of
    // an icon. Five entries with r = 400 and offsetY = 0 give a = 72, h = 36, d = 100.
    const float a = 360.0f / float(n), h = a / 2, d = offsetY + r / 4;
    for (size_t i = 0; i < n; ++i) {
        const SelectionWheelEntry& e = entries[i];
        const float w = e.size.x, hgt = e.size.y;
        engine::Image* iconMask = nullptr;
        engine::Image* icon = CreateMaskedImage(root, e.Icon, e.size, iconMask, nullptr, {0, d}, false, nullptr);
        iconMask->raycastTarget = false;
        // The pivot puts the icon's middle at d: for d = 100 and a height of 64 it is -(100 - 32)
        // / 64 = -1.0625, so the icon spans 68 to 132 from the centre. This replaces the {0, d}
        // position given at creation.
        RotateImage(*iconMask, {0.5f, -(d - hgt / 2) / hgt}, a * float(i));
        // Undoes the mask's turn for the icon, which would otherwise lean with its sector.
        icon->transform().SetRotation(engine::Quaternion::identity());
        icon->raycastTarget = false;

        // The angle a doubles as the box height in pixels. With a = 72 and d = 100 the box reaches
        // from 64 to 136 along its direction, centred on d like the icon.
        engine::Image* sector = CreateImage(interaction->transform(), MaskBackground, {w + offsetY, a}, nullptr, {0, 0}, &clear);
        RotateImage(*sector, {0.5f, -(d - h) / a}, a * float(i));
        ListenToEntry(*sector, e.type, &icon->rectTransform());

        if (createBorders) {
            engine::Image* line =
                CreateImage(borders->transform(), nullptr, {borderThickness, r / 2}, nullptr, {0, 0}, &defaultBorderColor);
            line->raycastTarget = false;
            // Odd multiples of h fall midway between icons: with five entries, icons stand at 0,
            // 72, 144 and so on, and borders at 36, 108, 180.
            RotateImage(*line, {0.5f, -0.5f * offsetY / r}, h * float(2 * i + 1));
        }
    }
}

void FixedSelectionWheelButton::OnPointerDown(engine::PointerEventData& e) {
    if (buttonMode != ButtonMode::Play) {
        FixedOnScreenButton::OnPointerDown(e);
        return;
    }
    if (useStaticCooldown && cooldownRunning()) return;
    if (wheel) wheel->SetActive(true);
}

void FixedSelectionWheelButton::OnDrag(engine::PointerEventData& e) {
    if (buttonMode != ButtonMode::Play) {
        FixedOnScreenButton::OnDrag(e);
        return;
    }
    const engine::Vector3 c = transform().position();
    const engine::RaycastHit2D hit = engine::Physics2D::Linecast({c.x, c.y}, e.position);
    if (hit) {
        engine::Transform* parent = hit.collider->transform().parent();
        WheelEntry* entry = parent ? parent->gameObject().GetComponent<WheelEntry>() : nullptr;
        // A collider that belongs to no entry leaves the current selection unchanged.
        if (!entry) return;
        // Both deselects come before OnSelect, which must write the selection last. This also
        // holds when the finger stays on the same entry and it is deselected and selected again.
        if (cancelOption) cancelOption->OnDeselect();
        if (currentSelectedOption) currentSelectedOption->OnDeselect();
        currentSelectedOption = entry;
        entry->OnSelect();
    } else if (currentSelectedOption) {
        currentSelectedOption->OnDeselect();
        currentSelectedOption = nullptr;
        if (cancelOption) cancelOption->OnSelect();
    }
}

void FixedSelectionWheelButton::OnPointerUp(engine::PointerEventData& e) {
    if (buttonMode != ButtonMode::Play) {
        FixedOnScreenButton::OnPointerUp(e);
        return;
    }
    if (wheel) wheel->SetActive(false);
    // Cancel sends nothing and starts no cooldown.
    if (currentSessionSelection == WheelEntryType::Cancel) return;
    EventData data;
    data.isPressed = true;
    data.timePressed = 0;
    // The control receives the enum's number, for example 1 for Danger.
    data.CustomData = static_cast<int>(currentSessionSelection);
    SendValueToControl(data);
    SendValueToControl(false);
    // A cooldown already running is not restarted.
    if (useStaticCooldown && !cooldownRunning()) StartCooldown(staticCooldownTime);
}

// Closes a wheel left open when the button is disabled before the finger lifts.
void FixedSelectionWheelButton::OnDisable() {
    FixedOnScreenButton::OnDisable();
    if (wheel && wheel->alive()) wheel->SetActive(false);
}

}  // namespace quelmark::touch
