"""The two mountain scenes: a road that climbs a mountainside in long traverses
joined by hairpins, from a valley yard up to a depot at the pass, on height-field
terrain shaped round the road; the snow scene with falling snow. The mountain
levels are split over the two scenes by level number (snow: 1, 4, 5, 7, 10, 12,
13, 15; summer: the others); each scene's level list is indexed by level
number and leaves the other scene's numbers empty."""

import math
import random

from levels import Track, build_level, destination
from lib import RENDER, comp, heading, length, mesh, obj, part, right_of, sub
from scenes import scene
from world import fuel, lights_and_sky, tree, water

ROAD = 12.0
KERB = ROAD / 2
GRADE = 0.06
SNOW_LEVELS = [1, 4, 5, 7, 10, 12, 13, 15]
SUMMER_LEVELS = [2, 3, 6, 8, 9, 11, 14]
GRID = 8.0
HALF = 440.0


def t5(x):
    return int(math.ceil(x / 5.0) * 5)


class Mountain:
    def __init__(self, corners, seed, radius=15.0):
        self.corners = corners
        self.up = Track(corners, radius=radius, profile=self.height)
        self.length = self.up.length
        self.down = Track(list(reversed(corners)), radius=radius, profile=lambda s: self.height(self.length - s))
        self.rng = random.Random(seed)
        pts = self.up.points(0, self.length)
        self.samples = [(p[0], p[2], p[1]) for p in pts]  # x, z, y

    def height(self, s):
        # Flat at the two yards, a steady climb between them.
        flat = 40.0
        return 4.0 + GRADE * min(max(s - flat, 0.0), self.length_or(s) - 2 * flat)

    def length_or(self, s):
        return getattr(self, "length", 1e9)

    def nearest(self, x, z):
        best, bh = 1e18, 0.0
        for sx, sz, sy in self.samples:
            d = (sx - x) ** 2 + (sz - z) ** 2
            if d < best:
                best, bh = d, sy
        return math.sqrt(best), bh

    def terrain(self, x, z):
        d, h_near = self.nearest(x, z)
        # The slope between the traverses: heights of the road points around,
        # weighted by closeness.
        wsum, hsum = 0.0, 0.0
        for sx, sz, sy in self.samples[::3]:
            dd = (sx - x) ** 2 + (sz - z) ** 2 + 25.0
            if dd < 160 ** 2:
                w = 1.0 / dd
                wsum += w
                hsum += w * sy
        base = hsum / wsum if wsum > 0 else h_near
        ridge = 0.22 * max(0.0, d - KERB - 4) * (0.75 + 0.25 * math.sin(x * 0.021) * math.cos(z * 0.017))
        natural = base + min(ridge, 70.0) + 1.5 * math.sin(x * 0.05 + z * 0.03)
        inner, outer = KERB + 1.5, KERB + 14.0
        if d <= inner:
            return h_near - 0.35
        if d >= outer:
            return natural
        t = (d - inner) / (outer - inner)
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

    def ground_at(self, x, z):
        n, hs = self.field
        fx, fz = (x + HALF) / GRID, (z + HALF) / GRID
        c, r = max(0, min(n - 2, int(fx))), max(0, min(n - 2, int(fz)))
        tx, tz = fx - c, fz - r
        h00, h10 = hs[r * n + c], hs[r * n + c + 1]
        h01, h11 = hs[(r + 1) * n + c], hs[(r + 1) * n + c + 1]
        return (h00 * (1 - tx) + h10 * tx) * (1 - tz) + (h01 * (1 - tx) + h11 * tx) * tz

    def road_surface(self, material):
        """The driven surface: a ribbon collider just above the carved terrain."""
        pts = self.up.points(0, self.length)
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
        comps = [comp("MeshCollider", vertices=verts, triangles=tris)]
        if RENDER:
            comps.append(comp("RoadRenderer", points=[[round(p[0], 2), round(p[1] + 0.05, 2), round(p[2], 2)]
                                                      for p in pts], width=ROAD, material=material))
        return obj("Road", tag="Land", comps=comps)


def corners_snow():
    return [(-220.0, -360.0), (200.0, -360.0), (225.0, -290.0), (-190.0, -290.0), (-215.0, -215.0),
            (180.0, -215.0), (205.0, -140.0), (-60.0, -100.0), (40.0, -30.0), (-30.0, 60.0), (60.0, 130.0)]


def corners_summer():
    return [(220.0, -360.0), (-200.0, -360.0), (-225.0, -285.0), (190.0, -285.0), (215.0, -205.0),
            (-170.0, -205.0), (-200.0, -120.0), (0.0, -80.0), (120.0, -10.0), (20.0, 80.0), (-70.0, 140.0)]


