"""Street furniture and dressing of the gameplay worlds: town cars, trees, lamps,
benches, bins, signs, fences, guard rails along the mountain roads' drops and the
depot yard's clutter.

The props are placed after a scene is assembled, from what the scene itself
holds: its road ribbons, terrain, solid boxes, trigger volumes, start points and
the routes that anything drives (the autopilot's, the traffic's, the rivals').
A prop stands only where it is off every road, clear of every route, trigger and
start, and outside every building, so the look moves no trigger or route. The
placement uses a random generator of its own per scene, seeded by the scene's
name, so the files come out the same on every run.

Every prop is built from the shared primitives and materials, so the draw list
batches each kind into a few runs. Props a truck can hit (lamps, fences, guard
rails, walls, parked cars, containers) carry a static box collider of the size
that is drawn."""

import math
import random
import zlib

from lib import comp, heading, mesh, obj, part, r3
from shared import car_look, detail

# --- the scene as placed in the world -------------------------------------------------


def rot_matrix(rx, ry, rz):
    """Local Euler degrees as the scene format turns them: roll Z, then pitch X,
    then heading Y."""
    ax, ay, az = (math.radians(a) for a in (rx, ry, rz))
    cx, sx, cy, sy, cz, sz = math.cos(ax), math.sin(ax), math.cos(ay), math.sin(ay), math.cos(az), math.sin(az)
    Rz = [[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]]
    Rx = [[1, 0, 0], [0, cx, -sx], [0, sx, cx]]
    Ry = [[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]]
    return mat_mul(Ry, mat_mul(Rx, Rz))


def mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def apply(m, v):
    return [sum(m[i][k] * v[k] for k in range(3)) for i in range(3)]


class Placed:
    """An object of the scene with its world transform (rotation and scale as one
    matrix, and the position)."""

    def __init__(self, o, path, basis, origin):
        self.o, self.path, self.basis, self.origin = o, path, basis, origin

    def point(self, local):
        p = apply(self.basis, local)
        return (self.origin[0] + p[0], self.origin[1] + p[1], self.origin[2] + p[2])


def placed_objects(doc):
    out = []

    def walk(o, path, basis, origin):
        pos = o.get("position", [0, 0, 0])
        rot = o.get("rotation", [0, 0, 0])
        sc = o.get("scale", [1, 1, 1])
        p = apply(basis, pos)
        here = (origin[0] + p[0], origin[1] + p[1], origin[2] + p[2])
        r = rot_matrix(*rot)
        r = [[r[i][j] * sc[j] for j in range(3)] for i in range(3)]
        b = mat_mul(basis, r)
        me = Placed(o, path, b, here)
        out.append(me)
        for c in o.get("children", []):
            walk(c, f"{path}/{c.get('name', '')}", b, here)

    ident = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
    for o in doc["objects"]:
        walk(o, o["name"], ident, (0, 0, 0))
    return out


class Grid:
    """Segments in cells of a square grid, for the distance to the nearest."""

    def __init__(self, cell=24.0):
        self.cell = cell
        self.cells = {}

    def add(self, a, b, reach, data):
        c = self.cell
        x0, x1 = min(a[0], b[0]) - reach, max(a[0], b[0]) + reach
        z0, z1 = min(a[1], b[1]) - reach, max(a[1], b[1]) + reach
        for i in range(math.floor(x0 / c), math.floor(x1 / c) + 1):
            for j in range(math.floor(z0 / c), math.floor(z1 / c) + 1):
                self.cells.setdefault((i, j), []).append((a, b, data))

    def near(self, x, z):
        return self.cells.get((math.floor(x / self.cell), math.floor(z / self.cell)), ())


def seg_dist(p, a, b):
    dx, dz = b[0] - a[0], b[1] - a[1]
    L2 = dx * dx + dz * dz
    t = 0.0 if L2 < 1e-12 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dz) / L2))
    return math.hypot(p[0] - a[0] - dx * t, p[1] - a[1] - dz * t)


REACH = 24.0  # the farthest clearance asked of the grids


