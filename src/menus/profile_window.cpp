/*
 * Fills the profile card from locally held statistics and cosmetics, then asks the backend for the
 * level, whose reply sets the bar and the level text later. The card's two buttons open a picker
 * that lists cosmetics of one type over several frames and keeps a Ref back to the card.
 * Confirming sends the choice to the backend and closes the picker at once, so the reply callbacks
 * work on copies and update the shared cosmetics cache or put the card's picture back. The picker
 * needs its card set before its list starts, because the list step records the picture that Cancel
 * restores.
 */
#include "menus/profile_window.hpp"

#include <charconv>

#include "backend/item_database_manager.hpp"
#include "core/pooling.hpp"
#include "engine/transform.hpp"
#include "frontend/page_container.hpp"
#include "menus/profile_page.hpp"
#include "net/protocol/lobby_tags.hpp"
#include "core/services/localization_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/render/window_services.hpp"
#include "engine/rich_text.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::menus {

namespace {
// Reads one statistic as a whole number. A missing name gives 0 silently, while a text that does
// not parse or does not fit 64 bits gives 0 with a logged error.
int64_t Integer(const std::map<std::string, std::string>& statistics, const char* name) {
    auto it = statistics.find(name);
    if (it == statistics.end()) return 0;
    int64_t v = 0;
    const std::string& text = it->second;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops without an error at the first character it cannot use, so "12.5" would pass
    // as 12. Comparing the end pointer with the end of the text rejects such partial reads.
    if (error != std::errc() || end != text.data() + text.size()) {
        engine::Debug::LogErrorf("(ProfileWindowEntity) The statistic '{}' is not a whole number: '{}'", name, text);
        return 0;
    }
    return v;
}
}  // namespace

// Called without a precision, to_chars writes the shortest text that reads back as the same float,
// independent of the locale. It adds no terminating zero, so the string is built from the begin
// and end pointers.
std::string FloatText(float value) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

// Turns raw statistics into display texts. With 7 matches, 3 wins, 10 kills and no deaths, the win
// rate reads "0.42857143" and the kill ratio "10".
ProfileStatisticsTexts ProfileStatistics(const std::map<std::string, std::string>& statistics) {
    const int64_t matches = Integer(statistics, "TotalMatches"), wins = Integer(statistics, "MatchWon");
    const int64_t kills = Integer(statistics, "Kills"), deaths = Integer(statistics, "Deaths");
    ProfileStatisticsTexts out;
    out.totalMatches = std::to_string(matches);
    out.totalWins = std::to_string(wins);
    out.totalKills = std::to_string(kills);
    // This one stays text from end to end: it is not parsed, so whatever the backend stored is
    // shown unchanged.
    auto mvp = statistics.find("TotalMVP");
    out.totalMVP = mvp == statistics.end() ? "0" : mvp->second;
    // Both operands become floats before the division, since whole-number division would turn 3
    // wins in 7 matches into 0. The result is a fraction of 1, not a percentage.
    out.winRate = FloatText(matches == 0 ? float(wins) : float(wins) / float(matches));
    out.killDeathRatio = FloatText(deaths == 0 ? float(kills) : float(kills) / float(deaths));
    return out;
}

// Searches for the stage numbered one above the player's level, so the stages may come in any
// order. At level 4 with a level 5 stage starting at 1000, the result is 1000. An empty list takes
// the same fallback as the highest level.
int32_t GetMaxXP(const backend::LevelEXPInfo& info, const std::vector<backend::PlayerLevelStage>& levels) {
    for (const auto& stage : levels)
        if (stage.level == info.level + 1) return stage.minXP;
    return info.minXP;
}

std::string ExperienceText(const backend::LevelEXPInfo& info) {
    return std::to_string(info.currentXP) + "/ <b><color=orange>LVL " + std::to_string(info.level) + "</color></b>";
}

// A null cosmetic and a cosmetic without an identity both give null without asking the pool.
// Callers assign the result directly, so in those cases the image loses its sprite instead of
// keeping an old one.
std::shared_ptr<engine::Sprite> CosmeticSprite(const std::shared_ptr<backend::ProfileCosmeticObject>& cosmetic) {
    IdentityPtr self = cosmetic ? cosmetic->SelfIdentity() : nullptr;
    return self ? PoolingManager::GetAssetFromPool<engine::Sprite>(self) : nullptr;
}

// ---------------------------------------------------------------- the card

