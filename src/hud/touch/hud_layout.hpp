#pragma once
// The layout of the phone HUD: one item per on-screen control (its named input, the template
// that draws it, the HUD categories and sides that show it, its place, size and transparency),
// the profile that lists them in spawn order, and the layout file that keeps the player's edits.
//
// The layout file is "<persistent data folder>/defaultProfileHUDData.hudProfile", UTF-8, one
// line per item ended by "\n" (any of "\r\n", "\r", "\n" read):
//
//     Gadget~{"xPosition":0.8,"yPosition":0.25,"scale":0.75,"transparancy":1,"buttonTypes":2,"popupType":0,"templateType":1}
//
// A line is cut at every "~": piece 0 is the save key (exact, case-sensitive), piece 1 the
// record, further pieces are ignored. Floats are written as the shortest text that reads back
// to the same float, enumerations as integers. While the file does not exist the profile's
// default layout text stands in for it. Loads apply the last line of each key; saves write
// every line once, atomically (a temporary file renamed over the old one), keeping unknown
// keys' lines in place, replacing the saved keys' lines in place and appending new keys in
// profile order. Lines that cannot be read (bad bytes, over 4 KiB, no "~", a record that is
// not valid or holds values outside its enumerations, non-finite or negative sizes) are
// skipped with one warning each; a file that had such lines is kept aside as ".bad" before a
// save replaces it.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/effects_fx_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/routine.hpp"
#include "net/protocol/match_records.hpp"
#include "net/protocol/stream_contract.hpp"

namespace engine {
struct Sprite;
}

namespace quelmark {
class IController;
class ControllerInputPackage;

namespace touch {

class FixedHUDBase;

enum class TemplateHUDObjectTypes : int32_t {
    none = 0,
    ButtonBlank = 1,
    ButtonWithCounter = 2,
    CustomHUDDesign = 3,
    ButtonNoBackground = 4,
};
enum class ButtonTypes : int32_t { none = 0, PopupType = 1, StaticType = 2 };
enum class EditableLevel : int32_t { Scale = 0, Position = 1, Transparency = 2, Deletable = 3 };
enum class ButtonMode : int32_t { none = 0, Play = 1, Edit = 2 };

// The popup members in declaration order.
inline constexpr PopupType kPopupMembers[] = {PopupType::Pickup,       PopupType::Grapple,       PopupType::Fortification,
                                              PopupType::DefuseBomb,   PopupType::DefuseDefuser, PopupType::Revive,
                                              PopupType::OperatorGadgets};
// True when the two flag sets share a bit.
inline bool HasFlag(PopupType a, PopupType b) { return (int32_t(a) & int32_t(b)) != 0; }

// One layout item. Screen positions are in pixels with the origin at the lower left corner;
// W and H are read from the screen at each call.
class CustomHUDItem {
public:
    std::string inputName = "BLANK INPUT";
    std::string SAVE_KEY = "BLANK INPUT";
    std::shared_ptr<engine::Sprite> buttonIcon;
    // The address of the icon's texture (authored items).
    std::string buttonIconTexture;
    bool editSettings = false;
    engine::Vector2 positionDefault{0.5f, 0.5f};
    float positionValueX = 0.5f;
    float positionValueY = 0.5f;
    bool canScale = false;
    float scaleDefault = 0.75f;
    float scaleValue = 0.75f;
    float minScaleValue = 75;
    float maxScaleValue = 500;
    float transparencyDefault = 1;
    float transparencyValue = 1;
    TemplateHUDObjectTypes templateHUDObjectSelected = TemplateHUDObjectTypes::ButtonBlank;
    // The control template spawned for CustomHUDDesign (an asset address).
    std::string customHUDObjectDesign;
    ButtonTypes buttonType = ButtonTypes::StaticType;
    PopupType popupType = PopupType(0);
    bool forceIsToggle = false;
    StreamObjectType supportedControllers = StreamObjectType::Operator;
    std::vector<PlayerSide> supportedPlayerSides{PlayerSide::None, PlayerSide::Attacker, PlayerSide::Defender};
    std::vector<EditableLevel> supportedEditingLevels{EditableLevel::Position, EditableLevel::Scale,
                                                      EditableLevel::Transparency};

    bool Supports(EditableLevel level) const;
    bool ShowsSide(PlayerSide side) const;

    // (positionValueX x W, positionValueY x H).
    engine::Vector2 GetPositionVector() const;
    // Stores p / (W, H); nothing on a screen without size.
    void SetPosition(engine::Vector2 p);
    engine::Vector2 GetPositionRAWVector() const { return {positionValueX, positionValueY}; }
    void SetPositionRAW(engine::Vector2 p) {
        positionValueX = p.x;
        positionValueY = p.y;
    }
    // The edge of the control's square in pixels: (max - min) x scale.
    float GetScaleFloat() const { return (maxScaleValue - minScaleValue) * scaleValue; }
    engine::Vector2 GetScaleVector() const { return {GetScaleFloat(), GetScaleFloat()}; }
    float GetScaleFloatRaw() const { return scaleValue; }
    void SetScale(float s) { scaleValue = s; }
    float GetTransparencyFloat() const { return transparencyValue; }
    void SetTransparency(float a) { transparencyValue = a; }
    void ResetPosition() { SetPositionRAW(positionDefault); }
    void ResetScale() { scaleValue = scaleDefault; }
    void ResetTransparency() { transparencyValue = transparencyDefault; }
    void SetPositionValueAsDefault() { positionDefault = GetPositionRAWVector(); }
};

struct CustomHUDProfile {
    std::string profileName = "Custom Profile";
    std::vector<std::shared_ptr<CustomHUDItem>> itemLists;
};

// The record one line of the layout file carries, members in this order.
struct HUDSaveData {
    float xPosition = 0;
    float yPosition = 0;
    float scale = 0;
    float transparancy = 0;
    int32_t buttonTypes = 0;
    int32_t popupType = 0;
    int32_t templateType = 0;