def level_table(L):
    """Mountain levels by number: (direction, start fraction, kind, stops as
    fractions of the road, time factor, text)."""
    return {
        1: ("up", 0.0, 0.42, "route", [], None, "Climb the first bends of the mountain road through the checkpoints."),
        2: ("up", 0.0, 0.4, "route", [], None, "Drive up the valley road through the checkpoints to the first viewpoint."),
        3: ("up", 0.25, 1.0, "bin", [0.5], None, "A mountain hut has a full bin. Empty it and take the load up to the pass depot."),
        4: ("up", 0.3, 1.0, "bin", [0.55], 1.5, "Collect the bin at the ski lodge and reach the pass depot before the snow closes the road."),
        5: ("down", 0.0, 1.0, "route", [], 1.5, "Bring the truck down the whole mountain to the valley yard before dark. Mind the hairpins!"),
        6: ("down", 0.2, 1.0, "route", [], 1.45, "Race down to the valley yard against the clock. Brake before the hairpins."),
        7: ("up", 0.2, 1.0, "cargo", [0.45], 1.45, "Load the firewood crates at the sawmill and deliver them to the pass depot in time."),
        8: ("up", 0.1, 1.0, "crew", [0.35], 1.45, "Pick up the road crew halfway up and bring them to the pass depot in time."),
        9: ("down", 0.0, 1.0, "cargo", [0.3], 1.4, "Load the cheese crates at the alpine dairy and bring them down to the valley yard in time."),
        10: ("up", 0.0, 1.0, "crew", [0.3], 1.4, "The snow plough crew waits on the climb. Take them up to the pass depot in time."),
        11: ("up", 0.0, 1.0, "bin", [0.3, 0.65], 1.4, "Two bins on the way up. Empty both and reach the pass depot before the time is up."),
        12: ("down", 0.0, 1.0, "bin", [0.35, 0.7], 1.4, "Two bins on the icy descent. Empty both and reach the valley yard in time."),
        13: ("up", 0.0, 1.0, "route", [], 1.3, "The whole climb against the clock: from the valley yard to the pass depot."),
        14: ("down", 0.0, 1.0, "cargo", [0.25, 0.6], 1.35, "Two loads of timber for the valley yard. Pick both up and deliver them in time."),
        15: ("up", 0.0, 1.0, "cargo", [0.3, 0.7], 1.3, "The last delivery of the winter: two loads up the whole mountain on a tight clock."),
    }


def build(name, numbers, corners, snow, seed):
    m = Mountain(corners, seed)
    n, heights = m.heightfield()
    L = m.length
    top = destination("PassDepot", m.up.pos(L - 30)[0], heading(m.up.pos(L - 30)[1]))
    bottom = destination("ValleyYard", m.down.pos(L - 30)[0], heading(m.down.pos(L - 30)[1]))
    table = level_table(L)
    lvl_objs, infos = [], []
    for num in numbers:
        direction, f0, f1, kind, stops, factor, text = table[num]
        track = m.up if direction == "up" else m.down
        start = 20.0 + f0 * (L - 60)
        end = min(L - 30, 20.0 + f1 * (L - 60)) if f1 < 1.0 else L - 30
        seg = end - start
        cps = [start + seg * k / 5 for k in range(1, 5)] if kind == "route" else [start + 25]
        plan = dict(kind=kind, track=track, start=start, end=end, cps=cps,
                    stops=[start + seg * f for f in stops], text=text,
                    goods={"cargo": "WOOD_GOODS", "crew": "SACK_GOODS"}.get(kind),
                    env="WINTER_04" if snow else "SUMMER_05")
        dest = "World/PassDepot" if direction == "up" else "World/ValleyYard"
        if f1 < 1.0:
            dest = "World/PassDepot"
        o, info = build_level(num, plan, ROAD, KERB, dest)
        if f1 < 1.0:
            # A short first climb ends at the viewpoint, with its own unloader.
            vp = destination("Viewpoint", track.pos(end)[0], heading(track.pos(end)[1]))
            vp["name"] = "Viewpoint"
            for c in vp["components"]:
                c["loadItemList"] = [f"Levels/L{num}/Viewpoint/U{k}" for k in range(1, 6)]
                c["unloadItemList"] = c["loadItemList"]
            o["children"].append(vp)
            for ch in o["children"]:
                if ch["name"] == "Finish":
                    ch["components"][0]["instance"] = f"Levels/L{num}/Viewpoint"
        if factor:
            limit = t5(info["estimate"] * factor + 10)
            o["components"][0]["isTimedMission"] = True
            o["components"][0]["time"] = limit
            info["limit"] = limit
        info["number"] = num
        lvl_objs.append(o)
        infos.append(info)
    slots = [f"Levels/L{k}" if k in numbers else None for k in range(1, 16)]
    world = [terrain_object(n, heights, snow), m.road_surface("asphalt_mountain"),
             top, bottom, yard_look("PassYard", m.up.pos(L - 30)[0], m.up.pos(L - 30)[1]),
             yard_look("ValleyLot", m.down.pos(L - 30)[0], m.down.pos(L - 30)[1]),
             scenery(m, snow), barriers(m)]
    lake_x, lake_z = (-60.0, -410.0)
    world.append(water("Lake", lake_x, m.ground_at(lake_x, lake_z) + 0.3, lake_z, 90, 30))
    if snow:
        world += lights_and_sky([0.5, 0.52, 0.58], [0.55, 0.62, 0.75], [0.85, 0.88, 0.92], [0.86, 0.88, 0.92],
                                120, 520, sun_rot=(35, 140, 0), sun=0.8)
        world.append(obj("Snowfall", comps=[comp("ParticleSystem")]))
    else:
        world += lights_and_sky([0.42, 0.42, 0.4], [0.25, 0.5, 0.9], [0.7, 0.82, 0.95], [0.75, 0.82, 0.9],
                                300, 900, sun_rot=(55, -30, 0), sun=1.1)
    extra = []
    if snow:
        extra.append(obj("Weather", comps=[comp("SnowController", Camera="Game/Rig/MainCamera",
                                                RainFallParticleSystem="World/Snowfall")]))
    start_pos = m.up.pos(20.0)
    starts = [obj("S0", pos=start_pos[0]), obj("S1", pos=start_pos[0], rot=(0, heading(start_pos[1]), 0))]
    free = [obj("F1", pos=start_pos[0], rot=(0, heading(start_pos[1]), 0))]
    note = ("Mountain levels in the {} on height-field terrain: a {:.0f} m road climbing {:.0f} m in traverses and "
            "hairpins from the valley yard to the pass depot; levels {} of the mountain mode (the level list is "
            "indexed by level number, the other scene's numbers are empty). Generated by tools/scenegen."
            ).format("snow" if snow else "summer", L, m.height(L) - m.height(0), ", ".join(map(str, numbers)))
    doc = scene(note, slots, lvl_objs, world, starts=starts, free_starts=free, extra=extra)
    return doc, infos


