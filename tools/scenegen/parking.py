"""The parking ground: a walled depot yard with five start points (and the unused
start 0), each leading into its own chain of bays, and each chain a manoeuvre
of its own: weaving between parked trucks, threading the gates of a wall,
reversing up to the loading docks, climbing a ramp onto the upper deck, and
turning sharply between walls. Fuel cans lie on the way; town cars drive the
service road round the yard; an intro camera hands over the controls after its
flight."""

import math

from freeroam import traffic
from levels import Track, brake_zones, checkpoint, waypoints
from lib import RENDER, along, call, comp, heading, length, mesh, obj, part, right_of, solid, sub
from scenes import scene
from shared import TRUCKS
from world import fuel, lamp, lights_and_sky

NAME = "Prado_Parking Environment New"
STARTS = 5
GAP = 42.0
DECK = 1.5          # height of the upper deck of chain 4
YARD = (-330.0, -205.0, 330.0, 235.0)  # the depot yard's walls (x0, z0, x1, z1)
SERVICE = [(-305.0, -180.0), (-305.0, 210.0), (305.0, 210.0), (305.0, -180.0)]

MANOEUVRES = {
    1: "Weave between the parked trucks and stop in every bay.",
    2: "Thread the truck through the narrow gates of the wall and stop in every bay.",
    3: "Reverse up to each loading dock: drive past its bay, select reverse with the gear button and back in.",
    4: "Climb the ramp to the upper deck, park in its bays and come down again.",
    5: "Sharp turns between the walls: stop in the bay after every corner.",
}


def chain(k):
    """Start, the way (corner points, the bays among them) and the finish of chain
    k (1, 2, 4, 5: driven forwards), and what stands beside it."""
    x0, z0 = -220.0 + (k - 1) * 110.0, -130.0
    props = []
    if k == 1:
        # A slalom: bays to either side, a parked truck beyond each.
        bays = [(x0 + (6.2 if j % 2 else -6.2), z0 + GAP * j) for j in range(1, 4)]
        way = [(x0, z0)] + bays + [(x0, z0 + GAP * 4)]
        for j, (bx, bz) in enumerate(bays, start=1):
            side = 1 if bx > x0 else -1
            props.append(("truck", (bx + side * 5.6, bz), 0.0))
            props.append(("truck", (x0 - side * 9.0, bz + 14), 0.0))
        gate = 5.6
    elif k == 2:
        # Walls across the way, each with a gate just wider than a truck.
        bays = [(x0 + (1.5 if j % 2 else -1.5), z0 + GAP * j) for j in range(1, 4)]
        way = [(x0, z0)] + bays + [(x0, z0 + GAP * 4)]
        for j in range(1, 4):
            a = way[j - 1]
            b = way[j]
            props.append(("wall", ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2), 3.1))
        gate = 3.1
    elif k == 4:
        # A ramp up to the deck, the bays on it, a ramp down.
        bays = [(x0 + (4.5 if j % 2 else -4.5), z0 + 40 + 30 * j) for j in range(1, 5)]
        way = [(x0, z0)] + [(x0, z0 + 40)] + bays + [(x0, z0 + 40 + 30 * 5), (x0, z0 + 40 + 30 * 5 + 40)]
        props.append(("deck", (x0, z0 + 40 - 25, z0 + 40 + 30 * 5 + 25), None))
        gate = 5.2
    else:
        # A zigzag of right-angled corners between walls, a bay half way along the
        # leg after every corner.
        c = [(x0, z0), (x0, z0 + 30), (x0 - 34, z0 + 30), (x0 - 34, z0 + 80), (x0 + 26, z0 + 80),
             (x0 + 26, z0 + 130), (x0 - 24, z0 + 130), (x0 - 24, z0 + 180), (x0 + 10, z0 + 180),
             (x0 + 10, z0 + 230)]
        way = c
        bays = []
        for i in range(1, len(c) - 1):
            a, b = c[i], c[i + 1]
            d = sub(b, a)
            L = length(d)
            if len(bays) < 5:
                bays.append((a[0] + d[0] / 2, a[1] + d[1] / 2))
        for i in range(1, len(c) - 1):
            props.append(("corner", c[i], (c[i - 1], c[i + 1])))
        gate = 5.8
    return (x0, z0), way, bays, props, gate


REVERSE_BAYS = 3
REVERSE_SPACING = 50.0