class Scene:
    """What a prop must keep clear of, read from a scene document."""

    def __init__(self, doc):
        self.doc = doc
        self.roads = []       # (world points (x, y, z), width)
        self.road_grid = Grid()
        self.route_grid = Grid()
        self.keep = Grid()    # trigger volumes and starts as discs: (centre, (radius, an AI brake zone))
        self.solids = []      # footprints of solid boxes: (centre x, z, half x, half z, yaw, top)
        self.solid_grid = Grid(40.0)
        self.terrain = None
        placed = placed_objects(doc)
        by_path = {p.path: p for p in placed}
        for p in placed:
            o = p.o
            name = o.get("name", "")
            for c in o.get("components", []):
                t = c["type"]
                if t == "RoadRenderer":
                    pts = [p.point(q) for q in c["points"]]
                    w = c.get("width", 1)
                    self.roads.append((pts, w))
                    for a, b in zip(pts, pts[1:]):
                        self.road_grid.add((a[0], a[2]), (b[0], b[2]), w / 2 + REACH, w / 2)
                elif t == "WaypointRoute":
                    kids = [by_path[f"{p.path}/{k['name']}"] for k in o.get("children", [])]
                    pts = [(k.origin[0], k.origin[2]) for k in kids]
                    for a, b in zip(pts, pts[1:] + (pts[:1] if c.get("loop") else [])):
                        self.route_grid.add(a, b, REACH, None)
                    for q in pts:
                        self.keep.add(q, q, REACH, (0.0, False))
                elif t == "BoxCollider":
                    size = c.get("size", [1, 1, 1])
                    centre = p.point(c.get("center", [0, 0, 0]))
                    ex = apply(p.basis, [size[0] / 2, 0, 0])
                    ez = apply(p.basis, [0, 0, size[2] / 2])
                    hx, hz = math.hypot(ex[0], ex[2]), math.hypot(ez[0], ez[2])
                    if c.get("isTrigger"):
                        r = math.hypot(hx, hz)
                        brake = any(x["type"] == "AIBrakeZone" for x in o.get("components", []))
                        self.keep.add((centre[0], centre[2]), (centre[0], centre[2]), r + REACH, (r, brake))
                    elif o.get("tag") != "Land" and hx < 200:
                        yaw = math.atan2(ez[0], ez[2])
                        ey = apply(p.basis, [0, size[1] / 2, 0])
                        s = (centre[0], centre[2], hx, hz, yaw, centre[1] + abs(ey[1]))
                        self.solids.append(s)
                        r = math.hypot(hx, hz)
                        self.solid_grid.add((s[0], s[1]), (s[0], s[1]), r + REACH, s)
                elif t == "HeightFieldCollider":
                    self.terrain = (p.origin, c["columns"], c["rows"], c["spacing"], c["heights"])
                elif t == "MeshCollider" and not any(x["type"] == "RoadRenderer" for x in o.get("components", [])):
                    # a driven deck or ramp: keep off its footprint
                    vs = [p.point(v) for v in c.get("vertices", [])]
                    if vs:
                        x0, x1 = min(v[0] for v in vs), max(v[0] for v in vs)
                        z0, z1 = min(v[2] for v in vs), max(v[2] for v in vs)
                        s = ((x0 + x1) / 2, (z0 + z1) / 2, (x1 - x0) / 2, (z1 - z0) / 2, 0.0, max(v[1] for v in vs))
                        self.solids.append(s)
                        self.solid_grid.add((s[0], s[1]), (s[0], s[1]), math.hypot(s[2], s[3]) + REACH, s)
            if name.startswith("Start") or (p.path.count("/") == 1 and p.path.split("/")[0] in ("Starts", "FreeStarts")):
                q = (p.origin[0], p.origin[2])
                self.keep.add(q, q, REACH, (6.0, False))

    def height(self, x, z):
        """The terrain's height at x, z (0 without a terrain)."""
        if not self.terrain:
            return 0.0
        (ox, oy, oz), cols, rows, sp, hs = self.terrain
        fx, fz = (x - ox) / sp, (z - oz) / sp
        c, r = max(0, min(cols - 2, int(fx))), max(0, min(rows - 2, int(fz)))
        tx, tz = min(1.0, max(0.0, fx - c)), min(1.0, max(0.0, fz - r))
        h00, h10 = hs[r * cols + c], hs[r * cols + c + 1]
        h01, h11 = hs[(r + 1) * cols + c], hs[(r + 1) * cols + c + 1]
        return oy + (h00 * (1 - tx) + h10 * tx) * (1 - tz) + (h01 * (1 - tx) + h11 * tx) * tz

    def road_gap(self, x, z):
        """How far x, z lies beyond the edge of the nearest road."""
        best = REACH
        for a, b, half in self.road_grid.near(x, z):
            best = min(best, seg_dist((x, z), a, b) - half)
        return best

    def route_gap(self, x, z):
        best = REACH
        for a, b, _ in self.route_grid.near(x, z):
            best = min(best, seg_dist((x, z), a, b))
        return best

    def keep_gap(self, x, z, brake_zones=True):
        """How far x, z lies outside the nearest trigger volume or start; the AI
        brake zones left out unless `brake_zones`."""
        best = REACH
        for a, _, (r, brake) in self.keep.near(x, z):
            if brake and not brake_zones:
                continue
            best = min(best, math.hypot(x - a[0], z - a[1]) - r)
        return best

    def solid_gap(self, x, z):
        best = REACH
        for _, _, (cx, cz, hx, hz, yaw, _top) in self.solid_grid.near(x, z):
            dx, dz = x - cx, z - cz
            c, s = math.cos(yaw), math.sin(yaw)
            u = dx * c - dz * s   # along the box's x
            v = dx * s + dz * c   # along the box's z
            ox, oz = max(0.0, abs(u) - hx), max(0.0, abs(v) - hz)
            best = min(best, math.hypot(ox, oz) if ox > 0 or oz > 0 else -min(hx - abs(u), hz - abs(v)))
        return best

    def clear(self, x, z, radius, road=1.0, route=4.0, keep=3.0, solid=0.5):
        """Whether a prop of the given radius at x, z is off the roads and clear of
        the routes, the trigger volumes and starts, and the solids."""
        return (self.road_gap(x, z) >= radius + road and self.route_gap(x, z) >= radius + route
                and self.keep_gap(x, z) >= radius + keep and self.solid_gap(x, z) >= radius + solid)

    def clear_box(self, x, z, w, d, yaw, **kw):
        """clear() for a box footprint w x d turned by yaw degrees: its centre and
        corners, and points along its long sides."""
        a = math.radians(yaw)
        ux, uz = math.cos(a), -math.sin(a)      # the box's x axis in the world
        vx, vz = math.sin(a), math.cos(a)       # its z axis
        n = max(1, int(max(w, d) / 2))
        pts = [(x, z)]
        for i in range(n + 1):
            t = -0.5 + i / n
            for s in (-0.5, 0.5):
                pts.append((x + ux * w * t + vx * d * s, z + uz * w * t + vz * d * s))
                pts.append((x + ux * w * s + vx * d * t, z + uz * w * s + vz * d * t))
        return all(self.clear(px, pz, 0.0, **kw) for px, pz in pts)


