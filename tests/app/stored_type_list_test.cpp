// The managers scene stores the networked-value classes of the whole program (a platform
// without runtime type discovery reads them from there), so the stored list must be exactly
// what every layer of the client declares.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "net/wire/networked_value.hpp"
#include "program_types.hpp"

namespace {

std::set<std::string> StoredList() {
    std::ifstream in(std::string(QM_APP_TEST_ASSETS_DIR) + "/scenes/ManagerStartUp.scene.json");
    EXPECT_TRUE(in.good());
    const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
    std::set<std::string> out;
    if (scene.is_discarded()) return out;
    const nlohmann::json none = nlohmann::json::array();
    for (const auto& object : scene.value("objects", none))
        for (const auto& component : object.value("components", none)) {
            if (component.value("type", "") != "UnityDarkRiftManager" || !component.contains("fields")) continue;
            for (const auto& d : component["fields"].value("customSerializeableTypeNames", none))
                out.insert(d.value("BindToTypeName", "") + "|" + d.value("TypeName", ""));
        }
    return out;
}

TEST(ProgramTypes, TheStoredNetworkedValueListIsWhatTheWholeProgramDeclares) {
    quelmark::RegisterProgramTypes();
    std::set<std::string> declared;
    for (const auto& d : quelmark::DarkRiftManager::InitializeForUnity())
        declared.insert(d.BindToTypeName + "|" + d.TypeName);
    const std::set<std::string> stored = StoredList();
    std::ostringstream missing, extra;
    for (const auto& k : declared)
        if (!stored.count(k)) missing << "\n  " << k;
    for (const auto& k : stored)
        if (!declared.count(k)) extra << "\n  " << k;
    EXPECT_TRUE(missing.str().empty()) << "declared but not stored:" << missing.str();
    EXPECT_TRUE(extra.str().empty()) << "stored but not declared:" << extra.str();
}

}  // namespace
