#pragma once
// The settings service the core calls at start-up: the device settings ask for every setting to
// be loaded, applied and stored once the save store is ready (and again after the save file
// was deleted). The front end's settings asset registers itself as the ISettingData service;
// without it the request does nothing but count. (The localisation manager's face is
// core/services/localization_services.hpp.)

namespace quelmark {

class ISettingData {
public:
    virtual ~ISettingData() = default;
    // Loads, applies and stores every setting not left out of the start-up pass.
    virtual void TriggerSaveAll() = 0;
};

class SettingData {
public:
    // Runs the registered settings' start-up pass (and counts the request).
    static void TriggerSaveAll();
    // Requests so far in this process.
    static int saveAllCount();
};

}  // namespace quelmark
