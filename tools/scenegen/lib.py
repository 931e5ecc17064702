"""Building blocks of the scene generator: objects and components as the scene
format writes them, and the road geometry (polylines with rounded corners,
positions and headings along them)."""

import math

from common import call  # noqa: F401  (the scene modules take it from here)

# The render and UI forms (sizes and offsets of meshes, roads, terrain, lights,
# render settings, canvases and layouts). Scenes carry them once the engine
# registers them.
RENDER = True


def r3(v):
    """A number as written to the files: three decimals, no negative zero."""
    x = round(float(v), 3)
    if x == 0:
        x = 0.0
    if x == int(x) and abs(x) < 1e9:
        return int(x)
    return x


def vec(v):
    return [r3(x) for x in v]


def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, shown=None, tag=None,
        layer=None, template=None, overrides=None, note=None):
    o = {}
    if name is not None:
        o["name"] = name
    if template:
        o["template"] = template
    if tag:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if shown is False:
        o["shown"] = False
    if pos is not None and any(abs(x) > 1e-9 for x in pos):
        o["position"] = vec(pos)
    if rot is not None and any(abs(x) > 1e-9 for x in rot):
        o["rotation"] = vec(rot)
    if scale is not None and any(abs(x - 1) > 1e-9 for x in scale):
        o["scale"] = vec(scale)
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    if overrides:
        o["overrides"] = overrides
    if note:
        o["note"] = note
    return o


def comp(type_, **fields):
    c = {"type": type_}
    for k, v in fields.items():
        if v is None:
            continue
        if isinstance(v, tuple):
            v = list(v)
        if isinstance(v, list) and v and all(isinstance(x, (int, float)) and not isinstance(x, bool) for x in v):
            v = vec(v)
        elif isinstance(v, float):
            v = r3(v)
        c[k] = v
    return c


def mesh(mesh_name, material, size=None, offset=None, shadows=None):
    """A mesh renderer; `size` and `offset` only where the engine has them."""
    c = comp("MeshRenderer", mesh=mesh_name, material=material)
    if RENDER:
        if size is not None and any(abs(x - 1) > 1e-9 for x in size):
            c["size"] = vec(size)
        if offset is not None and any(abs(x) > 1e-9 for x in offset):
            c["offset"] = vec(offset)
        if shadows is False:
            c["castShadows"] = False
    return c


def part(name, mesh_name, material, pos, size, rot=None, shown=None, tag=None, extra=None, children=None):
    """A visual piece: a primitive of the given size at a local position (the size
    on the renderer where the engine has it, else as the object's scale)."""
    if RENDER:
        comps, scale = [mesh(mesh_name, material, size)], None
    else:
        comps, scale = [comp("MeshRenderer", mesh=mesh_name, material=material)], size
    return obj(name, pos=pos, rot=rot, scale=scale, comps=comps + (extra or []), shown=shown, tag=tag,
               children=children)


def solid(name, mesh_name, material, pos, size, rot=None, tag=None, extra=None):
    """A static solid piece (box collider of the same size)."""
    c = [comp("BoxCollider", size=list(size))]
    if extra:
        c += extra
    if RENDER:
        return obj(name, pos=pos, rot=rot, tag=tag, comps=[mesh(mesh_name, material, size)] + c)
    return obj(name, pos=pos, rot=rot, tag=tag, scale=size,
               comps=[comp("MeshRenderer", mesh=mesh_name, material=material), comp("BoxCollider")] + (extra or []))


# --- geometry -------------------------------------------------------------------------

def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def mul(a, s):
    return (a[0] * s, a[1] * s)


def length(a):
    return math.hypot(a[0], a[1])


def norm(a):
    d = length(a)
    return (a[0] / d, a[1] / d) if d > 1e-9 else (0.0, 1.0)


def heading(d):
    """Heading in degrees of a direction (x, z): 0 along +Z, 90 along +X."""
    return math.degrees(math.atan2(d[0], d[1]))


def right_of(d):
    """The unit vector to the right of a direction (x, z) (Y up, Z forward, X right)."""
    n = norm(d)
    return (n[1], -n[0])


def rounded(points, radius, step=6.0, closed=False):
    """Samples a polyline of (x, z) corners with every corner rounded by an arc of
    `radius` (smaller where the legs are short). Returns a list of samples
    (x, z, corner) where corner is the index of the corner an arc sample belongs to
    or -1 on a straight. Samples lie at most `step` metres apart."""
    pts = list(points)
    n = len(pts)
    out = []

    def line(a, b):
        d = length(sub(b, a))
        k = max(1, int(math.ceil(d / step)))
        for i in range(k):
            t = i / k
            out.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, -1))

    corners = range(n) if closed else range(1, n - 1)
    arcs = {}
    for i in corners:
        p, c, q = pts[(i - 1) % n], pts[i], pts[(i + 1) % n]
        u, v = norm(sub(p, c)), norm(sub(q, c))
        cosang = max(-1.0, min(1.0, u[0] * v[0] + u[1] * v[1]))
        ang = math.acos(cosang)  # interior angle
        if ang > math.pi - 1e-3:
            continue
        t = math.tan(ang / 2)
        rr = radius
        cut = rr / t
        limit = 0.45 * min(length(sub(p, c)), length(sub(q, c)))
        if cut > limit:
            cut = limit
            rr = cut * t
        a = add(c, mul(u, cut))
        b = add(c, mul(v, cut))
        bis = norm(add(u, v))
        centre = add(c, mul(bis, rr / math.sin(ang / 2)))
        a0 = math.atan2(a[1] - centre[1], a[0] - centre[0])
        a1 = math.atan2(b[1] - centre[1], b[0] - centre[0])
        da = a1 - a0
        while da > math.pi:
            da -= 2 * math.pi
        while da < -math.pi:
            da += 2 * math.pi
        arcs[i] = (a, b, centre, rr, a0, da)

    seq = list(range(n)) + ([0] if closed else [])
    start = pts[0]
    if closed and 0 in arcs:
        start = arcs[0][1]
    cur = start
    for j in range(1, len(seq)):
        i = seq[j]
        if i in arcs:
            a, b, centre, rr, a0, da = arcs[i]
            line(cur, a)
            k = max(2, int(math.ceil(abs(da) * rr / (step * 0.5))))
            for m in range(k):
                ang = a0 + da * m / k
                out.append((centre[0] + rr * math.cos(ang), centre[1] + rr * math.sin(ang), i))
            cur = b
        else:
            line(cur, pts[i])
            cur = pts[i]
    if not closed:
        out.append((cur[0], cur[1], -1))
    return out, arcs


def along(samples, s):
    """Position (x, z) and direction at distance s along a sampled path."""
    acc = 0.0
    for i in range(len(samples) - 1):
        a, b = samples[i][:2], samples[i + 1][:2]
        d = length(sub(b, a))
        if acc + d >= s and d > 1e-9:
            t = (s - acc) / d
            return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t), norm(sub(b, a))
        acc += d
    a, b = samples[-2][:2], samples[-1][:2]
    return b, norm(sub(b, a))


def path_length(samples):
    return sum(length(sub(samples[i + 1][:2], samples[i][:2])) for i in range(len(samples) - 1))


def thin(samples, min_gap=10.0):
    """Waypoints for a driver: keep arc samples, space straights out."""
    out = [samples[0]]
    for s in samples[1:-1]:
        if s[2] >= 0 or length(sub(s[:2], out[-1][:2])) >= min_gap:
            out.append(s)
    out.append(samples[-1])
    return out
