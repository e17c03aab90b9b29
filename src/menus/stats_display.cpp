/*
 * Converts raw weapon values into the readings a player sees and moves two bars to match.
 * InitializeStat has to come first: it caches the stat and sets the range of the bars, and
 * UpdateStats then works from that cache, comparing the converted current value with the converted
 * base. Bars move through LerpSliderValue, a routine spread over frames. The fall-off display
 * keeps only the label and passes its curve to a graphic that builds its mesh from quads.
 */
#include "menus/stats_display.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/text.hpp"
#include "engine/time.hpp"

namespace quelmark::menus {

namespace {
// Supplies the label InitializeStat falls back on when a stat carries no name; "FireRate" is then
// shown as "FIRERATE".
const char* StatTypeName(StatType t) {
    switch (t) {
        case StatType::Damage: return "Damage";
        case StatType::FireRate: return "FireRate";
        case StatType::VerticalRecoil: return "VerticalRecoil";
        case StatType::HorizontalRecoil: return "HorizontalRecoil";
        case StatType::HipFireControl: return "HipFireControl";
        case StatType::ReloadSpeed: return "ReloadSpeed";
        case StatType::MagazineSize: return "MagazineSize";
        case StatType::Weight: return "Weight";
        case StatType::DamageFallOff: return "DamageFallOff";
    }
    return "";
}
}  // namespace

float ModifyStatValueBasedOnType(StatType type, float value) {
    float out = value;
    switch (type) {
        // Raw fire rate is the time between shots, so 0.1 reads 600. A raw 0 divides to infinity,
        // which the return line turns into 0.
        case StatType::FireRate: out = std::nearbyint(60.0f / value); break;
        case StatType::VerticalRecoil:
        // Works out to 100 - 1000 * value: 0 reads 100, 0.05 reads 50 and 0.1 reads 0, so less
        // recoil gives a higher number.
        case StatType::HorizontalRecoil: out = std::nearbyint(((value * -10.0f) * 0.1f + 0.1f) * 1000.0f); break;
        // A raw 0 reads 100, 2 reads 60 and 5 reads 0.
        case StatType::HipFireControl: out = std::nearbyint((5.0f - value) * 20.0f); break;
        default: break;
    }
    return std::isfinite(out) ? out : 0.0f;
}

std::string FormatStatNumber(float value) {
    if (!std::isfinite(value)) return "0";
    // Also catches negative zero, which compares equal to 0 but would print as "-0".
    if (value == 0) return "0";
    char buf[32];
    // Writes the shortest digits that read back as the same float, whatever the locale. No
    // terminator is written, so the string is built from the range up to res.ptr.
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string ColorToHexRGB(engine::Color color) {
    const engine::Color32 c = engine::ToColor32(color);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t v : {c.r, c.g, c.b}) {
        // High four bits first: 200 gives 'C' (12), then '8'.
        out.push_back(kDigits[v >> 4]);
        out.push_back(kDigits[v & 15]);
    }
    return out;
}

// ---------------------------------------------------------------- StatsDisplay

void StatsDisplay::InitializeStat(Stat statData) {
    // statData is a copy, so a name filled in here reaches the cache but not the caller.
    if (statData.statname.empty()) statData.statname = engine::ToUpperInvariant(StatTypeName(statData.statType));
    if (engine::Text* t = statText.get()) t->text = engine::ToUpperInvariant(statData.statname);
    const float base = std::fabs(statData.statDefaultValue);
    if (engine::Text* t = statValueText.get()) t->text = engine::ToUpperInvariant(FormatStatNumber(base));
    const float maximum = std::fabs(statData.statMaxValue);
    for (const auto* bar : {&statSlider, &statAddedSlider})
        if (engine::Slider* s = bar->get()) s->SetMaxValue(maximum);
    // UpdateStats, ResetStatDisplay and AddDebugStat all read this copy.
    cachedStatData = statData;
    StartRoutine(LerpSliderValue(statSlider, 0, base));
    StartRoutine(LerpSliderValue(statAddedSlider, 0, base));
}

// Starts from where the bar stands now, so a change carries on from there instead of jumping back
// to 0.
void StatsDisplay::AnimateBar(const engine::Ref<engine::Slider>& slider, float end) {
    engine::Slider* s = slider.get();
    if (!s) return;
    StartRoutine(LerpSliderValue(slider, s->value(), end));
}

void StatsDisplay::UpdateStats() {
    // Without a value text the whole update is skipped, bars included.
    if (!statValueText) return;
    // Both values are converted before they are subtracted, so the tag is in the units shown. A
    // raw fire rate of 0.08 against a base of 0.1 reads 750 against 600 and is tagged +150,
    // although the raw value fell.
    const float current = ModifyStatValueBasedOnType(cachedStatData.statType, std::fabs(cachedStatData.statValue));
    const float base = ModifyStatValueBasedOnType(cachedStatData.statType, std::fabs(cachedStatData.statDefaultValue));
    const float difference = current - base;
    std::string text = FormatStatNumber(current);
    if (difference > 0)
        text += " <color=#" + ColorToHexRGB(additionalStatStartColor) + ">+" + FormatStatNumber(difference) + "</color>";
    else if (difference < 0)
        text += " <color=#" + ColorToHexRGB(additionalStatNegativeColor) + ">" + FormatStatNumber(difference) + "</color>";
    if (engine::Text* t = statValueText.get())
        t->text = text;
    else
        engine::Debug::LogWarning("StatValueText is null. Make sure to assign it in the inspector.");
    // A gain leaves the main bar at the base and runs the added bar past it; a loss swaps the two
    // ends. Either way the stretch between the bars is the change, in the colour of the tag.
    if (difference > 0) {
        AnimateBar(statSlider, base);
        AnimateBar(statAddedSlider, current);
        if (engine::Image* fill = statAddedFillImage.get()) fill->color = additionalStatStartColor;
    } else if (difference < 0) {
        AnimateBar(statSlider, current);
        AnimateBar(statAddedSlider, base);
        if (engine::Image* fill = statAddedFillImage.get()) fill->color = additionalStatNegativeColor;
    } else {
        AnimateBar(statSlider, current);
        AnimateBar(statAddedSlider, 0);
    }
}

// Only the cache changes; text and bars follow at the next UpdateStats.
void StatsDisplay::ResetStatDisplay() { cachedStatData.statValue = cachedStatData.statDefaultValue; }

void StatsDisplay::AddDebugStat() {
    // Picks from the room above the base: with a base of 30 and a maximum of 50 the extra lies
    // between 0 and 20. statValue is left alone.
    cachedAddedStat = engine::Random::Global().Range(0.0f, cachedStatData.statMaxValue - cachedStatData.statDefaultValue);
    StartRoutine(LerpSliderValue(statAddedSlider, 0, cachedStatData.statDefaultValue + cachedAddedStat));
}

// The slider reference is taken by value so that it lives in the routine's own frame, and it is
// resolved again after each wait because the slider may be gone by then.
engine::Routine StatsDisplay::LerpSliderValue(engine::Ref<engine::Slider> slider, float start, float end) {
    float t = 0;
    // A duration of 0 skips the loop, so nothing is divided by zero and the bar goes straight to
    // its end.
    while (t < duration) {
        engine::Slider* s = slider.get();
        if (!s) co_return;
        const float eased = std::clamp(statAnimationCurve.Evaluate(t / duration), 0.0f, 1.0f);
        s->SetValue(start + (end - start) * eased);
        t += engine::Time::fixedDeltaTime();
        co_await engine::NextFrame{};
    }
    // The last step in the loop is taken before t reaches duration, so the exact end is written
    // here.
    if (engine::Slider* s = slider.get()) s->SetValue(end);
}

// ---------------------------------------------------------------- fall-off graph

void FallOffCurveStatDisplay::OnValidate() {
    if (!curveUIElement) curveUIElement = engine::Ref<CurveUIElement>(GetComponentInChildren<CurveUIElement>(true));
}

// Neither the cache nor the bars are touched. SetDebugStat also lands here for this class, because
// the call is virtual.
void FallOffCurveStatDisplay::InitializeStat(Stat statData) {
    if (engine::Text* t = statText.get()) t->text = engine::ToUpperInvariant(statData.statname);
}

void FallOffCurveStatDisplay::SetCurve(const engine::AnimationCurve& damageCurve) {
    if (CurveUIElement* graph = curveUIElement.get()) {
        graph->curve = damageCurve;
        graph->SetVerticesDirty();
    }
}

void CurveUIElement::AddLine(engine::VertexHelper& vh, engine::Vector2 a, engine::Vector2 b, float w,
                             engine::Color color) {
    engine::Vector2 d{b.x - a.x, b.y - a.y};
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Points that coincide get a zero direction, which gives a quad without area instead of a
    // division by zero.
    d = length > 0.00001f ? engine::Vector2{d.x / length, d.y / length} : engine::Vector2{0, 0};
    // Half the width, at right angles to the line: from (0,0) to (10,0) with w 2, n is (0,1) and
    // the corners lie at y -1 and 1.
    const engine::Vector2 n{-d.y * w / 2, d.x * w / 2};
    const engine::Color32 c = engine::ToColor32(color);
    // Indices count over the whole mesh, so the start is read before this quad's vertices are
    // added.
    const int start = vh.currentVertCount();
    vh.AddVert(engine::Vector3{a.x - n.x, a.y - n.y, 0}, c, {0, 0});
    vh.AddVert(engine::Vector3{a.x + n.x, a.y + n.y, 0}, c, {0, 1});
    vh.AddVert(engine::Vector3{b.x + n.x, b.y + n.y, 0}, c, {1, 1});
    vh.AddVert(engine::Vector3{b.x - n.x, b.y - n.y, 0}, c, {1, 0});
    vh.AddTriangle(start, start + 1, start + 2);
    vh.AddTriangle(start + 2, start + 3, start);
}

void CurveUIElement::BuildMesh(engine::VertexHelper& vh, engine::Rect r) const {
    vh.Clear();
    // A spacing of 0 or less would never carry the loops past the far edge.
    if (gridSpacing > 0) {
        for (int i = 0;; ++i) {
            const float x = r.xMin() + static_cast<float>(i) * gridSpacing;
            if (x > r.xMax()) break;
            AddLine(vh, {x, r.yMin()}, {x, r.yMax()}, gridThickness, gridColor);
        }
        for (int i = 0;; ++i) {
            const float y = r.yMin() + static_cast<float>(i) * gridSpacing;
            if (y > r.yMax()) break;
            AddLine(vh, {r.xMin(), y}, {r.xMax(), y}, gridThickness, gridColor);
        }
    }
    if (curve.keys.empty()) return;
    // One segment per started unit of width: 100.5 gives 101. An empty width gives n = 0, a single
    // sample and no line.
    const int n = static_cast<int>(std::ceil(std::max(r.width, 0.0f)));
    engine::Vector2 previous{0, 0};
    for (int i = 0; i <= n; ++i) {
        const float u = n == 0 ? 0.0f : std::clamp(static_cast<float>(i) / static_cast<float>(n), 0.0f, 1.0f);
        const float value = curve.Evaluate(startTime + u * (endTime - startTime));
        // Maps the value range to the height and clamps it to the rectangle: 25 between 10 and 30
        // gives 0.75. Equal bounds would divide by zero, so the curve then lies on the bottom
        // edge.
        const float v = maxValue == minValue ? 0.0f : std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
        const engine::Vector2 point{r.xMin() + u * r.width, r.yMin() + v * r.height};
        if (i > 0) AddLine(vh, previous, point, curveThickness, curveColor);
        previous = point;
    }
}

void CurveUIElement::OnPopulateMesh(engine::VertexHelper& vh) { BuildMesh(vh, rectTransform().rect()); }

// Folds the fields BuildMesh reads into one number, so that a change in them changes the key. A
// new field that shapes the mesh belongs in this list too.
uint64_t CurveUIElement::geometryKey() const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float f) {
        uint32_t bits = 0;
        static_assert(sizeof bits == sizeof f);
        // Copies the bits, since reading a float through an integer pointer is undefined.
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (float f : {gridSpacing, gridThickness, curveThickness, startTime, endTime, minValue, maxValue, gridColor.r,
                    gridColor.g, gridColor.b, gridColor.a, curveColor.r, curveColor.g, curveColor.b, curveColor.a})
        mix(f);
    for (const auto& k : curve.keys) {
        mix(k.time);
        mix(k.value);
    }
    return h;
}

}  // namespace quelmark::menus