def solid_box(name, material, pos, size, yaw=0.0, mesh_name="box"):
    """A drawn box with a static collider of its size."""
    return obj(name, pos=pos, rot=(0, yaw, 0), comps=[mesh(mesh_name, material, size),
                                                      comp("BoxCollider", size=list(size))])


# --- the props ------------------------------------------------------------------------

CAR_PAINTS = ["car_red", "car_blue", "car_yellow", "car_white", "car_black", "car_green", "car_silver"]
CAR_SHAPES = ("saloon", "hatch", "van")


def parked_car(name, x, y, z, yaw, shape, paint):
    height = 2.1 if shape == "van" else 1.5
    return obj(name, pos=(x, y, z), rot=(0, yaw, 0), comps=[
        comp("BoxCollider", size=[1.8, height - 0.2, 4.2], center=[0, height / 2 + 0.1, 0])],
        children=car_look(shape, paint))


def tree(name, x, y, z, h, kind, yaw, snow=False, crowns=2):
    """A tree of one of two kinds, of height h, turned by yaw: a broadleaf with a
    crown of one to three balls, or a pine of stacked cones."""
    if kind == "pine":
        top = "pine_snow" if snow else "pine"
        return obj(name, pos=(x, y, z), rot=(0, yaw, 0), children=[
            part("Trunk", "lowcylinder", "wood", (0, h * 0.15, 0), (0.45, h * 0.3, 0.45)),
            part("Crown", "cone", top, (0, h * 0.5, 0), (h * 0.46, h * 0.6, h * 0.46)),
            part("Top", "cone", top, (0, h * 0.78, 0), (h * 0.32, h * 0.42, h * 0.32))])
    return obj(name, pos=(x, y, z), rot=(0, yaw, 0), children=[
        part("Trunk", "lowcylinder", "wood", (0, h * 0.25, 0), (0.4, h * 0.5, 0.4)),
        part("Crown", "lowsphere", "leaves", (0, h * 0.66, 0), (h * 0.5, h * 0.46, h * 0.5)),
        part("Crown2", "lowsphere", "leaves", (h * 0.16, h * 0.82, h * 0.06), (h * 0.34, h * 0.3, h * 0.34)),
        part("Crown3", "lowsphere", "leaves", (-h * 0.14, h * 0.58, -h * 0.1), (h * 0.32, h * 0.28, h * 0.32))][:1 + crowns])


def street_lamp(name, x, y, z, yaw):
    """A street lamp whose head reaches towards the road (+Z of its yaw); its pole
    carries a collider."""
    return obj(name, pos=(x, y, z), rot=(0, yaw, 0), comps=[
        comp("BoxCollider", size=[0.3, 6.4, 0.3], center=[0, 3.2, 0])], children=[
        part("Pole", "lowcylinder", "metal", (0, 3.2, 0), (0.2, 6.4, 0.2)),
        detail("Head", "box", "lamp", (0, 6.3, 0.6), (0.34, 0.14, 1.5))])


def bench(name, x, y, z, yaw):
    return obj(name, pos=(x, y, z), rot=(0, yaw, 0), children=[
        detail("Seat", "box", "wood", (0, 0.24, 0), (1.8, 0.48, 0.45)),
        detail("Back", "box", "wood", (0, 0.72, -0.2), (1.8, 0.5, 0.06)),
        ])


def litter_bin(name, x, y, z, yaw):
    """A street bin with its lid."""
    return obj(name, pos=(x, y, z), rot=(0, yaw, 0), children=[
        detail("Can", "lowcylinder", "bin_blue", (0, 0.45, 0), (0.55, 0.9, 0.55)),
        detail("Lid", "lowcylinder", "bin_lid", (0, 0.94, 0), (0.6, 0.08, 0.6))])


