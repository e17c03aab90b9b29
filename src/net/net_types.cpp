/*
 * Gathers the type registration of the net layer into a single call. The QM_REFLECT_DECLARE lines
 * introduce one QmReflect_ function per component type, and RegisterNetTypes calls them in the
 * order written, interleaved with Register...Classes functions that each cover a whole group of
 * records. A component type added here therefore takes two lines, a declaration and a call, while
 * a record goes into its group's function.
 */
#include "net/net_types.hpp"

#include "engine/nav_mesh.hpp"
#include "engine/reflect.hpp"
#include "net/panels/lobby_panels.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/replication/gameplay_requests.hpp"
#include "net/replication/marker_network.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/replication_records.hpp"
#include "net/replication/streams.hpp"
#include "net/wire/records.hpp"

// These stay at global scope: the unqualified calls inside quelmark find them by outward lookup,
// whereas declarations inside the namespace would name different functions.
QM_REFLECT_DECLARE(QmStormvaleNetwork);
QM_REFLECT_DECLARE(QmNetworkSettings);
QM_REFLECT_DECLARE(QmReAuthenticatePanel);
QM_REFLECT_DECLARE(QmReconnectToMatchPanel);
QM_REFLECT_DECLARE(QmRequeueButton);
QM_REFLECT_DECLARE(QmPartyPreview);
#ifdef QM_DEVELOPER_BUILD
// Guarded by the same macro as its call below; change both guards together, or a build without the
// macro would call an undeclared function.
QM_REFLECT_DECLARE(QmServerStressTest);
#endif

QM_REFLECT_DECLARE(QmNetworkedCollider);
QM_REFLECT_DECLARE(QmNetworkedBodyPartCollider);
QM_REFLECT_DECLARE(QmNetworkedInterpolation);
QM_REFLECT_DECLARE(QmTransformNetwork);
QM_REFLECT_DECLARE(QmRigidbodyNetwork);
QM_REFLECT_DECLARE(QmCharacterControllerNetwork);
QM_REFLECT_DECLARE(QmAIAgentControllerNetwork);
QM_REFLECT_DECLARE(QmAnimationNetwork);
QM_REFLECT_DECLARE(QmThrowableNetwork);
QM_REFLECT_DECLARE(QmNetworkStaticBehaviour);
QM_REFLECT_DECLARE(QmUnityDarkRiftManager);
QM_REFLECT_DECLARE(QmSpawnRecordNames);

namespace quelmark {

void RegisterNetTypes() {
    QmReflect_QmUnityDarkRiftManager();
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
    RegisterGameServerRecordClasses();
    RegisterMarkerRemoteMethods();
    QmReflect_QmNetworkedCollider();
    QmReflect_QmNetworkedBodyPartCollider();
    QmReflect_QmNetworkedInterpolation();
    QmReflect_QmTransformNetwork();
    QmReflect_QmRigidbodyNetwork();
    QmReflect_QmCharacterControllerNetwork();
    // Runs before the AI agent controller's call, so the navigation types are already registered
    // when that component is.
    engine::RegisterNavigationTypes();
    QmReflect_QmAIAgentControllerNetwork();
    QmReflect_QmAnimationNetwork();
    QmReflect_QmThrowableNetwork();
    RegisterStreamRecordClasses();
    RegisterReplicationRecordClasses();
    RegisterHitRecordClasses();
    QmReflect_QmSpawnRecordNames();
    RegisterGameplayRequestClasses();
    RegisterNetworkViewTypes();
    QmReflect_QmNetworkStaticBehaviour();
}

}  // namespace quelmark
