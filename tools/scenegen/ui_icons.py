"""The menu scene's icons, data/textures/ui/*.png (96 x 96, RGBA; gen.py ui-icons).

Each icon is a stack of flat shapes, sampled 4 x 4 per pixel for smooth edges. The
pictures are committed; run gen.py again after changing a shape.
"""

import math

from common import png

SIZE = 96
SAMPLES = 4


def render(layers):
    """layers: list of (inside(u, v) -> bool, (r, g, b, a)); u, v in [-1, 1], v down."""
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    u = ((x + (sx + 0.5) / SAMPLES) / SIZE) * 2 - 1
                    v = ((y + (sy + 0.5) / SAMPLES) / SIZE) * 2 - 1
                    r = g = b = a = 0.0
                    for inside, (cr, cg, cb, ca) in layers:
                        if inside(u, v):
                            r = cr * ca + r * (1 - ca)
                            g = cg * ca + g * (1 - ca)
                            b = cb * ca + b * (1 - ca)
                            a = ca + a * (1 - ca)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            n = SAMPLES * SAMPLES
            a = acc[3] / n
            if a > 0:
                row += [round(255 * acc[0] / n / a), round(255 * acc[1] / n / a), round(255 * acc[2] / n / a),
                        round(255 * a)]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    return rows


# ---- shapes -------------------------------------------------------------------------

def circle(cx, cy, r):
    return lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda u, v: abs(math.hypot(u - cx, v - cy) - r) <= w


def box(cx, cy, hw, hh, radius=0.0, angle=0.0):
    ca, sa = math.cos(angle), math.sin(angle)

    def inside(u, v):
        x, y = u - cx, v - cy
        x, y = x * ca + y * sa, -x * sa + y * ca
        qx, qy = abs(x) - (hw - radius), abs(y) - (hh - radius)
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) <= radius
    return inside


def polygon(points):
    def inside(u, v):
        c = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > v) != (yj > v) and u < (xj - xi) * (v - yi) / (yj - yi) + xi:
                c = not c
            j = i
        return c
    return inside


def star(cx, cy, r_out, r_in, n=5):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = -math.pi / 2 + i * math.pi / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


def both(a, b):
    return lambda u, v: a(u, v) and b(u, v)


WHITE = (1, 1, 1, 1)
GOLD = (1.0, 0.8, 0.2, 1)
GOLD_DARK = (0.85, 0.6, 0.1, 1)
GREEN = (0.25, 0.7, 0.35, 1)
GREEN_LIGHT = (0.55, 0.88, 0.6, 1)
GREY = (0.45, 0.48, 0.55, 1)
ORANGE = (0.98, 0.62, 0.12, 1)
RED = (0.85, 0.25, 0.22, 1)
DARK = (0.12, 0.14, 0.18, 1)


def steering_icons():
    icons = {}
    for on in (False, True):
        bg = [(circle(0, 0, 0.96), ORANGE if on else GREY)]
        suffix = "_on" if on else ""
        icons["steer_tilt" + suffix] = bg + [
            (box(0, 0.05, 0.3, 0.52, 0.1, angle=0.35), DARK),
            (box(0, 0.05, 0.24, 0.42, 0.05, angle=0.35), WHITE),
            (ring(0, 0.05, 0.78, 0.05), WHITE if on else (1, 1, 1, 0.6)),
        ]
        icons["steer_wheel" + suffix] = bg + [
            (ring(0, 0, 0.62, 0.11), WHITE),
            (circle(0, 0, 0.16), WHITE),
            (box(0, 0.02, 0.58, 0.06), WHITE),
            (box(0, 0.32, 0.06, 0.32), WHITE),
        ]
        icons["steer_buttons" + suffix] = bg + [
            (polygon([(-0.72, 0), (-0.18, -0.42), (-0.18, 0.42)]), WHITE),
            (polygon([(0.72, 0), (0.18, -0.42), (0.18, 0.42)]), WHITE),
        ]
    return icons


