"""The two mountain scenes: a road network on height-field terrain shaped round
the roads. A valley road joins the valley yard, a village with its own streets
and a quarry; two climbs leave it, the west one in hairpins past a sawmill and a
mountain hut, the east one past a chapel, a dam and a ski lift; a lake road
joins them half way up, and from the pass a road runs down to a lodge and
another up to a lookout. Every level drives its own route across the network.
The summer scene has a valley of its own (SUMMER_NODES), with its own places
and levels; the snow scene has falling snow.
The mountain levels are split over the two scenes by level number (snow: 1, 4,
5, 7, 10, 12, 13, 15; summer: the others); each scene's level list is indexed
by level number and leaves the other scene's numbers empty."""

import math
import random

from freeroam import traffic
from levels import Track, brake_zones, build_level, destination, offset_loop, time_limit, waypoints
from lib import RENDER, comp, heading, obj, part, right_of
from network import Network
from scenes import scene
from world import building, lights_and_sky, tree, water

ROAD = 12.0
KERB = ROAD / 2
SNOW_LEVELS = [1, 4, 5, 7, 10, 12, 13, 15]
# The tyres' grip in the snow scene, as a share of dry asphalt: the roads are
# ploughed and gritted packed snow, the ground beside them deeper packed snow.
SNOW_ROAD_GRIP = 0.6
SNOW_GROUND_GRIP = 0.5
SUMMER_LEVELS = [2, 3, 6, 8, 9, 11, 14]
GRID = 8.0
HALF = 480.0
SHOULDER = KERB + 4.0   # level ground beside the road
BANK = 26.0             # m over which the shoulder rises into the hillside

NODES = {
    # the valley road
    "Y": (-400, -380), "Vw": (-250, -380), "V0": (0, -380), "Ve": (250, -380), "Q": (410, -380),
    # the west climb: hairpins past the sawmill (Wl), the lake junction (Wm) and the hut (Wu)
    "wa": (-250, -320), "wb": (-410, -310), "wc": (-405, -240), "Wl": (-262, -236), "wd": (-120, -230),
    "Wm": (-117, -195), "we": (-115, -160), "wf": (-400, -150), "Wu": (-398, -115), "wg": (-395, -80),
    "wh": (-150, -70), "T": (-60, 100),
    # the east climb: the chapel (El), the dam (D), the ski lift (Eu)
    "ea": (250, -320), "eb": (410, -300), "ec": (400, -230), "El": (330, -228), "ed": (120, -220),
    "D": (120, -170), "ee": (120, -120), "ef": (400, -110), "eg": (405, -40), "Eu": (278, -35), "eh": (150, -30),
    # the power station below the dam, the lodge beyond the pass, the lookout on the ridge
    "H": (380, -168), "n1": (-60, 180), "n2": (150, 280), "L": (250, 380), "o1": (-250, 160), "O": (-400, 300),
    # the village streets
    "k0": (0, -412), "k1": (-70, -412), "k2": (-70, -455), "k3": (70, -455), "k4": (70, -412),
}
HEIGHTS = {"Y": 4, "Vw": 4, "V0": 4, "Ve": 4, "Q": 6, "Wm": 38, "D": 40, "T": 88, "L": 74, "O": 94, "H": 42,
           "k0": 4, "k1": 4, "k2": 4, "k3": 4, "k4": 4}
ROADS = {
    "Valley": ["Y", "Vw", "V0", "Ve", "Q"],
    "West": ["Vw", "wa", "wb", "wc", "Wl", "wd", "Wm", "we", "wf", "Wu", "wg", "wh", "T"],
    "East": ["Ve", "ea", "eb", "ec", "El", "ed", "D", "ee", "ef", "eg", "Eu", "eh", "T"],
    "Lake": ["Wm", "D"], "Works": ["D", "H"], "North": ["T", "n1", "n2", "L"], "Ridge": ["T", "o1", "O"],
    "Lane": ["V0", "k0"], "Square": ["k0", "k1", "k2", "k3", "k4", "k0"],
}
VILLAGE_RING = ["k1", "k2", "k3", "k4"]