frontend::IWindow* ProfileWindowEntity::Show(bool) {
    const std::string id = StormvaleNetwork::playfabId();
    if (engine::Text* t = Username.get()) t->text = engine::EscapeMarkup(StormvaleNetwork::playerName());
    if (engine::Text* t = playerIDText.get()) t->text = "ID : " + id;
    // Without a database the statistics are an empty map, which makes the texts read "0" instead
    // of leaving what the widgets held before.
    backend::ItemDatabase* database = backend::ItemDatabaseManager::GetDatabase();
    const ProfileStatisticsTexts stats =
        ProfileStatistics(database ? database->GetPlayerStats() : std::map<std::string, std::string>{});
    // Widgets are reached through Refs that may be empty, so a missing one is skipped and the
    // others are still filled.
    auto set = [](const engine::Ref<engine::Text>& ref, const std::string& text) {
        if (engine::Text* t = ref.get()) t->text = text;
    };
    set(totalMatches, stats.totalMatches);
    set(totalWins, stats.totalWins);
    set(winRate, stats.winRate);
    set(totalMVP, stats.totalMVP);
    set(totalKills, stats.totalKills);
    set(killDeathRatio, stats.killDeathRatio);
    // Starts a request and does not wait for it. The level widgets are written by
    // ExperienceSuccess, while the rest of the card is filled here directly.
    GetLevelExperience();
    const backend::ProfileCustomization& cache = backend::ItemDatabase::FetchProfileCosmeticsCache();
    if (engine::Image* image = avatarIcon.get()) image->sprite = CosmeticSprite(cache.avatarId);
    if (engine::Image* image = bannerImage.get()) {
        image->sprite = CosmeticSprite(cache.bannerId);
        if (cache.bannerId && cache.bannerId->preserveAspectRatio) image->preserveAspect = true;
    }
    // The caller's blocking argument is ignored: the card passes false to the base whatever was
    // asked for.
    return WindowEntity::Show(false);
}

// Requests the player's level and hands the reply to ExperienceSuccess. The success callback
// captures a Ref instead of a raw pointer, so a reply that comes after the window has gone is
// dropped.
void ProfileWindowEntity::GetLevelExperience() {
    engine::Ref<ProfileWindowEntity> self(this);
    backend::ExecutePlayfabRequest<backend::LevelEXPInfo> request;
    request.FunctionName = "GetPlayerLevel";
    request.ShowWindow = false;
    request.SuccessCallback = [self](const backend::LevelEXPInfo& info) {
        if (ProfileWindowEntity* w = self.get()) w->ExperienceSuccess(info);
    };
    // A failure is logged and nothing else, so the bar and level text keep what they showed.
    request.ErrorCallback = [](const std::string&) { engine::Debug::LogError("Couldn't fetch player Level"); };
    backend::NetworkAPIManager::ExecutePlayFabRequest<backend::LevelEXPInfo>(std::move(request));
}

void ProfileWindowEntity::ExperienceSuccess(const backend::LevelEXPInfo& info) {
    // A level that starts above the player's current experience would put the bar's value below
    // its minimum, for example 300 on a bar starting at 500. Such a reply is refused before any
    // widget changes.
    if (info.minXP > info.currentXP) {
        engine::Debug::LogErrorf("(ProfileWindowEntity) The level reply starts at {} above its current {}", info.minXP,
                                 info.currentXP);
        return;
    }
    backend::ItemDatabase* database = backend::ItemDatabaseManager::GetDatabase();
    // The conditional yields a temporary, and binding it to a const reference keeps it alive to
    // the end of the method. A missing database and missing levels both end as an empty list for
    // GetMaxXP.
    const auto& levels = database ? database->GetLevels() : std::optional<backend::PlayerLevelProfile>{};
    const int32_t maxXP = GetMaxXP(info, levels ? levels->levels : std::vector<backend::PlayerLevelStage>{});
    // Limits are set before the value, so the value is placed within the new range and not the one
    // left by an earlier reply. A level running from 1000 to 1500 with 1200 earned puts the bar
    // two fifths of the way along.
    if (engine::Slider* bar = expBar.get()) {
        bar->SetMinValue(float(info.minXP));
        bar->SetMaxValue(float(maxXP));
        bar->SetValue(float(info.currentXP));
    }
    if (engine::Text* t = expLevel.get()) t->text = ExperienceText(info);
}

// The id is taken from the network object and not from the label, so a second tap still copies the
// id although the label now reads "Copied!". The label shows the id again when Show next runs.
void ProfileWindowEntity::CopyPlayerID() {
    engine::WindowServices::current().SetClipboardText(StormvaleNetwork::playfabId());
    if (engine::Text* t = playerIDText.get()) t->text = "Copied!";
}

