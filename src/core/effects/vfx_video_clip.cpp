/*
 * Registers the clip's path and playback speed for reflection, as a plain type without a base.
 */
#include "core/effects/vfx_video_clip.hpp"

#include "engine/reflect.hpp"

using QmVFXVideoClip = quelmark::VFXVideoClip;
QM_REFLECT(QmVFXVideoClip) {
    using T = quelmark::VFXVideoClip;
    engine::reflect::Type<T>("VFXVideoClip").Field("videoClipPath", &T::videoClipPath).Field("playSpeed", &T::playSpeed);
}
