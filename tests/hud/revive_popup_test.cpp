// The revive popup between live operators: a knocked-out teammate is offered to an asking
// operator controller, whose own popup keeps him as the target; the revive button's press and
// release send "ReviveStarted" and "ReviveCanceled" with the target's id to every client.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hud/input/input_components.hpp"
#include "hud/revive_operators.hpp"
#include "hud/touch/input_binder.hpp"
#include "hud/touch/popups.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/support/replication_fakes.hpp"
#include "player/health_component.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"

namespace quelmark::touch {
namespace {

using Bytes = std::vector<uint8_t>;

class LiveRevivePopupTest : public replication_test::ReplicationTest {
protected:
    void SetUp() override {
        ReplicationTest::SetUp();
        RegisterTouchControlTypes();
        StormvaleNetwork::SetPlayfabId("local");
    }
    static OperatorPopup* Operator(const char* id, PlayerSide side, bool knockedOut, bool withController = false) {
        return revive_testing::ReviveOperator(id, side, knockedOut, withController);
    }
    static player::OperatorController* ControllerOf(OperatorPopup* popup) {
        return popup->gameObject().GetComponent<player::OperatorController>();
    }
};

TEST_F(LiveRevivePopupTest, AKnockedOutTeammateIsOfferedAndTheAskersOwnPopupKeepsHimAsTheTarget) {
    OperatorPopup* reviver = Operator("local", PlayerSide::Attacker, false, true);
    player::OperatorController* asker = ControllerOf(reviver);
    ASSERT_TRUE(asker);
    OperatorPopup* mate = Operator("mate", PlayerSide::Attacker, true);
    OperatorPopup* enemy = Operator("enemy", PlayerSide::Defender, true);
    OperatorPopup* standing = Operator("standing", PlayerSide::Attacker, false);
    struct Case {
        const char* name;
        OperatorPopup* asked;
        bool offered;
    } cases[] = {
        {"a knocked-out teammate", mate, true},
        {"a knocked-out enemy", enemy, false},
        {"a standing teammate", standing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.asked->CanDisplay(asker, PopupType::Revive), c.offered);
        // Only an offer replaces the target the asker's own popup keeps.
        EXPECT_EQ(reviver->cachedPlayerToRevive.get(), mate->playerEntity.get());
    }
    EXPECT_EQ(mate->cachedPlayerToRevive.get(), nullptr) << "the asked popup keeps no target of its own";
}

TEST_F(LiveRevivePopupTest, ThePressAndTheReleaseSendTheTargetsIdToEveryClient) {
    OperatorPopup* reviver = Operator("local", PlayerSide::Attacker, false, true);
    OperatorPopup* mate = Operator("mate", PlayerSide::Attacker, true);
    auto* input = engine::GameObject::Create("Inputs")->AddComponent<OperatorInputsComponent>();
    reviver->SubscribeToInputs(input);

    // Without a target nothing is sent.
    input->revive.performed.Invoke();
    input->revive.canceled.Invoke();
    EXPECT_TRUE(net.sent.empty());

    ASSERT_TRUE(mate->CanDisplay(ControllerOf(reviver), PopupType::Revive));
    NetworkView* view = reviver->gameObject().GetComponent<NetworkView>();
    MessageWriter guid;
    view->currentObjectID().WriteBytes(guid);
    // The call on the wire: the sender's id, its object, the method, one string value (the
    // target's id) and "to all" (0).
    const auto call = [&](Bytes method) {
        return replication_test::Cat({
            {0, 0, 0, 10, 'l', 0, 'o', 0, 'c', 0, 'a', 0, 'l', 0},  // playerID
            guid.bytes(),                                            // gameobjectID
            method,                                                  // methodName
            {0, 0, 0, 1},                                            // one value follows
            {0, 0, 0, 12, 'S', 0, 't', 0, 'r', 0, 'i', 0, 'n', 0, 'g', 0},
            {0, 0, 0, 8, 'm', 0, 'a', 0, 't', 0, 'e', 0},  // the target's id
            {0, 0},                                        // to all
        });
    };
    const Bytes started = {0, 0, 0, 26, 'R', 0, 'e', 0, 'v', 0, 'i', 0, 'v', 0, 'e', 0, 'S', 0,
                           't', 0, 'a', 0, 'r', 0, 't', 0, 'e', 0, 'd', 0};
    const Bytes canceled = {0, 0, 0, 28, 'R', 0, 'e', 0, 'v', 0, 'i', 0, 'v', 0, 'e', 0, 'C', 0,
                            'a', 0, 'n', 0, 'c', 0, 'e', 0, 'l', 0, 'e', 0, 'd', 0};

    input->revive.performed.Invoke();
    input->revive.canceled.Invoke();
    ASSERT_EQ(net.sent.size(), 2u);
    const Bytes expected[] = {call(started), call(canceled)};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& s = net.sent[i];
        EXPECT_EQ(s.tag, 20);
        EXPECT_TRUE(s.reliable);
        auto e = std::dynamic_pointer_cast<RPCEvent>(s.record);
        ASSERT_TRUE(e);
        EXPECT_EQ(replication_test::Written(*e), expected[i]);
    }
    reviver->UnSubscribeFromInputs(input);
}

}  // namespace
}  // namespace quelmark::touch
