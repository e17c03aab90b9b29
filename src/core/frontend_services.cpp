#include "core/frontend_services.hpp"

namespace quelmark {

namespace {
int& SaveAllRequests() {
    static int n = 0;
    return n;
}
}  // namespace

void SettingData::TriggerSaveAll() { ++SaveAllRequests(); }
int SettingData::saveAllCount() { return SaveAllRequests(); }

}  // namespace quelmark

