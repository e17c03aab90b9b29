/*
 * Implements the whole controller interface with fixed answers: null pointers, false, empty lists
 * and routines without a body. Setters drop their argument, so a getter does not follow its setter
 * unless a derived double overrides both. The only state is the three members behind the methods
 * that return references.
 */
#pragma once
// A networked controllable whose every operation answers a neutral default; test doubles
// derive from it and override what their test looks at.

#include <memory>
#include <string>
#include <vector>

#include "core/services/controller_interfaces.hpp"

namespace quelmark::testing {

class StubNetworkedController : public INetworkedController {
public:
    engine::Camera* activeCamera() override { return nullptr; }
    platform::StudioListener* audioListener() override { return nullptr; }
    engine::Transform* transformRef() const override { return nullptr; }
    bool isCurrentlyUsed() const override { return false; }
    // The value-initialised kind, numerically zero; override it where the kind matters.
    StreamObjectType objectType() const override { return StreamObjectType{}; }
    const std::vector<std::string>& buttonsToShowWhileSpectating() const override { return buttons_; }
    bool canBeControlledWhileSpectating() const override { return false; }
    bool spectatingObject() const override { return false; }
    void SetSpectatingObject(bool) override {}
    bool disableMarker() const override { return false; }
    void SetDisableMarker(bool) override {}
    bool isMine() const override { return false; }
    bool isSelectable() const override { return false; }
    // Selecting or deselecting invokes neither event below; a test that needs them raised invokes
    // them itself.
    engine::Routine Select(bool) override { return {}; }
    engine::Routine Deselect(bool) override { return {}; }
    // A real event owned by this stub, so listeners can be added and invoked through the returned
    // reference.
    engine::SerializableEvent<>& controllerSelectedEvent() override { return selected_; }
    engine::SerializableEvent<>& controllerUnselectedEvent() override { return unselected_; }
    bool isForeignPlayerSpectating() const override { return false; }
    bool isCurrentlyUsedAndMine() const override { return false; }
    bool isServerManaged() const override { return false; }
    // Returns false and leaves the caller's pointer as it was.
    bool TryGetCurrentPlayer(std::shared_ptr<MatchPlayer>&) const override { return false; }
    void PreClaim() override {}
    void PreUnclaim() override {}
    void SetCurrentlyActive(bool) override {}
    NetworkView* view() const override { return nullptr; }

private:
    std::vector<std::string> buttons_;
    engine::SerializableEvent<> selected_;
    engine::SerializableEvent<> unselected_;
};

}  // namespace quelmark::testing