namespace {
// Opens the picker for one cosmetic type. The card must be assigned before ShowCosmeticList, which
// returns without listing anything when it has no card.
void OpenPicker(ProfileWindowEntity* card, backend::CosmeticType type) {
    auto* picker = frontend::WindowManager::SetupWindow<CosmeticWindowEntity>(false, false);
    if (!picker) return;
    picker->profileWindowEntity = engine::Ref<ProfileWindowEntity>(card);
    picker->ShowCosmeticList(type);
    picker->Show(false);
}
}  // namespace

void ProfileWindowEntity::AvatarButton() { OpenPicker(this, backend::CosmeticType::Avatar); }
void ProfileWindowEntity::BannerButton() { OpenPicker(this, backend::CosmeticType::Banner); }

void ProfileWindowEntity::Boop() {
    if (!frontend::PageContainer::hasInstance()) return;
    // The cast gives null both when there is no current page and when the page is of another
    // class, so one test covers both cases.
    if (auto* page = dynamic_cast<ProfilePageModule*>(frontend::PageContainer::instance()->currentPage.get()))
        page->TapOperator();
}

// ---------------------------------------------------------------- the picker

void CosmeticWindowEntity::Awake() {
    WindowEntity::Awake();
    // An identity that is already set is kept, and an empty asset reference is not loaded. If the
    // identity stays null, ListCosmetics creates no entries.
    if (!cosmeticPrefabID && !cosmeticPrefabIDAsset.empty())
        cosmeticPrefabID = LoadAuthoredIdentity(cosmeticPrefabIDAsset, kWindowName, "cosmetic entry");
}

// Prepares the picker for one type and starts the listing. The type is stored before the checks
// because Confirm and Cancel read it later to decide which of the card's images is meant.
void CosmeticWindowEntity::ShowCosmeticList(backend::CosmeticType type) {
    currentCosmeticType = type;
    ProfileWindowEntity* card = profileWindowEntity.get();
    if (!card || (type != backend::CosmeticType::Avatar && type != backend::CosmeticType::Banner)) return;
    const engine::Ref<engine::Image>& target = type == backend::CosmeticType::Avatar ? card->avatarIcon : card->bannerImage;
    // Taken before an entry can be tapped, so it is the picture from before any preview. Cancel
    // puts this sprite back.
    defaultSprite = target ? target->sprite : nullptr;
    StartRoutine(ListCosmetics(backend::ItemDatabaseManager::GetProfileCosmeticObjectsSync(), type));
}

// Creates the entries, waiting a frame after each cosmetic of the wanted type. The parameters are
// taken by value because the routine outlives the call that starts it, and references to the
// caller's temporaries would dangle after the first wait.
engine::Routine CosmeticWindowEntity::ListCosmetics(std::vector<std::shared_ptr<backend::ProfileCosmeticObject>> cosmetics,
                                                    backend::CosmeticType type) {
    int32_t counter = 0;
    for (const auto& cosmetic : cosmetics) {
        // Null cosmetics and those of the other type are passed over without spending a frame.
        if (!cosmetic || cosmetic->cosmeticType != type) continue;
        // The holder, and further down the card, are looked up anew on each pass, since either may
        // have gone while the routine waited.
        engine::RectTransform* holder = contentHolder.get();
        auto* entry = cosmeticPrefabID ? PoolingManager::GetFromPool<CosmeticDisplayEntity>(
                                             cosmeticPrefabID, true, false, true,
                                             holder ? &holder->gameObject().transform() : nullptr)
                                       : nullptr;
        if (entry) {
            // An entry from the pool can carry the scale and position of its former use, so both
            // are reset under the new parent.
            entry->gameObject().transform().SetLocalScale({1, 1, 1});
            if (auto* rect = entry->gameObject().GetComponent<engine::RectTransform>()) rect->SetAnchoredPosition({0, 0});
            engine::Image* image = entry->itemImage.get();
            if (image) image->sprite = CosmeticSprite(cosmetic);
            if (ProfileWindowEntity* card = profileWindowEntity.get()) {
                if (type == backend::CosmeticType::Avatar) {
                    // The entry gets the card's own image, the one that shows the preview of a
                    // tapped cosmetic.
                    entry->connectedImage = card->avatarIcon;
                } else {
                    if (image) {
                        // Native sizing comes first because the lines below replace its result.
                        // The anchors then centre the image horizontally and stretch it over the
                        // parent's height, with a fixed width of 500.
                        image->SetNativeSize();
                        if (auto* rect = image->gameObject().GetComponent<engine::RectTransform>()) {
                            rect->SetAnchorMin({0.5f, 0});
                            rect->SetAnchorMax({0.5f, 1});
                            rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, 500);
                            // Zero vertical offsets make the image fill the height between its
                            // anchors. The x offsets are read back and written unchanged, so the
                            // width set just above survives.
                            rect->SetOffsetMin({rect->offsetMin().x, 0});
                            rect->SetOffsetMax({rect->offsetMax().x, 0});
                        }
                    }
                    entry->connectedImage = card->bannerImage;
                }
            }
            entry->parentEntity = this;
            // The entry's index equals its key in cosmeticEntities, which is what SetCosmetic
            // looks up. The counter advances only for entries really made, so for the list avatar,
            // banner, avatar the avatar picker has keys 0 and 1.
            entry->index = counter;
            cosmeticEntities[counter] = engine::Ref<CosmeticDisplayEntity>(entry);
            ++counter;
            entry->cosmeticObject = cosmetic;
            if (engine::GameObject* locked = entry->locked.get()) locked->SetActive(cosmetic->isLocked);
        }
        co_await engine::NextFrame{};
    }
}