# The summer valley, laid out on its own: the village stands east of the middle
# of the valley road, which runs on to the farm; a spur climbs west to the gravel
# pit and a forest road on to the power station, from where the works road runs
# past the dam. The dam road climbs from the village in two long bends; from the
# dam a link runs across to the cable car, on the one climb to the pass, which
# leaves the east junction in north-south hairpins and zigzags on over the
# hillside. From the pass a road runs down to the dairy and the ridge road winds
# up to the alpine pasture.
SUMMER_NODES = {
    "Y": (-410, -380), "Vw": (-250, -380), "V0": (150, -380), "Ve": (330, -380), "F": (420, -380),
    "p1": (-300, -300), "G": (-420, -230), "f1": (-300, -170), "H": (-150, -180),
    "d1": (150, -310), "d2": (-80, -300), "d3": (-80, -250), "D": (0, -200), "e1": (200, -180),
    "c1": (330, -260), "c2": (420, -250), "c3": (415, -40), "J": (330, -30),
    "c4": (150, -20), "c5": (140, 80), "c6": (380, 90), "c7": (385, 200), "T": (150, 260),
    "L": (-100, 380), "o1": (300, 330), "o2": (250, 420), "O": (420, 420),
    "k0": (150, -412), "k1": (80, -412), "k2": (80, -455), "k3": (220, -455), "k4": (220, -412),
}
SUMMER_HEIGHTS = {"Y": 4, "Vw": 4, "V0": 4, "Ve": 4, "F": 4, "G": 12, "H": 24, "D": 28, "J": 32, "T": 80,
                  "L": 66, "O": 92, "k0": 4, "k1": 4, "k2": 4, "k3": 4, "k4": 4}
SUMMER_ROADS = {
    "Valley": ["Y", "Vw", "V0", "Ve", "F"], "Pit": ["Vw", "p1", "G"], "Forest": ["G", "f1", "H"],
    "Works": ["H", "D"], "DamRoad": ["V0", "d1", "d2", "d3", "D"], "Link": ["D", "e1", "J"],
    "Climb": ["Ve", "c1", "c2", "c3", "J"], "Pass": ["J", "c4", "c5", "c6", "c7", "T"],
    "North": ["T", "L"], "Ridge": ["T", "o1", "o2", "O"],
    "Lane": ["V0", "k0"], "Square": ["k0", "k1", "k2", "k3", "k4", "k0"],
}
# Where each scene keeps its lake (centre, size) and which ends carry yards.
LAKES = {True: ((0.0, -285.0), (110, 70)), False: ((0.0, -120.0), (110, 70))}
YARDS = {True: (("Valley", "Y"), ("Quarry", "Q"), ("Lodge", "L"), ("Lookout", "O"), ("Works", "H")),
         False: (("Valley", "Y"), ("Pit", "G"), ("Farm", "F"), ("Dairy", "L"), ("Pasture", "O"), ("Works", "H"))}

PLACES = {
    True: {"Y": "the valley yard", "V0": "the village", "Q": "the quarry", "Wl": "the sawmill",
           "Wm": "the lake junction", "Wu": "the mountain hut", "El": "the chapel", "D": "the dam",
           "H": "the power station", "Eu": "the ski lift", "T": "the pass depot", "L": "the ski lodge",
           "O": "the lookout"},
    False: {"Y": "the valley yard", "Vw": "the pit junction", "V0": "the village", "Ve": "the east junction",
            "F": "the farm", "G": "the gravel pit", "H": "the power station", "D": "the dam",
            "J": "the cable car", "T": "the pass depot", "L": "the dairy", "O": "the alpine pasture"},
}

