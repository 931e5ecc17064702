"""The surface textures of the worlds and the trucks, data/textures/world/*.png and
data/textures/truck/*.png (RGBA; gen.py textures).

Every picture tiles: its noise repeats with the picture, and shapes that cross an
edge wrap round it. They stay small (64 to 128 pixels a side) so that the
repository and the software renderer stay light; the renderer repeats them by the
material's tiling. Only arithmetic and square roots go into a pixel, so that every
machine writes the same bytes. The pictures are committed; run gen.py again after
changing one.
"""

from common import png

# ---- tileable value noise ----------------------------------------------------------


def _hash(x, y, seed):
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


class Noise:
    """Value noise on a `size`-pixel square that repeats: `cells` lattice cells a
    side per octave, doubling each octave, each octave half as strong."""

    def __init__(self, size, cells, seed, octaves=4):
        self.size = size
        self.octaves = []
        weight, total = 1.0, 0.0
        for o in range(octaves):
            n = cells << o
            if n > size:
                break
            grid = [[_hash(i, j, seed * 31 + o) for i in range(n)] for j in range(n)]
            self.octaves.append((n, grid, weight))
            total += weight
            weight *= 0.5
        self.total = total

    def at(self, x, y):
        """In [0, 1] at pixel (x, y)."""
        v = 0.0
        for n, grid, weight in self.octaves:
            fx = x * n / self.size
            fy = y * n / self.size
            ix, iy = int(fx), int(fy)
            tx, ty = fx - ix, fy - iy
            tx = tx * tx * (3 - 2 * tx)
            ty = ty * ty * (3 - 2 * ty)
            x0, y0 = ix % n, iy % n
            x1, y1 = (ix + 1) % n, (iy + 1) % n
            a = grid[y0][x0] + (grid[y0][x1] - grid[y0][x0]) * tx
            b = grid[y1][x0] + (grid[y1][x1] - grid[y1][x0]) * tx
            v += (a + (b - a) * ty) * weight
        return v / self.total


def _mix(a, b, t):
    return [a[i] + (b[i] - a[i]) * t for i in range(len(a))]