def terrain_object(n, heights, snow):
    comps = [comp("HeightFieldCollider", columns=n, rows=n, spacing=GRID, heights=heights)]
    if RENDER:
        comps.append(comp("TerrainRenderer", material="snow" if snow else "grass_summer"))
    return obj("Terrain", tag="Land", pos=(-HALF, 0, -HALF), comps=comps)


def yard_look(name, p, d):
    yaw = heading(d)
    return obj(name, pos=(p[0], p[1], p[2]), rot=(0, yaw, 0), children=[
        part("Pad", "box", "concrete", (0, 0.02, 18), (40, 0.3, 36)),
        part("Shed", "box", "wood", (-14, 3, 30), (10, 6, 8)),
        part("ShedRoof", "wedge", "roof", (-14, 6.8, 30), (10.5, 1.6, 8.5)),
        part("Sign", "box", "road_line", (12, 2.5, 2), (4, 1.5, 0.2))])


def scenery(m, snow):
    rng = random.Random(7 if snow else 8)
    kids = []
    k = 0
    tries = 0
    while k < 140 and tries < 4000:
        tries += 1
        x, z = rng.uniform(-HALF + 10, HALF - 10), rng.uniform(-HALF + 10, HALF - 10)
        d, _ = m.nearest(x, z)
        if d < KERB + 7:
            continue
        k += 1
        kids.append(tree(f"Pine{k}", x, m.ground_at(x, z) - 0.2, z, rng.uniform(7, 14), kind="pine", snow=snow))
    for j in range(24):
        x, z = rng.uniform(-HALF + 20, HALF - 20), rng.uniform(-HALF + 20, HALF - 20)
        d, _ = m.nearest(x, z)
        if d < KERB + 9:
            continue
        s = rng.uniform(3, 8)
        kids.append(part(f"Rock{j + 1}", "sphere", "rock", (x, m.ground_at(x, z), z), (s, s * 0.6, s * 0.8)))
    return obj("Scenery", children=kids)


def barriers(m):
    """Crash barriers on the outside of the hairpins (visual posts; the road
    edge itself is the terrain)."""
    kids = []
    k = 0
    for corner, (a, b, c, rr, a0, da) in sorted(m.up.arcs.items()):
        if abs(math.degrees(da)) < 60:
            continue
        for j in range(5):
            ang = a0 + da * (j + 0.5) / 5
            x = c[0] + (rr + KERB + 1.2) * math.cos(ang)
            z = c[1] + (rr + KERB + 1.2) * math.sin(ang)
            k += 1
            kids.append(part(f"Post{k}", "box", "hurdle_stripe", (x, m.ground_at(x, z) + 0.5, z), (0.3, 1.0, 0.3)))
    return obj("Barriers", children=kids)


SNOW = "5th_Snow_Environmnet"
SUMMER = "6th_Summer_Environmnet"


def scenes():
    snow_doc, snow_info = build(SNOW, SNOW_LEVELS, corners_snow(), True, 11)
    summer_doc, summer_info = build(SUMMER, SUMMER_LEVELS, corners_summer(), False, 12)
    return {SNOW: (snow_doc, snow_info, {}), SUMMER: (summer_doc, summer_info, {})}
