#pragma once
// A fortification zone for the layers below the gadgets: its kind, its state and the states it
// was told to show.

#include <utility>
#include <vector>

#include "core/services/gadget_services.hpp"

namespace testing_support {

class TestFortificationZone : public quelmark::IFortificationZone {
public:
    quelmark::Fortifications fortification = quelmark::Fortifications::WINDOWBARRICADE;
    bool constructed = false;
    bool inAiUse = false;
    // Each UpdateConstructionState: the value and whether debris was asked for.
    std::vector<std::pair<bool, bool>> shown;

    quelmark::Fortifications fortificationKind() const override { return fortification; }
    bool isConstructed() const override { return constructed; }
    bool isInAiUse() const override { return inAiUse; }
    void SetInAiUse(bool value) override { inAiUse = value; }
    void UpdateConstructionState(bool value, bool handleDebris) override {
        constructed = value;
        shown.emplace_back(value, handleDebris);
    }
    const char* typeName() const override { return "TestFortificationZone"; }
};

}  // namespace testing_support
