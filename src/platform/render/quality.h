#pragma once
// The graphics quality level: an index into the device's list of level names.

#include <string>
#include <vector>

namespace qm {

class Engine;

// What a quality level changes on screen, from the lowest (0) up.
struct QualityPreset {
  int shadowMapSize = 0;      // 0: no shadows
  float drawDistance = 1;     // share of the camera's far plane and cull distances
  float resolutionScale = 1;  // share of the window's pixels the 3D view draws
  int antiAliasing = 0;       // multisamples; 0 for none
  bool particles = true;
  int shadowTaps = 1;         // filtered shadow-map samples per pixel: 1, 2, 4 or 9
  bool smoothEdges = false;   // smooths edges in a pass over the finished view
  int objectLights = 0;       // point and spot lights per object, per pixel (0..4)
  bool trilinear = true;      // textures blend two mipmap levels (else the nearer one)
};
QualityPreset qualityPreset(int level);

int qualityLevel(Engine& engine);
// Clamped to the named levels (0 when there are none).
void setQualityLevel(Engine& engine, int level);
const std::vector<std::string>& qualityNames(Engine& engine);

}  // namespace qm
