/*
 * Keeps a player's layout of touch controls and builds the controls from it. A profile asset is
 * parsed from JSON into a list of items; LoadData then lays stored records over them, from the
 * layout file or else from a default text, and saving merges new records into those same lines and
 * replaces the file. Spawning walks the items, schedules one instantiation for each that fits the
 * side, category and spectating state, and waits until all are accounted for. A stored line joins
 * an item's key and its JSON record with '~'.
 */
#include "hud/touch/hud_layout.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/frame_delay_manager.hpp"
#include "core/services/controller_interfaces.hpp"
#include "engine/application.hpp"
#include "engine/asset_text.hpp"
#include "engine/assets.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "hud/input/controller_input_manager.hpp"
#include "hud/input/input_control.hpp"
#include "hud/touch/on_screen_button.hpp"

namespace quelmark::touch {

// ---------------------------------------------------------------- CustomHUDItem

bool CustomHUDItem::Supports(EditableLevel level) const {
    return std::find(supportedEditingLevels.begin(), supportedEditingLevels.end(), level) != supportedEditingLevels.end();
}

// An item that lists no side is shown to none, and PlayerSide::None is a side of its own that has
// to be listed like the others.
bool CustomHUDItem::ShowsSide(PlayerSide side) const {
    return std::find(supportedPlayerSides.begin(), supportedPlayerSides.end(), side) != supportedPlayerSides.end();
}

// The stored values are fractions of the screen, so a layout keeps its proportions on another
// resolution: 0.25 on a width of 1920 gives 480.
engine::Vector2 CustomHUDItem::GetPositionVector() const {
    const engine::Resolution r = engine::Screen::currentResolution();
    return {positionValueX * float(r.width), positionValueY * float(r.height)};
}

void CustomHUDItem::SetPosition(engine::Vector2 p) {
    const engine::Resolution r = engine::Screen::currentResolution();
    // Without a usable resolution the division has no meaning, so the old fractions stay.
    if (r.width <= 0 || r.height <= 0) return;
    positionValueX = p.x / float(r.width);
    positionValueY = p.y / float(r.height);
}

// ---------------------------------------------------------------- the record

HUDSaveData HUDSaveData::Of(const CustomHUDItem& item) {
    // The values go in by position, so their order has to follow the members of HUDSaveData.
    return {item.positionValueX,          item.positionValueY,       item.scaleValue,
            item.transparencyValue,       int32_t(item.buttonType),  int32_t(item.popupType),
            int32_t(item.templateHUDObjectSelected)};
}

// Every field is written, including those the parsed JSON left out, which then carry the defaults
// of HUDSaveData. The casts do no checking; for stored records ParseHUDSaveData has limited the
// numbers beforehand.
void HUDSaveData::ApplyTo(CustomHUDItem& item) const {
    item.positionValueX = xPosition;
    item.positionValueY = yPosition;
    item.scaleValue = scale;
    item.transparencyValue = transparancy;
    item.buttonType = ButtonTypes(buttonTypes);
    item.popupType = PopupType(popupType);
    item.templateHUDObjectSelected = TemplateHUDObjectTypes(templateType);
}

namespace {

// The bits a stored popupType may hold; 16 is not among them. Combinations pass, for example 5 as
// 1 | 4.
constexpr int32_t kPopupMask = 1 | 2 | 4 | 8 | 32 | 64 | 128;

// to_chars writes the shortest text that reads back as the same float and ignores the locale, so
// the decimal sign is a point under any language setting.
void AppendFloat(std::string& out, float v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// 16 characters are enough: the longest int32_t, -2147483648, takes 11.
void AppendInt(std::string& out, int32_t v) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// n is the number of continuation bytes the lead byte calls for. For the bytes C3 A9 it is 1, A9
// has the top bits 10, and i moves on by 2. A stray continuation byte, C0, C1 or anything above F4
// cannot lead and ends the check.
bool ValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        if (c < 0x80)
            n = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            n = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 3;
        else
            return false;
        // A sequence cut off by the end of the text is refused before the loop would read past it.
        if (n > 0 && i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

// find returns npos for a line without '~', and substr then yields the whole line as the key.
std::string_view KeyOf(std::string_view line) { return line.substr(0, line.find('~')); }

std::string LineOf(const std::string& key, const HUDSaveData& data) { return key + "~" + HUDSaveDataJson(data); }

// A function-local static, returned by reference so that the setter can assign it; it is an empty
// function until then.
std::function<void()>& BeforeReplaceHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

// The fields come in a fixed order. Their names, with the spelling "transparancy", are part of the
// stored format and have to match those ParseHUDSaveData looks up.
std::string HUDSaveDataJson(const HUDSaveData& d) {
    std::string out;
    out.reserve(128);
    out += "{\"xPosition\":";
    AppendFloat(out, d.xPosition);
    out += ",\"yPosition\":";
    AppendFloat(out, d.yPosition);
    out += ",\"scale\":";
    AppendFloat(out, d.scale);
    out += ",\"transparancy\":";
    AppendFloat(out, d.transparancy);
    out += ",\"buttonTypes\":";
    AppendInt(out, d.buttonTypes);
    out += ",\"popupType\":";
    AppendInt(out, d.popupType);
    out += ",\"templateType\":";
    AppendInt(out, d.templateType);
    out += '}';
    return out;
}

std::optional<HUDSaveData> ParseHUDSaveData(std::string_view json, std::string& why) {
    // The last argument turns exceptions off; bad input comes back as a discarded value instead.
    nlohmann::json j = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (j.is_discarded()) {
        why = "not valid JSON";
        return std::nullopt;
    }
    if (!j.is_object()) {
        why = "not a JSON object";
        return std::nullopt;
    }
    // Starts from the struct's defaults: a missing key is not an error and leaves its default, and
    // unknown keys are ignored.
    HUDSaveData d;
    auto readFloat = [&](const char* name, float& out) {
        auto it = j.find(name);
        if (it == j.end()) return true;
        if (!it->is_number()) {
            why = std::string(name) + " is not a number";
            return false;
        }
        out = static_cast<float>(it->get<double>());
        // Checked after narrowing, because 1e39 is finite as a double but not as a float.
        if (!std::isfinite(out)) {
            why = std::string(name) + " is not finite";
            return false;
        }
        return true;
    };
    auto readInt = [&](const char* name, int32_t& out) {
        auto it = j.find(name);
        if (it == j.end()) return true;
        // 1.0 is refused here, since the library keeps it as a floating-point number.
        if (!it->is_number_integer()) {
            why = std::string(name) + " is not an integer";
            return false;
        }
        // Read in 64 bits so that 3000000000 is caught by the range test instead of wrapping into
        // an int32_t.
        int64_t v = it->get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) {
            why = std::string(name) + " is out of range";
            return false;
        }
        out = static_cast<int32_t>(v);
        return true;
    };
    // The chain stops at the first failure, so why names that field.
    if (!readFloat("xPosition", d.xPosition) || !readFloat("yPosition", d.yPosition) || !readFloat("scale", d.scale) ||
        !readFloat("transparancy", d.transparancy) || !readInt("buttonTypes", d.buttonTypes) ||
        !readInt("popupType", d.popupType) || !readInt("templateType", d.templateType))
        return std::nullopt;
    // From here on the values have the right kind and only their ranges are tested, which matters
    // because ApplyTo casts three of them to enums unchecked. A scale of 0 passes.
    if (d.scale < 0) {
        why = "scale is negative";
        return std::nullopt;
    }
    if (d.buttonTypes < 0 || d.buttonTypes > 2) {
        why = "buttonTypes is not a button type";
        return std::nullopt;
    }
    if (d.templateType < 0 || d.templateType > 4) {
        why = "templateType is not a template type";
        return std::nullopt;
    }
    // One bit outside the mask is enough to refuse the value: 16 & ~kPopupMask is 16, while 5
    // leaves 0.
    if (d.popupType < 0 || (d.popupType & ~kPopupMask) != 0) {
        why = "popupType is not a popup type";
        return std::nullopt;
    }
    return d;
}

// Takes "\n", "\r" and "\r\n" as line ends. "a\r\nb\n" gives "a", "b" and an empty last line, and
// empty text gives one empty line, so callers have to expect blanks.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        out.emplace_back(text.substr(start, i - start));
        // Steps over the second half of "\r\n", which would otherwise add an empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    out.emplace_back(text.substr(start));
    return out;
}

// There is at least one piece even for an empty line, so callers read pieces[0] without a test.
// The pieces are views into line and are valid only while its text lives.
std::vector<std::string_view> SplitPieces(std::string_view line) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        size_t t = line.find('~', start);
        out.push_back(line.substr(start, t == std::string_view::npos ? std::string_view::npos : t - start));
        if (t == std::string_view::npos) return out;
        start = t + 1;
    }
}