def icons():
    out = {
        "gold": [(circle(0, 0, 0.9), GOLD_DARK), (circle(0, 0, 0.74), GOLD), (star(0, 0.02, 0.48, 0.2), GOLD_DARK)],
        "cash": [(box(0, 0, 0.92, 0.56, 0.1), GREEN), (box(0, 0, 0.78, 0.42, 0.06), GREEN_LIGHT),
                 (circle(0, 0, 0.26), GREEN)],
        "rank": [(star(0, 0.05, 0.95, 0.42), ORANGE), (star(0, 0.05, 0.6, 0.26), GOLD)],
        "lock": [(both(ring(0, -0.2, 0.32, 0.09), lambda u, v: v <= -0.2), WHITE),
                 (box(-0.32, -0.06, 0.09, 0.15), WHITE), (box(0.32, -0.06, 0.09, 0.15), WHITE),
                 (box(0, 0.38, 0.6, 0.44, 0.1), WHITE), (circle(0, 0.3, 0.11), DARK), (box(0, 0.45, 0.045, 0.15), DARK)],
        "video": [(box(0, 0, 0.92, 0.66, 0.18), RED),
                  (polygon([(-0.26, -0.36), (-0.26, 0.36), (0.4, 0)]), WHITE)],
        "promo1": [(box(0, 0, 0.95, 0.95, 0.2), (0.2, 0.45, 0.8, 1)), (box(-0.1, 0.1, 0.08, 0.6), WHITE),
                   (box(0.15, -0.45, 0.5, 0.07), WHITE), (box(0.55, -0.1, 0.03, 0.3), WHITE),
                   (box(0.55, 0.25, 0.12, 0.1), GOLD)],
        "promo2": [(box(0, 0, 0.95, 0.95, 0.2), (0.3, 0.6, 0.85, 1)),
                   (polygon([(-0.8, 0.7), (-0.1, -0.5), (0.6, 0.7)]), WHITE),
                   (polygon([(-0.1, -0.5), (0.15, -0.07), (-0.35, -0.07)]), (0.3, 0.6, 0.85, 1)),
                   (box(0.3, -0.4, 0.5, 0.03, angle=-0.3), DARK), (circle(0.55, -0.48, 0.09), RED)],
        "promo3": [(box(0, 0, 0.95, 0.95, 0.2), (0.85, 0.55, 0.1, 1)), (box(0, 0, 0.72, 0.34, 0.08), WHITE),
                   (box(-0.2, -0.08, 0.42, 0.12), (0.3, 0.55, 0.8, 1)), (circle(-0.42, 0.38, 0.14), DARK),
                   (circle(0.42, 0.38, 0.14), DARK)],
        # The parking counters' icons: a car seen from the side (cars in the
        # way) and a warning sign with a crack (hits taken).
        "hud_car": [(box(0, 0.12, 0.9, 0.26, 0.12), (0.35, 0.62, 0.95, 1)),
                    (polygon([(-0.5, -0.14), (-0.28, -0.5), (0.3, -0.5), (0.55, -0.14)]), (0.35, 0.62, 0.95, 1)),
                    (polygon([(-0.36, -0.16), (-0.2, -0.4), (-0.02, -0.4), (-0.02, -0.16)]), DARK),
                    (polygon([(0.06, -0.16), (0.06, -0.4), (0.25, -0.4), (0.4, -0.16)]), DARK),
                    (circle(-0.5, 0.38, 0.22), DARK), (circle(0.5, 0.38, 0.22), DARK),
                    (circle(-0.5, 0.38, 0.09), GREY), (circle(0.5, 0.38, 0.09), GREY)],
        "hud_damage": [(polygon([(0, -0.92), (0.95, 0.78), (-0.95, 0.78)]), GOLD),
                       (polygon([(0, -0.62), (0.68, 0.6), (-0.68, 0.6)]), RED),
                       (polygon([(-0.1, -0.3), (0.1, -0.3), (0.05, 0.18), (-0.05, 0.18)]), WHITE),
                       (circle(0, 0.38, 0.09), WHITE)],
        # The minimap's player marker: an arrow pointing up (the truck's heading),
        # outlined so that it shows on light and dark ground.
        "map_truck": [(polygon([(0, -0.95), (0.72, 0.85), (0, 0.45), (-0.72, 0.85)]), DARK),
                      (polygon([(0, -0.7), (0.5, 0.6), (0, 0.3), (-0.5, 0.6)]), ORANGE)],
    }
    out.update(steering_icons())
    return out


def outputs():
    return {"data/textures/ui/%s.png" % name: png(SIZE, SIZE, render(layers))
            for name, layers in sorted(icons().items())}