using QmStatsDisplay = quelmark::menus::StatsDisplay;
// The alias is needed because the macro joins its argument into a function name,
// QmReflect_QmStatsDisplay, which a qualified name could not form.
QM_REFLECT(QmStatsDisplay) {
    using S = quelmark::menus::StatsDisplay;
    engine::reflect::Type<S>("StatsDisplay")
        .Base<quelmark::Entity>()
        .Field("statText", &S::statText)
        .Field("statValueText", &S::statValueText)
        .Field("statSlider", &S::statSlider)
        .Field("statAddedSlider", &S::statAddedSlider)
        .Field("statAddedFillImage", &S::statAddedFillImage)
        .Field("statAnimationCurve", &S::statAnimationCurve)
        .Field("duration", &S::duration)
        .Field("additionalStatStartColor", &S::additionalStatStartColor)
        .Field("additionalStatNegativeColor", &S::additionalStatNegativeColor)
        .Method("SetDebugStat", &S::SetDebugStat)
        .Method("AddDebugStat", &S::AddDebugStat);
}
using QmFallOffCurveStatDisplay = quelmark::menus::FallOffCurveStatDisplay;
QM_REFLECT(QmFallOffCurveStatDisplay) {
    using S = quelmark::menus::FallOffCurveStatDisplay;
    engine::reflect::Type<S>("FallOffCurveStatDisplay")
        .Base<quelmark::menus::StatsDisplay>()
        .Field("curveUIElement", &S::curveUIElement);
}
using QmCurveUIElement = quelmark::menus::CurveUIElement;
QM_REFLECT(QmCurveUIElement) {
    using C = quelmark::menus::CurveUIElement;
    // color and raycastTarget are inherited members, registered here along with the graph's own.
    engine::reflect::Type<C>("CurveUIElement")
        .Base<engine::Component>()
        .Field("color", &C::color)
        .Field("raycastTarget", &C::raycastTarget)
        .Field("curve", &C::curve)
        .Field("gridColor", &C::gridColor)
        .Field("gridSpacing", &C::gridSpacing)
        .Field("gridThickness", &C::gridThickness)
        .Field("curveThickness", &C::curveThickness)
        .Field("curveColor", &C::curveColor)
        .Field("startTime", &C::startTime)
        .Field("endTime", &C::endTime)
        .Field("minValue", &C::minValue)
        .Field("maxValue", &C::maxValue);
}

namespace quelmark::menus {
// StatsDisplay goes ahead of the fall-off display, which names it as its base.
void RegisterStatDisplayTypes() {
    QmReflect_QmStatsDisplay();
    QmReflect_QmFallOffCurveStatDisplay();
    QmReflect_QmCurveUIElement();
}
}  // namespace quelmark::menus
