/*
 * Gathers the separate layers' type registration behind one function, so that a caller needs a
 * single include and a single call. The function keeps no state and returns nothing; it runs each
 * layer's own registration function in turn, from core and net through gameplay and presentation
 * to the frontend and menus. A new registration function reaches the callers of this header only
 * once it is called here too.
 */
#pragma once
// The types of every layer of the client, declared to the type registry and the record
// catalogue once at start. The program calls this, and so do the tests that check what the
// program as a whole declares (the managers scene's stored networked-value list).

#include "ai/ai_types.hpp"
#include "backend/login_handler.hpp"
#include "core/core_types.hpp"
#include "destruction/shardex_object.hpp"
#include "frontend/front_handlers.hpp"
#include "frontend/gui_controller_manager.hpp"
#include "frontend/localization_manager.hpp"
#include "frontend/page_container.hpp"
#include "frontend/scene_loading_manager.hpp"
#include "frontend/settings/setting_handler.hpp"
#include "gadgets/gadget_types.hpp"
#include "match/match_types.hpp"
#include "menus/item_displays.hpp"
#include "menus/multiplayer_page.hpp"
#include "menus/loadout_editor.hpp"
#include "menus/operator_page.hpp"
#include "menus/store_pages.hpp"
#include "menus/rank_visuals.hpp"
#include "menus/stats_display.hpp"
#include "menus/windows/common_windows.hpp"
#include "menus/windows/sign_in_windows.hpp"
#include "menus/rewards.hpp"
#include "menus/event_page.hpp"
#include "menus/loot_box.hpp"
#include "menus/mail.hpp"
#include "menus/after_match.hpp"
#include "menus/missions.hpp"
#include "net/net_types.hpp"
#include "offline_server/gamemode_settings.hpp"
#include "offline_server/offline_components.hpp"
#include "player/player_types.hpp"
#include "hud/screens/hud_screen_types.hpp"
#include "hud/touch/input_binder.hpp"
#include "presentation/presentation_types.hpp"

namespace quelmark {

// The main function calls this before it loads the global maps package for --offline-match and
// before it loads the first scene, so the declarations are in place by then. No result is checked
// between the calls, and an exception from one would leave the later ones unrun. Being inline lets
// several source files include the header without a duplicate definition at link time.
inline void RegisterProgramTypes() {
    RegisterCoreTypes();
    RegisterNetTypes();
    backend::RegisterSignInTypes();
    match::RegisterMatchTypes();
    offline_server::RegisterGamemodeSettings();
    offline_server::RegisterOfflineComponentTypes();
    player::RegisterPlayerTypes();
    gadgets::RegisterGadgetTypes();
    destruction::RegisterDestructionTypes();
    ai::RegisterAITypes();
    presentation::RegisterPresentationTypes();
    hud::RegisterHudScreenTypes();
    touch::RegisterTouchControlTypes();
    frontend::RegisterLocalizationTypes();
    frontend::RegisterSceneLoadingManagerType();
    frontend::RegisterFadeManagerTypes();
    frontend::RegisterFrontHandlerTypes();
    frontend::RegisterPageContainerTypes();
    frontend::RegisterSettingsTypes();
    menus::RegisterCommonWindowTypes();
    // Separate from menus::RegisterSignInWindows, which main calls later and whose ServiceToken it
    // holds for the run.
    menus::RegisterSignInWindowTypes();
    menus::RegisterStatDisplayTypes();
    menus::RegisterAlertDotTypes();
    menus::RegisterItemDisplayTypes();
    menus::RegisterPlayPageTypes();
    menus::RegisterOperatorPageTypes();
    menus::RegisterLoadoutEditorTypes();
    menus::RegisterStoreTypes();
    menus::RegisterRewardTypes();
    menus::RegisterLootBoxTypes();
    menus::RegisterEventPageTypes();
    menus::RegisterMailTypes();
    menus::RegisterAfterMatchTypes();
    menus::RegisterMissionTypes();
}

}  // namespace quelmark
