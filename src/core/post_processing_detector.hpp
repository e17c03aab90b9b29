#pragma once
// Removes post-processing where it costs too much: when enabled on a mobile platform, or at a
// quality level index of 1 or less, it destroys the post-processing volume on its object.

#include "engine/gameobject.hpp"

namespace quelmark {

class PostProcessingDetector : public engine::Component {
public:
    void OnEnable() override;
    const char* typeName() const override { return "PostProcessingDetector"; }
};

}  // namespace quelmark
