"""The parking ground: a large lot with five start points (and the unused start
0), each leading into its own chain of bays through cone gates that narrow
from chain to chain, fuel cans on the way, a pond, and an intro camera that
hands over the controls after its flight."""

import math

from levels import checkpoint, destination
from lib import RENDER, call, comp, heading, length, mesh, obj, part, right_of, sub
from scenes import scene
from shared import TRUCKS
from world import fuel, lamp, lights_and_sky, water

NAME = "Prado_Parking Environment New"
STARTS = 5
GAP = 42.0


def chain(k):
    """Start position, heading and the bays of chain k (1..5): more bays and
    sharper swerves for higher k."""
    x0, z0 = -220.0 + (k - 1) * 110.0, -130.0
    bays = 3 + (k - 1) // 2
    lat = 5.0 + 1.2 * k
    pts = []
    for j in range(1, bays + 1):
        pts.append((x0 + (lat if j % 2 else -lat), z0 + GAP * j))
    finish = (x0, z0 + GAP * (bays + 1))
    return (x0, z0), pts, finish


def bay(k, j, p, d, nxt, gate_half):
    path = f"ParkingWorld/Chain{k}/Bay{j}"
    yaw = heading(d)
    w, L = 4.2, 10.0
    lines = [part("LineL", "box", "bay_paint", (-w / 2, -1.48, 0), (0.2, 0.03, L)),
             part("LineR", "box", "bay_paint", (w / 2, -1.48, 0), (0.2, 0.03, L)),
             part("LineB", "box", "bay_paint", (0, -1.48, L / 2), (w, 0.03, 0.2))]
    return obj(f"Bay{j}", shown=False, pos=(p[0], 1.5, p[1]), rot=(0, yaw, 0), comps=[
        comp("ParkingPoints", target=f"{path}/Spot", pickMesh=f"{path}/Marker", NextPoint=nxt,
             CurrentCamera=f"{path}/Sign"),
        comp("BoxCollider", isTrigger=True, size=[3, 3, 3])], children=[
        obj("Spot", pos=(0, -1.5, 0)),
        obj("Marker", children=lines + [part("Ring", "ring", "bay_marker", (0, -1.45, 0), (6, 1, 6))]),
        obj("Sign", children=[part("Pole", "cylinder", "metal", (w / 2 + 1.5, 0, L / 2), (0.15, 3, 0.15)),
                              part("Board", "box", "bay_marker", (w / 2 + 1.5, 1.6, L / 2), (1, 1, 0.1))])])


def cone_gate(name, a, b, half):
    """Two cones across the way at the middle of a-b, `half` metres either side:
    their volumes are tagged hurdle (a counted hit costs a damage point)."""
    mx, mz = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
    r = right_of((b[0] - a[0], b[1] - a[1]))
    kids = []
    for side, sname in ((-1, "L"), (1, "R")):
        x, z = mx + r[0] * side * half, mz + r[1] * side * half
        for row in range(3):
            ox, oz = r[0] * side * row * 1.2, r[1] * side * row * 1.2
            kids.append(obj(f"Cone{sname}{row + 1}", tag="hurdle", pos=(x + ox, 0.6, z + oz), comps=[
                comp("BoxCollider", isTrigger=True, size=[0.8, 1.2, 0.8]),
                mesh("cone", "hurdle", (0.7, 1.1, 0.7))] if RENDER else [
                comp("BoxCollider", isTrigger=True, size=[0.8, 1.2, 0.8])], children=[] if RENDER else [
                part("Cone", "cone", "hurdle", (0, 0, 0), (0.7, 1.1, 0.7))]))
    return obj(name, children=kids)


