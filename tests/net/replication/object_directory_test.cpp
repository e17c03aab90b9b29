/*
 * Pins down how the object directory files views into its sets, finds them by Guid, and lets go of
 * them. The tests file views with use flags, then ask the sets what they hold, in filing order,
 * and which view answers for an id. Several views may share one Guid, and the first filed wins.
 * Destroying a view, giving it a new id, clearing the directory or filing the view elsewhere must
 * keep the sets and their lookups in step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/gameobject.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/object_directory.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using Views = std::vector<NetworkView*>;

namespace {

class ObjectDirectoryTest : public testing_support::EngineTest {
protected:
    // Builds a live view that is not filed yet. Its id and owner are set here because File keys a
    // view by the id it has at that moment.
    NetworkView* View(const Guid& id, const char* owner = "me") {
        auto* view = engine::GameObject::Create("view")->AddComponent<NetworkView>();
        view->objectID = id;
        view->playerID = owner;
        return view;
    }
    std::vector<const ViewSet*> EverySet() {
        return {&directory.all(), &directory.streamable(), &directory.remoteCalls(), &directory.fortifications(),
                &directory.syncValues()};
    }
    // There is no flag for all(), which takes every filed view whatever its uses, even with
    // ViewUse::None.
    static constexpr ViewUse kEvery = ViewUse::Streamable | ViewUse::RemoteCall | ViewUse::Fortification | ViewUse::SyncValue;

    ObjectDirectory directory;
    Guid a = Guid::NewGuid(), b = Guid::NewGuid();
};

}  // namespace

TEST_F(ObjectDirectoryTest, EachSetHoldsItsViewsOnceInFilingOrderAndFindsTheFirstByGuid) {
    NetworkView* streamed = View(a);
    NetworkView* called = View(b);
    NetworkView* twin = View(a, "p2");  // a second view of the same object id
    directory.File(*streamed, ViewUse::Streamable);
    directory.File(*called, ViewUse::RemoteCall | ViewUse::SyncValue);
    directory.File(*twin, ViewUse::Streamable | ViewUse::RemoteCall);
    directory.File(*streamed, ViewUse::Streamable | ViewUse::Fortification);  // again: only what is new

    EXPECT_EQ(directory.all().Views(), (Views{streamed, called, twin}));
    EXPECT_EQ(directory.streamable().Views(), (Views{streamed, twin}));
    EXPECT_EQ(directory.remoteCalls().Views(), (Views{called, twin}));
    EXPECT_EQ(directory.syncValues().Views(), (Views{called}));
    EXPECT_EQ(directory.fortifications().Views(), (Views{streamed}));

    EXPECT_EQ(directory.all().Find(a), streamed);
    // Each set answers for itself: streamed was the first view filed with id a, but not for remote
    // calls, so twin is the first one here.
    EXPECT_EQ(directory.remoteCalls().Find(a), twin);
    EXPECT_EQ(directory.streamable().Find(b), nullptr);
    EXPECT_EQ(directory.all().Find(Guid::NewGuid()), nullptr);
    EXPECT_EQ(directory.all().FindIf(a, [](const NetworkView& v) { return v.playerID == "p2"; }), twin);
    streamed->activeState = ActiveState::Inactive;
    EXPECT_EQ(directory.streamable().Find(a), streamed);
    // The second argument skips inactive views, so the search passes over streamed and reaches
    // twin.
    EXPECT_EQ(directory.streamable().Find(a, true), twin);
}

TEST_F(ObjectDirectoryTest, ADestroyedViewIsNeverFoundAndLeavesEverySet) {
    struct Case {
        const char* what;
        bool immediate;
    };
    for (Case c : {Case{"destroyed at the end of the frame", false}, Case{"destroyed at once", true}}) {
        SCOPED_TRACE(c.what);
        // The kept view of the previous round is still alive and filed under b; without the
        // clearing it would be found ahead of this round's.
        directory.Clear();
        NetworkView* gone = View(a);
        NetworkView* kept = View(b);
        directory.File(*gone, kEvery);
        directory.File(*kept, kEvery);
        if (c.immediate) {
            engine::DestroyImmediate(&gone->gameObject());
        } else {
            engine::Destroy(&gone->gameObject());
            EXPECT_EQ(directory.all().Find(a), gone) << "still there until the frame's destruction runs";
            Frames(1);
        }
        for (const ViewSet* set : EverySet()) {
            EXPECT_EQ(set->Find(a), nullptr);
            EXPECT_EQ(set->Find(b), kept);
            EXPECT_EQ(set->Views(), (Views{kept}));
            EXPECT_EQ(set->size(), 1u);
        }
    }
}

TEST_F(ObjectDirectoryTest, AViewFiledUnderTheGuidOfOneDestroyedInTheSameFrameIsTheOneFound) {
    NetworkView* old = View(a);
    directory.File(*old, kEvery);
    engine::Destroy(&old->gameObject());
    NetworkView* fresh = View(a);
    // Both views are now filed under a, so the removal has to go by the view itself and not by the
    // Guid alone.
    directory.File(*fresh, kEvery);
    EXPECT_EQ(directory.all().Find(a), old) << "the first filed, still alive this frame";
    Frames(1);  // the old view's removal must not take the new registration with it
    for (const ViewSet* set : EverySet()) {
        EXPECT_EQ(set->Find(a), fresh);
        EXPECT_EQ(set->Views(), (Views{fresh}));
    }
    engine::Destroy(&fresh->gameObject());
    Frames(1);
    for (const ViewSet* set : EverySet()) EXPECT_EQ(set->Find(a), nullptr);
}

TEST_F(ObjectDirectoryTest, ANewObjectIdIsFoundInTheSamePlaceAndTheOldOneNoMore) {
    NetworkView* first = View(a);
    NetworkView* second = View(b);
    directory.File(*first, ViewUse::Streamable);
    directory.File(*second, ViewUse::Streamable);
    // A pooled object spawned again: its view takes the new record's Guid.
    first->SetPlayerValues(nullptr, b, std::make_shared<NetworkHashtable>(), nullptr);
    EXPECT_EQ(directory.streamable().Find(a), nullptr);
    EXPECT_EQ(directory.streamable().Find(b), first) << "filed before the other view with that id";
    EXPECT_EQ(directory.all().Views(), (Views{first, second}));
    // A key written past the directory is never answered under the old one.
    second->objectID = a;
    EXPECT_EQ(directory.all().Find(b), first);
    // Filing again with no uses adds the view to no further set, but makes the directory take up
    // its present id, after which a leads to it.
    directory.File(*second, ViewUse::None);
    EXPECT_EQ(directory.all().Find(a), second);
}

TEST_F(ObjectDirectoryTest, ClearEmptiesEverySetAndAViewIsInOneDirectoryAtATime) {
    NetworkView* view = View(a);
    directory.File(*view, kEvery);
    directory.Clear();
    for (const ViewSet* set : EverySet()) EXPECT_TRUE(set->empty());
    directory.File(*view, ViewUse::Streamable);
    {
        ObjectDirectory other;
        // Filing the view here takes it out of the first directory, which is why that one is empty
        // at the end of the test.
        other.File(*view, ViewUse::None);
        EXPECT_EQ(directory.all().Find(a), nullptr) << "moved to the other directory";
        EXPECT_EQ(other.all().Find(a), view);
    }
    // The other directory is gone: the view's registration ends quietly when the view does.
    engine::DestroyImmediate(&view->gameObject());
    EXPECT_TRUE(directory.all().empty());
}