// ---------------------------------------------------------------- the asset

namespace {

// A number is cast as it stands, while a text has to match a listed name exactly, case included.
// out is written only on success.
template <class E>
bool EnumByName(const nlohmann::json& v, std::initializer_list<std::pair<const char*, E>> members, E& out) {
    if (v.is_number_integer()) {
        out = E(v.get<int32_t>());
        return true;
    }
    if (!v.is_string()) return false;
    for (const auto& [name, value] : members)
        if (v.get<std::string>() == name) {
            out = value;
            return true;
        }
    return false;
}

// These tables hold the spellings that assets may use. At namespace scope each list's backing
// array lives as long as the program, so passing a list by value copies no entries. This one
// serves both an item's template field and the keys of templateObjects.
const std::initializer_list<std::pair<const char*, TemplateHUDObjectTypes>> kTemplates = {
    {"none", TemplateHUDObjectTypes::none},
    {"ButtonBlank", TemplateHUDObjectTypes::ButtonBlank},
    {"ButtonWithCounter", TemplateHUDObjectTypes::ButtonWithCounter},
    {"CustomHUDDesign", TemplateHUDObjectTypes::CustomHUDDesign},
    {"ButtonNoBackground", TemplateHUDObjectTypes::ButtonNoBackground}};
const std::initializer_list<std::pair<const char*, ButtonTypes>> kButtonTypes = {
    {"none", ButtonTypes::none}, {"PopupType", ButtonTypes::PopupType}, {"StaticType", ButtonTypes::StaticType}};
const std::initializer_list<std::pair<const char*, PopupType>> kPopups = {
    {"Pickup", PopupType::Pickup},
    {"Grapple", PopupType::Grapple},
    {"Fortification", PopupType::Fortification},
    {"DefuseBomb", PopupType::DefuseBomb},
    {"DefuseDefuser", PopupType::DefuseDefuser},
    {"Revive", PopupType::Revive},
    {"OperatorGadgets", PopupType::OperatorGadgets}};
const std::initializer_list<std::pair<const char*, StreamObjectType>> kKinds = {
    {"NotBuildIn", StreamObjectType::NotBuildIn},         {"Operator", StreamObjectType::Operator},
    {"AmmoPickup", StreamObjectType::AmmoPickup},         {"Throwable", StreamObjectType::Throwable},
    {"Drone", StreamObjectType::Drone},                   {"CCTV", StreamObjectType::CCTV},
    {"SpectateCamera", StreamObjectType::SpectateCamera}, {"DeathCamera", StreamObjectType::DeathCamera}};
const std::initializer_list<std::pair<const char*, PlayerSide>> kSides = {
    {"None", PlayerSide::None}, {"Attacker", PlayerSide::Attacker}, {"Defender", PlayerSide::Defender}};
const std::initializer_list<std::pair<const char*, EditableLevel>> kLevels = {
    {"Scale", EditableLevel::Scale},
    {"Position", EditableLevel::Position},
    {"Transparency", EditableLevel::Transparency},
    {"Deletable", EditableLevel::Deletable}};

// One authored item; false with `why` set on a field of the wrong kind.
bool ReadItem(const nlohmann::json& j, CustomHUDItem& item, std::string& why) {
    if (!j.is_object()) {
        why = "an item is not an object";
        return false;
    }
    // The readers below share one scheme: a missing key leaves out as it is and counts as success,
    // and a wrong kind uses the comma operator to set why and return false.
    auto str = [&](const char* name, std::string& out) {
        if (auto it = j.find(name); it != j.end()) {
            if (!it->is_string()) return why = std::string(name) + " is not a text", false;
            out = it->get<std::string>();
        }
        return true;
    };
    auto num = [&](const char* name, float& out) {
        if (auto it = j.find(name); it != j.end()) {
            if (!it->is_number()) return why = std::string(name) + " is not a number", false;
            out = it->get<float>();
        }
        return true;
    };
    auto flag = [&](const char* name, bool& out) {
        if (auto it = j.find(name); it != j.end()) {
            if (!it->is_boolean()) return why = std::string(name) + " is not true or false", false;
            out = it->get<bool>();
        }
        return true;
    };
    auto en = [&](const char* name, auto members, auto& out) {
        if (auto it = j.find(name); it != j.end() && !EnumByName(*it, members, out))
            return why = std::string(name) + " is not a member", false;
        return true;
    };
    auto list = [&](const char* name, auto members, auto& out) {
        auto it = j.find(name);
        if (it == j.end()) return true;
        if (!it->is_array()) return why = std::string(name) + " is not a list", false;
        // An authored list replaces the item's own entries instead of adding to them, so an empty
        // list clears them.
        out.clear();
        for (const auto& v : *it) {
            typename std::remove_reference_t<decltype(out)>::value_type e{};
            if (!EnumByName(v, members, e)) return why = std::string(name) + " holds a value that is not a member", false;
            out.push_back(e);
        }
        return true;
    };
    if (!str("inputName", item.inputName)) return false;
    // The save key follows the input name unless the next step finds one of its own.
    item.SAVE_KEY = item.inputName;
    if (!str("SAVE_KEY", item.SAVE_KEY) || !str("buttonIcon", item.buttonIconTexture) ||
        !str("customHUDObjectDesign", item.customHUDObjectDesign) || !flag("editSettings", item.editSettings) ||
        !flag("canScale", item.canScale) || !flag("forceIsToggle", item.forceIsToggle) ||
        !num("scaleDefault", item.scaleDefault) || !num("minScaleValue", item.minScaleValue) ||
        !num("maxScaleValue", item.maxScaleValue) || !num("transparencyDefault", item.transparencyDefault) ||
        !en("templateHUDObjectSelected", kTemplates, item.templateHUDObjectSelected) ||
        !en("buttonType", kButtonTypes, item.buttonType) || !en("popupType", kPopups, item.popupType) ||
        !en("supportedControllers", kKinds, item.supportedControllers) ||
        !list("supportedPlayerSides", kSides, item.supportedPlayerSides) ||
        !list("supportedEditingLevels", kLevels, item.supportedEditingLevels))
        return false;
    if (auto it = j.find("positionDefault"); it != j.end()) {
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
            return why = "positionDefault is not [x, y]", false;
        item.positionDefault = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    }
    // At this point the defaults have been read and the current values have not. The resets belong
    // between the two, so that an authored position, scaleValue or transparencyValue has the last
    // word over them.
    item.ResetPosition();
    item.ResetScale();
    item.ResetTransparency();
    // Taken from the item after the reset, so a coordinate whose key is missing keeps that value.
    float x = item.positionValueX, y = item.positionValueY;
    if (!num("positionValueX", x) || !num("positionValueY", y) || !num("scaleValue", item.scaleValue) ||
        !num("transparencyValue", item.transparencyValue))
        return false;
    item.positionValueX = x;
    item.positionValueY = y;
    return true;
}

}  // namespace

