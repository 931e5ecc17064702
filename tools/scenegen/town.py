"""A town on a square grid of streets: the streets, the blocks with their
buildings, parks and trees, and stub roads out to the yards."""

import math
import random

from lib import RENDER, comp, heading, obj, part
from world import building, lamp, road, tree, water

BLOCK = 120.0
ROAD = 14.0
KERB = ROAD / 2


def N(i, j):
    return (i * BLOCK, j * BLOCK)


class Town:
    def __init__(self, half, stubs, seed, parks=(), palette=None):
        self.half = half  # grid nodes from -half..half
        self.stubs = stubs  # list of ((x0, z0), (x1, z1))
        self.rng = random.Random(seed)
        self.parks = set(parks)  # blocks (i, j) kept green
        self.palette = palette or ["building_brick", "building_cream", "building_blue", "building_grey",
                                   "building_white"]

    def segments(self):
        h = self.half
        segs = []
        for k in range(-h, h + 1):
            segs.append((N(-h, k), N(h, k)))
            segs.append((N(k, -h), N(k, h)))
        return segs + list(self.stubs)

    def road_distance(self, x, z):
        best = 1e18
        for (a, b) in self.segments():
            ax, az = a
            bx, bz = b
            dx, dz = bx - ax, bz - az
            L2 = dx * dx + dz * dz
            t = max(0.0, min(1.0, ((x - ax) * dx + (z - az) * dz) / L2)) if L2 > 0 else 0
            best = min(best, math.hypot(x - (ax + dx * t), z - (az + dz * t)))
        return best

    def streets(self):
        kids = []
        for i, (a, b) in enumerate(self.segments()):
            kids.append(road(f"Street{i + 1}", [(a[0], 0, a[1]), (b[0], 0, b[1])], ROAD))
        # Kerbside pavements along every block edge (visual only), stopping short
        # of the crossings.
        h = self.half
        k = 0
        edges = []
        for line in range(-h, h + 1):
            for j in range(-h, h):
                edges.append((N(j, line), N(j + 1, line)))
                edges.append((N(line, j), N(line, j + 1)))
        for a, b in edges:
            d = (b[0] - a[0], b[1] - a[1])
            L = math.hypot(*d)
            yaw = heading(d)
            r = (d[1] / L, -d[0] / L)
            for side in (1, -1):
                k += 1
                cx = (a[0] + b[0]) / 2 + r[0] * side * (KERB + 1.5)
                cz = (a[1] + b[1]) / 2 + r[1] * side * (KERB + 1.5)
                kids.append(part(f"Walk{k}", "box", "sidewalk", (cx, 0.06, cz), (3, 0.12, L - ROAD - 6),
                                 rot=(0, yaw, 0)))
        return obj("Streets", children=kids)

    def blocks(self):
        kids = []
        h = self.half
        n = 0
        for i in range(-h, h):
            for j in range(-h, h):
                cx, cz = (i + 0.5) * BLOCK, (j + 0.5) * BLOCK
                if (i, j) in self.parks:
                    kids.append(self.park(f"Park{i + h}{j + h}", cx, cz))
                    continue
                inner = BLOCK / 2 - KERB - 5
                for q, (sx, sz) in enumerate(((-1, -1), (1, -1), (-1, 1), (1, 1))):
                    w = self.rng.uniform(22, 34)
                    d = self.rng.uniform(22, 34)
                    hgt = self.rng.choice([9, 12, 15, 18, 24, 30, 36])
                    x = cx + sx * (inner - w / 2)
                    z = cz + sz * (inner - d / 2)
                    n += 1
                    kids.append(building(f"House{n}", x, z, w, d, hgt, self.rng.choice(self.palette)))
                kids.append(tree(f"Tree{n}", cx, 0, cz, 9))
        return obj("Blocks", children=kids)

    def park(self, name, cx, cz):
        kids = [part("Lawn", "box", "grass", (0, 0.04, 0), (BLOCK - ROAD - 8, 0.08, BLOCK - ROAD - 8))]
        for k in range(10):
            a = k * 2 * math.pi / 10
            kids.append(tree(f"Tree{k + 1}", math.cos(a) * 38, 0, math.sin(a) * 38, self.rng.uniform(7, 11)))
        kids.append(water("Pond", 0, 0.05, 0, 30, 22))
        return obj(name, pos=(cx, 0, cz), children=kids)

    def lamps(self):
        kids = []
        h = self.half
        k = 0
        for i in range(-h, h + 1):
            for j in range(-h, h + 1):
                x, z = N(i, j)
                k += 1
                kids.append(lamp(f"Lamp{k}", x + KERB + 2, 0, z + KERB + 2, light=(k % 4 == 0)))
        return obj("Lamps", children=kids)


def yard(name, x, z, yaw, kind):
    """A fenced yard at the end of a stub road: junkyard, warehouse or depot."""
    kids = []
    size = 44
    for side, (px, pz, w, d) in enumerate(((0, size / 2, size, 0.4), (-size / 2, 0, 0.4, size),
                                           (size / 2, 0, 0.4, size))):
        kids.append(part(f"Fence{side + 1}", "box", "fence", (px, 1.2, pz + size / 2), (w, 2.4, d)))
    if kind == "junk":
        for k in range(6):
            kids.append(part(f"Heap{k + 1}", "sphere", "garbage", (-14 + (k % 3) * 14, 0.5, 16 + (k // 3) * 12),
                             (8, 4, 7)))
        for k in range(4):
            kids.append(part(f"Wreck{k + 1}", "box", "rust", (-18 + k * 12, 0.8, 36), (4, 1.6, 2)))
    elif kind == "ware":
        kids.append(building("Hall", 0, 30, 36, 14, 10, "building_grey"))
        for k in range(6):
            kids.append(part(f"Pallet{k + 1}", "box", "crate", (-15 + k * 6, 0.6, 18), (1.2, 1.2, 1.2)))
    else:
        kids.append(building("Garage", 0, 30, 36, 14, 8, "building_cream"))
        for k in range(3):
            kids.append(part(f"Bay{k + 1}", "box", "road_line", (-12 + k * 12, 0.02, 14), (0.3, 0.02, 12)))
    kids.append(part("Yard", "box", "concrete", (0, 0.03, size / 2), (size, 0.06, size)))
    return obj(name, pos=(x, 0, z), rot=(0, yaw, 0), children=kids)
