#pragma once
// The GLSL of the GL renderer (OpenGL 3.3 core). The mesh shaders are built in
// variants: a #define line per feature is put before them.

namespace qm::gl {

// Colour handling shared by the lit shaders. Colours and textures are authored
// for the display (sRGB); lighting adds and multiplies in linear light; one
// filmic curve then tone-maps and encodes for the display in a handful of
// multiply-adds, where a separate curve and pow() would cost llvmpipe several
// times as much on every pixel.
inline constexpr const char* kColourGLSL = R"(
vec3 toLinear(vec3 c) { return c * (c * (c * 0.305306011 + 0.682171111) + 0.012522878); }
vec3 toDisplay(vec3 c) {
  vec3 x = max(c - 0.004, 0.0);
  return (x * (6.2 * x + 0.5)) / (x * (6.2 * x + 1.7) + 0.06);
}
)";

// The sun, its shadow, the texture, the hemisphere ambient and the fog are worked
// out per pixel; point and spot lights too, each object taking at most LIGHTS of
// the view's lights (chosen in the draw list, index 0 is a light that adds
// nothing), so that what a pixel costs stays bounded.
inline constexpr const char* kMeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 aColor;
layout(location = 8) in vec4 iLights;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec2 uTiling;
out vec3 vNormal;
#ifdef HAS_TEX
out vec2 vUv;
#endif
#ifdef SHADOWS
out vec4 vLight;
#endif
#ifdef VERTEX_COLOR
out vec4 vColor;
#endif
#ifdef LIGHTS
flat out vec4 vLights;
#endif
#if defined(FOG) || defined(LIGHTS)
out vec3 vWorld;
#endif
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  // The cofactor matrix: the inverse transpose up to a factor, without a division.
  mat3 cof = mat3(cross(m[1].xyz, m[2].xyz), cross(m[2].xyz, m[0].xyz), cross(m[0].xyz, m[1].xyz));
  vec3 n = normalize(cof * aNormal);
  vNormal = n;
#ifdef HAS_TEX
#ifdef BOX_UV
  // Metres from the mesh's lowest corner along the face's main axes, as drawn. The
  // picture's v runs down, so its bottom edge lies at the mesh's bottom.
  vec3 p = (aPos + 0.5) * vec3(length(m[0].xyz), length(m[1].xyz), length(m[2].xyz));
  vec3 an = abs(aNormal);
  vec2 f = an.y >= max(an.x, an.z) ? p.xz : (an.x >= an.z ? p.zy : p.xy);
  vUv = vec2(f.x, -f.y) * uTiling;
#else
  vUv = aUv * uTiling;
#endif
#endif
#ifdef SHADOWS
  vLight = uLightViewProj * w;
#endif
#ifdef VERTEX_COLOR
  vColor = vec4(toLinear(aColor.rgb), aColor.a);
#endif
#ifdef LIGHTS
  vLights = iLights;
#endif
#if defined(FOG) || defined(LIGHTS)
  vWorld = w.xyz;
#endif
  gl_Position = uViewProj * w;
}
)";

