// The OpenGL renderer and its window. Everything SDL and GL stays in this file.

#define SDL_DISABLE_IMMINTRIN_H
#include <SDL.h>
#include <epoxy/gl.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <fstream>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/application.hpp"
#include "engine/camera.hpp"
#include "engine/files.hpp"
#include "engine/light.hpp"
#include "engine/log.hpp"
#include "engine/mesh.hpp"
#include "engine/post_process.hpp"
#include "engine/quality.hpp"
#include "engine/render/frame_plan.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/effects_batch.hpp"
#include "engine/render/ui_batch.hpp"
#include "engine/rich_text.hpp"
#include "engine/font.hpp"
#include "engine/ui_draw.hpp"
#include "engine/render_data.hpp"
#include "engine/texture.hpp"
#include "engine/transform.hpp"

namespace engine {

namespace {

// The one live device, registered at the end of Create and cleared by the destructor. The resource
// hooks and ScreenCapture reach the renderer through it; while it is null, freed ids are dropped
// and a screenshot request is not queued.
RenderDevice* g_device = nullptr;
// Side of the square shadow map in texels. DrawShadows stretches the box around the casters over
// it, so a wider scene gets coarser shadows.
constexpr int kShadowMapSize = 1024;
// Must match the size of uShardPos in the fragment source; Submit clamps the uploaded count to it.
constexpr int kMaxShards = 100;

// ------------------------------------------------------------------ programs

const char* kVertexSource = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec4 vShadow;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(transpose(inverse(uModel))) * aNormal;
    vUV = aUV;
    vColor = aColor;
    vShadow = uLightViewProj * w;
    gl_Position = uViewProj * w;
}
)";

// One source for the scene programs; the defines from ProgramFor choose what is compiled in. The
// ERROR_COLOR, UNLIT and HIGHLIGHT variants return before lighting. A point or spot light fades by
// (1 - r * r) squared, with r the distance over the range: 0.5625 at half range, 0 at the range. A
// spot cone of 60 degrees passes 0.866 as its cosine and reaches full strength at 0.866 + 0.2 *
// 0.134 = 0.893. The marker -2 lies below any cosine, so the test against -1.5 tells point lights
// apart. The light arrays hold 8 entries, the value of kMaxObjectLights.
const char* kFragmentSource = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec4 vShadow;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform int uHasTex;
uniform vec3 uEye;
uniform vec3 uAmbient;
uniform int uHasMainLight;
uniform vec3 uLightDir;    // towards the light
uniform vec3 uLightColor;
uniform int uShadowMode;   // 0 none, 1 hard, 2 soft
uniform sampler2DShadow uShadowMap;
uniform int uReceiveShadows;
uniform int uLightCount;
uniform vec4 uLightPos[8];    // w: range
uniform vec4 uLightCol[8];    // rgb: colour times intensity
uniform vec4 uLightSpot[8];   // xyz: direction, w: cosine of half the cone (-2 for a point light)
uniform float uDissolve;
uniform int uShardCount;
uniform float uShardRadius;
uniform float uEdgeFade;
uniform vec4 uShardPos[100];
uniform float uWorldTiling; // > 0: texture coordinates from the world position, per metre

float Shadow() {
    if (uShadowMode == 0 || uReceiveShadows == 0) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    p.z -= 0.002;
    if (uShadowMode == 1) return texture(uShadowMap, p);
    vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
    float s = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) s += texture(uShadowMap, vec3(p.xy + vec2(x, y) * texel, p.z));
    return s / 9.0;
}

float Hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

void main() {
    vec4 base = uColor * vColor;
    vec2 uv = vUV;
    if (uWorldTiling > 0.0) {
        // Planar projection along the surface's main axis, so scaled boxes keep the texel size.
        vec3 a = abs(vNormal);
        uv = (a.y >= a.x && a.y >= a.z ? vWorld.xz : a.x >= a.z ? vWorld.zy : vWorld.xy) * uWorldTiling;
    }
    if (uHasTex != 0) base *= texture(uMainTex, uv);
#if defined(DISSOLVE)
    if (Hash(floor(vWorld * 8.0)) < uDissolve) discard;
#endif
#if defined(ERROR_COLOR)
    fragColor = vec4(1.0, 0.0, 1.0, 1.0);
    return;
#elif defined(UNLIT) || defined(HIGHLIGHT)
    fragColor = base;
    return;
#else
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uEye - vWorld);
    vec3 light = uAmbient;
    vec3 spec = vec3(0.0);
    if (uHasMainLight != 0) {
        float sh = Shadow();
        float ndl = max(dot(n, uLightDir), 0.0);
        light += uLightColor * ndl * sh;
#if defined(SPECULAR)
        vec3 h = normalize(uLightDir + v);
        if (ndl > 0.0) spec += uLightColor * pow(max(dot(n, h), 0.0), 32.0) * 0.5 * sh;
#endif
    }
    for (int i = 0; i < uLightCount; ++i) {
        vec3 d = uLightPos[i].xyz - vWorld;
        float dist = length(d);
        vec3 l = d / max(dist, 1e-5);
        float r = clamp(dist / max(uLightPos[i].w, 1e-5), 0.0, 1.0);
        float att = (1.0 - r * r) * (1.0 - r * r);
        if (uLightSpot[i].w > -1.5) {
            float c = dot(-l, normalize(uLightSpot[i].xyz));
            att *= smoothstep(uLightSpot[i].w, mix(uLightSpot[i].w, 1.0, 0.2), c);
        }
        light += uLightCol[i].rgb * max(dot(n, l), 0.0) * att;
    }
    vec3 rgb = base.rgb * light + spec;
#if defined(DAMAGE_OUTLINE)
    for (int i = 0; i < uShardCount; ++i) {
        float dist = distance(vWorld, uShardPos[i].xyz);
        float edge = max(uEdgeFade, 1e-4);
        float ring = 1.0 - smoothstep(0.0, edge, abs(dist - uShardRadius));
        rgb = mix(rgb, vec3(1.0, 0.45, 0.1), ring);
    }
#endif
    fragColor = vec4(rgb, base.a);
#endif
}
)";

// The sky of a camera that clears to the skybox while the scene sets a sky gradient: the view
// ray's height picks a colour between the ground, horizon and top colours.
const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vNdc = p * 2.0 - 1.0;
    gl_Position = vec4(vNdc, 1.0, 1.0);
}
)";
// Turns the pixel's far-plane point back into a world direction and blends by its height. Both
// branches meet in the horizon colour at height 0, and the exponents below 1 make the blend leave
// it quickly: at height 0.5 the sky is already 66 percent top colour.
const char* kSkyFragment = R"(
in vec2 vNdc;
out vec4 fragColor;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyGround;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    vec3 c = dir.y >= 0.0 ? mix(uSkyHorizon, uSkyTop, pow(dir.y, 0.6)) : mix(uSkyHorizon, uSkyGround, pow(-dir.y, 0.4));
    fragColor = vec4(c, 1.0);
}
)";

// Reads the position at location 0, the slot MeshFor fills with it, so the shadow pass can draw
// from the scene's vertex arrays.
const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";
// The shadow target has no colour attachment; the depth written by the rasterizer is the whole
// result.
const char* kShadowFragment = R"(
void main() {}
)";

// Three vertices without buffers: indexes 0, 1 and 2 give (0,0), (2,0) and (0,2), which become the
// clip corners (-1,-1), (3,-1) and (-1,3). The triangle covers the window, and vUV runs from 0 to
// 1 across its visible part.
const char* kCompositeVertex = R"(
out vec2 vUV;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vUV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
// The steps build on each other: bloom, exposure, contrast, saturation, vignette, then the
// shoulder. With exposure 1 and contrast 20 a grey of 0.4 doubles to 0.8 and ends at 0.3 * 1.2 +
// 0.5 = 0.86. Contrast and saturation can push a channel below zero, so it is clamped before the
// shoulder, which takes 1.0 to about 0.963.
const char* kCompositeFragment = R"(
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D uScene;
uniform int uToneMap;
uniform int uPost;
uniform float uExposure;
uniform float uContrast;
uniform float uSaturation;
uniform float uVignette;
uniform float uBloom;
uniform float uBloomThreshold;
float Shoulder(float c) {
    // Unchanged up to 0.9, then eased towards 1.
    return c <= 0.9 ? c : 0.9 + 0.1 * (1.0 - exp(-(c - 0.9) / 0.1));
}
void main() {
    vec3 c = texture(uScene, vUV).rgb;
    if (uPost != 0) {
        if (uBloom > 0.0) {
            vec2 texel = 1.0 / vec2(textureSize(uScene, 0));
            vec3 b = vec3(0.0);
            for (int i = 0; i < 8; ++i) {
                float a = float(i) * 0.7853982;
                vec3 s = texture(uScene, vUV + vec2(cos(a), sin(a)) * texel * 4.0).rgb;
                b += max(s - vec3(uBloomThreshold), vec3(0.0));
            }
            c += b / 8.0 * uBloom;
        }
        c *= exp2(uExposure);
        c = (c - 0.5) * (1.0 + uContrast / 100.0) + 0.5;
        float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
        c = mix(vec3(luma), c, 1.0 + uSaturation / 100.0);
        if (uVignette > 0.0) {
            float d = distance(vUV, vec2(0.5)) * 1.41421;
            c *= 1.0 - uVignette * smoothstep(0.4, 1.0, d);
        }
        c = max(c, vec3(0.0));
    }
    if (uToneMap != 0) c = vec3(Shoulder(c.r), Shoulder(c.g), Shoulder(c.b));
    fragColor = vec4(c, 1.0);
}
)";

// Indexes into Program::loc and kUniformNames. A new entry goes before U_Count, with its name at
// the same position in kUniformNames.
enum Uniform {
    U_Model, U_ViewProj, U_LightViewProj, U_Color, U_MainTex, U_HasTex, U_Eye, U_Ambient, U_HasMainLight,
    U_LightDir, U_LightColor, U_ShadowMode, U_ShadowMap, U_ReceiveShadows, U_LightCount, U_LightPos, U_LightCol,
    U_LightSpot, U_Dissolve, U_ShardCount, U_ShardRadius, U_EdgeFade, U_ShardPos, U_WorldTiling,
    U_Scene, U_ToneMap, U_Post, U_Exposure, U_Contrast, U_Saturation, U_Vignette, U_Bloom, U_BloomThreshold,
    U_Count
};
// In the order of the Uniform enum; Compile looks up a location per name. A name added out of step
// shifts the locations of those after it, and a missing one leaves a null pointer at the end.
const char* kUniformNames[U_Count] = {
    "uModel", "uViewProj", "uLightViewProj", "uColor", "uMainTex", "uHasTex", "uEye", "uAmbient", "uHasMainLight",
    "uLightDir", "uLightColor", "uShadowMode", "uShadowMap", "uReceiveShadows", "uLightCount", "uLightPos",
    "uLightCol", "uLightSpot", "uDissolve", "uShardCount", "uShardRadius", "uEdgeFade", "uShardPos", "uWorldTiling",
    "uScene", "uToneMap", "uPost", "uExposure", "uContrast", "uSaturation", "uVignette", "uBloom", "uBloomThreshold"};

constexpr int kPostCount = 6;
// kPostNames, kPostUniforms and Impl::postValues share one index: entry i is the setting SetPost
// reads and the uniform Composite sends it to.
const char* const kPostNames[kPostCount] = {PostProcessSetting::exposure, PostProcessSetting::contrast,
                                            PostProcessSetting::saturation, PostProcessSetting::vignetteIntensity,
                                            PostProcessSetting::bloomIntensity, PostProcessSetting::bloomThreshold};
const Uniform kPostUniforms[kPostCount] = {U_Exposure, U_Contrast, U_Saturation, U_Vignette, U_Bloom, U_BloomThreshold};