# Mountain levels by number: the stops along the roads (a road joins each pair),
# the kind, where the pick-ups lie (fractions of the route) and the mission
# text. Every level is timed (levels.time_limit).
LEVELS = {
    1: (["Y", "V0"], "route", [], "Your first mountain drive: follow the valley road from the yard through the "
                                  "checkpoints to the village."),
    2: (["Q", "V0"], "route", [], "Drive from the gravel pit along the valley road to the village through the "
                                  "checkpoints."),
    3: (["Wu", "Wm", "D", "El"], "bin", [0.35], "The alpine pasture has a full bin. Empty it, then take the "
                                               "lake road past the dam down to the chapel."),
    4: (["Wl", "Wm", "D", "H"], "bin", [0.3], "Empty the bin at the sawmill, climb the hairpin to the lake and "
                                             "take the load past the dam to the power station."),
    5: (["L", "T", "O"], "route", [], "Against the clock: from the ski lodge up over the pass and along the "
                                      "ridge to the lookout."),
    6: (["L", "T", "O"], "route", [], "Against the clock: from the dairy up to the pass and along the ridge to "
                                      "the lookout. Mind the bends!"),
    7: (["Eu", "T", "Wu"], "cargo", [0.3], "Load firewood at the ski lift, climb to the pass and bring it down "
                                           "the hairpins to the mountain hut in time."),
    8: (["Eu", "T", "Wu", "Wm"], "crew", [0.3], "Pick up the cable car crew, drive them over the pass and down "
                                                "the west hairpins to the lake junction in time."),
    9: (["Q", "Ve", "D", "Eu"], "cargo", [0.25], "Load gravel at the pit and deliver it up the east road past "
                                                 "the dam to the cable car in time."),
    10: (["Y", "Vw", "Wu"], "crew", [0.3], "The hut crew waits on the lower hairpins. Take them from the valley "
                                           "yard up the west road to the mountain hut in time."),
    11: (["T", "Eu", "D", "Wm", "Wl"], "bin", [0.3, 0.7], "Two bins on the way down: from the pass past the "
                                                          "cable car and the dam, along the lake and down to "
                                                          "the farm in time."),
    12: (["Eu", "D", "Ve", "V0"], "bin", [0.3, 0.7], "Two bins on the icy descent: from the ski lift down past "
                                                     "the dam and the chapel to the village in time."),
    13: (["Wu", "Wm", "D", "Eu", "T"], "route", [], "The long climb against a tight clock: from the mountain "
                                                    "hut along the lake and up the east road to the pass depot."),
    14: (["V0", "Vw", "Wm", "D", "H"], "cargo", [0.3, 0.7], "Two loads for the power station: from the village "
                                                            "up the west road, along the lake past the dam, "
                                                            "picking both up on the way."),
    15: (["Q", "Ve", "D", "Wm", "Wu"], "cargo", [0.3, 0.7], "The last delivery of the winter: two loads from "
                                                            "the quarry up to the mountain hut on a tight clock."),
}

# The summer levels, on the summer network.
LEVELS.update({
    2: (["Y", "Vw", "G"], "route", [], "A gentle start in the summer valley: from the valley yard along the valley "
                                      "road and up the spur to the gravel pit through the checkpoints."),
    3: (["V0", "D", "H"], "bin", [0.35], "The dam keeper's bin is full. Climb the dam road from the village, empty "
                                        "it, and take the works road on to the power station."),
    6: (["L", "T", "O"], "route", [], "Against the clock: from the dairy up to the pass, then along the winding "
                                      "ridge road to the alpine pasture."),
    8: (["Y", "Vw", "V0", "Ve", "F"], "crew", [0.5], "Pick up the harvest crew on the valley road before the "
                                                     "village and drive them the length of the valley to the farm "
                                                     "in time."),
    9: (["G", "H", "D", "J"], "cargo", [0.25], "Load gravel at the pit, take the forest road to the power "
                                               "station and deliver it past the dam across to the cable car."),
    11: (["F", "Ve", "J", "D"], "bin", [0.3, 0.7], "Two bins on the hairpins: from the farm up the east climb to "
                                                   "the cable car and across the link road down to the dam in time."),
    14: (["D", "J", "T", "L"], "cargo", [0.3, 0.7], "The last delivery of the summer: two loads from the dam, up "
                                                    "the zigzags over the pass and down to the dairy on a tight "
                                                    "clock."),
})


def layout(snow):
    """The network of a scene: the snow valley or the summer valley."""
    if snow:
        return Network(NODES, HEIGHTS, ROADS)
    return Network(SUMMER_NODES, SUMMER_HEIGHTS, SUMMER_ROADS)


