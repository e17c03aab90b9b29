/*
 * Turns JSON input packages into control objects and runs the list of controls that are active.
 * Parse skips a malformed control and keeps the rest, and Load caches each parsed package by
 * address. The manager's list holds plain pointers it does not delete, so a control must outlive
 * its registration. Names are unique within the list: a control is initialised when it joins,
 * found by name for updates, and deinitialised just before it leaves. UpdateInput then drives the
 * list in the way the platform calls for.
 */
#include "hud/input/controller_input_manager.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "core/platform_handler.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "net/protocol/stream_contract.hpp"

namespace quelmark {

// ---- packages

namespace {

using nlohmann::json;

// A missing "keyCode" is accepted and leaves out as the caller set it. False means that the key is
// unusable and the whole control should be dropped.
bool ReadKey(const json& j, std::string_view source, std::string_view control, engine::KeyCode& out) {
    if (!j.contains("keyCode")) return true;
    const json& k = j["keyCode"];
    if (!k.is_string()) {
        engine::Debug::LogErrorf("{}: the key code of \"{}\" is not a key name; skipped", source, control);
        return false;
    }
    out = engine::KeyCodeFromName(k.get<std::string>());
    // The name lookup gives None for unknown names as well, so the text itself decides: "None" is
    // a valid choice of no key, while a misspelt name is an error.
    if (out == engine::KeyCode::None && k.get<std::string>() != "None") {
        engine::Debug::LogErrorf("{}: \"{}\" names the unknown key \"{}\"; skipped", source, control,
                                 k.get<std::string>());
        return false;
    }
    return true;
}

// A missing "value" leaves the caller's default, which is 0 for axis keys. A value that is not a
// number or does not come out finite is refused, so that it cannot spread through the axis sums.
bool ReadValue(const json& j, float& out) {
    if (!j.contains("value")) return true;
    if (!j["value"].is_number()) return false;
    out = j["value"].get<float>();
    return std::isfinite(out);
}

// Returns null for anything unusable, after logging the reason with the source, so the caller only
// has to skip it. The index serves the message for a control that has no name to show.
std::unique_ptr<InputControl> ReadControl(const json& j, std::string_view source, size_t index) {
    if (!j.is_object() || !j.contains("inputName") || !j["inputName"].is_string() ||
        j["inputName"].get<std::string>().empty()) {
        engine::Debug::LogErrorf("{}: control {} has no name; skipped", source, index);
        return nullptr;
    }
    const std::string name = j["inputName"].get<std::string>();
    const std::string type = j.contains("type") && j["type"].is_string() ? j["type"].get<std::string>() : "";
    std::unique_ptr<InputControl> out;
    if (type == "Button") {
        auto b = std::make_unique<InputControlButton>();
        if (!ReadKey(j, source, name, b->keyCode)) return nullptr;
        // Only a literal true selects CheckKey; a missing or differently typed entry keeps the
        // control's default listener type.
        if (j.contains("checkKey") && j["checkKey"].is_boolean() && j["checkKey"].get<bool>())
            b->type = KeyInputListenerType::CheckKey;
        out = std::move(b);
    } else if (type == "Axis1D" || type == "Axis3D") {
        // An axis without "keys" is accepted and simply has none, whereas an entry that is not a
        // list rejects the control.
        const json keys = j.contains("keys") ? j["keys"] : json::array();
        if (!keys.is_array()) {
            engine::Debug::LogErrorf("{}: the keys of \"{}\" are not a list; skipped", source, name);
            return nullptr;
        }
        // Both kinds are prepared so that one loop can read the keys; only the one that matches
        // the type is filled and handed on.
        auto a1 = std::make_unique<InputControlAxis1D>();
        auto a3 = std::make_unique<InputControlAxis3D>();
        for (const json& k : keys) {
            engine::KeyCode code = engine::KeyCode::None;
            float value = 0;
            // One bad key rejects the whole axis instead of leaving it lopsided, for example able
            // to move right but not left.
            if (!k.is_object() || !ReadKey(k, source, name, code) || !ReadValue(k, value)) {
                engine::Debug::LogErrorf("{}: a key of \"{}\" is malformed; skipped", source, name);
                return nullptr;
            }
            if (type == "Axis1D") {
                a1->keys.push_back({code, value, false});
                continue;
            }
            const std::string axis = k.contains("axis") && k["axis"].is_string() ? k["axis"].get<std::string>() : "";
            if (axis != "x" && axis != "y") {
                engine::Debug::LogErrorf("{}: a key of \"{}\" has no axis \"x\" or \"y\"; skipped", source, name);
                return nullptr;
            }
            a3->keys.push_back({code, axis == "x" ? AxisForKey::x : AxisForKey::y, value, false});
        }
        if (type == "Axis1D")
            out = std::move(a1);
        else
            out = std::move(a3);
    } else if (type == "MouseDelta") {
        auto d = std::make_unique<InputControlMouseDelta>();
        d->usePrimaryTouch = j.contains("usePrimaryTouch") && j["usePrimaryTouch"].is_boolean() &&
                             j["usePrimaryTouch"].get<bool>();
        out = std::move(d);
    } else {
        engine::Debug::LogErrorf("{}: \"{}\" has the unknown control type \"{}\"; skipped", source, name, type);
        return nullptr;
    }
    // Set once for all types, after the type has been settled, so a new control type gets the
    // shared fields without further code.
    out->inputName = name;
    out->ignoreInUI = j.contains("ignoreInUI") && j["ignoreInUI"].is_boolean() && j["ignoreInUI"].get<bool>();
    return out;
}

const std::map<std::string, StreamObjectType, std::less<>>& CategoryNames() {
    // Built on the first call and returned by reference. Parse compares iterators from separate
    // calls, which is valid only because each call yields the same map. The names are
    // case-sensitive.
    static const std::map<std::string, StreamObjectType, std::less<>> names{
        {"NotBuildIn", StreamObjectType::NotBuildIn}, {"Operator", StreamObjectType::Operator},
        {"Drone", StreamObjectType::Drone},           {"CCTV", StreamObjectType::CCTV},
        {"SpectateCamera", StreamObjectType::SpectateCamera}, {"DeathCamera", StreamObjectType::DeathCamera}};
    return names;
}

}  // namespace

bool ControllerInputPackage::Parse(std::string_view text, std::string_view source, ControllerInputPackage& out) {
    out.controls.clear();
    // Parsing is told not to throw; broken text gives a discarded value, which the next test turns
    // into a logged failure.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("controls") || !j["controls"].is_array()) {
        engine::Debug::LogErrorf("{}: not an input package (expected {{\"controls\": [...]}})", source);
        return false;
    }
    out.categtoryType = StreamObjectType::NotBuildIn;
    if (j.contains("categtoryType")) {
        const json& c = j["categtoryType"];
        // A missing category is silently NotBuildIn. One that is not a string, or not a known
        // name, takes the same default but is logged, and the package is still accepted.
        auto it = c.is_string() ? CategoryNames().find(c.get<std::string>()) : CategoryNames().end();
        if (it == CategoryNames().end())
            engine::Debug::LogErrorf("{}: unknown category {}; NotBuildIn used", source, c.dump());
        else
            out.categtoryType = it->second;
    }
    const json& controls = j["controls"];
    // With three controls of which the second is malformed, two are kept in their order and the
    // result is still true. An empty list also gives a valid package.
    for (size_t i = 0; i < controls.size(); ++i) {
        std::unique_ptr<InputControl> c = ReadControl(controls[i], source, i);
        if (!c) continue;
        // The first control of a name wins. The manager finds controls by name alone, so a second
        // one could never be reached.
        const bool taken = std::any_of(out.controls.begin(), out.controls.end(),
                                       [&](const auto& o) { return o->inputName == c->inputName; });
        if (taken) {
            engine::Debug::LogErrorf("{}: the input name \"{}\" is listed twice; the second is skipped", source,
                                     c->inputName);
            continue;
        }
        out.controls.push_back(std::move(c));
    }
    return true;
}

