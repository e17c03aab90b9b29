#pragma once
// An in-process match server for tests that need only the set-up calls: every other slot is
// neutral (no players, no modules, no data, no damage).

#include <stdexcept>

#include "net/session/stormvale_network.hpp"

namespace testing_support {

struct MatchServerStub : quelmark::IMatchServer {
    void AddPlayer(quelmark::MatchPlayerPtr) override {}
    void RemovePlayer(quelmark::MatchPlayerPtr) override { throw std::logic_error("not supported"); }
    float GetDamageForHitImpact(const quelmark::HitObjectRequest&, float) override { return 0; }
    void OnPlayerDied(const std::shared_ptr<quelmark::NetworkedObject>&,
                      const std::shared_ptr<quelmark::NetworkedObject>&) override {}
    const std::vector<std::shared_ptr<quelmark::IServerModule>>& serverModules() const override { return modules_; }
    std::shared_ptr<quelmark::IGamemodeData> GetGamemodeData() const override { return nullptr; }
    std::shared_ptr<quelmark::GamemodeSettings> GetGamemodeSettings() const override { return nullptr; }
    const std::vector<quelmark::MatchPlayerPtr>& players() const override { return players_; }

private:
    std::vector<std::shared_ptr<quelmark::IServerModule>> modules_;
    std::vector<quelmark::MatchPlayerPtr> players_;
};

}  // namespace testing_support