class Ground:
    """The terrain round the network: level shoulders beside every road, rising
    over a wide bank into the natural hillside."""

    def __init__(self, net):
        self.net = net
        self.coarse = net.all_samples[::3]

    def terrain(self, x, z):
        d, h_near = self.net.nearest(x, z, reach=9)
        wsum, hsum = 0.0, 0.0
        for sx, sz, sy in self.coarse:
            dd = (sx - x) ** 2 + (sz - z) ** 2 + 25.0
            if dd < 160 ** 2:
                w = 1.0 / dd
                wsum += w
                hsum += w * sy
        base = hsum / wsum if wsum > 0 else h_near
        ridge = 0.22 * max(0.0, d - SHOULDER - BANK) * (0.75 + 0.25 * math.sin(x * 0.021) * math.cos(z * 0.017))
        natural = base + min(ridge, 70.0) + 1.5 * math.sin(x * 0.05 + z * 0.03)
        if d <= SHOULDER:
            return h_near - 0.35
        if d >= SHOULDER + BANK:
            return natural
        t = (d - SHOULDER) / BANK
        t = t * t * (3 - 2 * t)
        return (h_near - 0.35) * (1 - t) + natural * t

    def heightfield(self):
        n = int(2 * HALF / GRID) + 1
        heights = []
        for r in range(n):
            z = -HALF + r * GRID
            for c in range(n):
                x = -HALF + c * GRID
                heights.append(round(self.terrain(x, z), 1))
        self.field = (n, heights)
        return n, heights

    def at(self, x, z):
        n, hs = self.field
        fx, fz = (x + HALF) / GRID, (z + HALF) / GRID
        c, r = max(0, min(n - 2, int(fx))), max(0, min(n - 2, int(fz)))
        tx, tz = fx - c, fz - r
        h00, h10 = hs[r * n + c], hs[r * n + c + 1]
        h01, h11 = hs[(r + 1) * n + c], hs[(r + 1) * n + c + 1]
        return (h00 * (1 - tx) + h10 * tx) * (1 - tz) + (h01 * (1 - tx) + h11 * tx) * tz


def road_surface(name, track, material, grip=None):
    """A driven surface: a ribbon collider just above the carved terrain, with the
    tyres' `grip` (a share of dry asphalt) where it is not dry asphalt."""
    pts = track.points(0, track.length)
    verts, tris = [], []
    for i, (x, y, z, _) in enumerate(pts):
        if i + 1 < len(pts):
            d = (pts[i + 1][0] - x, pts[i + 1][2] - z)
        else:
            d = (x - pts[i - 1][0], z - pts[i - 1][2])
        r = right_of(d)
        w = KERB + 0.6
        verts.append([round(x - r[0] * w, 2), round(y + 0.05, 2), round(z - r[1] * w, 2)])
        verts.append([round(x + r[0] * w, 2), round(y + 0.05, 2), round(z + r[1] * w, 2)])
        if i > 0:
            a = 2 * (i - 1)
            tris += [a, a + 2, a + 1, a + 1, a + 2, a + 3]
    comps = [comp("MeshCollider", vertices=verts, triangles=tris, surfaceGrip=grip)]
    if RENDER:
        comps.append(comp("RoadRenderer", points=[[round(p[0], 2), round(p[1] + 0.05, 2), round(p[2], 2)]
                                                  for p in pts], width=ROAD, material=material))
    return obj(name, tag="Land", comps=comps)


def route_points(net, number):
    """The level's route as (x, z) points, the part it drives."""
    track, s0, s1 = level_track(net, number)
    return [(p[0], p[2]) for p in track.points(s0, s1)]


def level_track(net, number):
    stops = LEVELS[number][0]
    track = net.route(net.path(*stops))
    return track, 20.0, track.length - 25.0