def sign(name, x, y, z, yaw, kind):
    """A road sign on a post: a round red one, a square blue one or a triangle."""
    plate = {"round": detail("Plate", "lowcylinder", "sign_red", (0, 2.3, 0.06), (0.7, 0.05, 0.7), rot=(90, 0, 0)),
             "square": detail("Plate", "box", "sign_blue", (0, 2.3, 0.06), (0.7, 0.7, 0.05)),
             "warning": detail("Plate", "cone", "sign_yellow", (0, 2.3, 0.06), (0.8, 0.7, 0.05))}[kind]
    return obj(name, pos=(x, y, z), rot=(0, yaw, 0), children=[
        detail("Post", "lowcylinder", "metal", (0, 1.3, 0), (0.08, 2.6, 0.08)), plate,
        detail("Rim", "box", "hurdle_stripe", (0, 2.3, 0.03), (0.74, 0.74, 0.02))] if kind == "square" else [
        detail("Post", "lowcylinder", "metal", (0, 1.3, 0), (0.08, 2.6, 0.08)), plate])


def fence_run(name, a, b, y, height=1.4):
    """A fence from a to b (x, z): a panel between two posts, one collider."""
    dx, dz = b[0] - a[0], b[1] - a[1]
    L = math.hypot(dx, dz)
    yaw = heading((dx, dz))
    n = 1
    kids = [detail("Mesh", "box", "fence", (0, height / 2 + 0.05, 0), (0.04, height - 0.1, L)),
            detail("Rail", "box", "metal", (0, height, 0), (0.08, 0.08, L))]
    for i in (0, n):
        kids.append(detail(f"Post{i + 1}", "box", "metal", (0, height / 2, -L / 2 + L * i / n), (0.1, height, 0.1)))
    return obj(name, pos=((a[0] + b[0]) / 2, y, (a[1] + b[1]) / 2), rot=(0, yaw, 0), comps=[
        comp("BoxCollider", size=[0.2, height, L], center=[0, height / 2, 0])], children=kids)


def container(name, x, y, z, yaw, material):
    """A skip for rubble: an open steel box with its collider."""
    w, h, d = 2.2, 1.5, 4.0
    return obj(name, pos=(x, y, z), rot=(0, yaw, 0), comps=[
        comp("BoxCollider", size=[w, h, d], center=[0, h / 2, 0])], children=[
        part("Floor", "box", material, (0, 0.1, 0), (w - 0.2, 0.2, d - 0.6)),
        part("SideL", "box", material, (-w / 2 + 0.05, h / 2, 0), (0.1, h, d)),
        part("SideR", "box", material, (w / 2 - 0.05, h / 2, 0), (0.1, h, d)),
        part("EndF", "wedge", material, (0, h / 2, d / 2 - 0.3), (w, h, 0.6), rot=(0, 180, 0)),
        part("EndB", "wedge", material, (0, h / 2, -d / 2 + 0.3), (w, h, 0.6)),
        part("Load", "box", "garbage", (0, h * 0.55, 0), (w - 0.3, h * 0.6, d - 1.4))])


def barrel(name, x, y, z, material):
    return obj(name, pos=(x, y, z), children=[
        detail("Drum", "lowcylinder", material, (0, 0.45, 0), (0.6, 0.9, 0.6)),
        detail("Hoop", "lowcylinder", "metal", (0, 0.6, 0), (0.62, 0.06, 0.62))])


def pallet_stack(name, x, y, z, yaw, layers):
    kids = []
    for i in range(layers):
        kids.append(detail(f"Pallet{i + 1}", "box", "wood", (0, 0.07 + i * 0.15, 0), (1.2, 0.14, 1.0)))
    kids.append(detail("Goods", "box", "crate", (0, 0.15 * layers + 0.45, 0), (1.1, 0.9, 0.95)))
    return obj(name, pos=(x, y, z), rot=(0, yaw, 0), children=kids)




# --- placing them -----------------------------------------------------------------------

def straight_runs(scene, min_len=30.0):
    """The straight stretches of the road ribbons: (a, b, width, y) in x, z."""
    out = []
    for pts, w in scene.roads:
        for a, b in zip(pts, pts[1:]):
            if math.hypot(b[0] - a[0], b[2] - a[2]) >= min_len:
                out.append(((a[0], a[2]), (b[0], b[2]), w, (a[1] + b[1]) / 2))
    return out