// Passes true to the base whatever the caller asks, so the false given by OpenPicker has no
// effect.
frontend::IWindow* CosmeticWindowEntity::Show(bool) { return WindowEntity::Show(true); }

// Moves the choice to another entry, first hiding the marker of the previous one. An index without
// an entry leaves currentlySelected empty, and Confirm then just closes the picker.
void CosmeticWindowEntity::SetCosmetic(int32_t index) {
    if (CosmeticDisplayEntity* previous = currentlySelected.get())
        if (engine::GameObject* marker = previous->selected.get()) marker->SetActive(false);
    auto it = cosmeticEntities.find(index);
    currentlySelected = it != cosmeticEntities.end() ? it->second : engine::Ref<CosmeticDisplayEntity>{};
    selectedCosmeticIndex = index;
}

// Sends the chosen cosmetic to the backend and closes without waiting for the answer. With nothing
// chosen, or a type that is neither avatar nor banner, it closes and sends nothing.
void CosmeticWindowEntity::Confirm() {
    CosmeticDisplayEntity* selected = currentlySelected.get();
    const bool avatar = currentCosmeticType == backend::CosmeticType::Avatar;
    if (!selected || !selected->cosmeticObject || (!avatar && currentCosmeticType != backend::CosmeticType::Banner)) {
        Close(false);
        return;
    }
    // The callbacks may run after Close has released the entries and the picker. They therefore
    // capture this shared pointer, the card's Ref and the avatar flag, and must not touch the
    // picker itself.
    std::shared_ptr<backend::ProfileCosmeticObject> chosen = selected->cosmeticObject;
    engine::Ref<ProfileWindowEntity> card = profileWindowEntity;
    backend::NetworkAPIManager::ExecutePlayFabRequest<std::string>(
        avatar ? "SetUserAvatar" : "SetUserBanner", backend::FunctionParameter(chosen->itemId()),
        [chosen, avatar](const std::string&) {
            // The cache is read when the reply arrives, one of its two cosmetics is replaced and
            // the whole is stored again. Reading it this late keeps a change to the other cosmetic
            // made in the meantime.
            backend::ProfileCustomization cache = backend::ItemDatabase::FetchProfileCosmeticsCache();
            (avatar ? cache.avatarId : cache.bannerId) = chosen;
            backend::ItemDatabase::CacheProfileCosmetics(cache);
            StormvaleNetwork* net = StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr;
            // The lobby is told after the cache holds the new choice, and just when the player is
            // in a lobby with a local client to send through.
            if (net && net->isInLobby() && net->localClient())
                net->localClient()->SendMessage(avatar ? ClientLobbyRequestTags::UpdateAvatar
                                                       : ClientLobbyRequestTags::UpdateBanner,
                                                true, 0);
        },
        [card, avatar](const std::string&) {
            engine::Debug::LogError(avatar ? "Couldn't set the avatar" : "Couldn't set the banner");
            ProfileWindowEntity* w = card.get();
            if (!w) return;
            // The cache is written on success alone, so after a failure it still holds the
            // cosmetic from before this request. That one replaces the preview on the card.
            const backend::ProfileCustomization& cache = backend::ItemDatabase::FetchProfileCosmeticsCache();
            const auto& current = avatar ? cache.avatarId : cache.bannerId;
            if (engine::Image* image = (avatar ? w->avatarIcon : w->bannerImage).get()) {
                image->sprite = CosmeticSprite(current);
                // A banner's aspect setting goes with its sprite, so it is set again too; without
                // a cached banner it becomes false.
                if (!avatar) image->preserveAspect = current && current->preserveAspectRatio;
            }
        },
        true, "");
    Close(false);
}

