"""A road network on open ground: roads as polylines through named nodes (rounded
at the corners), heights fixed at some nodes (junctions, yards, the pass) with a
flat landing round each and an even grade between them, and the routes that
levels drive across it: a sequence of nodes from road to road, built into the
same rounded track the roads themselves follow."""

import math

from levels import Track
from lib import length, sub

LANDING = 25.0  # m of level road either side of a node with a fixed height
RADIUS = 15.0


class Network:
    def __init__(self, nodes, heights, roads, radius=RADIUS):
        """nodes: name -> (x, z); heights: name -> y for the nodes that fix the
        height; roads: name -> list of node names."""
        self.nodes = dict(nodes)
        self.fixed = dict(heights)
        self.radius = radius
        self.roads = {}
        for name, names in roads.items():
            self.roads[name] = self._road(names)
        # Height lookup: the samples of every road in buckets of 20 m.
        self.cell = 20.0
        self.buckets = {}
        self.all_samples = []
        for road in self.roads.values():
            for (x, z, _), s in zip(road["track"].samples, road["track"].dist):
                y = road["track"].profile(s)
                self.all_samples.append((x, z, y))
                self.buckets.setdefault((int(math.floor(x / self.cell)), int(math.floor(z / self.cell))),
                                        []).append((x, z, y))

    def _road(self, names):
        pts = [self.nodes[n] for n in names]
        raw = [0.0]
        for i in range(1, len(pts)):
            raw.append(raw[-1] + length(sub(pts[i], pts[i - 1])))
        knots = []
        for n, d in zip(names, raw):
            if n in self.fixed:
                h = self.fixed[n]
                for k in (d - LANDING, d, d + LANDING):
                    if 0.0 <= k <= raw[-1]:
                        knots.append((k, h))
        knots.sort()
        if not knots:
            raise ValueError(f"road {names}: no node fixes its height")
        track = Track(pts, radius=self.radius)
        scale = raw[-1] / track.length

        def profile(s, knots=knots, scale=scale):
            d = s * scale
            if d <= knots[0][0]:
                return knots[0][1]
            for (a, ha), (b, hb) in zip(knots, knots[1:]):
                if d <= b:
                    return ha if b - a < 1e-9 else ha + (hb - ha) * (d - a) / (b - a)
            return knots[-1][1]

        track.profile = profile
        return {"names": list(names), "track": track, "knots": knots, "raw": raw}

    def grades(self):
        """The steepest grade of every road between its fixed heights."""
        out = {}
        for name, road in self.roads.items():
            k = road["knots"]
            g = 0.0
            for (a, ha), (b, hb) in zip(k, k[1:]):
                if b - a > 1e-6:
                    g = max(g, abs(hb - ha) / (b - a))
            out[name] = g
        return out

    def nearest(self, x, z, reach=3):
        """Distance to the nearest road sample and the road height there."""
        cx, cz = int(math.floor(x / self.cell)), int(math.floor(z / self.cell))
        best, bh = 1e18, None
        for r in range(reach + 1):
            for i in range(cx - r, cx + r + 1):
                for j in range(cz - r, cz + r + 1):
                    if max(abs(i - cx), abs(j - cz)) != r:
                        continue
                    for sx, sz, sy in self.buckets.get((i, j), ()):
                        d = (sx - x) ** 2 + (sz - z) ** 2
                        if d < best:
                            best, bh = d, sy
            if bh is not None and math.sqrt(best) < r * self.cell:
                break
        if bh is None:
            best, bh = min(((sx - x) ** 2 + (sz - z) ** 2, sy) for sx, sz, sy in self.all_samples)
        return math.sqrt(best), bh

    def height_at(self, x, z):
        return self.nearest(x, z)[1]

    def route(self, names):
        """The track a level drives through these nodes (consecutive nodes on one
        road, the road's own corners listed), its height taken from the roads."""
        pts = [self.nodes[n] for n in names]
        track = Track(pts, radius=self.radius)
        hs = [self.height_at(x, z) for x, z, _ in track.samples]
        dist = track.dist

        def profile(s):
            if s <= 0:
                return hs[0]
            for i in range(1, len(dist)):
                if s <= dist[i]:
                    t = (s - dist[i - 1]) / max(dist[i] - dist[i - 1], 1e-9)
                    return hs[i - 1] + (hs[i] - hs[i - 1]) * t
            return hs[-1]

        track.profile = profile
        return track

    def path(self, *stops):
        """Node names from stop to stop along the roads: each consecutive pair of
        stops lies on one road, whose nodes between them are filled in."""
        out = [stops[0]]
        for a, b in zip(stops, stops[1:]):
            for road in self.roads.values():
                names = road["names"]
                if a in names and b in names:
                    i, j = names.index(a), names.index(b)
                    seg = names[i:j + 1] if i < j else list(reversed(names[j:i + 1]))
                    out += seg[1:]
                    break
            else:
                raise ValueError(f"no road joins {a} and {b}")
        return out