def street_furniture(scene, rng, kids, tree_kind="leafy", snow=False):
    """Along both sides of every straight street, on the pavement: lamps every
    36 m, benches with a bin, signs near the crossings and trees between, where
    each is clear."""
    counts = {}

    def add(fn, kind, x, z, radius, *args, **kw):
        if scene.clear(x, z, radius, **kw):
            counts[kind] = counts.get(kind, 0) + 1
            kids.append(fn(f"{kind}{counts[kind]}", r3(x), 0, r3(z), *args))
            return True
        return False

    for (a, b, w, y) in straight_runs(scene, 40.0):
        if w < 10:
            continue
        dx, dz = b[0] - a[0], b[1] - a[1]
        L = math.hypot(dx, dz)
        ux, uz = dx / L, dz / L
        rx, rz = uz, -ux
        yaw_road = heading((dx, dz))
        for side in (-1, 1):
            off = w / 2 + 2.2
            s = 16.0 + (5.0 if side > 0 else 0.0)
            k = 0
            while s < L - 16.0:
                x, z = a[0] + ux * s + rx * side * off, a[1] + uz * s + rz * side * off
                # the arm and the seat face the road
                face = yaw_road + (-90 if side > 0 else 90)
                slot = k % 8
                if slot == 0:
                    add(street_lamp, "Lamp", x, z, 0.3, face)
                elif slot == 6:
                    add(street_tree(tree_kind, rng, snow), "StreetTree", x + rx * side * 0.4, z + rz * side * 0.4, 1.2)
                elif slot == 4 and k % 16 == 4:
                    if add(bench, "Bench", x + rx * side * 0.8, z + rz * side * 0.8, 1.0, face):
                        add(litter_bin, "Bin", x + ux * 1.6 + rx * side * 0.8, z + uz * 1.6 + rz * side * 0.8,
                            0.4, face)
                elif slot == 4:
                    add(sign, "Sign", x, z, 0.4, face + 90, rng.choice(["round", "square", "warning"]))
                s += 10.0
                k += 1
    return kids


def street_tree(kind, rng, snow):
    h = rng.uniform(5.5, 7.5)
    yaw = rng.uniform(0, 360)
    k = kind if kind != "mixed" else rng.choice(["leafy", "pine"])
    return lambda name, x, y, z: tree(name, x, y, z, h, k, yaw, snow, crowns=1)


def car_park(scene, rng, kids, centre, yaw, rows=2, per_row=5, y=0.0, name="CarPark"):
    """Town cars in the bays of a small car park, where each is clear; some bays
    stay empty."""
    if not scene.clear_box(centre[0], centre[1], per_row * 3.0 + 1.0, rows * 6.5 + 1.0, yaw, road=1.5, route=4.0,
                           keep=2.0):
        return
    a = math.radians(yaw)
    ux, uz = math.cos(a), -math.sin(a)
    vx, vz = math.sin(a), math.cos(a)
    cars = []
    n = 0
    for r in range(rows):
        for i in range(per_row):
            u = (i - (per_row - 1) / 2) * 3.0
            v = (r - (rows - 1) / 2) * 6.5
            x, z = centre[0] + ux * u + vx * v, centre[1] + uz * u + vz * v
            car_yaw = yaw + (0 if r % 2 else 180) + rng.uniform(-4, 4)
            if rng.random() < 0.25 or not scene.clear_box(x, z, 2.2, 4.8, car_yaw, road=1.5, route=4.0, keep=2.0):
                continue
            n += 1
            cars.append(parked_car(f"Car{n}", r3(x), y, r3(z), r3(car_yaw), rng.choice(CAR_SHAPES),
                                   rng.choice(CAR_PAINTS)))
    if cars:
        # the car park's surface and its bay lines, under the cars
        w, d = per_row * 3.0 + 1.0, rows * 6.5 + 1.0
        pad = [part("Pad", "box", "asphalt_lot", (0, 0.03, 0), (w, 0.06, d))]
        for i in range(per_row + 1):
            pad.append(detail(f"Line{i + 1}", "box", "road_line", ((i - per_row / 2) * 3.0, 0.065, 0),
                              (0.12, 0.01, d - 1.4)))
        kids.append(obj(f"{name}Pad", pos=(r3(centre[0]), y, r3(centre[1])), rot=(0, yaw, 0), children=pad))
        kids.append(obj(f"{name}", children=cars))


def guard_rails(scene, kids, drop=2.5, step=4.0):
    """Guard rails beside the mountain roads where the ground falls away more than
    `drop` m within 20 m of the road's edge, and on the outside of the tight
    bends: posts every step m and a rail, each piece with its collider."""
    pieces = []
    for pts, w in scene.roads:
        if w < 10:
            continue
        samples = resample(pts, step)
        for side in (-1, 1):
            run = []
            for i, (p, d) in enumerate(samples):
                rx, rz = d[1] * side, -d[0] * side
                ex, ez = p[0] + rx * (w / 2 + 1.0), p[2] + rz * (w / 2 + 1.0)
                far = scene.height(p[0] + rx * (w / 2 + 18), p[2] + rz * (w / 2 + 18))
                turn = bend(samples, i, side)
                wanted = (far < p[1] - drop or turn > 0.35)
                ok = wanted and scene.clear(ex, ez, 0.2, road=0.7, route=2.5, keep=2.5, solid=0.3)
                if ok:
                    run.append((ex, scene.height(ex, ez), ez, p[1]))
                if (not ok or i == len(samples) - 1) and run:
                    if len(run) >= 3:
                        pieces.append((run, (rx, rz)))
                    run = []
    k = 0
    for j, (run, side_out) in enumerate(pieces, start=1):
        for a, b in zip(run, run[1:]):
            k += 1
            kids.append(rail_piece(f"Rail{k}", a, b))
        if j % 2 == 0:
            # a warning sign before the run, just outside the rail
            a, b = run[0], run[1]
            yaw = heading((a[0] - b[0], a[2] - b[2]))
            x, z = a[0] + side_out[0] * 0.6, a[2] + side_out[1] * 0.6
            if scene.clear(x, z, 0.3, road=1.2, route=3.0, keep=2.5):
                kids.append(sign(f"Warning{j}", r3(x), r3(scene.height(x, z) - 0.1), r3(z), yaw, "warning"))
    return kids


