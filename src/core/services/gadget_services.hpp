#pragma once
// What the match records and the in-process server need of gadgets and fortifications until
// that subsystem lands: the kinds of reinforceable spots, the fortification zone that names its
// kind, and the drone, which asks for its authority component in offline play.

#include <cstdint>
#include <string>
#include <vector>

#include "core/services/offline_attach.hpp"
#include "engine/gameobject.hpp"

namespace quelmark {

enum class Fortifications : int32_t { WINDOWBARRICADE = 0, WALLBARRICADE = 1, DOORBARRICADE = 2, HATCHBARRICADE = 3 };

// A fortification zone: the network code files its view among the fortification objects.
class IFortificationZone {
public:
    virtual ~IFortificationZone() = default;
};

// A reinforceable spot; offline it carries the fortification's authority and its health.
class FortificationZone : public engine::Component, public IFortificationZone, public IAttachOfflineComponent {
public:
    Fortifications fortification = Fortifications::WINDOWBARRICADE;

    std::vector<std::string> GetTypesToAttach() override {
        return {"OfflineFortification", "OfflineFortificationHitable"};
    }
    const char* typeName() const override { return "FortificationZone"; }
};

// A drone; offline it carries the marker the server tests for.
class DroneController : public engine::Component, public IAttachOfflineComponent {
public:
    std::vector<std::string> GetTypesToAttach() override { return {"OfflineDrone"}; }
    const char* typeName() const override { return "DroneController"; }
};

// Declares the stand-ins above to the type registry.
void RegisterGadgetServiceTypes();

}  // namespace quelmark