    static HUDSaveData Of(const CustomHUDItem& item);
    void ApplyTo(CustomHUDItem& item) const;
};

// The record as the file writes it: compact JSON, members in order, floats shortest.
std::string HUDSaveDataJson(const HUDSaveData& data);
// The record of a line's JSON piece; nothing (with `why` set) when it is not a valid record:
// not a JSON object, a member that is not a number, an enumeration value outside its members,
// a non-finite float or a negative scale. Missing members read 0.
std::optional<HUDSaveData> ParseHUDSaveData(std::string_view json, std::string& why);
// Cuts text at every line break ("\r\n", "\r" or "\n"), keeping empty pieces.
std::vector<std::string> SplitLines(std::string_view text);
// Cuts a line at every "~".
std::vector<std::string_view> SplitPieces(std::string_view line);

// The layout data asset: the profile, the control template of each template type, the
// default layout text, and the spawn of a HUD category. Every user of one asset address
// shares one object (Shared), so edits are seen by all of them; the asset lives for the run.
class CustomHUDProfileScriptableObject {
public:
    static constexpr const char* kLayoutFileName = "defaultProfileHUDData.hudProfile";
    static constexpr size_t kMaxLineBytes = 4096;

    std::string currentActiveHUDProfile;
    std::map<TemplateHUDObjectTypes, std::string> templateObjects;
    CustomHUDProfile defaultProfile;
    // The input packages the import reads (asset addresses).
    std::vector<std::string> inputPackage;
    int inputIterator = 0;
    std::vector<engine::Ref<engine::GameObject>> inputs;
    int currentprofileSlot = -1;
    std::string profilePathSlotsArray[3];
    // The address of the default layout text, and the text once loaded.
    std::string textAsset;
    std::optional<std::string> cacheLoad;

    // Reads an authored profile asset:
    //   {"textAsset": "hud/DefaultLayout", "templateObjects": {"ButtonBlank": "hud/controls/ButtonBlank"},
    //    "inputPackage": ["input/Operator"], "items": [{"inputName": "Gadget", ...}, ...]}
    // Items' fields are those of CustomHUDItem (enumerations by member name, positionDefault
    // as [x, y]); the current values start as the defaults unless given. Nullptr (one error
    // naming `source`) for a text that is not such an object.
    static std::shared_ptr<CustomHUDProfileScriptableObject> FromText(const std::string& text,
                                                                      const std::string& source);
    // The asset at the address, loaded once and kept for the run; nullptr after one error.
    static std::shared_ptr<CustomHUDProfileScriptableObject> Shared(const std::string& address);

    // Applies the stored layout (the file, else the default text) to every item with a key.
    void LoadData();
    // The same for one item of the profile; returns it.
    std::shared_ptr<CustomHUDItem> LoadDataItem(const std::shared_ptr<CustomHUDItem>& item);
    // Writes every keyed item's current values to the layout file in one atomic write.
    // False (after one error) when the file could not be written; the old file stays then.
    bool SaveLocalHUD();
    // Writes one item's line (a save of that one record).
    bool GenerateProfile(const std::string& keyName, const HUDSaveData& data);

    void SetProfilePath() { currentActiveHUDProfile = defaultProfile.profileName; }
    static std::string GetProfilePath();
    // The default layout text's lines, loaded on first use and kept; empty after one error
    // when the text cannot be loaded.
    std::vector<std::string> GetParsingLoadData();
    static std::vector<std::string> TextAssetToList(const std::string& text);

    // Rebuilds the profile from the input packages: one ButtonBlank StaticType item per
    // control not ignored in the UI, in package order.
    void ImportInputProfiles();

    // The spawn of one HUD category under parent, one control per run of the frame-delay
    // service. Stopping it (StopSpawn) drops the calls it scheduled and has not run.
    using CompleteFn = std::function<void(std::vector<engine::Ref<engine::GameObject>>, StreamObjectType, ButtonMode)>;
    using InstantiatedFn = std::function<void(engine::GameObject*)>;
    engine::Routine SpawnInputsToListOverFrames(CompleteFn onComplete, InstantiatedFn uiElementInstantiated,
                                                IController* controller, ButtonMode buttonMode,
                                                StreamObjectType currentCategory, PlayerSide currentSide,
                                                engine::Ref<engine::Transform> parent);
    void StopSpawn();
    void InstantiateUIElement(const InstantiatedFn& uiElementInstantiated, const std::shared_ptr<CustomHUDItem>& inputItem,
                              ButtonMode buttonMode, StreamObjectType currentCategory, PlayerSide currentSide,
                              engine::Transform* parent);

    // Writes the layout file's text (tests stop the process there); see ReplaceAtomically.
    static void SetBeforeReplaceHookForTests(std::function<void()> hook);

private:
    struct ReadLines {
        std::vector<std::string> lines;  // the readable lines, in order
        bool damaged = false;            // some lines were skipped
        bool fromFile = false;
    };
    // The stored layout's lines (file, else default text), bad ones skipped and warned.
    ReadLines StoredLines();
    static void ApplyLines(const std::vector<std::string>& lines, CustomHUDItem& item);
    bool WriteRecords(const std::vector<std::pair<std::string, HUDSaveData>>& records);
    std::shared_ptr<bool> spawnAlive_;
};

}  // namespace touch
}  // namespace quelmark
