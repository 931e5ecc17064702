#pragma once
// The level validator: loads a gameplay scene in every configuration the game can
// start it in (each level number of its mode, each parking start, free roam) and
// reports what would break a level or what the game relies on: references that do
// not resolve, level lists that do not reach the mode's highest level number,
// checkpoint chains that do not end in a finish, parking starts without a chain and
// bays without a next, empty free-roam sets, missing cut-scenes for a truck, spawn
// points off the ground or inside a collider, and trigger volumes out of reach of
// the road. One problem per line: scene, object path, rule, what is wrong.

#include "platform/core/engine.h"

#include <string>
#include <vector>

namespace qm {

// What kind of gameplay scene a scene is; decides the level numbers it must hold.
enum class SceneKind { City, SnowMountains, SummerMountains, FreeRoam, Parking, Levels };

struct ValidationProblem {
  std::string scene;
  std::string path;  // the object the problem is on ("-" for the scene as a whole)
  std::string rule;  // "load", "level list", "checkpoint chain", ...
  std::string message;
};

// "SCENE: PATH: RULE: message".
std::string formatProblem(const ValidationProblem& p);

// The kind of a scene: by its name for the five gameplay scenes, else by its content
// (a FreeModeGarbage makes free roam, parking starts with bays make parking, anything
// else is a list of levels, numbered as far as its list goes).
SceneKind sceneKindByName(const std::string& scene, bool* known = nullptr);

// The five gameplay scenes.
std::vector<std::string> gameplayScenes();

// Checks one scene (loaded into `engine`, replacing what it holds). The session
// state is reset before and after.
std::vector<ValidationProblem> validateScene(Engine& engine, const std::string& scene);
std::vector<ValidationProblem> validateScene(Engine& engine, const std::string& scene, SceneKind kind);

}  // namespace qm