def reverse_chain(k, x0, z0):
    """Chain 3, backed into: the bays lie off the aisle with their backs to the
    loading docks. The truck drives up the aisle past a bay's spur, swings out
    across it, stops, selects reverse and backs straight into the bay, then drives
    out forwards and on up the aisle. Returns the start, the bays (position,
    direction of entry), the finish (position, direction), the driven way as
    points (x, z, stop, backwards) and the roads."""
    xa = x0 - 14.0             # the aisle
    bx = x0 + 8.0              # the bays' centres
    turn = x0 - 32.0           # where the truck stands to select reverse
    bay_z = [z0 + 40.0 + REVERSE_SPACING * j for j in range(REVERSE_BAYS)]
    way = []

    def forward(corners, radius):
        t = Track(corners, radius=radius, step=4.0)
        for q in t.points()[1:]:
            way.append((q[0], q[2], False, False))

    for j, bz in enumerate(bay_z):
        if j == 0:
            forward([(xa, z0), (xa, bz - 20.0)], 8.0)
        else:
            # Out of the last bay and up the aisle, turning short of the cones.
            forward([(bx, bay_z[j - 1]), (xa, bay_z[j - 1]), (xa, bz - 20.0)], 8.0)
        forward([(xa, bz - 20.0), (xa, bz), (turn, bz)], 12.0)
        for x in (turn + 10.0, turn + 20.0, turn + 30.0):
            way.append((x, bz, False, True))
        way.append((bx, bz, True, True))
    z_finish = bay_z[-1] + 40.0
    forward([(bx, bay_z[-1]), (xa, bay_z[-1]), (xa, z_finish + 12.0)], 8.0)
    roads = [[(xa, z0 - 10.0), (xa, z_finish + 14.0)]] + [[(turn - 4.0, bz), (bx + 2.0, bz)] for bz in bay_z]
    bays = [((bx, bz), (1.0, 0.0)) for bz in bay_z]
    props = [("dock", (bx + 6.5, bz), 1) for bz in bay_z]
    return (xa, z0), bays, ((xa, z_finish), (0.0, 1.0)), way, roads, props


def route_points(name, way, origin):
    """A route through `way` (x, z, stop, backwards), its points relative to origin."""
    kids = []
    for i, (x, z, stop, back) in enumerate(way):
        comps = ([comp("WaypointStop", holdSeconds=1)] if stop else []) + ([comp("WaypointReverse")] if back else [])
        kids.append(obj(f"P{i}", pos=(round(x - origin[0], 3), 0.0, round(z - origin[1], 3)), comps=comps or None))
    return obj(name, comps=[comp("WaypointRoute", loop=False)], children=kids)


def bay(k, j, p, y, d, nxt):
    path = f"ParkingWorld/Chain{k}/Bay{j}"
    yaw = heading(d)
    w, L = 4.2, 10.0
    lines = [part("LineL", "box", "bay_paint", (-w / 2, -1.48, 0), (0.2, 0.03, L)),
             part("LineR", "box", "bay_paint", (w / 2, -1.48, 0), (0.2, 0.03, L)),
             part("LineB", "box", "bay_paint", (0, -1.48, L / 2), (w, 0.03, 0.2))]
    return obj(f"Bay{j}", shown=False, pos=(p[0], y + 1.5, p[1]), rot=(0, yaw, 0), comps=[
        comp("ParkingPoints", target=f"{path}/Spot", pickMesh=f"{path}/Marker", NextPoint=nxt,
             CurrentCamera=f"{path}/Sign"),
        comp("BoxCollider", isTrigger=True, size=[3, 3, 3])], children=[
        obj("Spot", pos=(0, -1.5, 0)),
        obj("Marker", children=lines + [part("Ring", "ring", "bay_marker", (0, -1.45, 0), (6, 1, 6))]),
        obj("Sign", children=[part("Pole", "cylinder", "metal", (w / 2 + 1.5, 0, L / 2), (0.15, 3, 0.15)),
                              part("Board", "box", "bay_marker", (w / 2 + 1.5, 1.6, L / 2), (1, 1, 0.1))])])


