#pragma once
// The records the operator page and the loadout editor pass and keep: the operator handed to
// the editor (page-data cache "LoadoutEditorData", JSON) and the editor's saved perspective
// toggle ("TOGGLEPERSPECTIVE" in the save store).

#include <cstdint>
#include <string>

namespace quelmark::menus {

struct OperatorEditorData {
    std::string operatorID;
    int32_t operatorIndex = 0;
    // The side the operator page showed (backend::OperatorType).
    int32_t operatorType = 0;
};

struct TOGGLEPERSPECTIVE {
    bool state = false;
};

// Registers the records with the type registry (idempotent).
void RegisterLoadoutRecords();

}  // namespace quelmark::menus