def _clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def _smooth(e0, e1, v):
    t = _clamp((v - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)


def picture(size_x, size_y, shade):
    """A PNG of shade(x, y) -> (r, g, b) or (r, g, b, a) in [0, 1] per pixel."""
    rows = []
    for y in range(size_y):
        row = []
        for x in range(size_x):
            c = shade(x, y)
            a = c[3] if len(c) > 3 else 1.0
            row += [round(255 * _clamp(c[0])), round(255 * _clamp(c[1])), round(255 * _clamp(c[2])),
                    round(255 * _clamp(a))]
        rows.append(row)
    return png(size_x, size_y, rows)


def _wrap_dist(a, b, period):
    d = abs(a - b) % period
    return min(d, period - d)


# ---- ground -------------------------------------------------------------------------

def asphalt_base(size, seed):
    fine = Noise(size, 32, seed, 2)
    broad = Noise(size, 4, seed + 1, 3)

    def shade(x, y):
        g = 0.19 + 0.09 * fine.at(x, y) + 0.06 * broad.at(x, y)
        # bright stones in the tar
        if _hash(x, y, seed + 7) > 0.996:
            g += 0.06
        return [g, g, g * 1.04]
    return shade


def asphalt(size=128):
    return picture(size, size, asphalt_base(size, 11))


def road(size=128):
    """One road width across (u) and one width along (v): white edge lines and a
    dashed centre line over a third of the length."""
    base = asphalt_base(size, 12)
    wear = Noise(size, 16, 13, 2)

    def shade(x, y):
        c = base(x, y)
        u = (x + 0.5) / size
        v = (y + 0.5) / size
        paint = 0.0
        if 0.04 <= u <= 0.06 or 0.94 <= u <= 0.96:
            paint = 1.0
        if 0.492 <= u <= 0.508 and 0.1 <= v < 0.45:
            paint = 1.0
        if paint:
            t = 0.85 * _smooth(0.25, 0.5, wear.at(x, y) + 0.2)
            c = _mix(c, [0.93, 0.92, 0.86], t)
        return c
    return picture(size, size, shade)


def crossing(size=128):
    """Zebra stripes across the road, five to a width."""
    base = asphalt_base(size, 14)
    wear = Noise(size, 16, 15, 2)

    def shade(x, y):
        c = base(x, y)
        band = (x * 10 // size) % 2
        v = (y + 0.5) / size
        if band == 0 and 0.12 <= v <= 0.88:
            c = _mix(c, [0.94, 0.94, 0.9], 0.9 * _smooth(0.2, 0.45, wear.at(x, y) + 0.15))
        return c
    return picture(size, size, shade)


def sidewalk(size=128):
    """Square paving slabs, four to a side, with dark joints."""
    n = Noise(size, 16, 21, 3)
    slab = size // 4

    def shade(x, y):
        sx, sy = x // slab, y // slab
        tone = 0.56 + 0.08 * _hash(sx % 4, sy % 4, 22) + 0.08 * n.at(x, y)
        c = [tone, tone * 0.98, tone * 0.94]
        if x % slab < 2 or y % slab < 2:
            c = [tone * 0.55, tone * 0.54, tone * 0.52]
        return c
    return picture(size, size, shade)


def kerb(size=64):
    """Kerb stones: light concrete blocks with a worn top edge (u along, v down the face)."""
    n = Noise(size, 16, 23, 3)
    block = size // 2

    def shade(x, y):
        tone = 0.66 + 0.1 * n.at(x, y)
        if y < size // 8:
            tone += 0.08
        if x % block < 2:
            tone *= 0.6
        return [tone, tone, tone * 0.97]
    return picture(size, size, shade)


def grass(size=128):
    blades = Noise(size, 64, 31, 1)
    patch = Noise(size, 4, 32, 3)
    mid = Noise(size, 16, 33, 2)

    def shade(x, y):
        p = patch.at(x, y)
        b = blades.at(x, y)
        dry = _smooth(0.55, 0.8, p)
        c = _mix([0.26, 0.46, 0.17], [0.45, 0.5, 0.23], dry)
        k = 0.75 + 0.35 * b + 0.15 * (mid.at(x, y) - 0.5)
        return [c[0] * k, c[1] * k, c[2] * k]
    return picture(size, size, shade)


def dirt(size=128):
    n = Noise(size, 8, 41, 4)
    fine = Noise(size, 64, 42, 1)

    def shade(x, y):
        t = n.at(x, y)
        c = _mix([0.36, 0.27, 0.19], [0.56, 0.45, 0.33], t)
        k = 0.85 + 0.3 * fine.at(x, y)
        if _hash(x, y, 43) > 0.98:
            k += 0.2
        return [c[0] * k, c[1] * k, c[2] * k]
    return picture(size, size, shade)


def gravel(size=128):
    """Pebbles: a cell pattern of rounded stones, each its own grey-brown."""
    cells = 16
    pts = {}
    for j in range(cells):
        for i in range(cells):
            pts[(i, j)] = (i + 0.2 + 0.6 * _hash(i, j, 51), j + 0.2 + 0.6 * _hash(i, j, 52), _hash(i, j, 53))
    fine = Noise(size, 32, 54, 2)

    def shade(x, y):
        fx, fy = x * cells / size, y * cells / size
        ix, iy = int(fx), int(fy)
        best, second, tone = 9.0, 9.0, 0.0
        for dj in (-1, 0, 1):
            for di in (-1, 0, 1):
                cx, cy = ix + di, iy + dj
                px, py, t = pts[(cx % cells, cy % cells)]
                px += cx - cx % cells
                py += cy - cy % cells
                d = (fx - px) ** 2 + (fy - py) ** 2
                if d < best:
                    best, second, tone = d, best, t
                elif d < second:
                    second = d
        edge = _smooth(0.0, 0.35, second - best)
        g = (0.38 + 0.3 * tone) * (0.55 + 0.45 * edge) * (0.9 + 0.2 * fine.at(x, y))
        return [g * 1.02, g, g * 0.93]
    return picture(size, size, shade)


def snow(size=128):
    n = Noise(size, 8, 61, 4)
    sparkle = Noise(size, 64, 62, 1)

    def shade(x, y):
        t = n.at(x, y)
        k = 0.86 + 0.1 * t + 0.04 * sparkle.at(x, y)
        return [k * 0.96, k * 0.98, k]
    return picture(size, size, shade)


def rock(size=128):
    """Layered stone with cracks."""
    n = Noise(size, 4, 71, 5)
    crack = Noise(size, 8, 72, 3)

    def shade(x, y):
        t = n.at(x, y)
        layer = ((y + 12 * t) % 16) / 16
        g = 0.38 + 0.22 * t + 0.06 * layer
        c = abs(crack.at(x, y) - 0.5)
        if c < 0.02:
            g *= 0.55
        return [g, g * 0.97, g * 0.94]
    return picture(size, size, shade)


def concrete(size=128):
    n = Noise(size, 8, 81, 4)
    fine = Noise(size, 64, 82, 1)

    def shade(x, y):
        g = 0.62 + 0.1 * n.at(x, y) + 0.06 * fine.at(x, y)
        if x % 64 < 1 or y % 64 < 1:
            g *= 0.7
        return [g, g, g * 0.97]
    return picture(size, size, shade)


# ---- buildings ------------------------------------------------------------------------
# One bay of a facade, 4 m wide and 3.5 m high (one floor), from the floor up; the
# walls are near white so that the material's colour paints them.

def _window(u, v, x0, x1, y0, y1, frame=0.03):
    """0 outside, 1 on the frame, 2 on the glass (u, v in metres; v from the top)."""
    if not (x0 <= u <= x1 and y0 <= v <= y1):
        return 0
    if u - x0 < frame or x1 - u < frame or v - y0 < frame or y1 - v < frame:
        return 1
    if abs(u - (x0 + x1) / 2) < frame / 2:
        return 1
    return 2


def _glass(v, y0, y1, tint):
    t = (v - y0) / (y1 - y0)
    return _mix([tint[0] * 1.3, tint[1] * 1.3, tint[2] * 1.3], tint, t)


def facade_plaster(size=128):
    """Rendered wall with a shuttered window and a sill."""
    n = Noise(size, 8, 91, 4)
    W, H = 4.0, 3.5

    def shade(x, y):
        u, v = (x + 0.5) / size * W, (y + 0.5) / size * H
        k = 0.86 + 0.1 * n.at(x, y)
        c = [k, k, k]
        w = _window(u, v, 1.3, 2.7, 0.9, 2.5, 0.06)
        if w == 1:
            c = [0.95, 0.95, 0.93]
        elif w == 2:
            c = _glass(v, 0.9, 2.5, [0.22, 0.3, 0.38])
        if (0.9 <= u < 1.3 or 2.7 < u <= 3.1) and 0.9 <= v <= 2.5:
            slat = int((v - 0.9) / 0.1) % 2
            c = [0.3, 0.42, 0.3] if slat else [0.25, 0.36, 0.26]
        if 1.2 <= u <= 2.8 and 2.5 < v <= 2.62:
            c = [0.7, 0.7, 0.68]
        if v > H - 0.12:
            c = [k * 0.75, k * 0.75, k * 0.75]
        return c
    return picture(size, size, shade)


def facade_brick(size=128):
    """Brick courses with a tall window under a stone lintel."""
    n = Noise(size, 16, 101, 3)
    W, H = 4.0, 3.5

    def shade(x, y):
        u, v = (x + 0.5) / size * W, (y + 0.5) / size * H
        row = int(v / 0.125)
        shift = 0.125 if row % 2 else 0.0
        col = int((u + shift) / 0.25)
        mortar = (v % 0.125) < 0.022 or ((u + shift) % 0.25) < 0.022
        tone = 0.5 + 0.25 * _hash(col % 16, row % 28, 102) + 0.15 * n.at(x, y)
        c = [0.95, 0.93, 0.88] if mortar else [0.78 * tone + 0.2, 0.42 * tone + 0.08, 0.32 * tone + 0.05]
        w = _window(u, v, 1.35, 2.65, 0.7, 2.6, 0.07)
        if w == 1:
            c = [0.92, 0.92, 0.9]
        elif w == 2:
            c = _glass(v, 0.7, 2.6, [0.2, 0.27, 0.33])
        if 1.25 <= u <= 2.75 and 0.5 <= v < 0.7:
            c = [0.8, 0.78, 0.72]
        return c
    return picture(size, size, shade)


def facade_office(size=128):
    """A glass curtain wall: two tall panes a bay with metal mullions and a floor band."""
    n = Noise(size, 4, 111, 3)
    W, H = 4.0, 3.5

    def shade(x, y):
        u, v = (x + 0.5) / size * W, (y + 0.5) / size * H
        if v > H - 0.55:
            k = 0.82 + 0.06 * n.at(x, y)
            return [k, k, k]
        if u % 2.0 < 0.1:
            return [0.62, 0.64, 0.66]
        t = v / (H - 0.55)
        sky = 0.12 * n.at(x, y)
        return [0.2 + 0.2 * (1 - t) + sky, 0.3 + 0.2 * (1 - t) + sky, 0.4 + 0.18 * (1 - t) + sky]
    return picture(size, size, shade)


def facade_shop(size=128):
    """Two floors of a town house, 4 m by 7 m: a shop front with a door, a display
    window and a striped awning below, a window above."""
    n = Noise(size, 8, 121, 4)
    W, H = 4.0, 7.0
    sx, sy = size, size * 2

    def shade(x, y):
        u, v = (x + 0.5) / sx * W, (y + 0.5) / sy * H
        k = 0.86 + 0.1 * n.at(x, y % size)
        c = [k, k, k]
        if v < 3.5:
            w = _window(u, v, 1.3, 2.7, 0.9, 2.5, 0.06)
            if w == 1:
                c = [0.95, 0.95, 0.93]
            elif w == 2:
                c = _glass(v, 0.9, 2.5, [0.22, 0.3, 0.38])
            return c
        if 3.6 <= v < 4.0:
            return [0.85, 0.2, 0.15] if int(u / 0.4) % 2 == 0 else [0.95, 0.93, 0.88]
        if 4.0 <= v < 4.3:
            return [0.2, 0.22, 0.25]
        if 0.3 <= u <= 1.3 and 4.5 <= v <= 7.0:
            if u < 0.36 or u > 1.24 or v < 4.56:
                return [0.3, 0.2, 0.12]
            return [0.45, 0.3, 0.18] if v > 5.0 else [0.35, 0.45, 0.55]
        if 1.6 <= u <= 3.8 and 4.5 <= v <= 6.5:
            if u < 1.68 or u > 3.72 or v < 4.58 or v > 6.42:
                return [0.2, 0.22, 0.25]
            return _glass(v, 4.5, 6.5, [0.3, 0.36, 0.4])
        if v > 6.5:
            return [0.45, 0.45, 0.47]
        return c
    return picture(sx, sy, shade)


def roof(size=128):
    """Overlapping roof tiles, eight rows."""
    n = Noise(size, 8, 131, 3)
    row_h = size // 8
    tile_w = size // 8

    def shade(x, y):
        row = y // row_h
        shift = tile_w // 2 if row % 2 else 0
        col = (x + shift) // tile_w
        fy = (y % row_h) / row_h
        fx = ((x + shift) % tile_w) / tile_w
        tone = 0.7 + 0.2 * _hash(col % 8, row % 8, 132) + 0.1 * n.at(x, y)
        k = tone * (0.65 + 0.35 * fy)
        if fx < 0.06:
            k *= 0.6
        return [k, k * 0.95, k * 0.95]
    return picture(size, size, shade)


# ---- trees --------------------------------------------------------------------------

def bark(size=64):
    n = Noise(size, 8, 141, 3)
    ridge = Noise(size, 16, 142, 2)

    def shade(x, y):
        # ridges run along v, warped by noise
        r = ((x + 10 * n.at(x, y)) % 8) / 8
        k = 0.55 + 0.35 * abs(r - 0.5) * 2 + 0.1 * ridge.at(x, y)
        return [0.42 * k, 0.3 * k, 0.2 * k]
    return picture(size, size, shade)


def leaves(size=128):
    """Clumps of leaves, lit from above, near white in hue so each tree's material tints them."""
    clump = Noise(size, 8, 151, 3)
    leaf = Noise(size, 32, 152, 2)

    def shade(x, y):
        c = clump.at(x, y)
        lf = leaf.at(x, y)
        k = 0.45 + 0.6 * c * (0.6 + 0.5 * lf)
        if lf < 0.3:
            k *= 0.6
        return [k * 0.85, k, k * 0.8]
    return picture(size, size, shade)


# ---- trucks -------------------------------------------------------------------------

def paint(size=128):
    """Painted steel panels (near white; the truck's material colours them): panel
    joints every half metre, a row of rivets beside each and a little grime low down.
    The texture spans 2 m a side."""
    n = Noise(size, 8, 161, 3)
    panel = size // 4

    def shade(x, y):
        k = 0.9 + 0.06 * n.at(x, y)
        px, py = x % panel, y % panel
        if px == 0 or py == 0:
            k *= 0.45
        elif px == 1 or py == 1:
            k *= 1.06
        elif py == 4 and px % 6 == 3:
            k *= 0.7
        grime = _smooth(0.6, 1.0, (y % panel) / panel) * 0.1 * n.at(x + 37, y)
        k -= grime
        return [k, k, k]
    return picture(size, size, shade)


def decal(size=128):
    """The company's side stripe: two bands and a chevron (white paint, so the
    material colours it)."""
    def shade(x, y):
        v = (y + 0.5) / size
        u = (x + 0.5) / size
        c = [0.93, 0.93, 0.93]
        if 0.55 <= v <= 0.62 or 0.66 <= v <= 0.69:
            c = [0.18, 0.18, 0.2]
        d = abs(((u * 4) % 1.0) - 0.5)
        if 0.2 <= v <= 0.45 and abs((v - 0.2) - d * 0.5) < 0.04:
            c = [0.18, 0.18, 0.2]
        return c
    return picture(size, size, shade)


def tyre(size=64):
    """Rubber: the wheel's cylinder wraps it round its tread and puts it on both
    faces, where a raised bead rings the rim."""
    n = Noise(size, 16, 171, 2)

    def shade(x, y):
        u, v = (x + 0.5) / size - 0.5, (y + 0.5) / size - 0.5
        r = (u * u + v * v) ** 0.5
        k = 0.09 + 0.04 * n.at(x, y)
        if x % 8 < 2:
            k *= 0.75
        if 0.36 < r < 0.42:
            k *= 1.4
        return [k, k, k]
    return picture(size, size, shade)


def rim(size=128):
    """A wheel rim's face: a silver disc with five holes round the hub and five bolts."""
    def shade(x, y):
        u, v = (x + 0.5) / size - 0.5, (y + 0.5) / size - 0.5
        r = (u * u + v * v) ** 0.5
        if r > 0.45:
            return [0.45, 0.46, 0.48]
        if r < 0.09:
            return [0.55, 0.56, 0.58]
        for cx, cy in ((0.0, -0.27), (0.257, -0.083), (0.159, 0.218), (-0.159, 0.218), (-0.257, -0.083)):
            if (u - cx) ** 2 + (v - cy) ** 2 < 0.1 ** 2:
                return [0.08, 0.08, 0.09]
        for cx, cy in ((0.0, 0.13), (0.124, 0.04), (0.076, -0.105), (-0.076, -0.105), (-0.124, 0.04)):
            if (u - cx) ** 2 + (v - cy) ** 2 < 0.022 ** 2:
                return [0.35, 0.35, 0.37]
        k = 0.72 + 0.2 * (0.45 - r)
        return [k, k, k * 1.03]
    return picture(size, size, shade)


def glow(size=64):
    """A lamp's glow: white, fading from the middle to nothing at the edge (the
    material's colour tints it)."""
    def shade(x, y):
        u, v = (x + 0.5) / size - 0.5, (y + 0.5) / size - 0.5
        t = _clamp(1 - (u * u + v * v) ** 0.5 / 0.5)
        return [1.0, 1.0, 1.0, t ** 1.5]
    return picture(size, size, shade)


WORLD = {
    "asphalt": asphalt, "road": road, "crossing": crossing, "sidewalk": sidewalk, "kerb": kerb,
    "grass": grass, "dirt": dirt, "gravel": gravel, "snow": snow, "rock": rock, "concrete": concrete,
    "facade_plaster": facade_plaster, "facade_brick": facade_brick, "facade_office": facade_office,
    "facade_shop": facade_shop, "roof": roof, "bark": bark, "leaves": leaves,
}
TRUCK = {"paint": paint, "decal": decal, "tyre": tyre, "rim": rim, "glow": glow}


def outputs():
    files = {}
    for name, make in WORLD.items():
        files[f"data/textures/world/{name}.png"] = make()
    for name, make in TRUCK.items():
        files[f"data/textures/truck/{name}.png"] = make()
    return files
