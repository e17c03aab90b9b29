#pragma once
// What a gadget component of a networked object joins on its view: the list of components told
// of the object's set-up and disposal, and the view's table of remote calls (the calls are
// found by name on the view). Each component joins when it is created and leaves when it is
// destroyed.

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/services/disposable_component.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/rpc.hpp"

namespace quelmark::gadgets {

class ViewLinks {
public:
    // The view of the component's object (or a parent).
    static NetworkView* ViewOf(engine::Component& self) {
        NetworkView* v = self.GetComponent<NetworkView>();
        return v ? v : self.GetComponentInParent<NetworkView>(true);
    }
    // Lists the component for set-up and disposal, once.
    void JoinDisposal(engine::Component& self, IDisposableComponent* disposable) {
        NetworkView* v = ViewOf(self);
        if (!v) return;
        auto& list = v->toDisposeableObjects;
        if (std::find(list.begin(), list.end(), disposable) == list.end()) list.push_back(disposable);
        disposalView_ = engine::Ref<NetworkView>(v);
        disposable_ = disposable;
    }
    // Puts the component's remote calls of those names on the view's table, once.
    void AttachCalls(engine::Component& self, std::initializer_list<const char*> names) {
        NetworkView* v = ViewOf(self);
        if (!v || callView_.get() == v) return;
        DetachCalls();
        for (const char* name : names)
            if (auto entry = DRPC::For(self, name)) calls_.push_back(entry);
        v->rpcs.Attach(*v, calls_);
        callView_ = engine::Ref<NetworkView>(v);
    }
    void DetachCalls() {
        if (NetworkView* v = callView_.get()) v->rpcs.Detach(calls_);
        calls_.clear();
        callView_ = {};
    }
    void Leave() {
        if (NetworkView* v = disposalView_.get()) std::erase(v->toDisposeableObjects, disposable_);
        disposalView_ = {};
        disposable_ = nullptr;
        DetachCalls();
    }

private:
    engine::Ref<NetworkView> disposalView_;
    IDisposableComponent* disposable_ = nullptr;
    engine::Ref<NetworkView> callView_;
    std::vector<DRPCPtr> calls_;
};

}  // namespace quelmark::gadgets