std::shared_ptr<const ControllerInputPackage> ControllerInputPackage::Load(const std::string& address) {
    static std::map<std::string, std::shared_ptr<const ControllerInputPackage>, std::less<>> cache;
    if (auto it = cache.find(address); it != cache.end()) return it->second;
    std::shared_ptr<engine::TextAsset> text = engine::LoadAssetNow<engine::TextAsset>(address);
    if (!text) return nullptr;  // the loader logged the failure
    auto package = std::make_shared<ControllerInputPackage>();
    if (!Parse(text->text, address, *package)) return nullptr;
    // Only successes are stored, so a failed address is loaded and parsed again on the next call.
    // Later callers with the same address share this one package.
    cache[address] = package;
    return package;
}

// ---- the registry

namespace {
auto FindByName(std::vector<InputControl*>& list, std::string_view name) {
    return std::find_if(list.begin(), list.end(), [&](const InputControl* c) { return c->inputName == name; });
}
}  // namespace

InputControl* ControllerInputManager::GetInput(std::string_view name) const {
    for (InputControl* c : inputs)
        if (c->inputName == name) return c;
    // The result can be null, so callers must test it before use.
    engine::Debug::LogWarningf("{} | Input wasn't found in the cached input list!", name);
    return nullptr;
}

void ControllerInputManager::InjectPackage(std::span<InputControl* const> controls) {
    for (InputControl* c : controls) {
        // A name already registered is skipped silently, so injecting a package twice leaves the
        // first controls in place and does not initialise them again.
        if (!c || FindByName(inputs, c->inputName) != inputs.end()) continue;
        // Package controls may still carry state from an earlier registration, so they are reset
        // before being set up.
        c->DeInitialize();
        c->Initialize();
        inputs.push_back(c);
    }
}

