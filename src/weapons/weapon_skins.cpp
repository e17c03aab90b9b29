// A gun's skins: its renderers' default materials cached once, skin cosmetics applied through
// the pool's material bundles, and the per-attachment material lists.

#include <fmt/format.h>

#include <array>
#include <string>

#include "backend/item_model.hpp"
#include "core/pooling.hpp"
#include "engine/log.hpp"
#include "weapons/weapon.hpp"

namespace quelmark {

namespace {
// Turns a cosmetic type into text for the log message in SetCosmetic. The array position must
// match the enum value, so 2 gives "Charm". A value outside the table, such as 7, is printed as
// its number instead of reading past the array.
std::string CosmeticTypeName(backend::CosmeticType type) {
    static constexpr std::array<const char*, 7> kNames = {"Weapon", "Operator", "Charm", "Avatar",
                                                         "Banner", "Skins",    "Anim"};
    const auto i = static_cast<size_t>(type);
    return i < kNames.size() ? kNames[i] : std::to_string(static_cast<int>(type));
}
}  // namespace

// Rebuilds meshRenderers on each call, while defaultMaterials only grows. The first materials seen
// on a renderer become its default look, so this must run before a skin is put on. Otherwise the
// skin would be stored as the default.
void Weapon::InitializeRenderers() {
    meshRenderers.clear();
    for (engine::SkinnedMeshRenderer* r : GetComponentsInChildren<engine::SkinnedMeshRenderer>(true)) {
        meshRenderers.emplace_back(r);
        bool cached = false;
        for (const auto& entry : defaultMaterials)
            if (entry.first.get() == r) cached = true;
        // A cached renderer keeps its first entry. Caching it again could store skin materials and
        // would give the reset two entries for one renderer.
        if (cached) {
            const auto entry = weaponObject();
            engine::Debug::LogWarning("Couldn't cache default materials for weapon since it already exists on: " +
                               (entry ? entry->itemName() : gameObject().GetName()));
            continue;
        }
        defaultMaterials.emplace_back(engine::Ref<engine::Renderer>(r), r->sharedMaterials);
    }
    // The gun's plain solids (models built of boxes and cylinders) take skins like its skinned
    // body; those of mounted attachments keep their own lists.
    for (engine::MeshRenderer* r : GetComponentsInChildren<engine::MeshRenderer>(true)) {
        if (r->GetComponentInParent<AttachmentEntity>(true)) continue;
        bool cached = false;
        for (const auto& entry : defaultMaterials) cached = cached || entry.first.get() == r;
        if (!cached) defaultMaterials.emplace_back(engine::Ref<engine::Renderer>(r), r->sharedMaterials);
    }
}

// Accepts only cosmetics of type Skins. The default skin id is handled at once from the cache, and
// other skins load asynchronously, so the body keeps its present look until the bundle arrives.
void Weapon::SetCosmetic(std::shared_ptr<ItemObjectBase> cosmetic) {
    if (!cosmetic || cosmetic->itemId().empty()) {
        engine::Debug::LogError("Couldnt set cosmetic since there was no ID found for it");
        return;
    }
    auto* entry = dynamic_cast<backend::CosmeticObject*>(cosmetic.get());
    if (!entry || entry->cosmeticType != backend::CosmeticType::Skins) {
        engine::Debug::LogError(fmt::format("Cosmetic ({}) of type {} aren't currently supported", cosmetic->itemId(),
                                     entry ? CosmeticTypeName(entry->cosmeticType) : std::string("none")));
        return;
    }
    if (cosmetic->itemId() == backend::kDefaultSkinId) {
        ChangeToDefaultSkin();
        return;
    }
    // ChangeWeaponSkin touches only attachments that have their own list in the bundle. Without
    // this reset the others would keep the materials of the previous skin.
    ChangeToDefaultSkinForAttachments();
    auto skin = std::dynamic_pointer_cast<backend::SkinObject>(cosmetic);
    if (!skin) return;
    // Only the newest request may change the gun; a gun gone before the answer ignores it.
    const int request = ++skinRequest_;
    // With requests 1 and 2 pending, skinRequest_ is 2, so a late answer to request 1 fails the
    // comparison and is dropped.
    engine::Ref<Weapon> self(this);
    PoolingManager::GetAssetBundleFromPoolAsync<engine::Material>(
        [self, request](std::shared_ptr<AssetBundle<engine::Material>> bundle) {
            Weapon* gun = self.get();
            if (gun && gun->skinRequest_ == request) gun->ChangeWeaponSkin(std::move(bundle));
        },
        skin);
}

void Weapon::ChangeToDefaultSkin() {
    // Raising the counter makes a skin load still in flight stale, so its answer can't paint over
    // the restored defaults.
    ++skinRequest_;
    for (auto& [renderer, materials] : defaultMaterials)
        if (engine::Renderer* r = renderer.get()) r->SetMaterials(materials);
    ChangeToDefaultSkinForAttachments();
}

void Weapon::ChangeToDefaultSkinForAttachments() {
    for (auto& [type, point] : weaponAttachments)
        if (AttachmentEntity* attachment = point.attachment.get()) attachment->ChangeToDefaultSkin();
}

// A missing bundle or one without a main asset leaves the gun as it is. The main asset covers the
// body, and customAssets holds the attachment lists by AttachmentId.
void Weapon::ChangeWeaponSkin(std::shared_ptr<AssetBundle<engine::Material>> skin) {
    if (!skin || !skin->mainAsset()) return;
    for (const auto& ref : meshRenderers) {
        engine::SkinnedMeshRenderer* r = ref.get();
        if (!r) continue;
        // The slot count is kept: a renderer with three materials gets three pointers to the same
        // main asset.
        std::vector<std::shared_ptr<engine::Material>> slots(r->sharedMaterials.size(), skin->mainAsset());
        r->SetMaterials(std::move(slots));
    }
    for (const auto& [ref, defaults] : defaultMaterials) {
        // The cache holds both renderer kinds. The cast picks out the plain ones, since the
        // skinned ones were done in the loop above.
        auto* r = dynamic_cast<engine::MeshRenderer*>(ref.get());
        if (!r) continue;
        std::vector<std::shared_ptr<engine::Material>> slots(defaults.size(), skin->mainAsset());
        r->SetMaterials(std::move(slots));
    }
    for (auto& [type, point] : weaponAttachments) {
        AttachmentEntity* attachment = point.attachment.get();
        if (!attachment) continue;
        auto* entry = dynamic_cast<backend::AttachmentObject*>(attachment->identityType.get());
        if (!entry) continue;
        auto list = skin->customAssets().find(entry->AttachmentId);
        if (list != skin->customAssets().end()) attachment->SetSkin(list->second);
    }
}

}  // namespace quelmark
