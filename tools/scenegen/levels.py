"""Levels from a compact description: a road path (a polyline with rounded
corners) and what lies along it at given distances: checkpoints, bin, crew and
cargo stops, the finish at a destination, or a lap race with its line, checker
and rivals. Every level carries the route its autopilot drives ("ProofRoute":
the road centre through every trigger in order) and brake zones before the
bends."""

import json
import math
import os

from lib import (RENDER, along, call, comp, heading, length, mesh, norm, obj, part, path_length, right_of,
                 rounded, sub, thin)
from shared import TRUCKS

# Timings the game gives: a stop holds the truck 13 s once its ring is full, a
# finish 9 s to the completion and 2 s more to the level end.
STOP_SECONDS = 13.5
FINISH_SECONDS = 11.0


class Track:
    """A driven path: samples (x, z, corner) and the road height as a function of
    the distance along it."""

    def __init__(self, corners, radius=10.0, closed=False, profile=None, step=6.0):
        self.samples, self.arcs = rounded(corners, radius, step, closed)
        self.closed = closed
        if closed:
            self.samples = self.samples + [self.samples[0]]
        self.profile = profile or (lambda s: 0.0)
        self.dist = [0.0]
        for i in range(1, len(self.samples)):
            self.dist.append(self.dist[-1] + length(sub(self.samples[i][:2], self.samples[i - 1][:2])))
        self.length = self.dist[-1]

    def pos(self, s):
        p, d = along(self.samples, s)
        return (p[0], self.profile(s), p[1]), d

    def points(self, s0=0.0, s1=None):
        """Samples between two distances (as (x, y, z, corner)), the ends included."""
        s1 = self.length if s1 is None else s1
        out = []
        p, _ = self.pos(s0)
        out.append((p[0], p[1], p[2], -1))
        for smp, acc in zip(self.samples, self.dist):
            if s0 + 0.5 < acc < s1 - 0.5:
                out.append((smp[0], self.profile(acc), smp[1], smp[2]))
        p, _ = self.pos(s1)
        out.append((p[0], p[1], p[2], -1))
        return out


def corner_speed(radius):
    """Speed (km/h) a loaded truck takes a bend of this radius at."""
    return max(10.0, min(38.0, 3.6 * math.sqrt(1.6 * radius)))


def brake_zones(prefix, track, width, s0=0.0, s1=None, closed=False):
    """Brake zones over every bend of the track between two distances, reaching
    back along the approach."""
    s1 = track.length if s1 is None else s1
    zones = []
    acc = 0.0
    spans = {}
    for i, smp in enumerate(track.samples):
        if i > 0:
            acc += length(sub(smp[:2], track.samples[i - 1][:2]))
        if smp[2] >= 0:
            a, b = spans.get(smp[2], (acc, acc))
            spans[smp[2]] = (min(a, acc), max(b, acc))
    k = 0
    for corner, (a, b) in sorted(spans.items(), key=lambda kv: kv[1][0]):
        _, _, _, rr, _, da = track.arcs[corner]
        turn = abs(math.degrees(da))
        if turn < 25:
            continue
        v = corner_speed(rr)
        approach = 28.0 if turn > 100 else 20.0
        za, zb = a - approach, b + 2
        if zb < s0 or za > s1:
            if not closed:
                continue
        za = max(za, 0.0)
        zb = min(zb, track.length)
        # One box per stretch of about 12 m, so the boxes follow the bend.
        n = max(1, int(math.ceil((zb - za) / 12.0)))
        for j in range(n):
            sa, sb = za + (zb - za) * j / n, za + (zb - za) * (j + 1) / n
            (xa, ya, za_), _ = track.pos(sa)
            (xb, yb, zb_), _ = track.pos(sb)
            d = (xb - xa, zb_ - za_)
            L = max(length(d), 1.0)
            k += 1
            zones.append(obj(f"{prefix}{k}", pos=((xa + xb) / 2, (ya + yb) / 2 + 2, (za_ + zb_) / 2),
                             rot=(0, heading(d), 0),
                             comps=[comp("BoxCollider", isTrigger=True, size=[width + 6, 6, L + 1.5]),
                                    comp("AIBrakeZone", maxSpeed=round(v, 1))]))
    return zones


