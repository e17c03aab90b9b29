#include "net/net_types.hpp"

#include "engine/reflect.hpp"
#include "net/lobby_panels.hpp"
#include "net/lobby_records.hpp"
#include "net/records.hpp"

QM_REFLECT_DECLARE(QmStormvaleNetwork);
QM_REFLECT_DECLARE(QmNetworkSettings);
QM_REFLECT_DECLARE(QmReAuthenticatePanel);
QM_REFLECT_DECLARE(QmReconnectToMatchPanel);
QM_REFLECT_DECLARE(QmRequeueButton);
QM_REFLECT_DECLARE(QmPartyPreview);
#ifdef QM_DEVELOPER_BUILD
QM_REFLECT_DECLARE(QmServerStressTest);
#endif

namespace quelmark {

void RegisterNetTypes() {
    QmReflect_QmStormvaleNetwork();
    QmReflect_QmNetworkSettings();
    QmReflect_QmReAuthenticatePanel();
    QmReflect_QmReconnectToMatchPanel();
    QmReflect_QmRequeueButton();
    QmReflect_QmPartyPreview();
#ifdef QM_DEVELOPER_BUILD
    QmReflect_QmServerStressTest();
#endif
    RegisterCoreRecordClasses();
    RegisterLobbyRecordClasses();
}

}  // namespace quelmark