def build():
    chains, levels, infos = [], [], []
    starts = [obj("S0", pos=(0, 0, -200))]
    for k in range(1, STARTS + 1):
        (x0, z0), pts, finish = chain(k)
        gate_half = 5.8 - 0.2 * k
        kids = []
        seq = [(x0, z0 + 12)] + pts + [finish]
        for j, p in enumerate(pts, start=1):
            d = sub(p, seq[j - 1])
            nxt = f"ParkingWorld/Chain{k}/Bay{j + 1}" if j < len(pts) else f"ParkingWorld/Chain{k}/Finish"
            kids.append(bay(k, j, p, d, nxt, gate_half))
            kids.append(cone_gate(f"Gate{j}", seq[j - 1], p, gate_half))
        fd = sub(finish, pts[-1])
        fin = checkpoint(f"ParkingWorld/Chain{k}", "Finish", (finish[0], 0, finish[1]), fd, 10, finish=True,
                         instance=f"ParkingWorld/Chain{k}/Garage")
        fin["shown"] = False
        for c in fin["components"]:
            if c["type"] == "BoxCollider":
                c["enabled"] = True
        kids.append(fin)
        garage = obj("Garage", pos=(finish[0], 0, finish[1]), rot=(0, heading(fd), 0), comps=[
            comp("GoodsBehaviourController",
                 loadItemList=[f"ParkingWorld/Chain{k}/Garage/U{n}" for n in range(1, TRUCKS + 1)],
                 unloadItemList=[f"ParkingWorld/Chain{k}/Garage/U{n}" for n in range(1, TRUCKS + 1)])],
            children=[obj(f"U{n}", template=f"Parked{n}") for n in range(1, TRUCKS + 1)])
        kids.append(garage)
        # A fuel can on the way from the second bay.
        fp = ((pts[1][0] + pts[0][0]) / 2, (pts[1][1] + pts[0][1]) / 2)
        kids.append(fuel("Fuel", fp[0], 0, fp[1], parent=f"ParkingWorld/Chain{k}"))
        # The autopilot's way (a child of the start): a little ahead, a stop in
        # every bay, through the finish.
        way = [((x0, z0 + 12), False)] + [(p, True) for p in pts] + [(finish, False),
                                                                     ((finish[0], finish[1] + 12), False)]
        proof = obj("ProofRoute", comps=[comp("WaypointRoute")], children=[
            obj(f"P{i}", pos=(p[0] - x0, 0, p[1] - z0), comps=[comp("WaypointStop", holdSeconds=1)] if st else None)
            for i, (p, st) in enumerate(way)])
        lane_pts = [(x0, 0.06, z0 - 10)] + [(p[0], 0.06, p[1]) for p in [w for w, _ in way]]
        kids.append(obj("Lane", comps=[comp("RoadRenderer", points=[[round(a, 2) for a in q] for q in lane_pts],
                                            width=12, material="asphalt")]))
        chains.append(obj(f"Chain{k}", children=kids))
        starts.append(obj(f"S{k}", pos=(x0, 0, z0), comps=[
            comp("FreeModeSpawnpoint", parkingpoint=f"ParkingWorld/Chain{k}/Bay1")], children=[proof]))
        levels.append(obj(f"P{k}", shown=False, comps=[
            comp("Level", LastKnownPosition=f"Levels/P{k}/Start", MissionInfo="Park the truck in every bay.")],
            children=[obj("Start", pos=(x0, 0, z0))]))
        infos.append({"name": f"Start {k}", "kind": "parking", "bays": len(pts), "gate": gate_half})
    intro = obj("IntroCam", pos=(0, 38, -215), rot=(28, 0, 0), comps=[
        comp("Camera", fieldOfView=60, depth=3), comp("CutSceneCamera"),
        comp("AnimationEvent", time=0.0, onTime=[call("Game/Rig/MainCamera", "VehicleCamera.SetCameraEnabled", [False])]),
        comp("AnimationEvent", time=3.0, onTime=[call("Game/Rig/MainCamera", "VehicleCamera.SetCameraEnabled", [True]),
                                                  call("ParkingWorld/IntroCam", "CutSceneCamera.CameraEnd")])])
    lot = [part("Lot", "plane", "concrete", (0, 0.02, 0), (620, 1, 420))]
    for i in range(12):
        lot.append(lamp(f"Lamp{i + 1}", -275 + i * 50, 0, 200, light=i % 3 == 0))
    parking_world = obj("ParkingWorld", shown=False, children=[intro] + chains)
    world = [obj("Ground", tag="Land", pos=(0, -1, 0), comps=[comp("BoxCollider", size=[900, 2, 900])] + (
        [mesh("plane", "grass", (900, 1, 900), (0, 1, 0), shadows=False)] if RENDER else [])),
        obj("Lot", children=lot),
        water("Pond", -25, 0.05, 140, 40, 26),
        *lights_and_sky([0.42, 0.42, 0.45], [0.3, 0.5, 0.85], [0.78, 0.84, 0.93], [0.78, 0.82, 0.9], 250, 800,
                        sun_rot=(50, 20, 0))]
    slots = [f"Levels/P{min(k, STARTS)}" for k in range(1, 16)]
    doc = scene("The parking ground: five start points (child 0 of Starts is never drawn), each with its own chain "
                "of bays (ParkingWorld/ChainN: 3 to 5 bays through cone gates that narrow from chain to chain, a "
                "fuel can, a finish in front of a garage), a pond, and the intro camera that hands over the "
                "controls after 3 s. The autopilot's way of chain N is Starts/SN/ProofRoute. Level N is "
                "start N. Generated by tools/scenegen.", slots, levels, world, starts=starts,
                free_starts=[obj("F1", pos=(0, 0, -130))], parking_world=parking_world,
                game_overrides={"Rig/MainCamera": {"VehicleCamera": {"allowFirstPerson": False}}})
    return doc, infos


def scenes():
    doc, infos = build()
    return {NAME: (doc, infos, {})}