def build(name, numbers, snow, seed):
    net = layout(snow)
    ground = Ground(net)
    n, heights = ground.heightfield()
    check_shoulders(name, net, ground)
    places = PLACES[snow]
    lvl_objs, infos, dests = [], [], {}
    for num in numbers:
        stops_at, kind, stops, text = LEVELS[num]
        track, start, end = level_track(net, num)
        seg = end - start
        cps = [start + seg * k / 5 for k in range(1, 5)] if kind == "route" else [start + 25]
        last = stops_at[-1]
        dest_name = "".join(w.capitalize() for w in places[last].split()[1:])
        if dest_name not in dests:
            p, d = track.pos(end)
            dests[dest_name] = destination(dest_name, p, heading(d))
        plan = dict(kind=kind, track=track, start=start, end=end, cps=cps,
                    stops=[start + seg * f for f in stops], text=text,
                    goods={"cargo": "WOOD_GOODS", "crew": "SACK_GOODS"}.get(kind),
                    env="WINTER_04" if snow else "SUMMER_05")
        o, info = build_level(num, plan, ROAD, KERB, f"World/{dest_name}")
        limit, _ = time_limit(f"{'snow' if snow else 'summer'} {num}", num, info["estimate"])
        o["components"][0]["isTimedMission"] = True
        o["components"][0]["time"] = limit
        info.update(limit=limit, number=num, length=round(seg), start=places[stops_at[0]], end=places[last])
        lvl_objs.append(o)
        infos.append(info)
    slots = [f"Levels/L{k}" if k in numbers else None for k in range(1, 16)]
    material = "asphalt_mountain"
    world = [terrain_object(n, heights, snow)]
    road_grip = SNOW_ROAD_GRIP if snow else None
    world += [road_surface(f"Road{k}", road["track"], material, road_grip) for k, road in net.roads.items()]
    world += list(dests.values())
    world += [yard_look(f"{k}Yard", net, node) for k, node in YARDS[snow]]
    world += [village(net, ground), scenery(net, ground, snow), barriers(net, ground)]
    (lake_x, lake_z), (lake_w, lake_d) = LAKES[snow]
    world.append(water("Lake", lake_x, ground.at(lake_x, lake_z) + 0.3, lake_z, lake_w, lake_d))
    # Town cars round the village square, on the right-hand lane.
    ring = [net.nodes[k] for k in VILLAGE_RING]
    lane = Track(offset_loop(ring, -3.5), radius=9.0, closed=True,
                 profile=lambda s: 4.0)
    world += [waypoints("TrafficLane", lane, 0, lane.length, loop=True),
              obj("TrafficBrakes", children=brake_zones("Brake", lane, 7, closed=True)),
              *traffic(lane, route="World/TrafficLane", cars=((0.1, "TrafficWhite"), (0.6, "TrafficBlack")))]
    if snow:
        world += lights_and_sky([0.5, 0.52, 0.58], [0.55, 0.62, 0.75], [0.85, 0.88, 0.92], [0.86, 0.88, 0.92],
                                200, 780, sun_rot=(35, 140, 0), sun=0.8, ground=(0.52, 0.53, 0.56), clouds=0.6)
        world.append(obj("Snowfall", comps=[comp("ParticleSystem")]))
    else:
        world += lights_and_sky([0.42, 0.42, 0.4], [0.25, 0.5, 0.9], [0.7, 0.82, 0.95], [0.75, 0.82, 0.9],
                                240, 900, sun_rot=(55, -30, 0), sun=1.1, ground=(0.3, 0.31, 0.24), clouds=0.4)
    extra = []
    if snow:
        extra.append(obj("Weather", comps=[comp("SnowController", Camera="Game/Rig/MainCamera",
                                                RainFallParticleSystem="World/Snowfall")]))
    first = next(c for c in lvl_objs[0]["children"] if c["name"] == "Start")
    starts = [obj("S0", pos=first["position"]), obj("S1", pos=first["position"], rot=first.get("rotation"))]
    free = [obj("F1", pos=first["position"], rot=first.get("rotation"))]
    total = sum(r["track"].length for r in net.roads.values())
    note = ("Mountain levels in the {} on height-field terrain: a network of {:.0f} m of roads (the valley road "
            "with the village streets, two climbs joined half way up by the lake road, the roads from the pass "
            "to the {} and the lookout); levels {} of the mountain mode, each on its own route (the level list is "
            "indexed by level number, the other scene's numbers are empty). Generated by tools/scenegen."
            ).format("snow" if snow else "summer", total, places["L"][4:], ", ".join(map(str, numbers)))
    doc = scene(note, slots, lvl_objs, world, starts=starts, free_starts=free, extra=extra)
    return doc, infos