def cone_gate(name, a, b, half, y=0.0, rows=3):
    """Two cones across the way at the middle of a-b, `half` metres either side:
    their volumes are tagged hurdle (a counted hit costs a damage point)."""
    mx, mz = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
    r = right_of((b[0] - a[0], b[1] - a[1]))
    kids = []
    for side, sname in ((-1, "L"), (1, "R")):
        x, z = mx + r[0] * side * half, mz + r[1] * side * half
        for row in range(rows):
            ox, oz = r[0] * side * row * 1.2, r[1] * side * row * 1.2
            kids.append(obj(f"Cone{sname}{row + 1}", tag="hurdle", pos=(x + ox, y + 0.6, z + oz), comps=[
                comp("BoxCollider", isTrigger=True, size=[0.8, 1.2, 0.8]),
                mesh("cone", "hurdle", (0.7, 1.1, 0.7))] if RENDER else [
                comp("BoxCollider", isTrigger=True, size=[0.8, 1.2, 0.8])], children=[] if RENDER else [
                part("Cone", "cone", "hurdle", (0, 0, 0), (0.7, 1.1, 0.7))]))
    return obj(name, children=kids)


def parked_truck(name, x, z, yaw):
    """A parked truck: its look and a solid box the size of it (the template
    ParkedTruck, which the HurdleCreator spawners of chain 1 set out)."""
    return obj(name, pos=(x, 0, z), rot=(0, yaw, 0), children=[
        obj("Look", template="TruckModel3"),
        obj("Body", pos=(0, 1.6, 0), comps=[comp("BoxCollider", size=[2.6, 3.2, 9.0])])])


def gate_wall(name, centre, d, half):
    """A wall across the way with a gate `half` metres either side of its middle."""
    r = right_of(d)
    kids = []
    for side, sname in ((-1, "L"), (1, "R")):
        off = half + 0.5 + 7.0
        x, z = centre[0] + r[0] * side * off, centre[1] + r[1] * side * off
        kids.append(solid(f"Wall{sname}", "box", "concrete", (x, 1.25, z), (14, 2.5, 0.5), rot=(0, heading(d) + 90, 0)))
    return obj(name, children=kids)


def dock(name, x, z, side):
    """A loading dock beside a bay: the platform and the shed behind it."""
    return obj(name, pos=(x, 0, z), children=[
        solid("Platform", "box", "concrete", (side * 1.5, 0.6, 0), (3.0, 1.2, 12.0)),
        part("Shed", "box", "building_grey", (side * 7.5, 3.0, 0), (9.0, 6.0, 14.0)),
        part("Door", "box", "metal", (side * 3.0, 2.4, 0), (0.1, 2.8, 4.0))])


def deck(name, x, z_up, z_down):
    """The upper deck of chain 4: a ramp up, the deck, a ramp down (the ramps are
    6 % slopes)."""
    ramp = DECK / 0.06
    top0, top1 = z_up + ramp, z_down - ramp
    half = 10.0
    verts = [[x - half, 0.02, z_up], [x + half, 0.02, z_up], [x - half, DECK, top0], [x + half, DECK, top0],
             [x - half, DECK, top1], [x + half, DECK, top1], [x - half, 0.02, z_down], [x + half, 0.02, z_down]]
    tris = [0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5, 4, 6, 5, 5, 6, 7]
    comps = [comp("MeshCollider", vertices=verts, triangles=tris)]
    kids = [obj("Surface", tag="Land", comps=comps)]
    mid, span = (top0 + top1) / 2, top1 - top0
    kids.append(solid("Block", "box", "concrete", (x, DECK / 2 - 0.02, mid), (2 * half, DECK, span)))
    kids.append(part("RampUp", "box", "asphalt", (x, DECK / 2, (z_up + top0) / 2), (2 * half, 0.1, ramp + 0.4),
                     rot=(-math.degrees(math.atan2(DECK, ramp)), 0, 0)))
    kids.append(part("RampDown", "box", "asphalt", (x, DECK / 2, (z_down + top1) / 2), (2 * half, 0.1, ramp + 0.4),
                     rot=(math.degrees(math.atan2(DECK, ramp)), 0, 0)))
    for side in (-1, 1):
        kids.append(part(f"Kerb{'L' if side < 0 else 'R'}", "box", "hurdle_stripe", (x + side * (half - 0.2),
                                                                                     DECK + 0.15, mid),
                         (0.4, 0.3, span)))
    return obj(name, children=kids)


def deck_height(k, z, props):
    """The height of the driven surface of chain k at z."""
    for kind, where, _ in props:
        if kind == "deck":
            _, z_up, z_down = where
            ramp = DECK / 0.06
            if z <= z_up or z >= z_down:
                return 0.0
            if z < z_up + ramp:
                return DECK * (z - z_up) / ramp
            if z > z_down - ramp:
                return DECK * (z_down - z) / ramp
            return DECK
    return 0.0