// The interface and the effects: positions through a view-projection (overlay: screen pixels
// onto the window), the vertex colour times the texture (a glyph page is coverage: white with
// its value as alpha). Mask graphics writing the stencil leave out their transparent pixels.
const char* kUiVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";
// Alpha clipping drops fragments below 0.004, just above one step of 8 bits (1 / 255 = 0.0039).
// Without it a mask graphic would change the stencil over its whole geometry, since the stencil
// does not look at alpha.
const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uCoverage;
uniform int uAlphaClip;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    if (uCoverage != 0) t = vec4(1.0, 1.0, 1.0, t.r);
    fragColor = vColor * t;
    if (uAlphaClip != 0 && fragColor.a < 0.004) discard;
}
)";

// Decals: a box whose faces find the scene's depth below them, turn it back into a world
// point and draw the material where that point lies inside the box (its x and y as the UV).
const char* kDecalVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * uModel * vec4(aPos, 1.0); }
)";
// Depth 1 means nothing was drawn at the pixel, so there is no surface to paint. Otherwise the
// pixel's place in the viewport and its depth become clip coordinates, then a world point, then a
// point in the box, whose sides lie at -0.5 and 0.5. A point at x = -0.5 samples the texture at u
// = 0.
const char* kDecalFragment = R"(
uniform sampler2D uDepth;
uniform sampler2D uTex;
uniform int uHasTex;
uniform vec4 uColor;
uniform vec4 uViewport;
uniform mat4 uInvViewProj;
uniform mat4 uWorldToDecal;
out vec4 fragColor;
void main() {
    float d = texelFetch(uDepth, ivec2(gl_FragCoord.xy), 0).r;
    if (d >= 1.0) discard;
    vec2 s = (gl_FragCoord.xy - uViewport.xy) / uViewport.zw;
    vec4 w = uInvViewProj * vec4(s * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
    vec3 l = (uWorldToDecal * vec4(w.xyz / w.w, 1.0)).xyz;
    if (any(greaterThan(abs(l), vec3(0.5)))) discard;
    vec4 c = uColor;
    if (uHasTex != 0) c *= texture(uTex, l.xy + 0.5);
    fragColor = c;
}
)";

// A linked program and its uniform locations. A uniform the program lacks has location -1, which
// GL ignores on upload, so callers can set values without asking first.
struct Program {
    GLuint id = 0;
    GLint loc[U_Count] = {};
};

// The uploaded copy of a mesh: one interleaved vertex buffer and one index buffer that holds the
// submeshes end to end.
struct MeshGpu {
    GLuint vao = 0, vbo = 0, ebo = 0;
    // The mesh revision in the buffers. The start value stands for no upload yet, so the first
    // MeshFor fills them.
    uint64_t changeCount = ~uint64_t(0);
    std::vector<std::pair<size_t, GLsizei>> subMeshes;  // byte offset, index count
};

// Serves textures and glyph pages alike; applyCount is the revision last uploaded, and -1 stands
// for none.
struct TextureGpu {
    GLuint tex = 0;
    int applyCount = -1;
};

// A framebuffer with its attachments. A multisampled colour renderbuffer cannot be sampled by a
// shader, so such a target carries a second framebuffer to resolve into. An fbo of 0 means the
// target does not exist or could not be made.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;  // color: texture (or renderbuffer when multisampled)
    GLuint resolveFbo = 0, resolveTex = 0;
    int width = 0, height = 0, samples = 1;
    bool hdr = false;
    // What to sample: the resolve texture when there is one. For a multisampled target it holds
    // the drawn picture only after a resolve blit.
    GLuint texture() const { return resolveTex ? resolveTex : color; }
};

// Deletes what the target owns and resets it, so freeing twice does nothing. The sample count
// tells whether color names a renderbuffer or a texture, so it is read before the reset.
void FreeTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.resolveFbo) glDeleteFramebuffers(1, &t.resolveFbo);
    if (t.samples > 1 && t.color) glDeleteRenderbuffers(1, &t.color);
    else if (t.color) glDeleteTextures(1, &t.color);
    if (t.resolveTex) glDeleteTextures(1, &t.resolveTex);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = Target{};
}

// Linear filtering, clamped at the edges, for the bound texture.
void LinearClamp() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Builds the target anew, dropping what it held. With depthTexture the color field holds a depth
// texture for the shadow map, hdr does not shape it, and samples must be 1 so that FreeTarget
// deletes a texture. On failure the target ends up empty with fbo 0. Framebuffer 0 is bound
// afterwards either way, so callers bind their own again.
bool MakeTarget(Target& t, int w, int h, int samples, bool hdr, bool depthTexture = false) {
    // Comes first, since it also resets the size and sample fields set next.
    FreeTarget(t);
    t.width = w;
    t.height = h;
    t.samples = samples;
    t.hdr = hdr;
    const GLenum internal = hdr ? GL_RGBA16F : GL_RGBA8;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    if (depthTexture) {
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        LinearClamp();
        // A sampler2DShadow lookup needs the compare mode: it gives 1 where the pixel's depth is
        // at or before the stored one, and 0 behind it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.color, 0);
        // Without a colour attachment the draw and read buffers are switched off, or the
        // framebuffer can count as incomplete.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    } else if (samples > 1) {
        glGenRenderbuffers(1, &t.color);
        glBindRenderbuffer(GL_RENDERBUFFER, t.color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
        // Depth and stencil share a renderbuffer with the colour's sample count; differing counts
        // would make the framebuffer incomplete.
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        glGenTextures(1, &t.resolveTex);
        glBindTexture(GL_TEXTURE_2D, t.resolveTex);
        glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
        LinearClamp();
        glGenFramebuffers(1, &t.resolveFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.resolveFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.resolveTex, 0);
        // Back to the main framebuffer, so that the completeness check and the clear below apply
        // to it.
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    } else {
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
        LinearClamp();
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        // New targets start black (and at the far depth).
        glDisable(GL_SCISSOR_TEST);
        // A clear obeys the write masks as well as the scissor, so what the last pass left is
        // undone before clearing.
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glStencilMask(0xFF);
        glClearStencil(0);
        glClear(depthTexture ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        Debug::LogErrorf("Render target {}x{} ({} samples) is incomplete", w, h, samples);
        FreeTarget(t);
    }
    return ok;
}

// The engine's clip space has z in [0, w]; GL wants [-w, w].
Matrix4x4 ToGlClip(const Matrix4x4& p) {
    Matrix4x4 r = Matrix4x4::identity();
    // The third row computes 2z - w: z = 0 becomes -w and z = w stays w, while x, y and w pass
    // unchanged.
    r(2, 2) = 2.0f;
    r(2, 3) = -1.0f;
    return r * p;
}

// Logs a text the first time it appears in seen. The text is the key, so the same message with
// different numbers in it is logged again.
void LogOnce(std::set<std::string>& seen, bool error, const std::string& text) {
    if (!seen.insert(text).second) return;
    if (error)
        Debug::LogError(text);
    else
        Debug::LogWarning(text);
}

#ifndef NDEBUG
// Debug builds pass GL's messages to the log. user is the device's logged set, whose address stays
// put because Impl lives on the heap.
void GLAPIENTRY DebugCallback(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message,
                              const void* user) {
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
    auto* seen = static_cast<std::set<std::string>*>(const_cast<void*>(user));
    LogOnce(*seen, type == GL_DEBUG_TYPE_ERROR, std::string("GL: ") + message);
}
#endif

// Box-filters RGBA8 pixels (rows bottom up) down to tw x th.
std::vector<Color32> Downsample(const std::vector<Color32>& src, int w, int h, int tw, int th) {
    std::vector<Color32> out(size_t(tw) * size_t(th));
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            // Source ranges come from integer division and meet without gaps: 5 columns to 2 give
            // columns 0-1 and 2-4. The max keeps a range at least one pixel wide, so n is not zero
            // in the division below. Averages round down.
            const int x0 = x * w / tw, x1 = std::max(x0 + 1, (x + 1) * w / tw);
            const int y0 = y * h / th, y1 = std::max(y0 + 1, (y + 1) * h / th);
            uint32_t acc[4] = {0, 0, 0, 0}, n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const Color32& c = src[size_t(sy) * size_t(w) + size_t(sx)];
                    acc[0] += c.r, acc[1] += c.g, acc[2] += c.b, acc[3] += c.a, ++n;
                }
            out[size_t(y) * size_t(tw) + size_t(x)] = {uint8_t(acc[0] / n), uint8_t(acc[1] / n), uint8_t(acc[2] / n),
                                                       uint8_t(acc[3] / n)};
        }
    return out;
}

#if defined(__SANITIZE_ADDRESS__)
// The GL driver unloads its libraries with the last context; what it keeps would then be
// reported as leaks without a library name, which the suppression file cannot match. Sanitizer
// builds keep every library loaded so far resident.
void PinLoadedLibraries() {
    // The process's own memory map lists the libraries loaded at the moment of the call; later
    // ones are not pinned.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    std::set<std::string> done;
    while (std::getline(maps, line)) {
        const auto slash = line.find('/');
        if (slash == std::string::npos || line.find(".so") == std::string::npos) continue;
        const std::string path = line.substr(slash);
        // RTLD_NOLOAD loads nothing new; together with RTLD_NODELETE it marks the library already
        // in memory to stay. A library can have several mappings, hence the set.
        if (done.insert(path).second) dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}
#else
void PinLoadedLibraries() {}
#endif

// Ids of freed resources whose GL objects still await deletion.
struct Pending {
    std::vector<uint64_t> freed;
};
Pending& P() {
    static Pending p;
    return p;
}
// Queues the id instead of deleting at once, since GL calls need the device's context to be
// current. FreeResources empties the queue at the start of the next frame.
void OnResourceFreed(uint64_t id) {
    if (g_device) P().freed.push_back(id);
}

}  // namespace

// ------------------------------------------------------------------ the device