// Puts back the sprite saved by ShowCosmeticList. No request is sent and the cosmetics cache is
// not changed, so a preview leaves no trace there.
void CosmeticWindowEntity::Cancel() {
    if (ProfileWindowEntity* card = profileWindowEntity.get()) {
        if (currentCosmeticType == backend::CosmeticType::Avatar) {
            if (engine::Image* image = card->avatarIcon.get()) image->sprite = defaultSprite;
        } else if (currentCosmeticType == backend::CosmeticType::Banner) {
            if (engine::Image* image = card->bannerImage.get()) image->sprite = defaultSprite;
        }
    }
    Close(false);
}

// Routines stop before the entries go, because a listing still in progress could otherwise add new
// entries to the map after it was cleared. The argument is ignored and the base receives true.
void CosmeticWindowEntity::Close(bool) {
    // Destroyed with its entries and its choice: a picker taken from the pool again starts empty.
    StopAllRoutines();
    // Entries go back through the pooling manager while the map still refers to them; Refs whose
    // entry has already gone are skipped.
    for (auto& [index, entry] : cosmeticEntities)
        if (CosmeticDisplayEntity* e = entry.get()) PoolingManager::DestroyPooledObject(e);
    cosmeticEntities.clear();
    currentlySelected = {};
    selectedCosmeticIndex = -1;
    WindowEntity::Close(true);
}

}  // namespace quelmark::menus

using QmProfileWindowEntity = quelmark::menus::ProfileWindowEntity;
// The alias gives the macro a single identifier, from which the name
// QmReflect_QmProfileWindowEntity is formed. A qualified name could not be joined into a function
// name.
QM_REFLECT(QmProfileWindowEntity) {
    using W = quelmark::menus::ProfileWindowEntity;
    engine::reflect::Type<W>("ProfileWindowEntity")
        .Base<quelmark::frontend::WindowEntityBase>()
        .Field("Username", &W::Username)
        .Field("playerIDText", &W::playerIDText)
        .Field("expLevel", &W::expLevel)
        .Field("expBar", &W::expBar)
        .Field("totalMatches", &W::totalMatches)
        .Field("totalWins", &W::totalWins)
        .Field("winRate", &W::winRate)
        .Field("totalMVP", &W::totalMVP)
        .Field("totalKills", &W::totalKills)
        .Field("killDeathRatio", &W::killDeathRatio)
        .Field("avatarIcon", &W::avatarIcon)
        .Field("bannerImage", &W::bannerImage)
        .Field("ChangeAvatarButton", &W::ChangeAvatarButton)
        .Field("ChangeBannerButton", &W::ChangeBannerButton)
        .Field("defaultOperatorShowcaseID", &W::defaultOperatorShowcaseID)
        .Method("CopyPlayerID", &W::CopyPlayerID)
        .Method("AvatarButton", &W::AvatarButton)
        .Method("Boop", &W::Boop)
        .Method("BannerButton", &W::BannerButton);
}
using QmCosmeticWindowEntity = quelmark::menus::CosmeticWindowEntity;
QM_REFLECT(QmCosmeticWindowEntity) {
    using W = quelmark::menus::CosmeticWindowEntity;
    // The field name "cosmeticPrefabID" is bound to the asset reference and not to the member of
    // that name. Awake loads the identity from this reference.
    engine::reflect::Type<W>("CosmeticWindowEntity")
        .Base<quelmark::frontend::WindowEntityBase>()
        .Field("cosmeticPrefabID", &W::cosmeticPrefabIDAsset)
        .Field("contentHolder", &W::contentHolder)
        .Method("Confirm", &W::Confirm)
        .Method("Cancel", &W::Cancel);
}

namespace quelmark::menus {
// Calls both reflection functions defined above; a further window reflected in the same way needs
// its own call here.
void RegisterProfileWindowTypes() {
    QmReflect_QmProfileWindowEntity();
    QmReflect_QmCosmeticWindowEntity();
}
}  // namespace quelmark::menus