def waypoints(name, track, s0, s1, loop=False, gap=12.0, stops=()):
    """A route of points along the track from s0 to s1 (samples on the bends,
    about `gap` apart on the straights); a point at each of `stops` carries a
    WaypointStop, so a driver stands there until the stop has done its work."""
    pts = []
    last = None
    for smp, acc in zip(track.samples, track.dist):
        if not (s0 - 0.5 <= acc <= s1 + 0.5):
            continue
        if smp[2] < 0 and last is not None and acc - last < gap and acc < s1 - gap / 2:
            continue
        pts.append((acc, False))
        last = acc
    if not pts or pts[0][0] > s0 + 0.5:
        pts.insert(0, (s0, False))
    if pts[-1][0] < s1 - 0.5:
        pts.append((s1, False))
    for st in stops:
        pts = [p for p in pts if abs(p[0] - st) > 4.0]
        pts.append((st, True))
    pts.sort()
    kids = []
    for i, (acc, is_stop) in enumerate(pts):
        if loop and i == len(pts) - 1 and len(pts) > 2 and acc >= track.length - 3:
            break
        p, _ = track.pos(acc)
        kids.append(obj(f"P{i}", pos=p, comps=[comp("WaypointStop", holdSeconds=1)] if is_stop else None))
    return obj(name, comps=[comp("WaypointRoute", loop=loop)], children=kids)


def checkpoint(path, name, p, d, width, nxt=None, start=False, finish=False, instance=None, pick=False):
    h = heading(d)
    c = [comp("CheckPoint", nextPoint=nxt, isStartPoint=start or None, isFinishPoint=finish or None,
              isPickPoint=pick or None, target=f"{path}/{name}/Spot", meshPick=f"{path}/{name}/Gate",
              instance=instance, load=False if finish else None),
         comp("BoxCollider", isTrigger=True, size=[width, 5, 4], enabled=start),
         mesh("ring", "checkpoint", (width, 1, width * 0.35), (0, -2.45, 0), shadows=False)]
    return obj(name, pos=(p[0], p[1] + 2.5, p[2]), rot=(0, h, 0), comps=c, children=[
        obj("Spot", pos=(0, -2.5, 0)),
        obj("Gate", children=[
            part("PostL", "cylinder", "checkpoint_green" if finish else "checkpoint", (-width / 2 - 0.4, 0.5, 0),
                 (0.4, 6, 0.4)),
            part("PostR", "cylinder", "checkpoint_green" if finish else "checkpoint", (width / 2 + 0.4, 0.5, 0),
                 (0.4, 6, 0.4)),
            part("Banner", "box", "checkpoint_green" if finish else "checkpoint", (0, 3.3, 0), (width + 0.8, 0.6, 0.15))])])


