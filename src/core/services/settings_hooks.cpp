#include "core/services/settings_hooks.hpp"

#include "engine/log.hpp"
#include "engine/services.hpp"

namespace quelmark {

namespace {
class NoHudHooks final : public ISettingsHudHooks {
public:
    bool HidePauseMenu() override { return false; }
    bool OpenHudEditor(engine::Transform*) override {
        engine::Debug::LogWarning("The HUD layout editor is not available in this build");
        return false;
    }
};
}  // namespace

ISettingsHudHooks& SettingsHudHooks() {
    static NoHudHooks standIn;
    ISettingsHudHooks* h = engine::Services::Current().Get<ISettingsHudHooks>();
    return h ? *h : standIn;
}

}  // namespace quelmark
