#pragma once
// Small records stored through the save store, one public field each.

#include <cstdint>
#include <string>

namespace quelmark {

struct IntSaveData {
    int32_t savedData = 0;
};
struct FloatSaveData {
    float savedData = 0.0f;
};
struct BoolSaveData {
    bool savedData = false;
};
struct StringSaveData {
    std::string savedData;
};

}  // namespace quelmark