def stop(path, name, kind, p, d, width, kerb):
    """A pick-up stop on the right half of the road: its volume and marker, the
    roadside goods, the cut-scene camera and a cut-scene per truck."""
    h = heading(d)
    here = f"{path}/{name}"
    lane = kerb / 2
    load_template = {"bin": "LoadBin", "crew": "LoadCrew", "cargo": "LoadCargo"}[kind]
    cuts = [obj(f"T{n}", template=f"{load_template}{n}", pos=(lane, -1.5, 0)) for n in range(1, TRUCKS + 1)]
    goods_hide, goods_show, kids = None, None, []
    if kind == "bin":
        kids += [bin_at("Bin", (kerb - 0.3, -1.5, 0)), bin_at("BinBack", (kerb - 0.3, -1.5, 0), shown=False,
                                                               material="bin_blue")]
        goods_hide, goods_show = f"{here}/Bin", f"{here}/BinBack"
    elif kind == "crew":
        kids += [obj("Waiting", children=[
            part("Shelter", "box", "metal", (kerb + 1.8, 0, 0), (0.2, 2.4, 4.0)),
            part("Roof", "box", "glass", (kerb + 1.0, 1.25, 0), (1.8, 0.1, 4.2)),
            part("Worker1", "capsule", "vest", (kerb + 0.8, -0.6, -0.8), (0.5, 0.9, 0.5)),
            part("Worker2", "capsule", "vest", (kerb + 0.8, -0.6, 0.8), (0.5, 0.9, 0.5))])]
        goods_hide = f"{here}/Waiting"
    else:
        kids += [obj("Crates", children=[
            part(f"Crate{i}", "box", "crate", (kerb + 0.6 + (i % 2) * 1.3, -0.9 + 1.2 * (i // 2), (i % 3) * 1.3 - 1.3),
                 (1.2, 1.2, 1.2)) for i in range(5)])]
        goods_hide = f"{here}/Crates"
    kids.append(obj("Cam", pos=(lane + 9, 3.0, -10), rot=(12, -38, 0),
                    comps=[comp("Camera", enabled=False, fieldOfView=55, depth=1)]))
    kids += cuts
    return obj(name, pos=(p[0], p[1] + 1.5, p[2]), rot=(0, h, 0), tag="PickStop", comps=[
        comp("PickPassengers", innerCam=f"{here}/Cam", GoodsToHide=goods_hide, GoodsToShow=goods_show, load=True,
             instance=here),
        comp("BoxCollider", isTrigger=True, size=[width * 0.75, 3, 12], center=[width * 0.125, 0, 0]),
        mesh("ring", "pick_marker", (7, 1, 7), (lane * 0.5, -1.45, 0), shadows=False),
        comp("GoodsBehaviourController", loadItemList=[f"{here}/T{n}" for n in range(1, TRUCKS + 1)],
             unloadItemList=[f"{here}/T{n}" for n in range(1, TRUCKS + 1)])], children=kids)


def bin_at(name, pos, shown=None, material="bin_green"):
    return obj(name, pos=pos, shown=shown, children=[
        part("Can", "box", material, (0, 0.6, 0), (0.9, 1.2, 0.9)),
        part("Lid", "box", "bin_lid", (0, 1.25, 0), (0.95, 0.1, 0.95))])


def destination(name, pos, yaw, note=None):
    """A finish destination: the unloader cut-scenes of every truck, shared by the
    levels that end there, with the switch the finish points name."""
    path = f"World/{name}"
    return obj(name, pos=pos, rot=(0, yaw, 0), note=note, comps=[
        comp("GoodsBehaviourController", loadItemList=[f"{path}/U{n}" for n in range(1, TRUCKS + 1)],
             unloadItemList=[f"{path}/U{n}" for n in range(1, TRUCKS + 1)])],
        children=[obj(f"U{n}", template=f"Unload{n}") for n in range(1, TRUCKS + 1)])


def estimate(track, s0, s1, speed=None):
    """Seconds an unhurried driver needs from s0 to s1 (bends at their speed)."""
    if speed is None:
        # 32 km/h on the level and downhill, 25 km/h where the road climbs.
        t, s = 0.0, s0
        while s < s1 - 1e-6:
            e = min(s1, s + 20.0)
            climbing = track.profile(e) - track.profile(s) > 0.03 * (e - s)
            t += (e - s) / ((25.0 if climbing else 32.0) / 3.6)
            s = e
    else:
        t = (s1 - s0) / (speed / 3.6)
    for corner, (a, b, c, rr, a0, da) in track.arcs.items():
        turn = abs(math.degrees(da))
        if turn > 25:
            t += 3.0 + turn / 60.0
    return t


def build_level(idx, plan, width, kerb, dest_path, scene_levels="Levels"):
    """One level object from its description. Returns (object, info)."""
    name = f"L{idx}"
    path = f"{scene_levels}/{name}"
    track = plan["track"]
    kind = plan["kind"]
    kids = []
    s_start = plan.get("start", 0.0)
    p0, d0 = track.pos(s_start)
    if abs(p0[0]) < 0.01 and abs(p0[2]) < 0.01:
        # The spawner takes a start at exactly the origin for an unset one and puts
        # the truck at the camera instead.
        raise ValueError(f"{path}: the start stands at the origin")
    kids.append(obj("Start", pos=p0, rot=(0, heading(d0), 0)))
    level = comp("Level", LastKnownPosition=f"{path}/Start", MissionInfo=plan["text"],
                 isTimedMission=plan.get("time") is not None or None, time=plan.get("time"),
                 isSurvivalMission=kind == "survival" or None, isPickUpLevel=kind in ("bin", "crew", "cargo") or None,
                 goodType=plan.get("goods"), lvlEnv=plan.get("env"))
    info = {"name": name, "kind": kind}
    if kind in ("race", "survival"):
        info["length"] = round(track.length)
        loop = True
        kids.append(waypoints("ProofRoute", track, 0, track.length, loop=True))
        kids += brake_zones("Brake", track, width, closed=True)
    else:
        s_end = plan.get("end", track.length)
        info["length"] = round(s_end - s_start)
        kids.append(waypoints("ProofRoute", track, s_start, min(track.length, s_end + 12),
                              stops=plan.get("stops", [])))
        kids += brake_zones("Brake", track, width, s_start, s_end)
        # The checkpoint chain: the given points, a point after every stop, the finish.
        stops = plan.get("stops", [])
        cps = sorted(set(plan.get("cps", []) + [s + 22 for s in stops]))
        chain = cps + [s_end]
        names = [f"CP{i + 1}" for i in range(len(cps))] + ["Finish"]
        for i, s in enumerate(chain):
            p, d = track.pos(s)
            finish = i == len(chain) - 1
            kids.append(checkpoint(path, names[i], p, d, width,
                                   nxt=None if finish else f"{path}/{names[i + 1]}", start=i == 0,
                                   finish=finish, instance=dest_path if finish else None))
        for j, s in enumerate(stops):
            p, d = track.pos(s)
            kids.append(stop(path, f"Stop{j + 1}", kind, p, d, width, kerb))
        info["stops"] = len(stops)
        drive = estimate(track, s_start, s_end)
        info["estimate"] = drive + len(stops) * STOP_SECONDS + FINISH_SECONDS
    if kind not in ("race", "survival"):
        kids.append(start_ribbon(track, s_start + RIBBON_AHEAD, width))
    if kind == "race":
        kids += race_parts(path, track, width, dict(plan, path=plan.get("path") or plan["corners"]))
        kids.append(race_board())
        level["smartCarList"] = [f"{path}/Rival{i}" for i in range(1, 4)]
        info["estimate"] = estimate(track, 0, track.length) * 3
    if kind == "survival":
        info["estimate"] = plan["time"]
    kids += plan.get("extra", [])
    kids.append(intro_camera(track, s_start, kind in ("race", "survival")))
    level["CamerasList"] = [f"{path}/IntroCam"]
    # When the level is shown, the vehicle reset returns the truck to its start.
    reset = comp("AnimationEvent", time=0.0, onTime=[call("Game/Session", "CheckPointController.setResetPoint",
                                                          [f"{path}/Start"])])
    return obj(name, shown=False, comps=[level, reset], children=kids), info


INTRO_SECONDS = 6.0


def intro_camera(track, s0, closed):
    """The level's intro shot while the mission panel shows: from above the road
    behind the start, looking along the way ahead. It ends by itself after a few
    seconds, or when the start button is pressed (Level.DeActiveCameras); the
    chase camera is off meanwhile."""
    back = (s0 - 24.0) % track.length if closed else max(0.0, s0 - 24.0)
    ahead = (s0 + 70.0) % track.length if closed else min(track.length, s0 + 70.0)
    (cx, cy, cz), _ = track.pos(back)
    (tx, ty, tz), _ = track.pos(ahead)
    cy += 13.0
    flat = math.hypot(tx - cx, tz - cz)
    pitch = math.degrees(math.atan2(cy - ty, max(flat, 1.0)))
    chase = "Game/Rig/MainCamera"
    return obj("IntroCam", pos=(cx, cy, cz), rot=(pitch, heading((tx - cx, tz - cz)), 0), comps=[
        comp("Camera", fieldOfView=58, depth=2, farClip=900),
        comp("AnimationEvent", time=0.0, onTime=[call(chase, "VehicleCamera.SetCameraEnabled", [False])]),
        comp("AnimationEvent", time=INTRO_SECONDS, onTime=[call(chase, "VehicleCamera.SetCameraEnabled", [True])]),
        comp("SelfDecativator", deactiveTime=INTRO_SECONDS)])


def race_board():
    """The lap and position labels of a race, on a canvas of the level's own (so
    they show only while a race is played); the HUD writes into them."""
    from shared import at, canvas, text
    return obj("RaceBoard", comps=canvas(1), children=[
        text("Pos", "1/6 Pos", at(0, 0, 20, 80, 240, 120), size=30, bold=True, align="left"),
        text("Lap", "0/2 Lap", at(0, 0, 20, 124, 240, 164), size=30, bold=True, align="left")])


RIBBON_AHEAD = 12.0


def start_ribbon(track, s, width):
    """A paper ribbon across the road ahead of the start, between two posts: the
    truck breaks through it (StartHider hides it at the first touch)."""
    p, d = track.pos(s)
    return obj("Ribbon", pos=(p[0], p[1] + 1.2, p[2]), rot=(0, heading(d), 0), comps=[
        comp("StartHider"), comp("BoxCollider", isTrigger=True, size=[width, 2.4, 0.6])], children=[
        part("Tape", "box", "checkpoint", (0, 0.2, 0), (width, 0.25, 0.05)),
        part("PostL", "cylinder", "metal", (-width / 2 - 0.4, -0.2, 0), (0.12, 2.2, 0.12)),
        part("PostR", "cylinder", "metal", (width / 2 + 0.4, -0.2, 0), (0.12, 2.2, 0.12))])


def race_parts(path, track, width, plan):
    """Lap line near the start, the checker half way, the race control (lap
    counter; its finish area is never driven into), rivals on the grid."""
    line_s = plan.get("line", 18.0)
    kids = []
    p, d = track.pos(line_s)
    kids.append(obj("LapLine", pos=(p[0], p[1] + 2.5, p[2]), rot=(0, heading(d), 0), comps=[
        comp("FinishPointMechanism"), comp("BoxCollider", isTrigger=True, size=[width + 4, 5, 2])], children=[
        part("Stripe", "box", "lap_line", (0, -2.48, 0), (width, 0.03, 1.2)),
        part("PostL", "cylinder", "finish_flag", (-width / 2 - 0.5, 0.5, 0), (0.35, 6, 0.35)),
        part("PostR", "cylinder", "finish_flag", (width / 2 + 0.5, 0.5, 0), (0.35, 6, 0.35)),
        part("Banner", "box", "lap_line", (0, 3.3, 0), (width + 1, 0.8, 0.15))]))
    p, d = track.pos(track.length * 0.5)
    kids.append(obj("Checker", pos=(p[0], p[1] + 2.5, p[2]), rot=(0, heading(d), 0), comps=[
        comp("FinishPointMechanism", isfinishLineCorectChecker=True, hurdle=f"{path}/Checker/Flags"),
        comp("BoxCollider", isTrigger=True, size=[width + 4, 5, 2])], children=[
        obj("Flags", children=[
            part("FlagL", "box", "checkpoint", (-width / 2 - 0.5, 0, 0), (0.3, 5, 0.3)),
            part("FlagR", "box", "checkpoint", (width / 2 + 0.5, 0, 0), (0.3, 5, 0.3))])]))
    # The race control counts the laps; its finish area is the winners' enclosure
    # on the pavement beside the line, off the racing line (driving in before the
    # checker counts as cutting the course).
    p, d = track.pos(line_s)
    r = right_of(d)
    side = -(width / 2 + 4.5)
    kids.append(obj("RaceControl", pos=(p[0] + r[0] * side, p[1] + 1.5, p[2] + r[1] * side), rot=(0, heading(d), 0),
                    comps=[comp("FinishLineController", cylinder=f"{path}/RaceControl/Flag"),
                           comp("BoxCollider", isTrigger=True, size=[8, 3, 8])],
                    children=[part("Flag", "cylinder", "finish_flag", (0, 4, 0), (0.2, 5, 0.2)),
                              part("Podium", "box", "lap_line", (0, -1.4, 0), (7, 0.2, 7))]))
    # Each rival keeps to a lane of its own (the player's way is the centre), so
    # none is held up behind another, or behind one that has stopped after the
    # finish; they start just past the line, the fastest in front.
    for i, (s, off) in enumerate(((line_s + 30, 3.0), (line_s + 20, -4.0), (line_s + 10, 5.5)), start=1):
        lane = Track(offset_loop(plan["path"], off), radius=11.0, closed=True)
        kids.append(waypoints(f"Lane{i}", lane, 0, lane.length, loop=True))
        p, d = lane.pos(s)
        kids.append(obj(f"Rival{i}", template=["RivalRed", "RivalBlue", "RivalYellow"][i - 1],
                        pos=(p[0], p[1] + 0.3, p[2]), rot=(0, heading(d), 0),
                        overrides={"": {"AIDriver": {"route": f"{path}/Lane{i}"}}}))
    # The rivals' pennants on the pavement by the grid, one in each rival's colour:
    # like the rivals themselves they stand only when the rivals race, so the
    # IndicatorController hides them for a player's profile (Level hides the cars).
    p, d = track.pos(line_s + 20)
    r = right_of(d)
    side = width / 2 + 2.0
    kids.append(obj("RivalPennants", pos=(p[0] + r[0] * side, p[1], p[2] + r[1] * side), rot=(0, heading(d), 0),
                    comps=[comp("IndicatorController")], children=[
                        part(f"Pole{i}", "cylinder", "metal", (0, 1.75, (i - 2) * 3.0), (0.12, 3.5, 0.12))
                        for i in range(1, 4)] + [
                        part(f"Pennant{i}", "box", colour, (0.5, 3.1, (i - 2) * 3.0), (1.0, 0.6, 0.05))
                        for i, colour in enumerate(("car_red", "car_blue", "car_yellow"), start=1)]))
    return kids


def offset_loop(corners, off):
    """A closed polyline moved `off` metres to the right of its direction."""
    n = len(corners)
    out = []
    for i in range(n):
        p, c, q = corners[i - 1], corners[i], corners[(i + 1) % n]
        r1 = right_of((c[0] - p[0], c[1] - p[1]))
        r2 = right_of((q[0] - c[0], q[1] - c[1]))
        out.append((c[0] + (r1[0] + r2[0]) * off, c[1] + (r1[1] + r2[1]) * off))
    return out


# The autopilot's times from the last recorded proof run (gen.py --record), by
# case ("city 4", "snow 13") and truck: the time limits follow them.
TIMES_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "autopilot.json")
try:
    with open(TIMES_FILE, encoding="utf-8") as _f:
        TIMES = json.load(_f)["times"]
except FileNotFoundError:
    TIMES = {}

# Every truck keeps at least this share of a limit (the proof's floor is a tenth).
SLOWEST_MARGIN = 0.14


def target_margin(number):
    """The share of the limit the first truck is meant to have to spare: about
    45 % in the first levels of a mode, 20 % in the last."""
    return 0.45 - (0.45 - 0.20) * (number - 1) / 14


def time_limit(case, number, estimate):
    """The limit of a timed level: from the recorded times when there are some
    (the first truck's at the level's target margin, and no truck under
    SLOWEST_MARGIN), else from the estimate. Returns (limit, times)."""
    times = TIMES.get(case)
    if times:
        t1, slowest = times["1"], max(times.values())
        need = max(t1 / (1 - target_margin(number)), slowest / (1 - SLOWEST_MARGIN))
    else:
        need = estimate / (1 - target_margin(number))
    return int(math.ceil(need / 5.0) * 5), times