std::shared_ptr<CustomHUDProfileScriptableObject> CustomHUDProfileScriptableObject::FromText(const std::string& text,
                                                                                          const std::string& source) {
    nlohmann::json j;
    if (!engine::asset_text::Parse(text, source, j)) return nullptr;
    std::string why;
    // Logs and gives null, so that each check can fail in one statement.
    auto fail = [&](const std::string& w) {
        engine::Debug::LogErrorf("{}: not a HUD profile ({})", source, w);
        return nullptr;
    };
    if (!j.is_object()) return fail("not an object");
    auto asset = std::make_shared<CustomHUDProfileScriptableObject>();
    // A textAsset or profileName of the wrong kind is passed over, as are non-text entries of
    // inputPackage; errors in templateObjects or items reject the whole profile.
    if (auto it = j.find("textAsset"); it != j.end() && it->is_string()) asset->textAsset = it->get<std::string>();
    if (auto it = j.find("profileName"); it != j.end() && it->is_string())
        asset->defaultProfile.profileName = it->get<std::string>();
    if (auto it = j.find("templateObjects"); it != j.end()) {
        if (!it->is_object()) return fail("templateObjects is not an object");
        for (const auto& [name, address] : it->items()) {
            TemplateHUDObjectTypes t{};
            // The key is wrapped as a JSON text so that the lookup used for values serves here
            // too. A key "1" is therefore compared as a name and not taken as a number.
            if (!EnumByName(nlohmann::json(name), kTemplates, t) || !address.is_string())
                return fail("templateObjects entry '" + name + "'");
            asset->templateObjects[t] = address.get<std::string>();
        }
    }
    if (auto it = j.find("inputPackage"); it != j.end() && it->is_array())
        for (const auto& p : *it)
            if (p.is_string()) asset->inputPackage.push_back(p.get<std::string>());
    if (auto it = j.find("items"); it != j.end()) {
        if (!it->is_array()) return fail("items is not a list");
        for (const auto& v : *it) {
            auto item = std::make_shared<CustomHUDItem>();
            // The count of items read so far is the zero-based index of the failing one.
            if (!ReadItem(v, *item, why)) return fail("item " + std::to_string(asset->defaultProfile.itemLists.size()) + ": " + why);
            asset->defaultProfile.itemLists.push_back(std::move(item));
        }
    }
    asset->SetProfilePath();
    return asset;
}