// Built in variants (HAS_TEX, BOX_UV, UNLIT, SHADOWS, SHADOW_TAPS, FOG, LIGHTS
// defined or not): llvmpipe runs both sides of a branch under a mask, so a feature
// a draw does not use must not be in its shader at all. Unlit materials show their
// colour as it stands.
inline constexpr const char* kMeshFS = R"(
in vec3 vNormal;
#ifdef HAS_TEX
in vec2 vUv;
#endif
#ifdef SHADOWS
in vec4 vLight;
#endif
#ifdef VERTEX_COLOR
in vec4 vColor;
#endif
#ifdef LIGHTS
flat in vec4 vLights;
uniform vec4 uLightPos[9];    // w: 1 / range^2
uniform vec4 uLightColor[9];
uniform vec4 uLightDir[9];    // w: cosine of the spot's half angle; -2 for a point light
#endif
#if defined(FOG) || defined(LIGHTS)
in vec3 vWorld;
#endif
uniform vec4 uColor;
uniform vec3 uEmissive;
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform float uShadowTexel;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform vec3 uCamPos;
out vec4 fragColor;
#ifdef SHADOWS
// Each tap is itself a bilinear 2 x 2 comparison (the map filters linearly), so
// four taps half a texel and more apart already give a soft edge.
float shadowAt(float ndl) {
  vec3 p = vLight.xyz * 0.5 + 0.5;
  float z = p.z - max(0.0025 * (1.0 - ndl), 0.0008);
  float t = uShadowTexel;
#if SHADOW_TAPS == 1
  return texture(uShadow, vec3(p.xy, z));
#elif SHADOW_TAPS == 2
  // Two taps a texel and a half apart across the diagonal: a 3 x 3 texel
  // footprint between them, the cheapest edge that still looks soft.
  float s = texture(uShadow, vec3(p.xy + vec2(-0.75, -0.45) * t, z));
  s += texture(uShadow, vec3(p.xy + vec2(0.75, 0.45) * t, z));
  return s * 0.5;
#elif SHADOW_TAPS == 4
  float s = texture(uShadow, vec3(p.xy + vec2(-0.7, -0.7) * t, z));
  s += texture(uShadow, vec3(p.xy + vec2(0.7, -0.7) * t, z));
  s += texture(uShadow, vec3(p.xy + vec2(-0.7, 0.7) * t, z));
  s += texture(uShadow, vec3(p.xy + vec2(0.7, 0.7) * t, z));
  return s * 0.25;
#else
  float s = 0.0;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      s += texture(uShadow, vec3(p.xy + vec2(x, y) * (1.2 * t), z));
  return s / 9.0;
#endif
}
#endif
#ifdef LIGHTS
vec3 lightFrom(vec4 pos, vec4 color, vec4 dir, vec3 n) {
  vec3 d = pos.xyz - vWorld;
  float d2 = dot(d, d);
  vec3 l = d * inversesqrt(max(d2, 1e-6));
  float fall = clamp(1.0 - d2 * pos.w, 0.0, 1.0);
  fall *= fall;
  fall *= clamp((dot(-l, dir.xyz) - dir.w) * 12.0, 0.0, 1.0);
  return color.rgb * (max(dot(n, l), 0.0) * fall);
}
// When every instance of the draw has the same lights (a single object, say
// the ground), they come in the slots 0..LIGHTS-1 in order and the shader
// reads them without looking them up per pixel.
#ifdef SHARED_LIGHTS
#define lightAt(i, k, n) lightFrom(uLightPos[k], uLightColor[k], uLightDir[k], n)
#else
#define lightAt(i, k, n) lightFrom(uLightPos[i], uLightColor[i], uLightDir[i], n)
#endif
#endif
void main() {
  vec4 base = uColor;
#ifdef VERTEX_COLOR
  base *= vColor;
#endif
#ifdef HAS_TEX
  vec4 tex = texture(uTex, vUv);
#ifdef UNLIT
  base *= tex;
#else
  base *= vec4(toLinear(tex.rgb), tex.a);
#endif
#endif
#ifdef UNLIT
  vec3 c = base.rgb + uEmissive;
#else
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float ndl = dot(n, -uSunDir);
  float sun = max(ndl, 0.0);
#ifdef SHADOWS
  sun *= shadowAt(ndl);
#endif
  vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5) + uSunColor * sun;
#ifdef LIGHTS
  // A loop of constant length: the compiler unrolls it, so that each slot's
  // index stays a constant where the lights are shared.
  for (int k = 0; k < LIGHTS; ++k) light += lightAt(int(vLights[k]), k, n);
#endif
  vec3 c = base.rgb * light + uEmissive;
#ifdef FOG
  c = mix(c, uFogColor, clamp((length(vWorld - uCamPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0));
#endif
  c = toDisplay(c);
#endif
  fragColor = vec4(c, base.a);
}
)";

inline constexpr const char* kShadowVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0); }
)";

