#!/usr/bin/env python3
"""How much of each level's route another level drives again, measured on the
committed scenes: the route of a level is its ProofRoute from the start through
every trigger to the finish (a lap level's loop once round), and two levels
share the part of the shorter route that runs within 10 m of the other. Levels
of different scenes never share road.

    python3 tools/scenegen/routes.py            # the pairs above a tenth, and the check
    python3 tools/scenegen/routes.py --all      # every pair

Exit status 1 when two mountain levels share more than half of the shorter
route, or two city levels more than three quarters, or the city's lap circuits
do not grow from race to race."""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCENES = {"city": "Garbage_Truck_Environmnet_Final_05", "snow": "5th_Snow_Environmnet",
          "summer": "6th_Summer_Environmnet"}
LIMITS = {"city": 0.75, "mountain": 0.5}
WITHIN = 10.0
STEP = 2.0


def find(objs, name):
    for o in objs:
        if o.get("name") == name:
            return o
    raise KeyError(name)


def level_routes(scene_file):
    """Level number -> (route points (x, z), closed)."""
    with open(scene_file, encoding="utf-8") as f:
        doc = json.load(f)
    roots = doc["objects"]
    manager = find(roots, "Manager")
    slots = next(c for c in manager["components"] if c["type"] == "LevelsManager")["Levels"]
    levels = find(roots, "Levels")["children"]
    out = {}
    for number, slot in enumerate(slots, start=1):
        if not slot:
            continue
        lvl = find(levels, slot.split("/")[-1])
        route = find(lvl["children"], "ProofRoute")
        closed = any(c.get("loop") for c in route["components"] if c["type"] == "WaypointRoute")
        pts = [(p.get("position", [0, 0, 0])[0], p.get("position", [0, 0, 0])[2]) for p in route["children"]]
        if closed:
            pts.append(pts[0])
        out[number] = pts
    return out


def length(pts):
    return sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(pts, pts[1:]))


def _distance(p, pts):
    best = 1e18
    for q, r in zip(pts, pts[1:]):
        dx, dz = r[0] - q[0], r[1] - q[1]
        L2 = dx * dx + dz * dz
        t = 0.0 if L2 < 1e-12 else max(0.0, min(1.0, ((p[0] - q[0]) * dx + (p[1] - q[1]) * dz) / L2))
        best = min(best, math.hypot(p[0] - q[0] - dx * t, p[1] - q[1] - dz * t))
    return best


def shared(a, b):
    """The share of the shorter route that runs within WITHIN m of the other."""
    short, other = (a, b) if length(a) <= length(b) else (b, a)
    total = hit = 0.0
    for p, q in zip(short, short[1:]):
        d = math.hypot(q[0] - p[0], q[1] - p[1])
        k = max(1, int(math.ceil(d / STEP)))
        for i in range(k):
            t = (i + 0.5) / k
            m = (p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t)
            total += d / k
            if _distance(m, other) <= WITHIN:
                hit += d / k
    return hit / total if total else 0.0


def measure(root=ROOT):
    """[(mode, a, b, share)] for every pair of levels of one scene, and the routes."""
    routes = {}
    for scene, name in SCENES.items():
        for number, pts in level_routes(os.path.join(root, "data", "scenes", name + ".json")).items():
            routes[(scene, number)] = pts
    pairs = []
    keys = sorted(routes, key=lambda k: (k[0] == "city", k[1]))
    for i, a in enumerate(keys):
        for b in keys[i + 1:]:
            if a[0] != b[0]:
                continue
            mode = "city" if a[0] == "city" else "mountain"
            pairs.append((mode, a, b, shared(routes[a], routes[b])))
    return pairs, routes


def problems(pairs, routes):
    out = []
    for mode, a, b, s in pairs:
        if s > LIMITS[mode]:
            out.append(f"{a[0]} {a[1]} and {b[0]} {b[1]} share {s:.0%} of the shorter route "
                       f"(at most {LIMITS[mode]:.0%})")
    laps = [length(routes[("city", n)]) for n in (5, 10, 15)]
    if not laps[0] < laps[1] < laps[2]:
        out.append("the lap circuits of city 5, 10 and 15 are {:.0f}, {:.0f} and {:.0f} m: each race's must be "
                   "longer than the one before".format(*laps))
    return out


def main(argv):
    pairs, routes = measure()
    show_all = "--all" in argv
    for mode in ("city", "mountain"):
        mine = [p for p in pairs if p[0] == mode]
        worst = max(mine, key=lambda p: p[3])
        print(f"{mode}: {len(mine)} pairs, the most shared {worst[1][0]} {worst[1][1]} / {worst[2][0]} "
              f"{worst[2][1]}: {worst[3]:.0%} (at most {LIMITS[mode]:.0%})")
        for _, a, b, s in sorted(mine, key=lambda p: -p[3]):
            if show_all or s > 0.1:
                print(f"  {a[0]} {a[1]:>2} / {b[0]} {b[1]:>2}: {s:4.0%}")
    bad = problems(pairs, routes)
    for line in bad:
        print("routes: " + line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
