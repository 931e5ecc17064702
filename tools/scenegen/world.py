"""Pieces of the worlds: ground, roads, buildings, trees, lamps, water, yards,
obstacles, fuel, lights and sky."""

import math
import random

from lib import RENDER, comp, heading, length, mesh, norm, obj, part, solid, sub


def ground(name, size, material, y=0.0):
    """Flat ground: a thick box to drive on, drawn as its top face alone."""
    return obj(name, tag="Land", pos=(0, y - 1, 0), comps=[
        comp("BoxCollider", size=[size, 2, size]), mesh("plane", material, (size, 1, size), (0, 1, 0), shadows=False)]
        if RENDER else [comp("BoxCollider", size=[size, 2, size])])


def road(name, points, width, material="asphalt", lift=0.0):
    """A road ribbon through points (x, y, z); before the renderer has ribbons, a
    strip of flat boxes."""
    if RENDER:
        return obj(name, comps=[comp("RoadRenderer", points=[[round(p[0], 2), round(p[1] + lift, 2), round(p[2], 2)]
                                                              for p in points], width=width, material=material)])
    kids = []
    for i in range(len(points) - 1):
        a, b = points[i], points[i + 1]
        d = (b[0] - a[0], b[2] - a[2])
        L = length(d)
        if L < 0.01:
            continue
        kids.append(part(f"S{i}", "box", material, ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2 + 0.01, (a[2] + b[2]) / 2),
                         (width, 0.02, L + 0.5), rot=(0, heading(d), 0)))
    return obj(name, children=kids)


def building(name, x, z, w, d, h, material, yaw=0.0):
    # The walls' material is a facade texture with the windows, doors and shop fronts.
    kids = [part("Roof", "box", "roof", (0, h / 2 + 0.3, 0), (w + 0.4, 0.6, d + 0.4))]
    return obj(name, pos=(x, h / 2, z), rot=(0, yaw, 0), comps=[
        comp("BoxCollider", size=[w, h, d]), mesh("box", material, (w, h, d))] if RENDER else [
        comp("BoxCollider", size=[w, h, d])], children=kids if RENDER else [])


def tree(name, x, y, z, h, kind="leafy", snow=False):
    if kind == "pine":
        top = "pine_snow" if snow else "pine"
        return obj(name, pos=(x, y, z), children=[
            part("Trunk", "cylinder", "wood", (0, h * 0.15, 0), (0.5, h * 0.3, 0.5)),
            part("Crown", "cone", top, (0, h * 0.6, 0), (h * 0.45, h * 0.8, h * 0.45))])
    return obj(name, pos=(x, y, z), children=[
        part("Trunk", "cylinder", "wood", (0, h * 0.25, 0), (0.45, h * 0.5, 0.45)),
        part("Crown", "lowsphere", "leaves", (0, h * 0.7, 0), (h * 0.55, h * 0.55, h * 0.55))])


def lamp(name, x, y, z, light=False):
    comps = []
    kids = [part("Pole", "cylinder", "metal", (0, 3, 0), (0.2, 6, 0.2)),
            part("Head", "box", "lamp", (0, 6.1, 0), (0.6, 0.25, 0.6))]
    if light and RENDER:
        kids.append(obj("Glow", pos=(0, 5.8, 0), comps=[comp("Light", lightType="point", color=[1, 0.9, 0.7],
                                                              intensity=0.6, range=14, castShadows=False)]))
    return obj(name, pos=(x, y, z), comps=comps, children=kids)


def water(name, x, y, z, w, d):
    """A pond: a trigger volume tagged Water (driving in loses the level)."""
    return obj(name, tag="Water", pos=(x, y, z), comps=[
        comp("BoxCollider", isTrigger=True, size=[w, 3, d], center=[0, -1.2, 0])], children=[
        part("Surface", "box", "water", (0, -0.15, 0), (w, 0.1, d))])


def obstacle(name, x, y, z, yaw=0.0, size=(3.0, 1.1, 0.6)):
    """A road-works barrier: touching it with a truck ends the level."""
    w, h, d = size
    comps = [comp("BoxCollider", size=list(size)), mesh("box", "hurdle", size), comp("HurdleCollider")]
    return obj(name, pos=(x, y + h / 2, z), rot=(0, yaw, 0), comps=comps, children=[
        part("Stripe", "box", "hurdle_stripe", (0, 0.1, 0), (w * 1.01, h * 0.25, d * 1.02))])


def fuel(name, x, y, z, parent=None):
    """A fuel can in parking: the trigger tagged Fuel adds fuel; it hides for 5 s."""
    return obj(name, tag="Fuel", pos=(x, y + 1, z), comps=[
        comp("BoxCollider", isTrigger=True, size=[2.5, 2, 2.5]), comp("FuelTrigger", FuelPoint=f"{parent}/{name}/Can" if parent else f"{name}/Can")],
        children=[obj("Can", children=[part("Body", "box", "fuel", (0, 0, 0), (0.8, 1.1, 0.5)),
                                       part("Cap", "cylinder", "metal", (0.2, 0.65, 0), (0.2, 0.2, 0.2))])])


def lights_and_sky(ambient, top, horizon, fog, fog_start, fog_end, sun_rot=(50, 35, 0), sun=1.0,
                   ground=(0.27, 0.26, 0.24), clouds=0.45):
    """The sun and the scene's look: ambient light from the sky (ambient) and from
    the ground (ground), the sky's colours and cloud cover, the fog."""
    if not RENDER:
        return []
    return [obj("Sun", rot=sun_rot, comps=[comp("Light", lightType="directional", color=[1, 0.96, 0.88], intensity=sun)]),
            obj("Sky", comps=[comp("RenderSettings", ambientColor=ambient, ambientGroundColor=list(ground),
                                   skyTopColor=top, skyHorizonColor=horizon, fogColor=fog, fogStart=fog_start,
                                   fogEnd=fog_end, cloudCover=clouds)])]


def scatter(rng, n, area, avoid, min_gap):
    """n points in a square area (x0, z0, x1, z1) away from every avoid(x, z) > 0."""
    out = []
    tries = 0
    while len(out) < n and tries < n * 40:
        tries += 1
        x, z = rng.uniform(area[0], area[2]), rng.uniform(area[1], area[3])
        if avoid(x, z) < min_gap:
            continue
        if any(math.hypot(x - a, z - b) < 6 for a, b in out):
            continue
        out.append((x, z))
    return out
