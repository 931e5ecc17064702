#pragma once
// The GLSL of the GL renderer (OpenGL 3.3 core). The mesh shaders are built in
// variants: a #define line per feature is put before them.

namespace qm::gl {

// Point and spot lights are worked out per vertex: llvmpipe pays for every
// instruction of the fragment shader on every pixel. The sun, its shadow, the
// texture and the fog (big ground triangles) stay per pixel.
inline constexpr const char* kMeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec2 uTiling;
uniform int uLightCount;
uniform vec4 uLightPos[8];
uniform vec4 uLightColor[8];
uniform vec4 uLightDir[8];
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
#ifdef POINT_LIGHTS
out vec3 vPointLight;
#endif
#ifdef FOG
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
  vColor = aColor;
#endif
#ifdef POINT_LIGHTS
  vec3 add = vec3(0.0);
  for (int i = 0; i < uLightCount; ++i) {
    vec3 d = uLightPos[i].xyz - w.xyz;
    float dist = length(d);
    vec3 l = d / max(dist, 1e-4);
    float fall = clamp(1.0 - dist / uLightPos[i].w, 0.0, 1.0);
    fall *= fall;
    if (uLightDir[i].w > -1.5) {
      float cosA = dot(-l, uLightDir[i].xyz);
      fall *= smoothstep(uLightDir[i].w, uLightDir[i].w + 0.05, cosA);
    }
    add += uLightColor[i].rgb * (abs(dot(n, l)) * 0.8 + 0.2) * fall;
  }
  vPointLight = add;
#endif
#ifdef FOG
  vWorld = w.xyz;
#endif
  gl_Position = uViewProj * w;
}
)";

// Built in variants (HAS_TEX, BOX_UV, UNLIT, SHADOWS, SOFT, FOG defined or not): llvmpipe
// runs both sides of a branch under a mask, so a feature a draw does not use must
// not be in its shader at all.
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
#ifdef POINT_LIGHTS
in vec3 vPointLight;
#endif
#ifdef FOG
in vec3 vWorld;
#endif
uniform vec4 uColor;
uniform vec3 uEmissive;
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform float uShadowTexel;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform vec3 uCamPos;
out vec4 fragColor;
#ifdef SHADOWS
float shadowAt(float ndl) {
  vec3 p = vLight.xyz * 0.5 + 0.5;
  float bias = max(0.0025 * (1.0 - ndl), 0.0008);
#ifdef SOFT
  float s = 0.0;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      s += texture(uShadow, vec3(p.xy + vec2(x, y) * uShadowTexel, p.z - bias));
  return s / 9.0;
#else
  return texture(uShadow, vec3(p.xy, p.z - bias));
#endif
}
#endif
void main() {
  vec4 base = uColor;
#ifdef VERTEX_COLOR
  base *= vColor;
#endif
#ifdef HAS_TEX
  base *= texture(uTex, vUv);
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
  vec3 light = uAmbient + uSunColor * sun;
#ifdef POINT_LIGHTS
  light += vPointLight;
#endif
  vec3 c = base.rgb * light + uEmissive;
#ifdef FOG
  c = mix(c, uFogColor, clamp((length(vWorld - uCamPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0));
#endif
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

inline constexpr const char* kSkyVS = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFS = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uFogColor;
uniform int uFogOn;
out vec4 fragColor;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
  float t = clamp(d.y, 0.0, 1.0);
  vec3 c = mix(uHorizon, uTop, sqrt(t));
  if (d.y < 0.0) c = uHorizon * 0.92;
  if (uFogOn != 0) c = mix(c, uFogColor, clamp(1.0 - d.y * 6.0, 0.0, 1.0) * 0.6);
  fragColor = vec4(c, 1.0);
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