def resample(pts, step):
    """Points every `step` m along a polyline, each with its unit direction (x, z)."""
    out = []
    carry = 0.0
    for a, b in zip(pts, pts[1:]):
        dx, dz = b[0] - a[0], b[2] - a[2]
        L = math.hypot(dx, dz)
        if L < 1e-6:
            continue
        d = (dx / L, dz / L)
        s = carry
        while s < L:
            t = s / L
            out.append(((a[0] + dx * t, a[1] + (b[1] - a[1]) * t, a[2] + dz * t), d))
            s += step
        carry = s - L
    return out


def bend(samples, i, side):
    """How much the road turns away from `side` round sample i (radians over
    about 24 m; positive when this side is the outside of the bend)."""
    j0, j1 = max(0, i - 3), min(len(samples) - 1, i + 3)
    d0, d1 = samples[j0][1], samples[j1][1]
    cross = d0[0] * d1[1] - d0[1] * d1[0]   # > 0: turning left seen from above... in x, z
    ang = math.atan2(cross, d0[0] * d1[0] + d0[1] * d1[1])
    # right of d is (dz, -dx); a turn towards the left (ang < 0 in this frame) puts the right side outside
    return -ang * side


def rail_piece(name, a, b):
    """A guard rail from a to b, each (x, ground y, z, road y): a rail 0.7 m over
    the road's level on two posts, with a collider of its size."""
    dx, dz = b[0] - a[0], b[2] - a[2]
    L = math.hypot(dx, dz)
    yaw = heading((dx, dz))
    top = (a[3] + b[3]) / 2 + 0.75
    base = min(a[1], b[1]) - 0.1
    mid = ((a[0] + b[0]) / 2, (a[2] + b[2]) / 2)
    h = top - base
    return obj(name, pos=(mid[0], base, mid[1]), rot=(0, yaw, 0), comps=[
        comp("BoxCollider", size=[0.3, h, L + 0.1], center=[0, h / 2, 0])], children=[
        part("Beam", "box", "rail", (0, h - 0.2, 0), (0.12, 0.32, L + 0.1)),
        detail("Post", "box", "metal", (0, h / 2, -L / 2), (0.14, h, 0.14))])


# --- the scenes ---------------------------------------------------------------------------

def dress_town(doc, scene, rng, blocks, tree_kind="leafy"):
    kids = street_furniture(scene, rng, [], tree_kind)
    for i, (cx, cz) in enumerate(blocks):
        if i % 2 == 0:
            car_park(scene, rng, kids, (cx, cz + 14), rng.choice([0, 90]), per_row=4, name=f"CarPark{i + 1}")
    # trees inside the blocks and parks: two kinds, turned and sized at random
    k = 0
    for cx, cz in blocks:
        for _ in range(6):
            x, z = cx + rng.uniform(-40, 40), cz + rng.uniform(-40, 40)
            if scene.clear(x, z, 2.5, road=3.0, solid=1.5):
                k += 1
                kind = rng.choice(["leafy", "leafy", "pine"])
                kids.append(tree(f"Tree{k}", r3(x), 0, r3(z), rng.uniform(6, 11), kind, rng.uniform(0, 360),
                                 crowns=1 + k % 2))
    return kids


def dress_mountain(doc, scene, rng, snow):
    # The guard rails take the place of the posts that stood on the hairpins.
    world = next(o for o in doc["objects"] if o["name"] == "World")
    world["children"] = [c for c in world["children"] if c["name"] != "Barriers"]
    return guard_rails(scene, [])