// Callers with the same address get the same object, so a change to its items is seen by all of
// them. A failed load is not kept and is tried again on the next call.
std::shared_ptr<CustomHUDProfileScriptableObject> CustomHUDProfileScriptableObject::Shared(const std::string& address) {
    static std::map<std::string, std::shared_ptr<CustomHUDProfileScriptableObject>> kept;
    if (auto it = kept.find(address); it != kept.end()) return it->second;
    engine::asset_text::RegisterLoaderOnce<CustomHUDProfileScriptableObject>("hudProfile", "a HUD profile");
    auto asset = engine::LoadAssetNow<CustomHUDProfileScriptableObject>(address);
    if (asset) kept[address] = asset;
    return asset;
}

std::string CustomHUDProfileScriptableObject::GetProfilePath() {
    return engine::Application::persistentDataPath() + "/" + kLayoutFileName;
}

// Splits at '\n' alone and keeps a '\r' at the end of a line, unlike SplitLines: "a\r\nb" gives
// "a\r" and "b".
std::vector<std::string> CustomHUDProfileScriptableObject::TextAssetToList(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = text.find('\n', start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

std::vector<std::string> CustomHUDProfileScriptableObject::GetParsingLoadData() {
    // The text is loaded once. A failure is cached as empty text, so the error is logged a single
    // time and later calls yield one blank line, which StoredLines skips.
    if (!cacheLoad) {
        std::shared_ptr<engine::TextAsset> loaded;
        if (!textAsset.empty()) loaded = engine::LoadAssetNow<engine::TextAsset>(textAsset);
        if (!loaded)
            engine::Debug::LogErrorf("The default HUD layout text '{}' cannot be loaded; the controls keep their authored values",
                                     textAsset);
        cacheLoad = loaded ? loaded->text : std::string();
    }
    return SplitLines(*cacheLoad);
}

CustomHUDProfileScriptableObject::ReadLines CustomHUDProfileScriptableObject::StoredLines() {
    ReadLines out;
    const std::string path = GetProfilePath();
    std::error_code ec;
    std::vector<std::string> raw;
    // The overload with an error code keeps a failed lookup from throwing; it then counts as no
    // file.
    if (std::filesystem::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            raw = SplitLines(text);
            // Set even for an empty file, which therefore counts as a layout without records and
            // does not bring the default text back.
            out.fromFile = true;
        } else {
            engine::Debug::LogErrorf("The HUD layout file '{}' cannot be read; the default layout is used", path);
        }
    }
    if (!out.fromFile) raw = GetParsingLoadData();
    // The index runs over the raw lines, blanks included, so that i + 1 in the warning is the
    // line's number in the source text.
    for (size_t i = 0; i < raw.size(); ++i) {
        const std::string& line = raw[i];
        if (line.empty()) continue;
        const char* why = nullptr;
        // Length is tested first, so an overlong line is not scanned any further.
        if (line.size() > kMaxLineBytes)
            why = "is longer than 4 KiB";
        else if (!ValidUtf8(line))
            why = "is not UTF-8 text";
        else if (line.find('~') == std::string::npos)
            why = "has no '~'";
        if (why) {
            engine::Debug::LogWarningf("HUD layout {} line {} {}; skipped", out.fromFile ? path : textAsset, i + 1, why);
            // Remembered for WriteRecords, which moves a damaged file aside before it writes a new
            // one.
            out.damaged = true;
            continue;
        }
        out.lines.push_back(line);
    }
    // The records of the profile's keys must be readable.
    std::vector<std::string> kept;
    kept.reserve(out.lines.size());
    for (size_t i = 0; i < out.lines.size(); ++i) {
        const std::string& line = out.lines[i];
        auto pieces = SplitPieces(line);
        // Lines whose key no item has are kept without a look at their JSON, so a later save
        // carries them along.
        bool known = false;
        for (const auto& item : defaultProfile.itemLists)
            if (!item->SAVE_KEY.empty() && item->SAVE_KEY == pieces[0]) known = true;
        // An empty record or "{}" means that nothing is stored and is no damage; ApplyLines passes
        // over it too.
        if (known && pieces.size() > 1 && !pieces[1].empty() && pieces[1] != "{}") {
            std::string why;
            if (!ParseHUDSaveData(pieces[1], why)) {
                engine::Debug::LogWarningf("HUD layout line of '{}' {}; skipped", std::string(pieces[0]), why);
                out.damaged = true;
                continue;
            }
        }
        kept.push_back(line);
    }
    out.lines = std::move(kept);
    return out;
}

// Matching lines are applied in order, and as each writes all fields, the last one wins for a key
// that occurs twice. An item without a stored record keeps its values.
void CustomHUDProfileScriptableObject::ApplyLines(const std::vector<std::string>& lines, CustomHUDItem& item) {
    if (item.SAVE_KEY.empty()) return;
    for (const std::string& line : lines) {
        auto pieces = SplitPieces(line);
        if (pieces[0] != item.SAVE_KEY || pieces.size() < 2 || pieces[1].empty() || pieces[1] == "{}") continue;
        // The reason is not logged here, since StoredLines has already reported and dropped
        // unreadable records of the profile's own keys.
        std::string why;
        if (auto d = ParseHUDSaveData(pieces[1], why)) d->ApplyTo(item);
    }
}

// One read of the stored lines serves all items.
void CustomHUDProfileScriptableObject::LoadData() {
    ReadLines read = StoredLines();
    for (const auto& item : defaultProfile.itemLists) ApplyLines(read.lines, *item);
}

// Reads the stored lines anew for a single item and changes it in place; the returned pointer is
// the one passed in, null included.
std::shared_ptr<CustomHUDItem> CustomHUDProfileScriptableObject::LoadDataItem(const std::shared_ptr<CustomHUDItem>& item) {
    if (!item) return item;
    ReadLines read = StoredLines();
    ApplyLines(read.lines, *item);
    return item;
}

// Reads, merges and writes back, so records of other keys survive a save of one. Without a file
// the lines come from the default text, and the first save therefore stores that layout together
// with the new records.
bool CustomHUDProfileScriptableObject::WriteRecords(const std::vector<std::pair<std::string, HUDSaveData>>& records) {
    ReadLines read = StoredLines();
    const std::string path = GetProfilePath();
    std::vector<std::string> lines = std::move(read.lines);
    for (const auto& [key, data] : records) {
        const std::string line = LineOf(key, data);
        bool matched = false;
        // All old lines with the key are replaced, not just the first, because on loading the last
        // one would win. The new line also drops anything that stood after a second '~'.
        for (std::string& old : lines)
            if (KeyOf(old) == key) {
                old = line;
                matched = true;
            }
        if (!matched) lines.push_back(line);
    }
    std::string text;
    for (const std::string& l : lines) (text += l) += '\n';
    std::string error;
    // Lines skipped in reading are not in the new text, so the old file is moved away before the
    // new one takes its place. Damage in the default text needs no such step. If the move fails,
    // the error is logged and the save goes on.
    if (read.damaged && read.fromFile) {
        if (engine::files::MoveAside(path, error, true).empty())
            engine::Debug::LogErrorf("The damaged HUD layout file '{}' cannot be kept aside: {}", path, error);
    }
    std::error_code ec;
    // The folder has to exist before a file can be put there; ec keeps a failure from throwing.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!engine::files::ReplaceAtomically(path, text, error, BeforeReplaceHook())) {
        engine::Debug::LogErrorf("The HUD layout cannot be saved to '{}': {}", path, error);
        return false;
    }
    return true;
}

