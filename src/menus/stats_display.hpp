#pragma once
// The stat rows of the loadout pages: StatsDisplay turns a weapon's raw tuning values into
// readable numbers, shows the difference an attachment makes as a coloured tag and animates its
// two bars; FallOffCurveStatDisplay shows the damage fall-off graph, drawn by CurveUIElement
// (a grid, then the curve sampled once per unit of width, each line one quad).

#include <string>

#include "core/entity.hpp"
#include "core/item_object.hpp"
#include "engine/curve.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "engine/ui_controls.hpp"
#include "engine/ui_vertex.hpp"

namespace quelmark::menus {

// The readable value of a raw stat value (already absolute) for the stat's type: shots per
// minute, recoil and hip-fire control on a 0..100 scale (those rounded half to even), others
// unchanged. A non-finite result reads 0.
float ModifyStatValueBasedOnType(StatType type, float value);
// The general numeric form of a value ("600", "33.3", "0.1"); non-finite values give "0".
std::string FormatStatNumber(float value);
// Six upper-case hexadecimal digits of the colour's red, green and blue (8 bits each).
std::string ColorToHexRGB(engine::Color color);

class StatsDisplay : public Entity {
public:
    engine::Ref<engine::Text> statText;
    engine::Ref<engine::Text> statValueText;
    engine::Ref<engine::Slider> statSlider;
    engine::Ref<engine::Slider> statAddedSlider;
    engine::Ref<engine::Image> statAddedFillImage;
    engine::AnimationCurve statAnimationCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    float duration = 0.1f;
    engine::Color additionalStatStartColor{0, 1, 0, 1};
    engine::Color additionalStatNegativeColor{1, 0, 0, 1};
    Stat debugStatData;
    // The stat shown: statValue the current (changed) value, statDefaultValue the base.
    Stat cachedStatData;
    float cachedAddedStat = 0;

    // Label, raw base value, both bars animated from 0 to the base.
    virtual void InitializeStat(Stat statData);
    // Shows the converted current value with the difference tag and animates the bars.
    void UpdateStats();
    // The current value becomes the base value again.
    void ResetStatDisplay();
    void SetDebugStat() { InitializeStat(debugStatData); }
    void AddDebugStat();

    // Animates a bar from start to end over duration, stepping by the fixed time step.
    engine::Routine LerpSliderValue(engine::Ref<engine::Slider> slider, float start, float end);

    const char* typeName() const override { return "StatsDisplay"; }

protected:
    void AnimateBar(const engine::Ref<engine::Slider>& slider, float end);
};

class CurveUIElement;

class FallOffCurveStatDisplay : public StatsDisplay {
public:
    engine::Ref<CurveUIElement> curveUIElement;

    void OnValidate() override;
    // Only the label: the stat's name upper-cased.
    void InitializeStat(Stat statData) override;
    // The weapon's damage curve goes to the graph.
    void SetCurve(const engine::AnimationCurve& damageCurve);

    const char* typeName() const override { return "FallOffCurveStatDisplay"; }
};

class CurveUIElement : public engine::Graphic {
public:
    engine::AnimationCurve curve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    engine::Color gridColor{0.5f, 0.5f, 0.5f, 0.5f};
    float gridSpacing = 20;
    float gridThickness = 1;
    float curveThickness = 2;
    engine::Color curveColor{0, 1, 0, 1};
    float startTime = 0;
    float endTime = 1;
    float minValue = 0;
    float maxValue = 1;

    void OnPopulateMesh(engine::VertexHelper& vh) override;
    uint64_t geometryKey() const override;
    // Builds the mesh of the given rectangle (grid, then curve) into vh (cleared).
    void BuildMesh(engine::VertexHelper& vh, engine::Rect rect) const;
    // One quad from a to b of width w (corners a - n, a + n, b + n, b - n).
    static void AddLine(engine::VertexHelper& vh, engine::Vector2 a, engine::Vector2 b, float w, engine::Color color);

    const char* typeName() const override { return "CurveUIElement"; }
};

void RegisterStatDisplayTypes();

}  // namespace quelmark::menus