inline constexpr const char* kShadowFS = R"(#version 330 core
void main() {}
)";

// The ray from the near plane to the far plane through each corner: points on
// either plane follow the screen position linearly, so the ray interpolated
// across the triangle is the ray of each pixel, without a matrix per pixel.
inline constexpr const char* kSkyVS = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec3 vRay;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
  vRay = b.xyz / b.w - a.xyz / a.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The sky, on the pixels the meshes left uncovered: the gradient, the sun's disc
// and glow, clouds from a tiling noise texture laid on a plane high above the
// camera, and the fog's colour towards the horizon. Colours come in already
// linear (their display colours through the inverse of toDisplay).
inline constexpr const char* kSkyFS = R"(
in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uFogColor;
uniform int uFogOn;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform sampler2D uClouds;
uniform vec2 uCloudOffset;
uniform float uCloudCover;
out vec4 fragColor;
void main() {
  vec3 d = normalize(vRay);
  float up = max(d.y, 0.0);
  vec3 c = mix(uHorizon, uTop, sqrt(up));
  float s = max(dot(d, -uSunDir), 0.0);
  float s2 = s * s, s4 = s2 * s2, s16 = s4 * s4 * s4 * s4, s64 = s16 * s16 * s16 * s16;
  vec3 sun = uSunColor * (s16 * 0.12 + s64 * 0.35 + smoothstep(0.99955, 0.99975, s) * 12.0);
  // Clouds: lit on the sun's side, thinning out towards the horizon.
  vec2 uv = d.xz / (up + 0.06) * 0.12 + uCloudOffset;
  float n = texture(uClouds, uv).r;
  float cover = smoothstep(1.0 - uCloudCover, 1.12 - uCloudCover * 0.6, n) * smoothstep(0.0, 0.12, up);
  vec3 cloud = uHorizon * 0.9 + uSunColor * (0.25 + 0.35 * s4);
  c = mix(c + sun, cloud, cover * 0.9);
  if (d.y < 0.0) c = uHorizon * 0.85;
  if (uFogOn != 0) c = mix(c, uFogColor, clamp(1.0 - d.y * 6.0, 0.0, 1.0) * 0.7);
  fragColor = vec4(toDisplay(c), 1.0);
}
)";

// Edge smoothing on the finished picture, from five unfiltered reads (a
// software rasteriser pays far more for filtered ones): where the pixel's
// luminance stands out from its four neighbours, it blends towards the
// neighbours across the edge, the more the more the edge's contrast stands out,
// which softens the steps of an edge without blurring flat texture.
//
// With SCALED the view was drawn at a lower resolution and this same pass
// scales it up to the target: each target pixel reads the view's texel nearest
// to it and that texel's four neighbours, unfiltered as well, smooths the edge
// from them and interpolates between them by its place, so smoothing and
// scaling cost one pass over the target. (Five filtered reads a view texel
// apart cost llvmpipe 7-8 ms more a frame at 1280 x 720, for the same look.)
inline constexpr const char* kFxaaFS = R"(
uniform sampler2D uScene;
#ifdef SCALED
uniform vec2 uViewScale;  // the view's size over the target's
#endif
out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
#ifdef SCALED
  // The view's texel nearest to this pixel, and how far the pixel lies off its centre.
  vec2 at = gl_FragCoord.xy * uViewScale - 0.5;
  ivec2 last = textureSize(uScene, 0) - 1;
  ivec2 p = clamp(ivec2(floor(at + 0.5)), ivec2(0), last);
  vec2 f = at - vec2(p);
  vec3 m = texelFetch(uScene, p, 0).rgb;
  vec3 n = texelFetch(uScene, ivec2(p.x, min(p.y + 1, last.y)), 0).rgb;
  vec3 s = texelFetch(uScene, ivec2(p.x, max(p.y - 1, 0)), 0).rgb;
  vec3 e = texelFetch(uScene, ivec2(min(p.x + 1, last.x), p.y), 0).rgb;
  vec3 w = texelFetch(uScene, ivec2(max(p.x - 1, 0), p.y), 0).rgb;
  // Scaled up: from that texel towards its neighbours on the pixel's side, as
  // far as the pixel lies off its centre along each axis.
  vec3 up = m + ((f.x >= 0.0 ? e : w) - m) * abs(f.x) + ((f.y >= 0.0 ? n : s) - m) * abs(f.y);