struct RenderDevice::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Whether Create started SDL's video subsystem; if so, the destructor quits it.
    bool ownsVideo = false;
    // The window keeps its size: the screen's resolution scales the picture instead.
    bool fixedWindowSize = false;
    // Counts files that could not be written; it is not reset between frames.
    int screenshotFailures = 0;
    std::string description;
    int maxSamples = 1;
    int maxTextureSize = 4096;
    // Put in front of the defines of the scene programs, except the error program.
    std::string programPrelude;
    int refreshRate = 60;
    // The window's size in pixels as SyncWindow last found it; 0 makes RenderFrame skip the
    // drawing.
    int drawW = 0, drawH = 0;
    // The Screen values last handed to the window. SyncWindow acts when they differ from the
    // current ones.
    int appliedW = 0, appliedH = 0;
    bool appliedFull = false;
    RenderStats stats;
    // Texts already logged, shared by LogOnce calls and the GL debug callback.
    std::set<std::string> logged;
    // Called after the engine's interface and before the capture, so its drawing appears in
    // screenshots.
    std::function<void(int, int)> interfacePass;
    std::function<void(int, int)> overlayPass;
    // Textures waiting for the next drawn frame; shared ownership keeps them alive until Capture
    // fills them.
    std::vector<std::shared_ptr<Texture2D>> captures;
    // Files waiting for the next drawn frame. Unlike captures they stay queued while the window is
    // minimised.
    std::vector<std::string> screenshotPaths;
    // The interface pass and the effects: one program, dynamic buffers per canvas segment
    // (uploaded when its revision moves; grown, never shrunk) and one for the camera's effects.
    Program uiProgram;
    // uTex, uCoverage and uAlphaClip are not in the shared uniform table, so EnsureUiProgram looks
    // these locations up itself.
    GLint uiViewProjLoc = -1, uiTexLoc = -1, uiCoverageLoc = -1, uiAlphaClipLoc = -1;
    // Buffers of one canvas segment or of the camera's effects. vboBytes and eboBytes are the
    // allocated sizes, not the used ones; frame says when the segment was last drawn.
    struct UiBuffers {
        GLuint vao = 0, vbo = 0, ebo = 0;
        size_t vboBytes = 0, eboBytes = 0;
        uint64_t revision = ~uint64_t(0);
        uint64_t frame = 0;
    };
    std::unordered_map<uint64_t, UiBuffers> uiSegmentGpu;
    UiBuffers effectsGpu;
    uint64_t uiFrame = 0;
    std::vector<UIDrawItem> uiItems;
    UiBatcher uiBatcher;
    EffectBatcher effects;
    // What a camera draws among its transparent objects besides meshes: effects and world canvases.
    struct Extra {
        float distance = 0;
        int sortingOrder = 0;
        int effect = -1;              // index into the effect draws
        const UiSegment* segment = nullptr;  // or a world canvas
    };
    // Rebuilt per camera in DrawCamera, then consumed from the front by DrawExtras.
    std::vector<Extra> extras;
    // Decals: their program, a unit box and a copy of the camera's depth.
    Program decalProgram;
    // In the order of the names array in DrawDecals: model, view-projection, its inverse, world to
    // decal, depth, texture, has-texture, colour.
    GLint decalLoc[8] = {};
    GLuint boxVao = 0, boxVbo = 0, boxEbo = 0;
    // Holds the target's depth in a texture, because the target's own depth is a renderbuffer,
    // which a shader cannot sample.
    GLuint depthCopyFbo = 0, depthCopyTex = 0;
    int depthCopyW = 0, depthCopyH = 0;

    // Core profile draws need a vertex array bound even when the shader makes its vertices from
    // gl_VertexID.
    GLuint emptyVao = 0;
    // One opaque white pixel, bound where there is no usable texture; multiplying by it changes
    // nothing.
    GLuint whiteTex = 0;
    std::map<int, Program> programs;  // (kind << 1) | specular
    // Keys that failed to compile, so that the attempt is not repeated for later draws.
    std::set<int> failedPrograms;
    Program shadowProgram, compositeProgram, skyProgram;
    bool skyFailed = false;
    // Keyed by gpuId, as are textures and renderTextures; FreeResources looks a freed id up in the
    // three maps.
    std::unordered_map<uint64_t, MeshGpu> meshes;
    std::unordered_map<uint64_t, TextureGpu> textures;
    std::unordered_map<uint64_t, Target> renderTextures;
    // Cameras already warned about a target that is not created. A camera leaves the set once its
    // target can be drawn, so a later loss warns again.
    std::set<const Camera*> releasedWarned;
    // scene collects the cameras that draw to the window; shadow is made on first use and kept.
    Target scene, shadow;
    // The sample request last seen above the limit, so that an unchanged one is not logged again
    // with the next frame.
    int warnedSamples = -1;
    render::FramePlanner planner;
    // Shared by DrawShadows and the highlight features; its records last until the next
    // collection.
    std::vector<render::DrawRecord> scratch;
    std::vector<Vector4> shardScratch;
    // World space to the shadow map's clip space; meaningful while shadowsDrawn is true.
    Matrix4x4 lightViewProj = Matrix4x4::identity();
    // False while the frame has no shadow map; the scene programs then get shadow mode 0 and
    // texture unit 1 is left empty.
    bool shadowsDrawn = false;
    // Indexed like kPostNames, so its length has to equal kPostCount.
    float postValues[6] = {};
    bool postOn = false;
    // The values of a volume's settings the composite reads; neutral where a setting is absent.
    void SetPost(const std::map<std::string, float>& settings) {
        for (int i = 0; i < kPostCount; ++i) {
            auto it = settings.find(kPostNames[i]);
            postValues[i] = it == settings.end() ? PostProcessSetting::Neutral(kPostNames[i]) : it->second;
        }
    }

    bool Compile(Program& p, const char* vs, const char* fs, const std::string& defines, const std::string& label);
    Program* ProgramFor(render::ProgramKind kind, bool specular);
    MeshGpu* MeshFor(const Mesh& m);
    GLuint TextureFor(const Texture& t);
    GLuint PageFor(const GlyphAtlasPage& page);
    void DrawInterface();
    bool EnsureUiProgram();
    void FreeUiBuffers(UiBuffers& b);
    void BindUi(UiBuffers& b, const UiGeometryList& lists, bool upload);
    // Draws batches of the bound lists; clip rectangles (screen pixels) scaled by k into the
    // target and kept inside the base rectangle.
    void DrawUiBatches(const UiGeometryList& lists, uint32_t first, uint32_t count, float k, const int base[4]);
    void DrawSegment(const UiSegment& seg, const Matrix4x4& vp, float k, const int base[4]);
    void DrawExtras(float untilDistance, size_t& next, const Matrix4x4& vp, float k, const int base[4]);
    void DrawDecals(Camera& cam, Target& target, const int rect[4], const Matrix4x4& vp);
    void FreeResources();
    void SyncWindow();
    int UsableSamples(int requested);
    void DrawShadows();
    // The camera's pixel rectangle scaled by sx, sy into the target (tw x th pixels).
    void DrawCamera(Camera& cam, Target* target, int tw, int th, float sx, float sy);
    void Submit(const render::DrawRecord& d, Program& p, const Camera& cam);
    void DrawSky(const Matrix4x4& vp, const Vector3& eye);
    void Composite(bool hdr);
    void Capture();
};

// Builds a program from both stages and fills p only on success, so a failed p keeps id 0. Errors
// are logged once per text. The defines come between the version line and the body, because
// #version has to be first.
bool RenderDevice::Impl::Compile(Program& p, const char* vs, const char* fs, const std::string& defines,
                                 const std::string& label) {
    auto stage = [&](GLenum type, const char* body) -> GLuint {
        const std::string src = "#version 330 core\n" + defines + body;
        const char* s = src.c_str();
        GLuint sh = glCreateShader(type);
        glShaderSource(sh, 1, &s, nullptr);
        glCompileShader(sh);
        GLint ok = 0;
        glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetShaderInfoLog(sh, sizeof log, nullptr, log);
            LogOnce(logged, true, "Program '" + label + "' failed to compile: " + log);
            glDeleteShader(sh);
            return 0;
        }
        return sh;
    };
    // The fragment stage is not tried when the vertex stage failed; its error alone is logged.
    GLuint v = stage(GL_VERTEX_SHADER, vs), f = v ? stage(GL_FRAGMENT_SHADER, fs) : 0;
    if (!v || !f) {
        if (v) glDeleteShader(v);
        return false;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, v);
    glAttachShader(prog, f);
    glLinkProgram(prog);
    // The linked program keeps working: an attached shader is only marked here and goes together
    // with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(prog, sizeof log, nullptr, log);
        LogOnce(logged, true, "Program '" + label + "' failed to link: " + log);
        glDeleteProgram(prog);
        return false;
    }
    p.id = prog;
    // A name this program does not use yields -1, so the one table serves programs with quite
    // different uniforms.
    for (int i = 0; i < U_Count; ++i) p.loc[i] = glGetUniformLocation(prog, kUniformNames[i]);
    // A running total: RenderFrame carries it from frame to frame.
    ++stats.programs;
    return true;
}

// Finds or compiles the scene program for a kind. The pointer stays valid as the map grows, which
// DrawCamera relies on when it compares it with the bound program. Null comes back only when the
// error program itself cannot be built.
Program* RenderDevice::Impl::ProgramFor(render::ProgramKind kind, bool specular) {
    using K = render::ProgramKind;
    // Specular matters to the lit kinds alone; folding it to 0 elsewhere avoids compiling the same
    // program twice.
    const bool lit = kind == K::Lit || kind == K::Transparent || kind == K::Dissolve || kind == K::DamageOutline;
    // Transparent (2) with specular gives (2 << 1) | 1 = 5, and without it 4.
    const int key = (int(kind) << 1) | (lit && specular ? 1 : 0);
    if (auto it = programs.find(key); it != programs.end()) return &it->second;
    if (!failedPrograms.count(key)) {
        std::string defines;
        switch (kind) {
            case K::Unlit: defines = "#define UNLIT\n"; break;
            case K::Highlight: defines = "#define HIGHLIGHT\n"; break;
            case K::Dissolve: defines = "#define DISSOLVE\n"; break;
            case K::DamageOutline: defines = "#define DAMAGE_OUTLINE\n"; break;
            case K::Error: defines = "#define ERROR_COLOR\n"; break;
            default: break;
        }
        if (lit && specular) defines += "#define SPECULAR\n";
        // The error program leaves the prelude out, so a prelude that breaks compilation still
        // ends in a visible colour.
        if (kind != K::Error) defines = programPrelude + defines;
        Program p;
        if (Compile(p, kVertexSource, kFragmentSource, defines, "scene " + std::to_string(int(kind))))
            return &programs.emplace(key, p).first->second;
        failedPrograms.insert(key);
    }
    // Ends the recursion: a kind that fails falls back to the error program, which has no fallback
    // of its own.
    if (kind == K::Error) return nullptr;
    return ProgramFor(K::Error, false);
}

// Returns the mesh's buffers, uploading them when changeCount has moved. The pointer survives
// later insertions into the map, but not FreeResources once the mesh's id is reported freed.
MeshGpu* RenderDevice::Impl::MeshFor(const Mesh& m) {
    MeshGpu& g = meshes[m.gpuId.value()];
    if (g.changeCount == m.changeCount()) return &g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    const auto& v = m.vertices();
    const auto& n = m.normals();
    const auto& uv = m.uv();
    const auto& c = m.colors();
    std::vector<float> data;
    // Position 3, normal 3, UV 2 and colour 4 floats make 12 per vertex, or 48 bytes.
    data.reserve(v.size() * 12);
    for (size_t i = 0; i < v.size(); ++i) {
        // Normals, UVs and colours may be shorter than the vertex list; the gaps are filled so
        // that the vertex keeps its 12 floats, and white leaves the material's colour unchanged.
        const Vector3 nn = i < n.size() ? n[i] : Vector3::up();
        const Vector2 tt = i < uv.size() ? uv[i] : Vector2::zero();
        const Color cc = i < c.size() ? c[i] : Color::white();
        const float vals[12] = {v[i].x, v[i].y, v[i].z, nn.x, nn.y, nn.z, tt.x, tt.y, cc.r, cc.g, cc.b, cc.a};
        data.insert(data.end(), vals, vals + 12);
    }
    std::vector<uint32_t> indexes;
    g.subMeshes.clear();
    for (int s = 0; s < m.subMeshCount(); ++s) {
        const auto& t = m.GetTriangles(s);
        // Recorded before the append, so it is the start of this submesh: after one of 6 indexes
        // the next begins at byte 24.
        g.subMeshes.emplace_back(indexes.size() * sizeof(uint32_t), GLsizei(t.size()));
        indexes.insert(indexes.end(), t.begin(), t.end());
    }
    // Bound first, because the vertex array records the index buffer and the attribute layout set
    // below.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexes.size() * sizeof(uint32_t)), indexes.data(), GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    // Counted in floats; attribute a goes to layout location a of kVertexSource.
    const int sizes[4] = {3, 3, 2, 4}, offsets[4] = {0, 3, 6, 8};
    for (int a = 0; a < 4; ++a) {
        glEnableVertexAttribArray(GLuint(a));
        glVertexAttribPointer(GLuint(a), sizes[a], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(uintptr_t(offsets[a]) * sizeof(float)));
    }
    // Unbound, so that a later index buffer binding does not alter this mesh.
    glBindVertexArray(0);
    g.changeCount = m.changeCount();
    return &g;
}