bool CustomHUDProfileScriptableObject::SaveLocalHUD() {
    std::vector<std::pair<std::string, HUDSaveData>> records;
    records.reserve(defaultProfile.itemLists.size());
    // An item without a key is left out, because ApplyLines could not find its record again.
    for (const auto& item : defaultProfile.itemLists)
        if (!item->SAVE_KEY.empty()) records.emplace_back(item->SAVE_KEY, HUDSaveData::Of(*item));
    return WriteRecords(records);
}

bool CustomHUDProfileScriptableObject::GenerateProfile(const std::string& keyName, const HUDSaveData& data) {
    // An empty key would write a line that no item can claim.
    if (keyName.empty()) return false;
    return WriteRecords({{keyName, data}});
}

void CustomHUDProfileScriptableObject::SetBeforeReplaceHookForTests(std::function<void()> hook) {
    BeforeReplaceHook() = std::move(hook);
}

// Builds the profile afresh: the previous items and the profile name are gone even when no package
// loads.
void CustomHUDProfileScriptableObject::ImportInputProfiles() {
    defaultProfile = CustomHUDProfile{};
    for (const std::string& address : inputPackage) {
        auto package = ControllerInputPackage::Load(address);
        if (!package) continue;
        for (const auto& control : package->controls) {
            if (!control || control->ignoreInUI) continue;
            auto item = std::make_shared<CustomHUDItem>();
            // Each item is saved under its input name and below takes the category of its package,
            // which spawning compares with the current one.
            item->inputName = item->SAVE_KEY = control->inputName;
            item->templateHUDObjectSelected = TemplateHUDObjectTypes::ButtonBlank;
            item->buttonType = ButtonTypes::StaticType;
            item->supportedControllers = package->categtoryType;
            defaultProfile.itemLists.push_back(std::move(item));
        }
    }
}

