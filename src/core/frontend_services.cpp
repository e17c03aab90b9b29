/*
 * Counts each save-all request of the process, then passes it to the settings service if one is
 * registered at that moment.
 */
#include "core/frontend_services.hpp"

#include "engine/services.hpp"

namespace quelmark {

namespace {
int& SaveAllRequests() {
    static int n = 0;
    return n;
}
}  // namespace

void SettingData::TriggerSaveAll() {
    ++SaveAllRequests();
    if (ISettingData* s = engine::Services::Current().Get<ISettingData>()) s->TriggerSaveAll();
}
int SettingData::saveAllCount() { return SaveAllRequests(); }

}  // namespace quelmark
