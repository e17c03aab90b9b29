// Grapple walls: the points a proxy derives (both sides, moving bounds), the rope end, the
// portal's landing and wall entry, the zone fitted to the wall, and linking.

#include <gtest/gtest.h>

#include "grapple_world.hpp"
#include "net/session/stormvale_network.hpp"

namespace {

using namespace grapple_world;

using GrappleComponentsTest = GrappleWorldTest;

TEST_F(GrappleComponentsTest, DerivedPointsSitOnTheSideTheOperatorHangsOn) {
    struct Case {
        GrappleSide side;
        float hangZ;
    };
    MovementController* mc = Local({0, 0, 0});
    ASSERT_NE(mc, nullptr);
    // The wall faces -z: Inside hangs in front of it (smaller z), Outside behind it.
    for (const Case& c : {Case{GrappleSide::Inside, kWallZ - 0.5f}, Case{GrappleSide::Outside, kWallZ + 0.5f}}) {
        SCOPED_TRACE(static_cast<int>(c.side));
        GrappleWall w = BuildWall([&](GrappleProxy& p) { p.grappleSide = c.side; });
        GrappleProxy& p = *w.proxy;
        ExpectNear(p.GetTopCenter(), {kWallX, 6, kWallZ});
        ExpectNear(p.GetBottomCenter(), {kWallX, 0, kWallZ});
        ExpectNear(p.GetStartPoint(), {kWallX, 1, c.hangZ});
        ExpectNear(p.GetEndPoint(), {kWallX, 6, c.hangZ});
        // The hanging point on the wall follows the same side.
        mc->_grappleProxy = &p;
        mc->_grappleXProg = 0;
        mc->_grappleYProg = -1;
        ExpectNear(mc->GetGrappleLocation(), {kWallX, 2, c.hangZ});
        mc->_grappleProxy.reset();
        for (engine::GameObject* part : w.parts) engine::Destroy(part);
        Frames(1);
    }
}

TEST_F(GrappleComponentsTest, BoundsThatMoveMoveThePointsOnlyWhenAskedTo) {
    for (bool follow : {false, true}) {
        SCOPED_TRACE(follow);
        GrappleWall w = BuildWall([&](GrappleProxy& p) { p.showBoundsUpdate = follow; });
        w.proxy->transform().SetPosition({kWallX, 4, kWallZ});
        Frames(1);
        const float top = follow ? 7.0f : 6.0f;
        ExpectNear(w.proxy->GetTopCenter(), {kWallX, top, kWallZ});
        ExpectNear(w.proxy->GetStartPoint(), {kWallX, top - 5, kWallZ - 0.5f});
        ExpectNear(w.proxy->GetEndPoint(), {kWallX, top, kWallZ - 0.5f});
        ExpectNear(w.proxy->GetVisualGrapplePointLocation(-1), {kWallX, top, kWallZ});
        for (engine::GameObject* part : w.parts) engine::Destroy(part);
        Frames(1);
    }
}

TEST_F(GrappleComponentsTest, RopeEndsAtTheGrapplePointHeightAtTheOperatorsPlace) {
    GrappleWall w = BuildWall();
    engine::GameObject* point = engine::GameObject::Create("GrapplePoint");
    point->transform().SetPosition({kWallX + 1, 5, kWallZ});
    w.proxy->grapplePoint = &point->transform();
    // The wall faces -z, so its local x runs along world -x.
    ExpectNear(w.proxy->GetVisualGrapplePointLocation(1), {kWallX - 1, 5, kWallZ});
    ExpectNear(w.proxy->GetVisualGrapplePointLocation(0), {kWallX, 5, kWallZ});
    ExpectNear(w.proxy->GetVisualGrapplePointLocation(-0.5f), {kWallX + 1, 5, kWallZ});
}

TEST_F(GrappleComponentsTest, PortalLandsOnTheFloorInsideOrNowhere) {
    GrappleWall w = BuildWall();
    Vector3 landing;
    ASSERT_TRUE(w.portal->GetDegrapplePosition(landing));
    ExpectNear(landing, {kWallX, 1, kWallZ + 3});
    // A floor out of the probe's reach gives no landing point.
    w.portal->degrappleInteriorCheckLimit = 2;
    landing = {1, 1, 1};
    EXPECT_FALSE(w.portal->GetDegrapplePosition(landing));
    ExpectNear(landing, {0, 0, 0});
}

TEST_F(GrappleComponentsTest, WallEntryOppositeAPortal) {
    GrappleWall w = BuildWall();
    // The wall plane lies half the bounds' depth in front of the proxy, the point the hanging
    // distance further out.
    ExpectNear(w.proxy->GetPortalWallEntryLocation(w.portal.get()), {kWallX, 3.5f, kWallZ - 0.1f - 0.5f});
    ExpectNear(w.proxy->GetPortalWallEntryLocation(nullptr), {0, 0, 0});
}

TEST_F(GrappleComponentsTest, LinkingPortalsAndZones) {
    GrappleWall w = BuildWall();
    EXPECT_EQ(w.portal->GetGrappleComponent(), w.proxy.get());
    EXPECT_EQ(w.portal->GetGrappleBounds(), w.proxy->GetGrappleBounds());
    EXPECT_FALSE(w.portal->ProxyPossess(nullptr));
    EXPECT_EQ(w.portal->parentProxy.get(), w.proxy.get());
    // Handing over a component is not the portal's to change.
    w.portal->SetGrappleComponent(nullptr);
    EXPECT_EQ(w.portal->grappleComponent(), w.proxy.get());
    // The zone takes its wall from its parents and the wall's width.
    EXPECT_EQ(w.zone->GetGrappleComponent(), w.proxy.get());
    ExpectNear(w.zone->triggerZone->size(), {6, 2, 3});
    // The level tool's portal list comes from the children.
    w.proxy->portals.clear();
    w.proxy->GetGrapplePortals();
    ASSERT_EQ(w.proxy->portals.size(), 1u);
    EXPECT_EQ(w.proxy->portals[0].get(), w.portal.get());
}

TEST_F(GrappleComponentsTest, PortalListedByNoWallStaysUnlinked) {
    GrappleWall w = BuildWall([](GrappleProxy&) {}, /*linkPortal=*/false);
    EXPECT_EQ(w.portal->GetGrappleComponent(), nullptr);
    EXPECT_EQ(w.portal->GetGrappleBounds(), nullptr);
}

TEST_F(GrappleComponentsTest, WallWithoutBoundsIsReportedOnceAndKeepsItsPoints) {
    GrappleWall w = BuildWall([](GrappleProxy& p) {
        p.grappleBounds.reset();
        p.topCenter = {1, 2, 3};
    });
    EXPECT_EQ(log.CountSubstring("has no bounds"), 1);
    w.proxy->UpdateBounds();
    ExpectNear(w.proxy->GetTopCenter(), {1, 2, 3});
    EXPECT_EQ(log.CountSubstring("has no bounds"), 1);
}

}  // namespace