def check_shoulders(scene_name, net, ground, tolerance=0.75):
    """The ground 1 and 3 m beyond the edge of every road (the terrain as the
    height field draws it) lies level with the road: a truck that leaves the
    asphalt stays on a shoulder, not on a bank."""
    for name, road in net.roads.items():
        tr = road["track"]
        for i in range(len(tr.samples) - 1):
            (x, z, _), (x2, z2, _) = tr.samples[i], tr.samples[i + 1]
            r = right_of((x2 - x, z2 - z))
            level = tr.profile(tr.dist[i]) - 0.35
            for off in (KERB + 1.0, -KERB - 1.0, KERB + 3.0, -KERB - 3.0):
                px, pz = x + r[0] * off, z + r[1] * off
                if abs(ground.at(px, pz) - level) > tolerance:
                    raise ValueError(f"{scene_name}: road {name}: the ground at ({px:.0f}, {pz:.0f}) lies "
                                     f"{ground.at(px, pz) - level:+.1f} m off the road's level")


def terrain_object(n, heights, snow):
    comps = [comp("HeightFieldCollider", columns=n, rows=n, spacing=GRID, heights=heights,
                  surfaceGrip=SNOW_GROUND_GRIP if snow else None)]
    if RENDER:
        comps.append(comp("TerrainRenderer", material="snow" if snow else "grass_summer"))
    return obj("Terrain", tag="Land", pos=(-HALF, 0, -HALF), comps=comps)


def road_end(net, node):
    """Position and outward direction of a road's dead end."""
    for road in net.roads.values():
        names = road["names"]
        if names[0] == node or names[-1] == node:
            tr = road["track"]
            if names[-1] == node:
                p, d = tr.pos(tr.length)
                return p, d
            p, d = tr.pos(0.0)
            return p, (-d[0], -d[1])
    raise ValueError(node)


def yard_look(name, net, node):
    p, d = road_end(net, node)
    yaw = heading(d)
    return obj(name, pos=(p[0], p[1], p[2]), rot=(0, yaw, 0), children=[
        part("Pad", "box", "concrete", (0, 0.02, 14), (30, 0.3, 24)),
        part("Shed", "box", "wood", (-10, 3, 22), (8, 6, 6)),
        part("ShedRoof", "wedge", "roof", (-10, 6.8, 22), (8.5, 1.6, 6.5)),
        part("Sign", "box", "road_line", (9, 2.5, 2), (4, 1.5, 0.2))])


def village(net, ground):
    """Houses round the village square and along the valley road, clear of the
    roads."""
    rng = random.Random(31)
    kids = []
    k = 0
    spots = []
    cx = net.nodes["k0"][0]
    for i in range(-4, 5):
        spots.append((cx + i * 26.0, -355.0, 14, 12))
    spots += [(cx - 35, -433, 12, 10), (cx + 35, -433, 12, 10), (cx - 110, -430, 16, 16), (cx + 110, -430, 16, 16)]
    for x, z, w, dpt in spots:
        dist, _ = net.nearest(x, z, reach=9)
        if dist < KERB + 3 + max(w, dpt) / 2 * 1.42:
            continue
        k += 1
        hgt = rng.choice([6, 7.5, 9])
        b = building(f"House{k}", x, z, w, dpt, hgt, rng.choice(["building_cream", "building_white", "wood"]))
        b["position"][1] = round(ground.at(x, z) + hgt / 2 - 0.3, 2)
        kids.append(b)
    return obj("Houses", children=kids)