// ---------------------------------------------------------------- spawning

void CustomHUDProfileScriptableObject::StopSpawn() {
    // The flag is shared with the scheduled calls and the waiting routine. Setting it to false
    // makes the calls return at once and the routine end without onComplete; the reset afterwards
    // only lets go of this object's hold.
    if (spawnAlive_) *spawnAlive_ = false;
    spawnAlive_.reset();
}

engine::Routine CustomHUDProfileScriptableObject::SpawnInputsToListOverFrames(
    CompleteFn onComplete, InstantiatedFn uiElementInstantiated, IController* controller, ButtonMode buttonMode,
    StreamObjectType currentCategory, PlayerSide currentSide, engine::Ref<engine::Transform> parent) {
    // An earlier run counts in the same inputIterator and fills the same inputs, so it has to be
    // stopped before both are reset.
    StopSpawn();
    auto alive = std::make_shared<bool>(true);
    spawnAlive_ = alive;
    inputIterator = 0;
    inputs.clear();
    // A copy of the list, so that the number waited for stays the same if the profile changes
    // during the spawn. The items themselves are shared.
    const std::vector<std::shared_ptr<CustomHUDItem>> items = defaultProfile.itemLists;
    const bool spectating = controller && controller->spectatingObject();
    // Counts only the items that will be spawned. With five items of which the second and fourth
    // are skipped, the others get the delays 0, 1 and 2.
    int32_t scheduled = 0;
    for (const auto& item : items) {
        bool skip = false;
        if (spectating) {
            // While spectating only the named inputs remain, and these still have to pass the side
            // and category tests.
            const auto& shown = controller->buttonsToShowWhileSpectating();
            skip = std::find(shown.begin(), shown.end(), item->inputName) == shown.end();
        }
        if (!item->ShowsSide(currentSide)) skip = true;
        // NotBuildIn on an item means that it fits any category.
        if (item->supportedControllers != StreamObjectType::NotBuildIn && item->supportedControllers != currentCategory)
            skip = true;
        if (skip) {
            // Skipped items count too: the wait below ends when inputIterator reaches the number
            // of all items.
            ++inputIterator;
            continue;
        }
        // The call holds its own copy of alive, so a later run with a new flag cannot revive it.
        // parent is captured as a Ref and resolved only when the call runs, where null means that
        // nothing is built.
        FrameDelayManager::DelayMethod(
            [this, alive, item, uiElementInstantiated, buttonMode, currentCategory, currentSide, parent] {
                if (!*alive) return;
                InstantiateUIElement(uiElementInstantiated, item, buttonMode, currentCategory, currentSide, parent.get());
            },
            scheduled++);
    }
    while (*alive && inputIterator < int(items.size())) co_await engine::NextFrame{};
    if (!*alive) co_return;
    if (spawnAlive_ == alive) spawnAlive_.reset();
    // With no items to wait for, this runs without a frame in between and passes an empty list.
    if (onComplete) onComplete(inputs, currentCategory, buttonMode);
}