def park_fences(scene, kids, parks, inner):
    """Low fences round the parks' lawns, each side in four runs with gaps
    between them for the paths."""
    k = 0
    for cx, cz in parks:
        h = inner / 2
        corners = [(cx - h, cz - h), (cx + h, cz - h), (cx + h, cz + h), (cx - h, cz + h)]
        for a, b in zip(corners, corners[1:] + corners[:1]):
            for q in range(4):
                t0, t1 = q / 4 + 0.03, (q + 1) / 4 - 0.03
                pa = (a[0] + (b[0] - a[0]) * t0, a[1] + (b[1] - a[1]) * t0)
                pb = (a[0] + (b[0] - a[0]) * t1, a[1] + (b[1] - a[1]) * t1)
                mx, mz = (pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2
                L = math.hypot(pb[0] - pa[0], pb[1] - pa[1])
                if scene.clear_box(mx, mz, 0.4, L, heading((pb[0] - pa[0], pb[1] - pa[1])), road=1.0, route=3.0,
                                   keep=2.0, solid=0.2):
                    k += 1
                    kids.append(fence_run(f"Fence{k}", (r3(pa[0]), r3(pa[1])), (r3(pb[0]), r3(pb[1])), 0, 1.2))
    return kids


# Where a world lamp may stand with its collider: off the road, clear of the
# routes and the trigger volumes and starts, outside the buildings and apart from
# the props placed. The computer cars' brake zones reach over the pavements; a
# static post inside one never pairs with it, and the routes they slow are kept clear.
LAMP_ROAD, LAMP_ROUTE, LAMP_KEEP, LAMP_SOLID, LAMP_PROP = 1.5, 3.0, 2.0, 0.5, 1.5


def lamp_spot(scene, x, z, taken):
    """The spot nearest x, z along the pavement (straight along x or z, up to 24 m)
    where a lamp is clear; None when there is none."""
    def clear(px, pz):
        return (scene.road_gap(px, pz) >= LAMP_ROAD and scene.route_gap(px, pz) >= LAMP_ROUTE
                and scene.keep_gap(px, pz, brake_zones=False) >= LAMP_KEEP and scene.solid_gap(px, pz) >= LAMP_SOLID
                and all(math.hypot(px - q[0], pz - q[1]) >= LAMP_PROP for q in taken))
    for d in range(0, 25):
        for dx, dz in ((d, 0), (0, d), (-d, 0), (0, -d)):
            if clear(x + dx, z + dz):
                return (x + dx, z + dz)
    return None


def solid_lamps_and_fences(doc, scene, props=()):
    """The world's own lamps and yard fences, drawn without a collider, get one
    of their drawn size. A lamp that stands too near a route or a trigger (the
    town's at the street corners, where the routes cut the bends) moves along its
    pavement to the nearest clear spot; the generator stops when a lamp has none,
    or a fence stands in the way."""
    taken = [(q.origin[0], q.origin[2]) for q in placed_objects({"objects": list(props)})
             if "position" in q.o and q.path.count("/") <= 1]
    for p in placed_objects(doc):
        o = p.o
        name = o.get("name", "")
        kids = {c.get("name"): c for c in o.get("children", [])}
        if name.startswith("Lamp") and "Pole" in kids and not o.get("components"):
            x, z = p.origin[0], p.origin[2]
            spot = lamp_spot(scene, x, z, taken)
            if spot is None:
                raise SystemExit(f"the lamp {p.path} has no clear spot for its collider near {x}, {z}")
            if spot != (x, z):
                # The lamps stand unturned in unturned groups: a move in the world is one here.
                assert all(abs(p.basis[i][j] - (i == j)) < 1e-9 for i in range(3) for j in range(3)), p.path
                pos = o["position"]
                o["position"] = [r3(pos[0] + spot[0] - x), pos[1], r3(pos[2] + spot[1] - z)]
            taken.append(spot)
            pole = kids["Pole"]
            size = next(c for c in pole["components"] if c["type"] == "MeshRenderer")["size"]
            o["components"] = [comp("BoxCollider", size=[0.3, size[1], 0.3], center=[0, size[1] / 2, 0])]
        elif name.startswith("Fence") and any(c["type"] == "MeshRenderer" for c in o.get("components", [])) \
                and not any(c["type"] == "BoxCollider" for c in o.get("components", [])):
            size = next(c for c in o["components"] if c["type"] == "MeshRenderer").get("size", [1, 1, 1])
            ex = apply(p.basis, [size[0], 0, 0])
            ez = apply(p.basis, [0, 0, size[2]])
            w, d = math.hypot(ex[0], ex[2]), math.hypot(ez[0], ez[2])
            yaw = math.degrees(math.atan2(ez[0], ez[2]))
            if not scene.clear_box(p.origin[0], p.origin[2], w, d, yaw, road=-100.0, route=3.0, keep=1.0, solid=-100.0):
                raise SystemExit(f"the fence {p.path} stands too near a route or a trigger for its collider")
            o["components"].append(comp("BoxCollider", size=list(size)))


def dress_depot(doc, scene, rng, yard):
    """The parking ground's yard: lamps round the lot, skips, barrels and pallets
    along the walls, a gatehouse, the staff's cars and trees outside the walls."""
    x0, z0, x1, z1 = yard
    kids = []
    k = 0
    for i in range(14):
        for (x, z, yaw) in ((x0 + 3, z0 + 20 + i * (z1 - z0 - 40) / 13, 90), (x1 - 3, z0 + 20 + i * (z1 - z0 - 40) / 13, -90)):
            if scene.clear(x, z, 0.3, road=1.5, route=5.0):
                k += 1
                kids.append(street_lamp(f"YardLamp{k}", r3(x), 0, r3(z), yaw))
    n = 0
    for i in range(40):
        side = i % 4
        t = rng.uniform(0.05, 0.95)
        if side == 0:
            x, z, yaw = x0 + (x1 - x0) * t, z0 + 2.5, 90
        elif side == 1:
            x, z, yaw = x0 + (x1 - x0) * t, z1 - 2.5, 90
        elif side == 2:
            x, z, yaw = x0 + 2.5, z0 + (z1 - z0) * t, 0
        else:
            x, z, yaw = x1 - 2.5, z0 + (z1 - z0) * t, 0
        what = rng.choice(["skip", "barrels", "pallets", "pallets"])
        if what == "skip":
            if scene.clear_box(x, z, 2.6, 4.4, yaw, road=1.5, route=5.0, keep=3.0, solid=0.4):
                n += 1
                kids.append(container(f"Skip{n}", r3(x), 0, r3(z), yaw, rng.choice(["skip_yellow", "skip_green"])))
        elif what == "barrels":
            for j in range(3):
                bx, bz = x + (j - 1) * 0.7, z + (j % 2) * 0.6
                if scene.clear(bx, bz, 0.4, road=1.5, route=5.0, keep=3.0, solid=0.2):
                    n += 1
                    kids.append(barrel(f"Barrel{n}", r3(bx), 0, r3(bz), rng.choice(["fuel", "bin_blue", "rust"])))
        else:
            if scene.clear(x, z, 0.9, road=1.5, route=5.0, keep=3.0, solid=0.3):
                n += 1
                kids.append(pallet_stack(f"Pallets{n}", r3(x), 0, r3(z), rng.uniform(-10, 10), rng.randint(1, 3)))
    # Trees and the staff's cars outside the walls.
    t = 0
    for i in range(60):
        x, z = rng.uniform(x0 - 60, x1 + 60), rng.uniform(z0 - 60, z1 + 60)
        if x0 - 4 < x < x1 + 4 and z0 - 4 < z < z1 + 4:
            continue
        if scene.clear(x, z, 2.5, road=3.0, route=6.0, solid=1.0):
            t += 1
            kids.append(tree(f"Tree{t}", r3(x), 0, r3(z), rng.uniform(6, 11), rng.choice(["leafy", "pine"]),
                             rng.uniform(0, 360)))
    car_park(scene, rng, kids, ((x0 + x1) / 2 + 40, z0 - 24), 0, rows=2, per_row=8, name="StaffCars")
    return kids


def town_blocks(doc):
    world = next(o for o in doc["objects"] if o["name"] == "World")
    blocks = next((o for o in world["children"] if o["name"] == "Blocks"), {})
    return blocks.get("children", [])


# The main camera leaves out what stands beyond its layer's distance: small props
# (benches, bins, signs, fences, barrels, pallets) beyond 100 m, the larger ones
# (trees, lamps, cars, skips, guard rails) beyond 150 m.
NEAR_LAYER, FAR_LAYER = 9, 14
NEAR_KINDS = ("Bench", "Bin", "Sign", "Fence", "Barrel", "Pallets", "Warning")


def set_layer(o, layer):
    if any(c["type"] == "MeshRenderer" for c in o.get("components", [])):
        o["layer"] = layer
    for c in o.get("children", []):
        set_layer(c, layer)


def dress(name, doc):
    """Adds the props of the named scene to its World (nothing for a scene without
    a dressing)."""
    import city
    import freeroam
    import mountain
    import parking
    from town import BLOCK, ROAD
    world = next(o for o in doc["objects"] if o["name"] == "World")
    scene = Scene(doc)
    rng = random.Random(zlib.crc32(name.encode()))
    if name in (city.NAME, freeroam.NAME):
        blocks = [((i + 0.5) * BLOCK, (j + 0.5) * BLOCK) for i in range(-2, 2) for j in range(-2, 2)]
        kids = dress_town(doc, scene, rng, blocks)
        parks = [o["position"] for o in town_blocks(doc) if o["name"].startswith("Park")]
        parks = [(q[0], q[2]) for q in parks]
        park_fences(scene, kids, parks, BLOCK - ROAD - 8)
        solid_lamps_and_fences(doc, scene, kids)
    elif name in (mountain.SNOW, mountain.SUMMER):
        kids = dress_mountain(doc, scene, rng, name == mountain.SNOW)
    elif name == parking.NAME:
        kids = dress_depot(doc, scene, rng, parking.YARD)
        solid_lamps_and_fences(doc, scene, kids)
    else:
        return doc
    for k in kids:
        kind = k["name"].rstrip("0123456789")
        set_layer(k, NEAR_LAYER if kind in NEAR_KINDS else FAR_LAYER)
    world["children"].append(obj("Props", children=kids))
    return doc