namespace {

using namespace grapple_world;

class GrapplePhaseTest : public GrappleWorldTest {
protected:
    static void Prepare() {
        PreparationPhaseStarted e;
        e.Invoke(NetworkHashtable{});
    }
    static void Fight() {
        GamePhaseStarted e;
        e.Invoke(NetworkHashtable{});
    }
};

TEST_F(GrapplePhaseTest, DefendersDoNotSeePortalsWhilePreparingEverybodyDoesInTheFight) {
    struct Case {
        PlayerSide side;
        bool changeInPhases;
        bool ignoreGamePhase;
        bool shownWhilePreparing;
        bool shownInTheFight;
    };
    const Case cases[] = {
        {PlayerSide::Defender, true, false, false, true},
        {PlayerSide::Attacker, true, false, true, true},
        // The game phase leaves it as it is.
        {PlayerSide::Defender, true, true, false, false},
        // Not phase-aware: never changes.
        {PlayerSide::Defender, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.side) * 100 + c.changeInPhases * 10 + c.ignoreGamePhase);
        StormvaleNetwork::localMatchPlayer()->SetSide(c.side);
        GrappleWall w = BuildWall();
        w.portal->changeInPhases = c.changeInPhases;
        w.portal->ignoreGamePhaseActivation = c.ignoreGamePhase;
        Prepare();
        EXPECT_EQ(w.portal->gameObject().activeSelf(), c.shownWhilePreparing);
        // The wall itself takes no part in the phases.
        EXPECT_TRUE(w.proxy->gameObject().activeSelf());
        Fight();
        EXPECT_EQ(w.portal->gameObject().activeSelf(), c.shownInTheFight);
        for (engine::GameObject* part : w.parts) engine::Destroy(part);
        Frames(1);
    }
}

}  // namespace