void CustomHUDProfileScriptableObject::InstantiateUIElement(const InstantiatedFn& uiElementInstantiated,
                                                            const std::shared_ptr<CustomHUDItem>& inputItem,
                                                            ButtonMode buttonMode, StreamObjectType currentCategory,
                                                            PlayerSide currentSide, engine::Transform* parent) {
    (void)currentCategory, (void)currentSide;
    // The destructor adds one on every way out, early returns included. A missed count would keep
    // the spawning routine waiting for ever.
    struct Count {
        int& n;
        ~Count() { ++n; }
    } count{inputIterator};
    if (!inputItem || !parent) return;
    HUDControlOwner* owner = parent->gameObject().GetComponentInParent<HUDControlOwner>(true);

    engine::GameObject* go = nullptr;
    FixedHUDBase* control = nullptr;
    const TemplateHUDObjectTypes kind = inputItem->templateHUDObjectSelected;
    if (kind == TemplateHUDObjectTypes::none) return;
    std::string address;
    // A custom design brings its own address; the other kinds share the profile's address for
    // their type.
    if (kind == TemplateHUDObjectTypes::CustomHUDDesign) {
        address = inputItem->customHUDObjectDesign;
    } else if (auto it = templateObjects.find(kind); it != templateObjects.end()) {
        address = it->second;
    }
    if (address.empty()) {
        engine::Debug::LogErrorf("The HUD control '{}' has no template of type {}; not shown", inputItem->inputName, int(kind));
        return;
    }
    go = SpawnControlTemplate(address, parent);
    if (!go) return;
    control = go->GetComponent<FixedHUDBase>();
    // The control may sit below the template's root, and true includes inactive children. An
    // object without a control still goes to the callback and into inputs, but gets no layout
    // values.
    if (!control) control = go->GetComponentInChildren<FixedHUDBase>(true);
    if (control) {
        // The control and the profile hold the same item, so a change made through one is seen in
        // the other.
        control->buttonHUDMatchObject = inputItem;
        control->buttonMode = buttonMode;
        if (kind != TemplateHUDObjectTypes::CustomHUDDesign) {
            // The item's own icon when it names one that loads; otherwise the template's glyph
            // stays (an icon Image without a sprite would draw a solid square).
            if (auto* button = dynamic_cast<FixedOnScreenButton*>(control); button && button->buttonIcon) {
                // The sprite is kept on the item after the first load, so later spawns reuse it.
                if (!inputItem->buttonIcon && !inputItem->buttonIconTexture.empty())
                    inputItem->buttonIcon = TextureSprite(engine::AssetReference{inputItem->buttonIconTexture});
                if (inputItem->buttonIcon) {
                    button->buttonIcon->sprite = inputItem->buttonIcon;
                    button->buttonIcon->SetAllDirty();
                }
            }
        }
        // The owner is found by the type HUDControlOwner and held as a Component, hence the cast;
        // no owner gives an empty reference.
        control->owner = engine::Ref<engine::Component>(dynamic_cast<engine::Component*>(owner));
        // Only the levels an item lists are applied; for the rest the template's own values stand.
        if (inputItem->Supports(EditableLevel::Position)) {
            engine::Vector2 p = inputItem->GetPositionVector();
            PlaceAtScreenPoint(*go, p);
        }
        if (inputItem->Supports(EditableLevel::Scale)) control->thisComp().SetSizeDelta(inputItem->GetScaleVector());
        if (inputItem->Supports(EditableLevel::Transparency)) control->UpdateAlphaValues(inputItem->transparencyValue);
    }
    // The callback gets the object before it joins inputs and before a popup is switched off.
    if (uiElementInstantiated) uiElementInstantiated(go);
    inputs.emplace_back(go);
    // In play a popup starts switched off, while in other modes it stays as spawned. Without a
    // control the object itself is deactivated.
    if (buttonMode == ButtonMode::Play && inputItem->buttonType == ButtonTypes::PopupType) {
        if (control)
            control->ChangeButtonState(false);
        else
            go->SetActive(false);
    }
}

}  // namespace quelmark::touch