def scenery(net, ground, snow):
    rng = random.Random(7 if snow else 8)
    kids = []
    k = 0
    tries = 0
    while k < 150 and tries < 5000:
        tries += 1
        x, z = rng.uniform(-HALF + 10, HALF - 10), rng.uniform(-HALF + 10, HALF - 10)
        d, _ = net.nearest(x, z, reach=3)
        (lx, lz), (lw, ld) = LAKES[snow]
        if d < SHOULDER + 4 or (abs(x - lx) < lw / 2 + 15 and abs(z - lz) < ld / 2 + 10):
            continue
        k += 1
        kids.append(tree(f"Pine{k}", x, ground.at(x, z) - 0.2, z, rng.uniform(7, 14), kind="pine", snow=snow))
    for j in range(24):
        x, z = rng.uniform(-HALF + 20, HALF - 20), rng.uniform(-HALF + 20, HALF - 20)
        d, _ = net.nearest(x, z, reach=3)
        if d < SHOULDER + 6:
            continue
        s = rng.uniform(3, 8)
        kids.append(part(f"Rock{j + 1}", "sphere", "rock", (x, ground.at(x, z), z), (s, s * 0.6, s * 0.8)))
    # The quarry face, the dam wall and the power station hall (looks only).
    qx, qz = net.nodes["Q" if snow else "G"]
    kids.append(part("QuarryFace", "box", "rock", (qx + (30 if qx > 0 else -30), ground.at(qx, qz) + 6, qz),
                     (8, 16, 40)))
    if snow:
        dx, dz = net.nodes["D"]
        kids.append(part("DamWall", "box", "concrete", (dx * 0.5, ground.at(dx * 0.5, dz - 40) + 3, dz - 40),
                         (abs(dx) * 0.9, 10, 6)))
    else:
        # The summer dam holds its lake from the south, above the dam road's top bend.
        (lx, lz), (lw, ld) = LAKES[snow]
        kids.append(part("DamWall", "box", "concrete", (lx, ground.at(lx, lz - ld / 2 - 4) + 3, lz - ld / 2 - 4),
                         (lw, 10, 6)))
    kids.append(lift_pylon(net, ground, "Eu" if snow else "J", "car_blue" if snow else "car_red"))
    return obj("Scenery", children=kids)


def lift_pylon(net, ground, node, colour):
    """The ski lift's (snow) or cable car's (summer) pylon beside its station, clear
    of the roads, with a cabin hanging from the arm and swinging in the wind."""
    cx, cz = net.nodes[node]
    for dx, dz in ((30, 30), (-30, 30), (30, -30), (-30, -30), (45, 0), (-45, 0), (0, 45), (0, -45)):
        x, z = cx + dx, cz + dz
        if net.nearest(x, z, reach=3)[0] > SHOULDER + 8:
            break
    return obj("LiftPylon", pos=(x, round(ground.at(x, z) - 0.2, 2), z), children=[
        part("Mast", "cylinder", "metal", (0, 6, 0), (0.7, 12, 0.7)),
        part("Arm", "box", "metal", (0, 12.2, 0), (6.5, 0.4, 0.4)),
        obj("Cabin", pos=(2.8, 12.0, 0), comps=[comp("Rotator", _Angle=7, _Period=0.9)], children=[
            part("Hanger", "box", "metal", (0, -1.2, 0), (0.15, 2.4, 0.15)),
            part("Box", "box", colour, (0, -3.3, 0), (2.2, 1.9, 1.7)),
            part("Window", "box", "glass", (0, -3.0, 0.86), (1.8, 0.8, 0.05))])])


def barriers(net, ground):
    """Crash barrier posts on the outside of the hairpins (looks only; the road
    edge itself is the level shoulder)."""
    kids = []
    k = 0
    for road in net.roads.values():
        for corner, (a, b, c, rr, a0, da) in sorted(road["track"].arcs.items()):
            if abs(math.degrees(da)) < 60:
                continue
            for j in range(5):
                ang = a0 + da * (j + 0.5) / 5
                x = c[0] + (rr + KERB + 1.2) * math.cos(ang)
                z = c[1] + (rr + KERB + 1.2) * math.sin(ang)
                k += 1
                kids.append(part(f"Post{k}", "box", "hurdle_stripe", (x, ground.at(x, z) + 0.5, z), (0.3, 1.0, 0.3)))
    return obj("Barriers", children=kids)


SNOW = "5th_Snow_Environmnet"
SUMMER = "6th_Summer_Environmnet"


def scenes():
    snow_doc, snow_info = build(SNOW, SNOW_LEVELS, True, 11)
    summer_doc, summer_info = build(SUMMER, SUMMER_LEVELS, False, 12)
    return {SNOW: (snow_doc, snow_info, {}), SUMMER: (summer_doc, summer_info, {})}