#else
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 last = textureSize(uScene, 0) - 1;
  vec3 m = texelFetch(uScene, p, 0).rgb;
  vec3 n = texelFetch(uScene, ivec2(p.x, min(p.y + 1, last.y)), 0).rgb;
  vec3 s = texelFetch(uScene, ivec2(p.x, max(p.y - 1, 0)), 0).rgb;
  vec3 e = texelFetch(uScene, ivec2(min(p.x + 1, last.x), p.y), 0).rgb;
  vec3 w = texelFetch(uScene, ivec2(max(p.x - 1, 0), p.y), 0).rgb;
#endif
  float lM = luma(m), lN = luma(n), lS = luma(s), lE = luma(e), lW = luma(w);
  float lo = min(lM, min(min(lN, lS), min(lE, lW)));
  float hi = max(lM, max(max(lN, lS), max(lE, lW)));
  float range = hi - lo;
  // How far the pixel stands out from its neighbours' average, against the range.
  float sub = clamp(abs((lN + lS + lE + lW) * 0.25 - lM) / max(range, 1e-4), 0.0, 1.0);
  float blend = sub * sub * 0.75 * step(max(0.05, hi * 0.125), range);
  // The edge runs along the axis with the smaller change; blend across it.
  bool horizontal = abs(lN + lS - 2.0 * lM) >= abs(lE + lW - 2.0 * lM);
  vec3 across = horizontal ? (n + s) * 0.5 : (e + w) * 0.5;
#ifdef SCALED
  fragColor = vec4(mix(up, across, blend), 1.0);
#else
  fragColor = vec4(mix(m, across, blend), 1.0);
#endif
}
)";

// The 3D view drawn at a lower resolution, scaled up over the whole target: a
// plain filtered texture read, which llvmpipe draws faster than a blit.
inline constexpr const char* kPresentVS = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

inline constexpr const char* kPresentFS = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
out vec4 fragColor;
void main() { fragColor = texture(uScene, vUv); }
)";

inline constexpr const char* kParticleVS = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec3 p = iPosSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * iPosSize.w;
  vCorner = aCorner;
  vColor = iColor;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

inline constexpr const char* kParticleFS = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float r = length(vCorner) * 2.0;
  float a = vColor.a * (1.0 - smoothstep(0.55, 1.0, r));
  if (a < 0.003) discard;
  fragColor = vec4(vColor.rgb, a);
}
)";

inline constexpr const char* kUiVS = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
flat out vec4 vShape;
void main() {
  vUv = aUv;
  vColor = aColor;
  vLocal = aLocal;
  vShape = aShape;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Rounded panels and their shadows: the distance to a rounded rectangle (half
// size vShape.xy, corner radius vShape.z) gives a one-pixel edge, or with a
// softness (vShape.w) a blurred one. Plain quads (a zero shape) skip it.
inline constexpr const char* kUiFS = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
flat in vec4 vShape;
uniform sampler2D uTex;
uniform int uAlphaOnly;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTex, vUv);
  if (uAlphaOnly != 0) t = vec4(1.0, 1.0, 1.0, t.r);
  if (vUv.x < -1.0) t = vec4(1.0);  // a plain colour in a textured run
  vec4 c = vColor * t;
  if (vShape.x > 0.0) {
    vec2 q = abs(vLocal) - vShape.xy + vShape.z;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
    c.a *= vShape.w > 0.0 ? 1.0 - smoothstep(-vShape.w, vShape.w, d) : clamp(0.5 - d, 0.0, 1.0);
  }
  fragColor = c;
}
)";

}  // namespace qm::gl
