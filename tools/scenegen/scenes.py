"""Assembling a gameplay scene: the level manager, the shared gameplay template,
the levels, the start points and the world."""

from lib import call, comp, obj, part

RANKS = [1, 2, 2, 3, 3]


def marker():
    return obj("Marker", shown=False, children=[
        part("Pin", "cone", "route_marker", (0, 7, 0), (1.6, 2.4, 1.6), rot=(180, 0, 0)),
        part("Disc", "ring", "route_marker", (0, 0.1, 0), (6, 1, 6))])


def scene(note, level_slots, level_objs, world, starts=None, free_starts=None, free_world=None, parking_world=None,
          lap_levels=(), game_overrides=None, extra=None):
    """level_slots: the Levels list (paths or None), indexed by level number - 1."""
    starts = starts or [obj("S0"), obj("S1")]
    free_starts = free_starts or [obj("F1")]
    manager = comp("LevelsManager", Levels=level_slots,
                   Buttons=["Game/UI/HUD/PauseButton", "Game/UI/HUD/ResetButton", "Game/UI/HUD/CameraButton"],
                   FreeLevelsPoints=[f"FreeStarts/{s['name']}" for s in free_starts], ranksList=RANKS,
                   greenCheckPointMaterial="checkpoint_green", Bot="Marker", freeModeLevel="ParkingWorld",
                   freeModeSpawnPoint="Starts", winSoundSource="Game/Sounds/Crash", crash="sounds/crash.wav",
                   freeMode="FreeWorld", pickSound="Game/Sounds/Pick", throwSound="Game/Sounds/Throw")
    overrides = dict(game_overrides or {})
    if lap_levels:
        overrides["UI/HUD"] = {"HudMenuManager": {
            "lapText": [f"Levels/{name}/RaceBoard/Lap" for name in lap_levels],
            "posText": [f"Levels/{name}/RaceBoard/Pos" for name in lap_levels]}}
    # The start button ends the level's intro shot, puts the chase camera back on
    # and starts a race's rivals.
    with_intro = [o["name"] for o in level_objs if any(c["name"] == "IntroCam" for c in o.get("children", []))]
    if with_intro:
        overrides["UI/MissionPanel/Panel/Start"] = {"Button": {"onClick": [
            call("Game/Session", "ReadyToGO.StartGame"),
            call("Game/Rig/MainCamera", "VehicleCamera.SetCameraEnabled", [True])] + [
            call(f"Levels/{name}", "Level.DeActiveCameras") for name in with_intro]}}
    objects = [
        obj("Manager", comps=[manager]),
        obj("Game", template="Gameplay", overrides=overrides or None),
        obj("Levels", children=level_objs),
        obj("Starts", children=starts),
        obj("FreeStarts", children=free_starts),
        marker(),
        free_world or obj("FreeWorld", shown=False),
        parking_world or obj("ParkingWorld", shown=False),
        obj("World", children=world),
    ] + (extra or [])
    return {"note": note, "objects": objects}
