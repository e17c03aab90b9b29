#pragma once
// The settings service the core calls at start-up: a placeholder with the interface the core
// relies on; the front end replaces it with the full version. (The localisation manager's face
// is core/services/localization_services.hpp.)

namespace quelmark {

class SettingData {
public:
    // Stores every preloaded setting through the save store. There are no settings yet, so
    // this only counts the requests.
    static void TriggerSaveAll();
    static int saveAllCount();
};

}  // namespace quelmark
