#pragma once
// A replay in the window: pause, speeds from 0.25x to 4x, single frames, the
// scene's cameras and a free camera. The run itself is never touched: the views
// only borrow the main camera's place while a frame is drawn.

#include "platform/core/engine.h"
#include "platform/replay/replay_file.h"
#include "platform/window/window.h"

#include <filesystem>
#include <functional>

namespace qm {

// Called at the start of each pass of the viewer's loop (one drawn picture), with
// the pass's number from 0, before the window's events are read: a test pushes
// the keys of that pass there.
using ReplayViewPass = std::function<void(int pass)>;

// Plays `file` in `engine` (fresh, on a data directory of its own) until the window
// closes or Escape; 0 when the run was the recorded one as far as it went.
int viewReplay(Engine& engine, Window& window, const ReplayFile& file, const ReplayViewPass& beforePass = {});

// Plays the first `frames` frames of `file` (all of them when it has fewer) as
// recorded and writes the last one, drawn from the game's own camera, to
// `screenshot`; whether it was written. The same replay gives the same picture.
bool captureReplayFrame(Engine& engine, Window& window, const ReplayFile& file, int frames,
                        const std::filesystem::path& screenshot);

}  // namespace qm