def corner_walls(name, c, prev, nxt):
    """Walls on the outside of a right-angled corner, 8 m from the line."""
    d_in = sub(c, prev)
    d_out = sub(nxt, c)
    a = right_of(d_in)
    # The outside of the turn is away from where the way goes next.
    out_in = (-a[0], -a[1]) if (a[0] * d_out[0] + a[1] * d_out[1]) > 0 else a
    kids = []
    ux, uz = d_in[0] / length(d_in), d_in[1] / length(d_in)
    bx, bz = c[0] + ux * 8.0, c[1] + uz * 8.0
    kids.append(solid("Back", "box", "concrete", (bx - out_in[0] * 0.0, 1.25, bz), (14, 2.5, 0.5),
                      rot=(0, heading(d_in) + 90, 0)))
    sx, sz = c[0] + out_in[0] * 8.0 - ux * 5.0, c[1] + out_in[1] * 8.0 - uz * 5.0
    kids.append(solid("Side", "box", "concrete", (sx, 1.25, sz), (0.5, 2.5, 12), rot=(0, heading(d_in), 0)))
    return obj(name, children=kids)


def chain_track(k, way, props):
    """The driven line of chain k: its way with the right angles of chain 5
    rounded, 12 m on past the finish; the height follows the deck."""
    d = sub(way[-1], way[-2])
    L = length(d)
    track = Track(way + [(way[-1][0] + d[0] / L * 12, way[-1][1] + d[1] / L * 12)],
                  radius=10.0 if k == 5 else 0.3, step=3.0)
    track.profile = lambda s: deck_height(k, along(track.samples, s)[0][1], props)
    return track


def along_s(track, p):
    """The distance along the track of its sample nearest p."""
    i = min(range(len(track.samples)), key=lambda i: dist2(track.samples[i][:2], p))
    # refine on the two segments beside it
    best_s, best_d = track.dist[i], dist2(track.samples[i][:2], p)
    for j in (i - 1, i):
        if 0 <= j < len(track.samples) - 1:
            a, b = track.samples[j][:2], track.samples[j + 1][:2]
            dx, dz = b[0] - a[0], b[1] - a[1]
            L2 = dx * dx + dz * dz
            t = 0.0 if L2 < 1e-12 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dz) / L2))
            q = (a[0] + dx * t, a[1] + dz * t)
            if dist2(q, p) < best_d:
                best_d, best_s = dist2(q, p), track.dist[j] + math.sqrt(L2) * t
    return best_s