// Returns a texture name ready to bind, uploading pixels when applyCount has moved. A render
// texture yields its target's image; an unknown kind, a render texture without an entry or an
// empty size yields white. An upload leaves the texture bound to the active unit.
GLuint RenderDevice::Impl::TextureFor(const Texture& t) {
    auto* t2 = dynamic_cast<const Texture2D*>(&t);
    if (!t2) {
        if (auto* rt = dynamic_cast<const RenderTexture*>(&t))
            if (auto it = renderTextures.find(rt->gpuId.value()); it != renderTextures.end()) return it->second.texture();
        return whiteTex;
    }
    if (t2->width <= 0 || t2->height <= 0) return whiteTex;
    TextureGpu& g = textures[t2->gpuId.value()];
    if (g.tex && g.applyCount == t2->applyCount()) return g.tex;
    if (!g.tex) glGenTextures(1, &g.tex);
    // The upload size can differ from the texture's own size; the pixels are then resampled below.
    int w = t2->uploadWidth(), h = t2->uploadHeight();
    if (w > maxTextureSize || h > maxTextureSize) {
        // One factor for both sides keeps the shape: 8192 x 2048 at a limit of 4096 becomes 4096 x
        // 1024. The floor of 1 keeps a very thin texture from vanishing.
        const float s = float(maxTextureSize) / float(std::max(w, h));
        const int nw = std::max(1, int(float(w) * s)), nh = std::max(1, int(float(h) * s));
        LogOnce(logged, false,
                fmt::format("Texture '{}' ({}x{}) is larger than the device allows; scaled to {}x{}", t2->name, w, h, nw, nh));
        w = nw, h = nh;
    }
    glBindTexture(GL_TEXTURE_2D, g.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (w == t2->width && h == t2->height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, t2->pixels32().data());
    } else {
        auto small = Downsample(t2->pixels32(), t2->width, t2->height, w, h);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, small.data());
    }
    // Point filtering takes single texels of the full image, so it goes without mipmaps even when
    // the texture has a mip chain.
    const bool mips = t2->mipChain() && t2->filterMode != FilterMode::Point;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    const GLint mag = t2->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    // Trilinear blends two mip levels; otherwise the nearest level is used. Without mipmaps the
    // filter must not ask for them, or the texture counts as incomplete and does not show its
    // image.
    const GLint min = mips ? (t2->filterMode == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST) : mag;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    const GLint wrap = t2->wrapMode == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE
                       : t2->wrapMode == TextureWrapMode::Repeat ? GL_REPEAT
                                                                 : GL_MIRRORED_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Recorded after the upload, so the early return above holds until the next change.
    g.applyCount = t2->applyCount();
    const_cast<Texture2D*>(t2)->MarkUploaded();
    return g.tex;
}

// Uploads a glyph page as one byte per pixel, stored among the textures under the page's own id. A
// page whose coverage does not match its size yields white, since too short a buffer would be read
// past its end.
GLuint RenderDevice::Impl::PageFor(const GlyphAtlasPage& page) {
    const int w = page.width, h = page.height;
    if (w <= 0 || h <= 0 || page.coverage.size() != size_t(w) * size_t(h)) return whiteTex;
    TextureGpu& g = textures[page.gpuId.value()];
    if (g.tex && g.applyCount == page.changeCount) return g.tex;
    if (!g.tex) glGenTextures(1, &g.tex);
    glBindTexture(GL_TEXTURE_2D, g.tex);
    // Rows are packed bytes. With GL's default alignment of 4 a page 510 wide would be read as if
    // its rows took 512 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, page.coverage.data());
    LinearClamp();
    g.applyCount = page.changeCount;
    return g.tex;
}

// Compiles on first use. After a failure the id is still 0, so the next call tries again.
bool RenderDevice::Impl::EnsureUiProgram() {
    if (uiProgram.id) return true;
    if (!Compile(uiProgram, kUiVertex, kUiFragment, "", "interface")) return false;
    uiViewProjLoc = glGetUniformLocation(uiProgram.id, "uViewProj");
    uiTexLoc = glGetUniformLocation(uiProgram.id, "uTex");
    uiCoverageLoc = glGetUniformLocation(uiProgram.id, "uCoverage");
    uiAlphaClipLoc = glGetUniformLocation(uiProgram.id, "uAlphaClip");
    return true;
}

void RenderDevice::Impl::FreeUiBuffers(UiBuffers& b) {
    if (b.vao) glDeleteVertexArrays(1, &b.vao);
    if (b.vbo) glDeleteBuffers(1, &b.vbo);
    if (b.ebo) glDeleteBuffers(1, &b.ebo);
    b = UiBuffers{};
}

// Leaves the vertex array bound for the draw that follows. The data is uploaded when asked for,
// and in any case when the buffers were just created.
void RenderDevice::Impl::BindUi(UiBuffers& b, const UiGeometryList& lists, bool upload) {
    if (!b.vao) {
        glGenVertexArrays(1, &b.vao);
        glGenBuffers(1, &b.vbo);
        glGenBuffers(1, &b.ebo);
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        // The index buffer binding is part of the vertex array, so later uploads need not repeat
        // it. The array buffer binding is not, which is why it is bound again below.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ebo);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        const GLsizei stride = sizeof(UiBatchVertex);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiBatchVertex, x)));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiBatchVertex, u)));
        // Four bytes scaled to 0..1, which the shader sees as a vec4.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(offsetof(UiBatchVertex, color)));
        upload = true;
    }
    glBindVertexArray(b.vao);
    if (!upload) return;
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    const size_t vb = lists.vertices.size() * sizeof(UiBatchVertex), ib = lists.indices.size() * sizeof(uint32_t);
    if (vb > b.vboBytes) {
        // Grows to at least double, so a slowly growing list does not reallocate with each upload:
        // 1000 bytes held and 1100 needed give 2000.
        b.vboBytes = std::max(vb, b.vboBytes * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.vboBytes), nullptr, GL_DYNAMIC_DRAW);
    }
    // A shorter list leaves older bytes behind it; the buffer's size says nothing about how much
    // is in use.
    if (vb) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vb), lists.vertices.data());
    if (ib > b.eboBytes) {
        b.eboBytes = std::max(ib, b.eboBytes * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(b.eboBytes), nullptr, GL_DYNAMIC_DRAW);
    }
    if (ib) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ib), lists.indices.data());
}