void ControllerInputManager::InjectPackage(InputControl* control) {
    if (!control) return;
    if (FindByName(inputs, control->inputName) != inputs.end()) {
        engine::Debug::LogWarning("Input with the same name was found, not overriding " + control->inputName);
        return;
    }
    control->Initialize();
    inputs.push_back(control);
}

void ControllerInputManager::RemovePackage(std::span<InputControl* const> controls) {
    // Goes from last to first, the reverse of the order in which a package is injected. The test
    // reads i before lowering it, so three controls are visited as 2, 1, 0 and an empty span ends
    // at once without wrapping below zero.
    for (size_t i = controls.size(); i-- > 0;) {
        InputControl* c = controls[i];
        if (!c) continue;
        auto it = FindByName(inputs, c->inputName);
        if (it == inputs.end()) continue;
        // The match is by name, so the control shut down is the registered one, even when the
        // caller passes a different object of the same name.
        InputControl* registered = *it;
        registered->DeInitialize();
        // Looked up again because DeInitialize may change the list, which would leave the earlier
        // iterator invalid.
        inputs.erase(FindByName(inputs, c->inputName));
    }
}

void ControllerInputManager::RemovePackage(InputControl* control) {
    if (!control) return;
    auto it = FindByName(inputs, control->inputName);
    if (it == inputs.end()) {
        engine::Debug::LogWarning("Input with the same name was not found, " + control->inputName);
        return;
    }
    InputControl* registered = *it;
    registered->DeInitialize();
    inputs.erase(FindByName(inputs, control->inputName));
}

void ControllerInputManager::UpdateInput(std::span<const InputUpdate> updates) {
    // With no registered control the forced updates are skipped as well.
    if (inputs.empty()) return;
    switch (PlatformHandler::platformType()) {
        case PlatformType::Mobile:
            // Updates whose name is not registered are ignored without a message, since a touch
            // control on screen can outlast its input.
            for (const InputUpdate& u : updates)
                if (auto it = FindByName(inputs, u.inputName); it != inputs.end()) (*it)->MobileUpdate(u);
            ForceUpdate();
            break;
        case PlatformType::PC:
            // Goes by index and reads the size on each pass, so a control whose update adds
            // another one to the list does not invalidate the loop.
            for (size_t i = 0; i < inputs.size(); ++i) inputs[i]->PCUpdate();
            break;
        default: break;
    }
}

void ControllerInputManager::ForceUpdate() {
    for (size_t i = 0; i < inputsForceUpdateEveryFrame.size(); ++i) inputsForceUpdateEveryFrame[i]->ForceUpdate();
}

void ControllerInputManager::AddToForcedUpdatePackages(InputControl* control) {
    // Duplicates are not filtered: a control added twice is updated twice per pass and has to be
    // removed twice, as removal takes out one entry at a time.
    if (control) inputsForceUpdateEveryFrame.push_back(control);
}

void ControllerInputManager::RemoveFromForcedUpdatePackages(InputControl* control) {
    auto it = std::find(inputsForceUpdateEveryFrame.begin(), inputsForceUpdateEveryFrame.end(), control);
    if (it != inputsForceUpdateEveryFrame.end()) inputsForceUpdateEveryFrame.erase(it);
}

}  // namespace quelmark