def build():
    chains, levels, infos = [], [], []
    starts = [obj("S0", pos=(0, 0, -200))]
    for k in range(1, STARTS + 1):
        kids = []
        if k == 3:
            (x0, z0), bay_at, (pf2, fd), way, roads, props = reverse_chain(k, -220.0 + (k - 1) * 110.0, -130.0)
            gate_half = 3.2
            for j, ((bx, bz), d) in enumerate(bay_at, start=1):
                nxt = f"ParkingWorld/Chain{k}/Bay{j + 1}" if j < len(bay_at) else f"ParkingWorld/Chain{k}/Finish"
                kids.append(bay(k, j, (bx, bz), 0.0, d, nxt))
                # The cones stand across the spur just before the bay: backed through.
                kids.append(cone_gate(f"Gate{j}", (bx - 7.0, bz), (bx - 5.0, bz), gate_half))
            pf = (pf2[0], 0.0, pf2[1])
            f1, f2 = bay_at[0][0], bay_at[1][0]
            fuel_at = (x0, 0.0, (f1[1] + f2[1]) / 2)
            proof = route_points("ProofRoute", way, (x0, z0))
            lanes = [obj(f"Lane{i}" if i else "Lane", comps=[comp(
                "RoadRenderer", points=[[round(q[0], 2), 0.06, round(q[1], 2)] for q in r], width=12 if i == 0 else 10,
                material="asphalt")]) for i, r in enumerate(roads)]
            n_bays = len(bay_at)
        else:
            (x0, z0), way, bays_at, props, gate_half = chain(k)
            track = chain_track(k, way, props)
            s_bays = [along_s(track, b) for b in bays_at]
            s_finish = track.length - 12.0
            for j, s in enumerate(s_bays, start=1):
                p, d = track.pos(s)
                nxt = f"ParkingWorld/Chain{k}/Bay{j + 1}" if j < len(s_bays) else f"ParkingWorld/Chain{k}/Finish"
                kids.append(bay(k, j, (p[0], p[2]), p[1], d, nxt))
                if k != 2:
                    # Chain 5's bays follow their corners closely: its cones stand on the straight.
                    (bx, _, bz), _ = track.pos(max(0.0, s - (10.0 if k == 5 else 20.0)))
                    kids.append(cone_gate(f"Gate{j}", (bx, bz), (p[0], p[2]), gate_half, y=p[1]))
            pf, fd = track.pos(s_finish)
            fuel_at, _ = track.pos((s_bays[0] + s_bays[1]) / 2)
            # The autopilot's way (a child of the start, so its points are relative to
            # it): along the line, a stop in every bay, through the finish.
            proof = waypoints("ProofRoute", track, 12.0, track.length, stops=s_bays)
            for ch in proof["children"]:
                q = ch.get("position", [0, 0, 0])
                ch["position"] = [round(q[0] - x0, 3), q[1], round(q[2] - z0, 3)]
            lane_pts = [(x0, 0.06, z0 - 10)] + [(q[0], q[1] + 0.06, q[2]) for q in track.points()]
            lanes = [obj("Lane", comps=[comp("RoadRenderer", points=[[round(a, 2) for a in q[:3]] for q in lane_pts],
                                              width=12, material="asphalt")])]
            n_bays = len(s_bays)
        for i, (kind, where, extra) in enumerate(props, start=1):
            if kind == "truck":
                # Set out by its spawner when the depot is shown.
                kids.append(obj(f"Parked{i}", pos=(where[0], 0, where[1]), rot=(0, extra, 0),
                                comps=[comp("HurdleCreator", eneyVehicle={"template": "ParkedTruck"})]))
            elif kind == "wall":
                kids.append(gate_wall(f"Wall{i}", where, (0.0, 1.0), extra))
                kids.append(cone_gate(f"Gate{i}", (where[0], where[1] - 1), (where[0], where[1] + 1), extra, rows=1))
            elif kind == "dock":
                kids.append(dock(f"Dock{i}", where[0], where[1], extra))
            elif kind == "deck":
                kids.append(deck("Deck", where[0], where[1], where[2]))
            elif kind == "corner":
                kids.append(corner_walls(f"Corner{i}", where, extra[0], extra[1]))
        fin = checkpoint(f"ParkingWorld/Chain{k}", "Finish", pf, fd, 10, finish=True,
                         instance=f"ParkingWorld/Chain{k}/Garage")
        fin["shown"] = False
        for c in fin["components"]:
            if c["type"] == "BoxCollider":
                c["enabled"] = True
        kids.append(fin)
        garage = obj("Garage", pos=(pf[0] + fd[0] * 16, 0, pf[2] + fd[1] * 16), rot=(0, heading(fd), 0), comps=[
            comp("GoodsBehaviourController",
                 loadItemList=[f"ParkingWorld/Chain{k}/Garage/U{n}" for n in range(1, TRUCKS + 1)],
                 unloadItemList=[f"ParkingWorld/Chain{k}/Garage/U{n}" for n in range(1, TRUCKS + 1)])],
            children=[obj(f"U{n}", template=f"Parked{n}") for n in range(1, TRUCKS + 1)])
        kids.append(garage)
        # A fuel can on the way between the first two bays.
        kids.append(fuel("Fuel", fuel_at[0], fuel_at[1], fuel_at[2], parent=f"ParkingWorld/Chain{k}"))
        kids.extend(lanes)
        chains.append(obj(f"Chain{k}", children=kids))
        starts.append(obj(f"S{k}", pos=(x0, 0, z0), comps=[
            comp("FreeModeSpawnpoint", parkingpoint=f"ParkingWorld/Chain{k}/Bay1")], children=[proof]))
        levels.append(obj(f"P{k}", shown=False, comps=[
            comp("Level", LastKnownPosition=f"Levels/P{k}/Start", MissionInfo=MANOEUVRES[k])],
            children=[obj("Start", pos=(x0, 0, z0))]))
        infos.append({"name": f"Start {k}", "kind": "parking", "bays": n_bays, "gate": gate_half,
                      "manoeuvre": MANOEUVRES[k]})
    intro = obj("IntroCam", pos=(0, 38, -215), rot=(28, 0, 0), comps=[
        comp("Camera", fieldOfView=60, depth=3), comp("CutSceneCamera"),
        comp("AnimationEvent", time=0.0, onTime=[call("Game/Rig/MainCamera", "VehicleCamera.SetCameraEnabled", [False])]),
        comp("AnimationEvent", time=3.0, onTime=[call("Game/Rig/MainCamera", "VehicleCamera.SetCameraEnabled", [True]),
                                                  call("ParkingWorld/IntroCam", "CutSceneCamera.CameraEnd")])])
    lot = [part("Lot", "plane", "concrete", (0, 0.02, 15), (YARD[2] - YARD[0], 1, YARD[3] - YARD[1]))]
    for i in range(12):
        lamp_ = lamp(f"Lamp{i + 1}", -275 + i * 50, 0, 225, light=i % 3 == 0)
        lot.append(lamp_)
    parking_world = obj("ParkingWorld", shown=False, children=[intro] + chains)
    service = Track(SERVICE, radius=10.0, closed=True)
    lane = Track([(x, z) for x, z in offset(SERVICE, 3.5)], radius=8.0, closed=True)
    world = [obj("Ground", tag="Land", pos=(0, -1, 0), comps=[comp("BoxCollider", size=[900, 2, 900])] + (
        [mesh("plane", "grass", (900, 1, 900), (0, 1, 0), shadows=False)] if RENDER else [])),
        obj("Lot", children=lot), yard_walls(),
        obj("ServiceRoad", comps=[comp("RoadRenderer", points=[[round(p[0], 2), 0.05, round(p[2], 2)]
                                                               for p in service.points()], width=12,
                                       material="asphalt")]),
        waypoints("TrafficLane", lane, 0, lane.length, loop=True),
        obj("TrafficBrakes", children=brake_zones("Brake", lane, 7, closed=True)),
        *traffic(lane, route="World/TrafficLane", cars=((0.1, "TrafficWhite"), (0.55, "TrafficBlack"))),
        *lights_and_sky([0.42, 0.42, 0.45], [0.3, 0.5, 0.85], [0.78, 0.84, 0.93], [0.78, 0.82, 0.9], 300, 1000,
                        sun_rot=(50, 20, 0), ground=(0.3, 0.29, 0.27))]
    slots = [f"Levels/P{min(k, STARTS)}" for k in range(1, 16)]
    doc = scene("The parking ground: a walled depot yard with five start points (child 0 of Starts is never drawn), "
                "each with its own chain of bays and a manoeuvre of its own (ParkingWorld/ChainN: the parked trucks' "
                "slalom (set out by HurdleCreator spawners), the wall's narrow gates, the loading docks backed up to, the ramp to the upper deck, the sharp corners "
                "between walls), fuel cans, finishes in front of garages, town cars on the service road round the "
                "yard, and the intro camera that hands over the controls after 3 s. The autopilot's way of chain N "
                "is Starts/SN/ProofRoute. Level N is start N; numbers 6 to 15, which the start draw never gives, "
                "repeat start 5. Generated by tools/scenegen.", slots, levels, world, starts=starts,
                free_starts=[obj("F1", pos=(0, 0, -130))], parking_world=parking_world,
                game_overrides={"Rig/MainCamera": {"VehicleCamera": {"allowFirstPerson": False}}})
    return doc, infos


def offset(corners, off):
    from levels import offset_loop
    return offset_loop(corners, off)


def yard_walls():
    x0, z0, x1, z1 = YARD
    kids = [solid("South", "box", "concrete", ((x0 + x1) / 2, 1.5, z0), (x1 - x0, 3, 0.6)),
            solid("North", "box", "concrete", ((x0 + x1) / 2, 1.5, z1), (x1 - x0, 3, 0.6)),
            solid("West", "box", "concrete", (x0, 1.5, (z0 + z1) / 2), (0.6, 3, z1 - z0)),
            solid("East", "box", "concrete", (x1, 1.5, (z0 + z1) / 2), (0.6, 3, z1 - z0))]
    return obj("YardWalls", children=kids)


def dist2(a, b):
    return (a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2


def scenes():
    doc, infos = build()
    parked = {"note": "A parked truck of the parking depot: its look and a solid box the size of it, set out by "
                      "HurdleCreator spawners. Generated by tools/scenegen.",
              "object": parked_truck("ParkedTruck", 0, 0, 0)}
    return {NAME: (doc, infos, {"ParkedTruck": parked})}