// Draws count batches from first on, cutting off a range past the end. The caller has bound the
// program, the vertex array and texture unit 0 and enabled the scissor test. Colour writes,
// stencil test and blend function are put back at the end, but the scissor stays at the last
// batch's rectangle.
void RenderDevice::Impl::DrawUiBatches(const UiGeometryList& lists, uint32_t first, uint32_t count, float k,
                                       const int base[4]) {
    // Neighbouring batches mostly differ in one thing; only what changed is set again.
    int scissor[4] = {-1, -1, -1, -1};
    // -1 matches no real value, so the first batch drawn sets the whole state, whatever was there
    // before.
    int stencil = -1, colorWrite = -1, alphaClip = -1, additive = -1, coverage = -1;
    GLuint texture = ~0u;
    for (uint32_t i = first; i < first + count && i < lists.batches.size(); ++i) {
        const UiBatch& b = lists.batches[i];
        if (b.indexCount == 0) continue;
        int x0 = base[0], y0 = base[1], x1 = base[0] + base[2], y1 = base[1] + base[3];
        if (b.clipped) {
            // Rounded outwards, so a partly covered pixel is kept: x 10.3 and width 20 at k 1.5
            // give 15 to 46.
            x0 = std::max(x0, int(std::floor(b.clipRect.x * k)));
            y0 = std::max(y0, int(std::floor(b.clipRect.y * k)));
            x1 = std::min(x1, int(std::ceil((b.clipRect.x + b.clipRect.width) * k)));
            y1 = std::min(y1, int(std::ceil((b.clipRect.y + b.clipRect.height) * k)));
        }
        // A clip outside the base rectangle gives a negative extent. Size 0 draws nothing, while
        // GL rejects a negative size and would keep the old scissor.
        const int sc[4] = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
        if (!std::equal(sc, sc + 4, scissor)) {
            std::copy(sc, sc + 4, scissor);
            glScissor(sc[0], sc[1], sc[2], sc[3]);
        }
        // One number for the stencil state: 0 is off, otherwise value and operation are packed and
        // moved up by 1. Value 2 with operation 1 gives 1 + (2 << 2 | 1) = 10.
        const int st = b.stencil == 0 && b.maskOp == UiMaskOp::None ? 0 : 1 + (int(b.stencil) << 2 | int(b.maskOp));
        if (st != stencil) {
            stencil = st;
            if (st == 0) {
                glDisable(GL_STENCIL_TEST);
            } else {
                glEnable(GL_STENCIL_TEST);
                glStencilMask(0xFF);
                // Pixels pass where the stencil equals the batch's value. Push raises those pixels
                // by one, so a batch with the next higher value draws inside them alone; Pop
                // lowers them again.
                glStencilFunc(GL_EQUAL, b.stencil, 0xFF);
                const GLenum pass = b.maskOp == UiMaskOp::Push  ? GL_INCR
                                    : b.maskOp == UiMaskOp::Pop ? GL_DECR
                                                                : GL_KEEP;
                glStencilOp(GL_KEEP, GL_KEEP, pass);
            }
        }
        if (int(b.colorWrite) != colorWrite) {
            colorWrite = int(b.colorWrite);
            const GLboolean cw = b.colorWrite ? GL_TRUE : GL_FALSE;
            glColorMask(cw, cw, cw, cw);
        }
        const int clip = b.maskOp != UiMaskOp::None ? 1 : 0;
        if (clip != alphaClip) glUniform1i(uiAlphaClipLoc, alphaClip = clip);
        if (int(b.additive) != additive) {
            additive = int(b.additive);
            glBlendFunc(GL_SRC_ALPHA, b.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        }
        const int cov = b.page ? 1 : 0;
        if (cov != coverage) glUniform1i(uiCoverageLoc, coverage = cov);
        // An upload in here binds the same texture it returns, so the comparison with the
        // remembered one stays right.
        const GLuint tex = b.page ? PageFor(*b.page) : b.texture ? TextureFor(*b.texture) : whiteTex;
        if (tex != texture) glBindTexture(GL_TEXTURE_2D, texture = tex);
        glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(uintptr_t(b.firstIndex) * sizeof(uint32_t)));
        ++stats.uiBatches;
    }
    // Later passes count on these; a colour mask left off would make the next colour clear do
    // nothing.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Draws one canvas segment, uploading its geometry when the revision has moved. A segment without
// batches returns before its buffers are marked as used, so DrawInterface frees them after a
// while.
void RenderDevice::Impl::DrawSegment(const UiSegment& seg, const Matrix4x4& vp, float k, const int base[4]) {
    if (seg.lists.batches.empty() || !EnsureUiProgram()) return;
    UiBuffers& b = uiSegmentGpu[seg.id];
    b.frame = uiFrame;
    const bool upload = b.revision != seg.revision || !b.vao;
    stats.uiUploads += upload ? 1 : 0;
    BindUi(b, seg.lists, upload);
    b.revision = seg.revision;
    glUseProgram(uiProgram.id);
    glUniformMatrix4fv(uiViewProjLoc, 1, GL_FALSE, vp.m);
    glUniform1i(uiTexLoc, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_SCISSOR_TEST);
    if (seg.hasStencil) {
        // The segment's masks start from a clear stencil inside its target rectangle.
        glScissor(base[0], base[1], base[2], base[3]);
        // The clear obeys the stencil mask too; a partly closed one would leave old bits behind.
        glStencilMask(0xFF);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
    }
    DrawUiBatches(seg.lists, 0, uint32_t(seg.lists.batches.size()), k, base);
    glBindVertexArray(0);
}

// Draws the entries from next on and stops at the first one nearer than untilDistance, so that
// DrawCamera can weave them between its meshes. next keeps its place across calls for one camera.
// A distance of -1 takes the rest, as squared distances are not negative.
void RenderDevice::Impl::DrawExtras(float untilDistance, size_t& next, const Matrix4x4& vp, float k, const int base[4]) {
    bool bound = false;
    for (; next < extras.size() && extras[next].distance >= untilDistance; ++next) {
        const Extra& e = extras[next];
        if (e.segment) {
            DrawSegment(*e.segment, vp, k, base);
            // DrawSegment leaves no vertex array bound, so the next effect has to bind its own
            // again.
            bound = false;
            continue;
        }
        if (!bound) {
            if (!EnsureUiProgram()) return;
            glUseProgram(uiProgram.id);
            glUniformMatrix4fv(uiViewProjLoc, 1, GL_FALSE, vp.m);
            glUniform1i(uiTexLoc, 0);
            glActiveTexture(GL_TEXTURE0);
            // DrawCamera has already uploaded this camera's effects, so binding the vertex array
            // is enough.
            glBindVertexArray(effectsGpu.vao);
            glEnable(GL_SCISSOR_TEST);
            bound = true;
        }
        const EffectDraw& d = effects.draws()[size_t(e.effect)];
        DrawUiBatches(effects.lists(), d.firstBatch, d.batchCount, k, base);
    }
    glBindVertexArray(0);
}

// Paints the decals over the opaque scene by reading its depth. It ends in the opaque state, with
// depth test and writes on and blending off. The depth copy takes the shadow map's place on
// texture unit 1, which the interlude in DrawCamera puts back.
void RenderDevice::Impl::DrawDecals(Camera& cam, Target& target, const int rect[4], const Matrix4x4& vp) {
    const auto& decals = planner.decals();
    const Vector3 eye = cam.transform().position();
    // The depth copy covers the camera's whole rectangle, so it is left out when no decal is on a
    // layer this camera draws.
    bool any = false;
    for (DecalProjector* d : decals)
        any = any || ((cam.cullingMask >> (d->gameObject().layer() & 31)) & 1u);
    if (!any) return;
    if (!decalProgram.id) {
        if (!Compile(decalProgram, kDecalVertex, kDecalFragment, "", "decal")) return;
        const char* names[8] = {"uModel", "uViewProj", "uInvViewProj", "uWorldToDecal", "uDepth", "uTex", "uHasTex", "uColor"};
        for (int i = 0; i < 8; ++i) decalLoc[i] = glGetUniformLocation(decalProgram.id, names[i]);
        // A unit box, faces wound counter-clockwise seen from outside.
        const float v[24] = {-0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, -0.5f,
                             -0.5f, -0.5f, 0.5f,  0.5f, -0.5f, 0.5f,  0.5f, 0.5f, 0.5f,  -0.5f, 0.5f, 0.5f};
        const uint32_t idx[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                  3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
        glGenVertexArrays(1, &boxVao);
        glGenBuffers(1, &boxVbo);
        glGenBuffers(1, &boxEbo);
        glBindVertexArray(boxVao);
        glBindBuffer(GL_ARRAY_BUFFER, boxVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, boxEbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof idx, idx, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        glBindVertexArray(0);
    }
    // The depth drawn so far, copied where the program can read it.
    if (depthCopyW != target.width || depthCopyH != target.height || !depthCopyFbo) {
        // The copy is as large as the whole target, not the camera's rectangle, because the shader
        // fetches by window pixel.
        if (depthCopyFbo) glDeleteFramebuffers(1, &depthCopyFbo);
        if (depthCopyTex) glDeleteTextures(1, &depthCopyTex);
        glGenTextures(1, &depthCopyTex);
        glBindTexture(GL_TEXTURE_2D, depthCopyTex);
        // A depth blit needs equal formats on both sides; this is the one MakeTarget gives its
        // depth renderbuffers.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, target.width, target.height, 0, GL_DEPTH_STENCIL,
                     GL_UNSIGNED_INT_24_8, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &depthCopyFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, depthCopyFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depthCopyTex, 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        depthCopyW = target.width, depthCopyH = target.height;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, depthCopyFbo);
    // Source and destination rectangles are equal, as a multisampled source demands, and depth can
    // be copied with GL_NEAREST alone.
    glBlitFramebuffer(rect[0], rect[1], rect[0] + rect[2], rect[1] + rect[3], rect[0], rect[1], rect[0] + rect[2],
                      rect[1] + rect[3], GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glUseProgram(decalProgram.id);
    const Matrix4x4 inv = vp.inverse();
    glUniformMatrix4fv(decalLoc[1], 1, GL_FALSE, vp.m);
    glUniformMatrix4fv(decalLoc[2], 1, GL_FALSE, inv.m);
    // Lets the shader turn gl_FragCoord into 0..1 across the camera's rectangle.
    glUniform4f(glGetUniformLocation(decalProgram.id, "uViewport"), float(rect[0]), float(rect[1]), float(rect[2]),
                float(rect[3]));
    glUniform1i(decalLoc[4], 1);
    glUniform1i(decalLoc[5], 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, depthCopyTex);
    glActiveTexture(GL_TEXTURE0);
    // The shader itself compares with the scene's depth. With the test on, the back faces of a box
    // would fail wherever a surface lies in front of them, which is just where the decal belongs.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Back faces only: each pixel once, with the camera outside the box or in it.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glBindVertexArray(boxVao);
    for (DecalProjector* d : decals) {
        if (!((cam.cullingMask >> (d->gameObject().layer() & 31)) & 1u)) continue;
        const Vector3 at = d->transform().position();
        // Compares squares to spare the root: a drawDistance of 50 keeps decals up to a squared
        // distance of 2500.
        if ((at - eye).sqrMagnitude() > d->drawDistance * d->drawDistance) continue;
        const Material& m = *d->material;
        // Read from the right: the unit box is stretched to size, moved to the pivot, then placed
        // by the transform. With size x = 2 the box's side at 0.5 lies 1 unit from the pivot,
        // before the transform's own scale.
        const Matrix4x4 model = d->transform().localToWorldMatrix() * Matrix4x4::Translate(d->pivot) * Matrix4x4::Scale(d->size);
        // Brings a world point back into the unit box, where inside means within 0.5 on the three
        // axes.
        const Matrix4x4 toDecal = model.inverse();
        // _BaseColor wins over _Color, and white is used when the material has neither.
        Color c = m.HasColor("_BaseColor") ? m.GetColor("_BaseColor") : m.HasColor("_Color") ? m.GetColor("_Color") : Color::white();
        c.a *= std::clamp(d->fadeFactor, 0.0f, 1.0f);
        std::shared_ptr<Texture> tex = m.GetTexture("_BaseMap");
        if (!tex) tex = m.GetTexture("_MainTex");
        glUniformMatrix4fv(decalLoc[0], 1, GL_FALSE, model.m);
        glUniformMatrix4fv(decalLoc[3], 1, GL_FALSE, toDecal.m);
        glUniform4f(decalLoc[7], c.r, c.g, c.b, c.a);
        glUniform1i(decalLoc[6], tex ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, tex ? TextureFor(*tex) : whiteTex);
        glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_INT, nullptr);
        ++stats.draws;
    }
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

// Draws the overlay canvases straight onto the window after the composite, so they keep the
// window's full resolution and skip tone mapping and post-processing. The camera passes have drawn
// their canvases by then, so the clean-up at the end knows which buffers this frame used.
void RenderDevice::Impl::DrawInterface() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, drawW, drawH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Overlay positions are in screen pixels; the drawable may differ from the screen's size.
    const float sw = Screen::width() > 0 ? float(Screen::width()) : float(drawW);
    const float sh = Screen::height() > 0 ? float(Screen::height()) : float(drawH);
    Matrix4x4 vp = Matrix4x4::identity();
    // Maps 0 to -1 and the screen's width to 1: at 1920 wide, pixel 960 lands on 0. Height works
    // the same way, from the bottom up.
    vp(0, 0) = 2.0f / sw, vp(0, 3) = -1.0f;
    vp(1, 1) = 2.0f / sh, vp(1, 3) = -1.0f;
    // Flattens z, so an element's depth cannot push it past the near or far plane.
    vp(2, 2) = 0.0f;
    const int base[4] = {0, 0, drawW, drawH};
    // Clip rectangles are screen pixels; the window's pixels may be more (high density).
    const float k = float(drawW) / sw;
    for (const UiSegment* seg : uiBatcher.segments())
        if (seg->mode == RenderMode::ScreenSpaceOverlay) DrawSegment(*seg, vp, k, base);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    // Buffers of segments no longer drawn go.
    for (auto it = uiSegmentGpu.begin(); it != uiSegmentGpu.end();) {
        // Spares buffers for one unused frame: last drawn in frame 10, they survive frame 11 and
        // go in frame 12 (10 + 1 < 12).
        if (it->second.frame + 1 < uiFrame) {
            FreeUiBuffers(it->second);
            it = uiSegmentGpu.erase(it);
        } else {
            ++it;
        }
    }
}

// Deletes the GL objects of resources freed since the last call; the context must be current. An
// id does not say its kind, so it is looked up in the three maps, and one that was never uploaded
// is found in none.
void RenderDevice::Impl::FreeResources() {
    auto& freed = P().freed;
    for (uint64_t id : freed) {
        if (auto it = meshes.find(id); it != meshes.end()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            meshes.erase(it);
        }
        if (auto it = textures.find(id); it != textures.end()) {
            glDeleteTextures(1, &it->second.tex);
            textures.erase(it);
        }
        if (auto it = renderTextures.find(id); it != renderTextures.end()) {
            FreeTarget(it->second);
            renderTextures.erase(it);
        }
    }
    freed.clear();
}

void RenderDevice::Impl::SyncWindow() {
    // Screen::SetResolution from game code resizes the window (unless its size is fixed); a
    // resize by the user comes back through the input layer's resize events.
    if (fixedWindowSize) {
        // A screen size of zero or less and a minimised window both count as nothing to draw.
        if (Screen::width() <= 0 || Screen::height() <= 0 || (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)) {
            drawW = drawH = 0;
            return;
        }
        SDL_GL_GetDrawableSize(window, &drawW, &drawH);
        return;
    }
    if (Screen::width() != appliedW || Screen::height() != appliedH || Screen::fullScreen() != appliedFull) {
        // Remembered even when the size is not usable, so the same values are not tried again in
        // the next frame.
        appliedW = Screen::width(), appliedH = Screen::height(), appliedFull = Screen::fullScreen();
        if (appliedW > 0 && appliedH > 0) {
            // The switch out of full screen comes before the size, which is meant for the windowed
            // state.
            SDL_SetWindowFullscreen(window, appliedFull ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            if (!appliedFull) SDL_SetWindowSize(window, appliedW, appliedH);
        }
    }
    if (appliedW <= 0 || appliedH <= 0 || (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)) {
        drawW = drawH = 0;
        return;
    }
    SDL_GL_GetDrawableSize(window, &drawW, &drawH);
}

// A request of 0 or less means 1. Above the device's limit it falls to the largest power of two
// that fits: 8 requested with a limit of 6 gives 4. Requests within the limit pass unchanged.
int RenderDevice::Impl::UsableSamples(int requested) {
    int s = std::max(1, requested);
    if (s > maxSamples) {
        int best = 1;
        while (best * 2 <= maxSamples) best *= 2;
        if (warnedSamples != requested)
            Debug::LogWarningf("Multisample count {} is not offered by the device; using {}", requested, best);
        warnedSamples = requested;
        s = best;
    }
    return s;
}

// Renders the casters' depth once per frame for the main light, before the cameras use it.
// shadowsDrawn turns true at the very end, so an early return for a missing light, caster, target
// or program leaves the scene unshadowed instead of reading an old map.
void RenderDevice::Impl::DrawShadows() {
    shadowsDrawn = false;
    Light* main = planner.mainLight();
    if (!main || RenderPipeline::mainLightShadows() == ShadowMode::None || main->shadows == LightShadows::None) return;
    planner.CollectShadowCasters(scratch);
    stats.shadowCasters = int(scratch.size());
    if (scratch.empty()) return;
    if (!shadow.fbo && !MakeTarget(shadow, kShadowMapSize, kShadowMapSize, 1, false, true)) return;
    if (!shadowProgram.id && !Compile(shadowProgram, kShadowVertex, kShadowFragment, "", "shadow")) return;
    // An orthographic box along the light around every caster: receivers outside it (a ground
    // reaching to the horizon) have nothing casting onto them, and the map's shadows keep their
    // resolution.
    Bounds all = scratch[0].renderer->bounds();
    for (const auto& d : scratch) all.Encapsulate(d.renderer->bounds());
    const Quaternion rot = main->transform().rotation();
    const Quaternion inv = Quaternion::Inverse(rot);
    // Turns the world so that the light's direction becomes +z. No translation is needed, as the
    // projection is fitted around the result.
    Matrix4x4 view = Matrix4x4::Rotate(inv);
    Vector3 mn{1e30f, 1e30f, 1e30f}, mx{-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: i = 5 (binary 101) takes max x, min y and max z.
        const Vector3 c{i & 1 ? all.max().x : all.min().x, i & 2 ? all.max().y : all.min().y, i & 4 ? all.max().z : all.min().z};
        const Vector3 p = view.MultiplyPoint3x4(c);
        mn = Vector3::Min(mn, p), mx = Vector3::Max(mx, p);
    }
    // Keeps casters off the map's edge and a flat caster from giving a zero extent, by which the
    // projection would divide: an extent of 0 becomes 0.2.
    mn = mn - Vector3{0.1f, 0.1f, 0.1f};
    mx = mx + Vector3{0.1f, 0.1f, 0.1f};
    Matrix4x4 proj;
    // Maps mn to -1 and mx to 1 on each axis: from -3 to 5 the scale is 0.25 and the offset -0.25.
    // z lands in GL's range already, so ToGlClip is not applied.
    proj(0, 0) = 2.0f / (mx.x - mn.x), proj(0, 3) = -(mx.x + mn.x) / (mx.x - mn.x);
    proj(1, 1) = 2.0f / (mx.y - mn.y), proj(1, 3) = -(mx.y + mn.y) / (mx.y - mn.y);
    proj(2, 2) = 2.0f / (mx.z - mn.z), proj(2, 3) = -(mx.z + mn.z) / (mx.z - mn.z);
    proj(3, 3) = 1.0f;
    lightViewProj = proj * view;
    glBindFramebuffer(GL_FRAMEBUFFER, shadow.fbo);
    glViewport(0, 0, shadow.width, shadow.height);
    // A scissor left on would confine the depth clear to a part of the map.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glUseProgram(shadowProgram.id);
    glUniformMatrix4fv(shadowProgram.loc[U_LightViewProj], 1, GL_FALSE, lightViewProj.m);
    for (const auto& d : scratch) {
        // Fetched before the vertex array is bound, because an upload ends with none bound.
        MeshGpu* g = MeshFor(*d.mesh);
        // A submesh index the mesh does not have, or a submesh without indexes, is skipped.
        if (size_t(d.subMesh) >= g->subMeshes.size() || g->subMeshes[size_t(d.subMesh)].second == 0) continue;
        glUniformMatrix4fv(shadowProgram.loc[U_Model], 1, GL_FALSE, d.model.m);
        glBindVertexArray(g->vao);
        const auto& sm = g->subMeshes[size_t(d.subMesh)];
        glDrawElements(GL_TRIANGLES, sm.second, GL_UNSIGNED_INT, reinterpret_cast<const void*>(sm.first));
    }
    shadowsDrawn = true;
}

// Fills the camera's rectangle with the gradient before the meshes and leaves depth alone, so that
// later draws cover it and decals still see an empty background. After a failed compile the
// cleared background colour stays, and no new attempt is made.
void RenderDevice::Impl::DrawSky(const Matrix4x4& vp, const Vector3& eye) {
    if (skyFailed) return;
    if (!skyProgram.id && !Compile(skyProgram, kSkyVertex, kSkyFragment, "", "sky")) {
        skyFailed = true;
        return;
    }
    const RenderSettings::Sky sky = RenderSettings::sky();
    glUseProgram(skyProgram.id);
    glUniformMatrix4fv(glGetUniformLocation(skyProgram.id, "uInvViewProj"), 1, GL_FALSE, vp.inverse().m);
    glUniform3f(skyProgram.loc[U_Eye], eye.x, eye.y, eye.z);
    glUniform3f(glGetUniformLocation(skyProgram.id, "uSkyTop"), sky.top.r, sky.top.g, sky.top.b);
    glUniform3f(glGetUniformLocation(skyProgram.id, "uSkyHorizon"), sky.horizon.r, sky.horizon.g, sky.horizon.b);
    glUniform3f(glGetUniformLocation(skyProgram.id, "uSkyGround"), sky.ground.r, sky.ground.g, sky.ground.b);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    ++stats.draws;
}

// Draws one record with p, which the caller has bound along with its per-camera values; the
// object's own values are set here. A uniform keeps its value until it is set again, so a value
// left out would carry over from the previous object.
void RenderDevice::Impl::Submit(const render::DrawRecord& d, Program& p, const Camera& cam) {
    MeshGpu* g = MeshFor(*d.mesh);
    if (size_t(d.subMesh) >= g->subMeshes.size() || g->subMeshes[size_t(d.subMesh)].second == 0) return;
    const Renderer& r = *d.renderer;
    const int mi = d.materialIndex;
    // Looks the property up for this material slot and falls back when nothing sets it.
    auto colorOr = [&](const char* name, Color fallback) {
        return r.HasEffectiveProperty(name, mi) ? r.EffectiveColor(name, mi) : fallback;
    };
    auto floatOr = [&](const char* name, float fallback) {
        return r.HasEffectiveProperty(name, mi) ? r.EffectiveFloat(name, mi) : fallback;
    };
    Color c = colorOr("_BaseColor", colorOr("_Color", Color::white()));
    // Without _HighlightColor the object's own colour is used at half opacity.
    if (d.program == render::ProgramKind::Highlight) c = colorOr("_HighlightColor", Color{c.r, c.g, c.b, 0.5f});
    c = c * colorOr("_MultiplyColor", Color::white());
    c.a *= floatOr("_Alpha", 1.0f);
    if (auto* sr = dynamic_cast<const SpriteRenderer*>(&r)) c = c * sr->color;
    glUniformMatrix4fv(p.loc[U_Model], 1, GL_FALSE, d.model.m);
    glUniform4f(p.loc[U_Color], c.r, c.g, c.b, c.a);
    // _MainTex wins here, with _BaseMap as the second choice; DrawDecals asks in the opposite
    // order.
    std::shared_ptr<Texture> tex = r.EffectiveTexture("_MainTex", mi);
    if (!tex) tex = r.EffectiveTexture("_BaseMap", mi);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex ? TextureFor(*tex) : whiteTex);
    glUniform1i(p.loc[U_HasTex], tex ? 1 : 0);
    glUniform1f(p.loc[U_WorldTiling], floatOr("_WorldTiling", 0.0f));
    glUniform1i(p.loc[U_ReceiveShadows], r.receiveShadows ? 1 : 0);
    // Point and spot lights of this object.
    float pos[4 * render::kMaxObjectLights], col[4 * render::kMaxObjectLights], spot[4 * render::kMaxObjectLights];
    const auto& lights = planner.lights();
    for (int i = 0; i < d.lightCount; ++i) {
        // The record holds places in the planner's light list, so it is valid for the frame that
        // gathered that list.
        const Light* l = lights[d.lights[i]];
        const Vector3 lp = l->transform().position(), ld = l->transform().forward();
        pos[4 * i] = lp.x, pos[4 * i + 1] = lp.y, pos[4 * i + 2] = lp.z, pos[4 * i + 3] = l->range;
        col[4 * i] = l->color.r * l->intensity, col[4 * i + 1] = l->color.g * l->intensity;
        col[4 * i + 2] = l->color.b * l->intensity, col[4 * i + 3] = 1.0f;
        spot[4 * i] = ld.x, spot[4 * i + 1] = ld.y, spot[4 * i + 2] = ld.z;
        // A 60 degree cone gives cos(30 degrees) = 0.866; -2 cannot be a cosine and marks a point
        // light.
        spot[4 * i + 3] = l->type == LightType::Spot ? std::cos(l->spotAngle * 0.5f * Mathf::Deg2Rad) : -2.0f;
    }
    glUniform1i(p.loc[U_LightCount], d.lightCount);
    // With no lights the arrays are not filled, and the shader's loop does not read them.
    if (d.lightCount) {
        glUniform4fv(p.loc[U_LightPos], d.lightCount, pos);
        glUniform4fv(p.loc[U_LightCol], d.lightCount, col);
        glUniform4fv(p.loc[U_LightSpot], d.lightCount, spot);
    }
    if (d.program == render::ProgramKind::Dissolve)
        glUniform1f(p.loc[U_Dissolve], std::max(floatOr("_DissolveAmount", 0.0f), floatOr("_Dissolve", 0.0f)));
    if (d.program == render::ProgramKind::DamageOutline) {
        int count = int(floatOr("_shardsDamagedCount", 0.0f));
        const std::vector<Vector4>* shards = r.EffectiveVectorArray("_shardObjectPosition", mi);
        const int have = shards ? int(shards->size()) : 0;
        if (have > kMaxShards)
            LogOnce(logged, false,
                    fmt::format("'_shardObjectPosition' of '{}' has {} entries; the program takes {}", r.GetName(), have, kMaxShards));
        // The count may exceed the array and the array may exceed the program, so the smallest
        // wins: a count of 12 with 5 entries gives 5, and 150 with 150 entries gives 100.
        count = std::clamp(count, 0, std::min(have, kMaxShards));
        glUniform1i(p.loc[U_ShardCount], count);
        glUniform1f(p.loc[U_ShardRadius], floatOr("_shardRadius", 0.0f));
        glUniform1f(p.loc[U_EdgeFade], floatOr("_EdgeFade", 0.05f));
        // Reads the vectors as one run of floats, four per shard. With a count of 0 there may be
        // no first element to point at.
        if (count > 0) glUniform4fv(p.loc[U_ShardPos], count, &(*shards)[0].x);
    }
    (void)cam;
    glBindVertexArray(g->vao);
    const auto& sm = g->subMeshes[size_t(d.subMesh)];
    glDrawElements(GL_TRIANGLES, sm.second, GL_UNSIGNED_INT, reinterpret_cast<const void*>(sm.first));
    ++stats.draws;
}

// Draws one camera into its rectangle of the target. The order matters: clear and sky, opaque
// meshes, decals, transparent meshes mixed with effects and world canvases, the camera's own
// canvases, and last the highlights. Opaque meshes come first because the decals read their depth
// and the transparent draws are hidden by it.
void RenderDevice::Impl::DrawCamera(Camera& cam, Target* target, int tw, int th, float sx, float sy) {
    const Rect pr = cam.pixelRect();
    // Interface clip rectangles scale with the width (screen and window share their aspect).
    const float scale = sx;
    const int x = int(std::lround(pr.x * sx)), y = int(std::lround(pr.y * sy));
    // Cut to the target, as rounding or a rectangle past the edge could reach beyond it: a start
    // of 700 with width 400 in a target 1000 wide leaves 300.
    const int w = std::min(int(std::lround(pr.width * sx)), tw - x), h = std::min(int(std::lround(pr.height * sy)), th - y);
    if (w <= 0 || h <= 0) return;
    ++stats.cameras;
    glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
    glViewport(x, y, w, h);
    // glClear ignores the viewport, so the scissor confines it to this camera; otherwise a second
    // camera would wipe the first one's picture.
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    switch (cam.clearFlags) {
        // The skybox case clears to the background colour as well, which stays visible when no
        // gradient is set.
        case CameraClearFlags::Skybox:
        case CameraClearFlags::SolidColor:
            glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, cam.backgroundColor.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        // Keeps the picture of earlier cameras and starts depth anew, so this camera draws over
        // them.
        case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
        case CameraClearFlags::Nothing: break;
    }
    const Matrix4x4 vp = ToGlClip(cam.projectionMatrix()) * cam.worldToCameraMatrix();
    const Vector3 eye = cam.transform().position();
    if (cam.clearFlags == CameraClearFlags::Skybox && RenderSettings::skyGradient()) DrawSky(vp, eye);
    // A reference into the planner, valid until the next planner.Build, which comes with the next
    // camera.
    const auto& draws = planner.Build(cam);
    // The global keyword switches specular off for the whole camera; a material can also switch it
    // off for itself further down.
    const bool specular = !Shader::IsKeywordEnabled("NoSpecular");
    Light* main = planner.mainLight();
    const Color amb = RenderSettings::ambientLight();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    Program* bound = nullptr;
    bool blending = false;
    // Switching sends the camera's values again, as uniforms belong to their program. bound starts
    // as null for each camera, so the previous camera's values are not reused.
    auto bind = [&](Program* p) {
        if (p == bound) return;
        bound = p;
        glUseProgram(p->id);
        glUniformMatrix4fv(p->loc[U_ViewProj], 1, GL_FALSE, vp.m);
        glUniformMatrix4fv(p->loc[U_LightViewProj], 1, GL_FALSE, ToGlClip(Matrix4x4::identity()).m);
        glUniformMatrix4fv(p->loc[U_LightViewProj], 1, GL_FALSE, lightViewProj.m);
        glUniform3f(p->loc[U_Eye], eye.x, eye.y, eye.z);
        glUniform3f(p->loc[U_Ambient], amb.r, amb.g, amb.b);
        glUniform1i(p->loc[U_MainTex], 0);
        glUniform1i(p->loc[U_ShadowMap], 1);
        glUniform1i(p->loc[U_HasMainLight], main ? 1 : 0);
        // Mode 0 keeps the shader from sampling a map that was not drawn this frame.
        glUniform1i(p->loc[U_ShadowMode], shadowsDrawn ? int(RenderPipeline::mainLightShadows()) : 0);
        if (main) {
            // The light shines along its forward axis; the shader wants the way back to it.
            const Vector3 toLight = -main->transform().forward();
            glUniform3f(p->loc[U_LightDir], toLight.x, toLight.y, toLight.z);
            glUniform3f(p->loc[U_LightColor], main->color.r * main->intensity, main->color.g * main->intensity,
                        main->color.b * main->intensity);
        }
    };
    // Effects and world canvases, sorted with the transparent objects.
    effects.Build(cam, planner.renderers(), planner.particleRenderers(), planner.worldTexts());
    extras.clear();
    for (size_t i = 0; i < effects.draws().size(); ++i) {
        const EffectDraw& e = effects.draws()[i];
        // Distance, sorting order, effect index, segment: an entry has either an index or a
        // segment, with -1 or null for the other.
        extras.push_back({e.distance, e.sortingOrder, int(i), nullptr});
    }
    for (const UiSegment* seg : uiBatcher.segments())
        if (seg->mode == RenderMode::WorldSpace && ((cam.cullingMask >> (seg->layer & 31)) & 1u) &&
            !seg->lists.batches.empty())
            extras.push_back({(seg->position - eye).sqrMagnitude(), seg->canvas ? seg->canvas->sortingOrder : 0, -1, seg});
    // The sorting order comes first, then far before near. Effects that tie keep the batcher's
    // order through their index, since std::sort makes no promise for equal entries.
    std::sort(extras.begin(), extras.end(), [](const Extra& a, const Extra& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.effect < b.effect;
    });
    // Uploaded once per camera, because the effects are built per camera; DrawExtras then draws
    // ranges of this data.
    if (!effects.lists().batches.empty()) BindUi(effectsGpu, effects.lists(), true);
    glBindVertexArray(0);
    const int rect[4] = {x, y, w, h};
    size_t nextExtra = 0;
    bool decalsDrawn = false;
    // Leaves the scene's program for another; the next draw binds its own again.
    auto interlude = [&](auto&& draw) {
        draw();
        // The other pass bound its own program, so the next bind has to run in full.
        bound = nullptr;
        // Unit 1 may hold the decals' depth copy by now; the scene programs expect the shadow map
        // there.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowsDrawn ? shadow.color : 0);
        glActiveTexture(GL_TEXTURE0);
        // Interface batches leave their last clip rectangle behind.
        glScissor(x, y, w, h);
        glEnable(GL_SCISSOR_TEST);
    };
    // Transparent surfaces test against depth but do not write it, so one does not hide another
    // drawn after it.
    auto transparentState = [&] {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    };
    // Called before the first transparent mesh and again after the loop, for a camera without one;
    // the flag makes the second call do nothing.
    auto decalsOnce = [&] {
        if (decalsDrawn) return;
        decalsDrawn = true;
        if (!planner.decals().empty()) interlude([&] { DrawDecals(cam, *target, rect, vp); });
    };
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowsDrawn ? shadow.color : 0);
    for (const auto& d : draws) {
        const bool spec = specular && !d.material->IsKeywordEnabled("NoSpecular");
        Program* p = ProgramFor(d.program, spec);
        // Null means that not even the error program compiles; the draw is left out.
        if (!p) continue;
        // Has to come before the blend switch below: DrawDecals ends with blending off and depth
        // writes on, which the transparent draw must not inherit.
        if (d.transparent) decalsOnce();
        if (d.transparent != blending) {
            blending = d.transparent;
            if (blending) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
        }
        // What is farther than this mesh goes first. With meshes at squared distances 100 and 25
        // and an effect at 49, the effect waits at the first mesh and is drawn before the second.
        if (d.transparent && nextExtra < extras.size() && extras[nextExtra].distance >= d.distance) {
            interlude([&] { DrawExtras(d.distance, nextExtra, vp, scale, rect); });
            transparentState();
        }
        bind(p);
        Submit(d, *p, cam);
    }
    decalsOnce();
    // What is still left after the last transparent mesh, or the whole list when there was none.
    if (nextExtra < extras.size()) {
        transparentState();
        interlude([&] { DrawExtras(-1.0f, nextExtra, vp, scale, rect); });
    }
    // Its screen-space canvases, at their plane distance, last of its transparent objects.
    bool canvases = false;
    for (const UiSegment* seg : uiBatcher.segments())
        if (seg->mode == RenderMode::ScreenSpaceCamera && seg->camera == &cam && !seg->lists.batches.empty()) {
            // Once is enough for a run of canvases, as DrawSegment keeps blending on and does not
            // touch the depth state.
            if (!canvases) transparentState();
            canvases = true;
            interlude([&] { DrawSegment(*seg, vp, scale, rect); });
        }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // Highlight features: the renderers on their layers again, as a tint through walls.
    for (const RendererFeature& f : RenderPipeline::rendererFeatures()) {
        if (!f.isActive || f.layerMask == 0) continue;
        // Layers the camera does not draw are not highlighted either.
        planner.CollectOnLayers(f.layerMask & cam.cullingMask, scratch);
        if (scratch.empty()) continue;
        Program* p = ProgramFor(render::ProgramKind::Highlight, false);
        if (!p) continue;
        // Seen through walls: the scene's depth is dropped, and the highlighted bodies keep
        // only their nearest surface, so each pixel is tinted once.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // A depth clear does nothing while depth writes are off.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDepthFunc(GL_LESS);
        bind(p);
        for (int pass = 0; pass < 2; ++pass) {
            // First the depth alone, then the tint where the depth matches.
            glColorMask(pass, pass, pass, pass);
            // Both passes use the same program and matrices, so the depth comes out identical and
            // GL_EQUAL matches just the nearest surface.
            glDepthFunc(pass ? GL_EQUAL : GL_LESS);
            for (auto& d : scratch) {
                // Submit reads the kind to pick _HighlightColor, and the highlight program uses no
                // lights. These are the scratch records, so the planner's list stays as it is.
                d.program = render::ProgramKind::Highlight;
                d.lightCount = 0;
                Submit(d, *p, cam);
            }
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthFunc(GL_LEQUAL);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // Off for the passes after the cameras, which cover whole framebuffers.
    glDisable(GL_SCISSOR_TEST);
}

// Resolves a multisampled scene, then draws it over the whole window with post-processing and tone
// mapping. Linear sampling scales the picture when the scene's size differs from the window's.
void RenderDevice::Impl::Composite(bool hdr) {
    if (!compositeProgram.id && !Compile(compositeProgram, kCompositeVertex, kCompositeFragment, "", "composite")) return;
    if (scene.samples > 1) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene.resolveFbo);
        glBlitFramebuffer(0, 0, scene.width, scene.height, 0, 0, scene.width, scene.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, drawW, drawH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(compositeProgram.id);
    const GLint* loc = compositeProgram.loc;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene.texture());
    glUniform1i(loc[U_Scene], 0);
    // An 8-bit scene has already cut its values off at 1, so the shoulder is left to HDR targets.
    glUniform1i(loc[U_ToneMap], hdr ? 1 : 0);
    glUniform1i(loc[U_Post], postOn ? 1 : 0);
    for (int i = 0; i < kPostCount; ++i) glUniform1f(loc[kPostUniforms[i]], postValues[i]);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

// Hands the finished picture to the waiting textures and files. Both queues are emptied, also when
// a file could not be written, so a request is served once.
void RenderDevice::Impl::Capture() {
    if (captures.empty() && screenshotPaths.empty()) return;
    // The back buffer, before the swap (after it the contents are undefined). GL rows run
    // bottom up, as the texture's do.
    std::vector<Color32> px(size_t(drawW) * size_t(drawH));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, drawW, drawH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // Blending leaves arbitrary alpha in the window; kept, it would make parts of the picture
    // see-through.
    for (Color32& c : px) c.a = 255;
    for (auto& t : captures) {
        // The textures get copies; the vector itself is moved into the screenshot afterwards.
        t->Reinitialize(drawW, drawH);
        t->SetPixels32(px);
    }
    captures.clear();
    if (screenshotPaths.empty()) return;
    Texture2D shot(drawW, drawH);
    shot.SetPixels32(std::move(px));
    // Encoded once, however many paths are waiting.
    const std::vector<uint8_t> png = shot.EncodeToPNG();
    for (const std::string& path : screenshotPaths) {
        std::string error;
        if (files::ReplaceAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error))
            Debug::Logf("Screenshot written to {}", path);
        else {
            Debug::LogErrorf("Screenshot {} could not be written: {}", path, error);
            ++screenshotFailures;
        }
    }
    screenshotPaths.clear();
}

RenderDevice::RenderDevice() : impl_(std::make_unique<Impl>()) {}

RenderDevice* RenderDevice::current() { return g_device; }

// Opens the window and its context and registers the device. Returns null, with the reason in the
// log and in error, when a device exists already or when SDL, the window or a 3.3 context cannot
// be had. The order is fixed by SDL and GL: video subsystem, attributes, window, context, then GL
// queries and objects.
std::unique_ptr<RenderDevice> RenderDevice::Create(const RenderDeviceOptions& o, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<RenderDevice> {
        Debug::LogErrorf("No OpenGL window: {}", why);
        if (error) *error = why;
        return nullptr;
    };
    if (g_device) return fail("a render device already exists");
    auto dev = std::unique_ptr<RenderDevice>(new RenderDevice());
    Impl& d = *dev->impl_;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(SDL_GetError());
        d.ownsVideo = true;
    }
    // Attributes have to be set before the window is created, as they shape its pixel format.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // interface masks drawn onto the window
#ifndef NDEBUG
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
#endif
    const int w = o.width > 0 ? o.width : std::max(1, Screen::width());
    const int h = o.height > 0 ? o.height : std::max(1, Screen::height());
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (o.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (o.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    d.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    // Undoes what has been made so far and clears the fields, so the destructor that runs when dev
    // goes out of scope does not free it again.
    auto cleanup = [&] {
        if (d.context) SDL_GL_DeleteContext(d.context);
        if (d.window) SDL_DestroyWindow(d.window);
        if (d.ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        d.context = nullptr, d.window = nullptr, d.ownsVideo = false;
    };
    if (!d.window) {
        // Copied before the clean-up, whose SDL calls could replace the message.
        std::string why = SDL_GetError();
        cleanup();
        return fail(why);
    }
    d.context = SDL_GL_CreateContext(d.window);
    // epoxy reports 3.3 as 33, the version the shaders are written for.
    if (!d.context || epoxy_gl_version() < 33) {
        std::string why = d.context ? "the context is older than OpenGL 3.3" : SDL_GetError();
        cleanup();
        return fail(why);
    }
    // After the context is made, since that is what loads the driver's libraries.
    PinLoadedLibraries();
    SDL_GL_SetSwapInterval(0);  // the main loop paces frames itself
    d.description = std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + " (" +
                    reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ")";
    glGetIntegerv(GL_MAX_SAMPLES, &d.maxSamples);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &d.maxTextureSize);
    // The option can lower the device's limit but not raise it.
    if (o.maxTextureSize > 0) d.maxTextureSize = std::min(d.maxTextureSize, o.maxTextureSize);
    d.programPrelude = o.programPrelude;
    SDL_DisplayMode mode;
    // SDL gives a rate of 0 when it does not know it; the default of 60 then stays. A failed
    // display lookup is negative, and max turns it into display 0.
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(d.window)), &mode) == 0 && mode.refresh_rate > 0)
        d.refreshRate = mode.refresh_rate;
#ifndef NDEBUG
    if (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug")) {
        glEnable(GL_DEBUG_OUTPUT);
        // Messages arrive inside the GL call that caused them, on the same thread, so the logged
        // set needs no lock for them.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(DebugCallback, &d.logged);
    }
#endif
    glGenVertexArrays(1, &d.emptyVao);
    glGenTextures(1, &d.whiteTex);
    glBindTexture(GL_TEXTURE_2D, d.whiteTex);
    const uint32_t white = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    Screen::SetResolution(w, h, o.fullScreen);
    // The window was created with these values, so they are noted as applied; otherwise the first
    // SyncWindow would set them again.
    d.appliedW = w, d.appliedH = h, d.appliedFull = o.fullScreen;
    d.fixedWindowSize = o.fixedWindowSize;
    // Set before the hooks, which do nothing while it is null.
    g_device = dev.get();
    GpuResourceId::SetReleaseHook(&OnResourceFreed);
    // Creation makes the target at once, single-sampled with 8 bits per channel; a release queues
    // the id for FreeResources. If the target cannot be made, an entry with fbo 0 stays in the
    // map, which RenderFrame and ReadRenderTexture test for.
    RenderTexture::SetDeviceHook([](RenderTexture& t, bool created) {
        if (!g_device) return;
        Impl& i = *g_device->impl_;
        if (created) {
            Target& tg = i.renderTextures[t.gpuId.value()];
            MakeTarget(tg, t.width, t.height, 1, false);
        } else {
            P().freed.push_back(t.gpuId.value());
        }
    });
    Debug::Logf("OpenGL window {}x{}: {}", w, h, d.description);
    return dev;
}

// Frees the GL objects while the context lives, then the context, the window and the video
// subsystem, in the reverse order of Create. It also runs for a device whose creation failed; its
// fields are null and it is not g_device, so there is nothing to undo.
RenderDevice::~RenderDevice() {
    Impl& d = *impl_;
    if (d.context) {
        SDL_GL_MakeCurrent(d.window, d.context);
        d.FreeResources();
        for (auto& [id, m] : d.meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ebo);
        }
        for (auto& [id, t] : d.textures) glDeleteTextures(1, &t.tex);
        for (auto& [id, t] : d.renderTextures) FreeTarget(t);
        for (auto& [k, p] : d.programs) glDeleteProgram(p.id);
        if (d.shadowProgram.id) glDeleteProgram(d.shadowProgram.id);
        if (d.skyProgram.id) glDeleteProgram(d.skyProgram.id);
        if (d.compositeProgram.id) glDeleteProgram(d.compositeProgram.id);
        if (d.uiProgram.id) glDeleteProgram(d.uiProgram.id);
        for (auto& [id, b] : d.uiSegmentGpu) d.FreeUiBuffers(b);
        d.FreeUiBuffers(d.effectsGpu);
        if (d.decalProgram.id) glDeleteProgram(d.decalProgram.id);
        if (d.boxVao) glDeleteVertexArrays(1, &d.boxVao);
        if (d.boxVbo) glDeleteBuffers(1, &d.boxVbo);
        if (d.boxEbo) glDeleteBuffers(1, &d.boxEbo);
        if (d.depthCopyFbo) glDeleteFramebuffers(1, &d.depthCopyFbo);
        if (d.depthCopyTex) glDeleteTextures(1, &d.depthCopyTex);
        FreeTarget(d.scene);
        FreeTarget(d.shadow);
        glDeleteVertexArrays(1, &d.emptyVao);
        glDeleteTextures(1, &d.whiteTex);
        SDL_GL_DeleteContext(d.context);
    }
    if (d.window) SDL_DestroyWindow(d.window);
    if (d.ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (g_device == this) {
        // Resources can outlive the device; with the hooks gone their ids are no longer reported
        // here.
        g_device = nullptr;
        GpuResourceId::SetReleaseHook(nullptr);
        RenderTexture::SetDeviceHook(nullptr);
        P().freed.clear();
    }
}

// One frame from start to swap: free and resize, plan, shadow map, cameras into the scene or their
// textures, composite onto the window, interface, capture, overlay. Later steps use what earlier
// ones leave behind, such as the shadow map, the scene target and the post values, so they cannot
// trade places freely.
void RenderDevice::RenderFrame() {
    Impl& d = *impl_;
    SDL_GL_MakeCurrent(d.window, d.context);
    // Counters start anew except the number of programs, which live on across frames.
    d.stats = RenderStats{d.stats.cameras, 0, d.stats.programs, 0};
    d.stats.cameras = 0;
    d.FreeResources();
    d.SyncWindow();
    // Gathers the renderers and lights that the shadow pass, the camera passes and Submit read for
    // the rest of the frame.
    d.planner.BeginFrame();
    // Asked for before the size check, so pending Render() requests are taken even when nothing is
    // drawn.
    const auto& cameras = d.planner.Cameras();
    if (d.drawW <= 0 || d.drawH <= 0) {
        // Minimised or empty: nothing drawn, no targets made, no screenshot; the game goes on.
        d.captures.clear();
        return;
    }
    const float scale = RenderPipeline::renderScale();
    // A render scale of 0.75 turns 1920 pixels into 1440; the floor of 1 keeps the target from
    // being empty.
    const int sw = std::max(1, int(std::lround(float(d.drawW) * scale)));
    const int sh = std::max(1, int(std::lround(float(d.drawH) * scale)));
    const int samples = d.UsableSamples(RenderPipeline::msaaSampleCount());
    const bool hdr = RenderPipeline::supportsHDR();
    // Rebuilt when size, samples or range change, and tried again in the next frame while it is
    // missing.
    if (d.scene.width != sw || d.scene.height != sh || d.scene.samples != samples || d.scene.hdr != hdr || !d.scene.fbo)
        MakeTarget(d.scene, sw, sh, samples, hdr);
    if (!d.scene.fbo) return;
    // The window's image starts black; cameras draw over it in order.
    glBindFramebuffer(GL_FRAMEBUFFER, d.scene.fbo);
    glViewport(0, 0, sw, sh);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Binds its own framebuffer and viewport; DrawCamera sets both again.
    d.DrawShadows();
    // The interface's draw list once per frame: camera and world canvases draw in the camera
    // passes, overlay canvases after the composite.
    ++d.uiFrame;
    CollectInterfaceGeometry(d.uiItems);
    d.uiBatcher.Build(d.uiItems);
    // Off until a camera asks. The values of the last one that does apply to the whole picture,
    // since the composite runs once.
    d.postOn = false;
    // Cameras place themselves in the screen's pixels; the screen's resolution (a device
    // setting) may differ from the window's, and the picture is scaled to fill the window.
    const float sceneX = float(sw) / float(Screen::width() > 0 ? Screen::width() : d.drawW);
    // Worked out apart from the width, as the shapes may differ. A scene 1080 high for a screen of
    // 720 gives 1.5, so a camera rectangle 360 high covers 540 scene pixels.
    const float sceneY = float(sh) / float(Screen::height() > 0 ? Screen::height() : d.drawH);
    for (Camera* cam : cameras) {
        if (cam->targetTexture) {
            RenderTexture& rt = *cam->targetTexture;
            auto it = d.renderTextures.find(rt.gpuId.value());
            if (!rt.IsCreated() || it == d.renderTextures.end() || !it->second.fbo) {
                if (d.releasedWarned.insert(cam).second)
                    Debug::LogWarningf("Camera '{}' renders into a texture that is not created; nothing drawn",
                                       cam->GetName());
                continue;
            }
            d.releasedWarned.erase(cam);
            // The camera's rectangle is taken as the texture's own pixels, so it is not scaled.
            d.DrawCamera(*cam, &it->second, it->second.width, it->second.height, 1.0f, 1.0f);
            continue;
        }
        d.DrawCamera(*cam, &d.scene, sw, sh, sceneX, sceneY);
        // Cameras that draw into a texture have left the loop body by now, so they do not change
        // the post values.
        if (cam->renderPostProcessing && RenderPipeline::postProcessing()) {
            const auto settings = PostProcessVolume::Effective(cam);
            d.postOn = !settings.empty();
            if (d.postOn) d.SetPost(settings);
        }
    }
    d.Composite(hdr);
    d.DrawInterface();
    if (d.interfacePass) d.interfacePass(d.drawW, d.drawH);
    // Captures hold what the player sees: the developer overlay is drawn after them.
    d.Capture();
    if (d.overlayPass) d.overlayPass(d.drawW, d.drawH);
    SDL_GL_SwapWindow(d.window);
}

void RenderDevice::SetInterfacePass(std::function<void(int, int)> pass) { impl_->interfacePass = std::move(pass); }

void RenderDevice::SetOverlayPass(std::function<void(int, int)> pass) { impl_->overlayPass = std::move(pass); }
int RenderDevice::drawableWidth() const { return impl_->drawW; }
int RenderDevice::drawableHeight() const { return impl_->drawH; }
int RenderDevice::displayRefreshRate() const { return impl_->refreshRate; }
int RenderDevice::maxSamples() const { return impl_->maxSamples; }
int RenderDevice::screenshotFailures() const { return impl_->screenshotFailures; }
std::string RenderDevice::description() const { return impl_->description; }
const RenderStats& RenderDevice::stats() const { return impl_->stats; }
// Filled by Capture at the end of the next drawn frame; a null texture is ignored.
void RenderDevice::CaptureNextFrame(std::shared_ptr<Texture2D> into) {
    if (into) impl_->captures.push_back(std::move(into));
}

void RenderDevice::CaptureNextFrameToFile(const std::string& path) { impl_->screenshotPaths.push_back(path); }

// Copies the target's pixels into out, bottom row first. Returns false and leaves out untouched
// when the texture has no usable target. It can be called between frames, hence the context
// switch, and glReadPixels waits until the drawing is done.
bool RenderDevice::ReadRenderTexture(const RenderTexture& t, Texture2D& out) {
    Impl& d = *impl_;
    auto it = d.renderTextures.find(t.gpuId.value());
    if (!t.IsCreated() || it == d.renderTextures.end() || !it->second.fbo) return false;
    SDL_GL_MakeCurrent(d.window, d.context);
    const Target& tg = it->second;
    std::vector<Color32> px(size_t(tg.width) * size_t(tg.height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, tg.fbo);
    // Render textures are made with one sample, so their framebuffer can be read without a
    // resolve.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, tg.width, tg.height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    out.Reinitialize(tg.width, tg.height);
    return out.SetPixels32(std::move(px));
}

// ------------------------------------------------------------------ screen capture

void ScreenCapture::CaptureScreenshot(const std::string& path) {
    if (!g_device) {
        Debug::LogWarningf("Screenshot {} not taken: there is no window", path);
        return;
    }
    // Returns at once; the file is written at the end of the next drawn frame.
    g_device->CaptureNextFrameToFile(path);
}

// The texture is handed out empty and gets its pixels at the end of the next drawn frame. It stays
// as constructed without a device, or when that frame is skipped for a minimised window, which
// drops the request.
std::shared_ptr<Texture2D> ScreenCapture::CaptureScreenshotAsTexture() {
    auto t = std::make_shared<Texture2D>();
    if (g_device) g_device->CaptureNextFrame(t);
    return t;
}

bool ScreenCapture::ReadCameraTarget(const Camera& camera, Texture2D& out) {
    const RenderTexture* rt = camera.targetTexture.get();
    if (!rt || !rt->IsCreated()) return false;
    if (g_device) return g_device->ReadRenderTexture(*rt, out);
    // Without a device every target reads as black.
    out.Reinitialize(rt->width, rt->height);
    // Opaque black, the colour MakeTarget clears a new target to.
    std::vector<Color32> black(size_t(out.width) * size_t(out.height), Color32{0, 0, 0, 255});
    return out.SetPixels32(std::move(black));
}

}  // namespace engine
