"""The city of the campaign: a 4 x 4 block town with a junkyard, a warehouse and
a crew depot at the ends of stub roads, and its fifteen levels."""

import math

from freeroam import traffic
from levels import Track, brake_zones, build_level, destination, offset_loop, time_limit, waypoints
from lib import obj
from scenes import scene
from town import KERB, N, ROAD, Town, yard
from world import ground, lights_and_sky, obstacle

NAME = "Garbage_Truck_Environmnet_Final_05"

JUNK = (330.0, 120.0)      # finish in front of the junkyard, heading east
WARE = (0.0, -330.0)       # warehouse, heading south
DEPOT = (-330.0, 0.0)      # crew depot, heading west
DEST = {"junk": "World/Junkyard", "ware": "World/Warehouse", "depot": "World/CrewDepot"}


def levels():
    L = []
    # 1 A first drive: three checkpoints to the junkyard.
    L.append(dict(kind="route", path=[N(0, 0), N(1, 0), N(1, 1), N(2, 1), JUNK], cps=[60, 180, 300], dest="junk", start=12,
                  text="Welcome to the city depot! Drive through the checkpoints to the junkyard."))
    # 2 One bin.
    L.append(dict(kind="bin", path=[N(-1, 0), N(0, 0), N(0, 1), N(2, 1), JUNK], stops=[70], dest="junk",
                  text="A bin is waiting on the next street. Stop beside it, let the arm empty it, then drive to the junkyard."))
    # 3 The morning crew.
    L.append(dict(kind="crew", path=[N(-1, -2), N(-1, -1), N(-1, 0), N(-2, 0), DEPOT], stops=[65], dest="depot",
                  goods="SACK_GOODS", text="Pick up the morning crew at the shelter and take them to the crew depot."))
    # 4 Against the clock.
    L.append(dict(kind="route", path=[N(-2, -2), N(0, -2), N(0, 0), N(2, 0), N(2, 1), JUNK],
                  cps=[120, 240, 360, 480], dest="junk",
                  text="The junkyard closes soon. Reach it through the checkpoints before the time runs out."))
    # 5 First race round one block.
    L.append(dict(kind="race", path=[N(0, 0), N(1, 0), N(1, 1), N(0, 1)],
                  text="Race the other drivers round one block. Finish the laps in first place!"))
    # 6 Two bins, timed.
    L.append(dict(kind="bin", path=[N(-2, 1), N(-1, 1), N(-1, 2), N(1, 2), N(1, 1), N(2, 1), JUNK],
                  stops=[60, 200], dest="junk",
                  text="Two bins on the north side. Empty both and reach the junkyard in time."))
    # 7 Cargo to the warehouse.
    L.append(dict(kind="cargo", path=[N(1, 1), N(1, 0), N(0, 0), N(0, -2), WARE], stops=[70], dest="ware",
                  goods="BOX_GOODS",
                  text="Load the recycling crates and deliver them to the warehouse before the time runs out."))
    # 8 Survival round a block with road works.
    L.append(dict(kind="survival", path=[N(-2, -2), N(-1, -2), N(-1, -1), N(-2, -1)], time=60, works=True,
                  text="Road works everywhere! Keep driving round the block for a minute without touching a barrier."))
    # 9 Three bins, timed.
    L.append(dict(kind="bin", path=[N(-1, 2), N(1, 2), N(1, 0), N(2, 0), N(2, 1), JUNK],
                  stops=[60, 250, 430], dest="junk",
                  text="Three bins from the north side to the east. Empty them all and get to the junkyard on time."))
    # 10 Race round three blocks, six corners.
    L.append(dict(kind="race", path=[N(-2, 0), N(0, 0), N(0, 2), N(-1, 2), N(-1, 1), N(-2, 1)],
                  text="A longer race round three blocks of the west side. Six corners a lap: beat the others to the line!"))
    # 11 Two crews, timed.
    L.append(dict(kind="crew", path=[N(1, 2), N(0, 2), N(0, 1), N(-1, 1), N(-1, 0), N(-2, 0), DEPOT],
                  stops=[60, 190], dest="depot", goods="SACK_GOODS",
                  text="Two crews finish their shift. Collect both and bring them to the crew depot in time."))
    # 12 Longer survival.
    L.append(dict(kind="survival", path=[N(1, -2), N(2, -2), N(2, -1), N(1, -1)], time=90, works=True,
                  text="Survive a minute and a half in the road works without a scratch."))
    # 13 Three bins, tight.
    L.append(dict(kind="bin", path=[N(-2, 2), N(-2, 1), N(-1, 1), N(-1, -1), N(1, -1), N(2, -1), N(2, 1), JUNK],
                  stops=[80, 260, 420], dest="junk",
                  text="Rush hour: three bins and a tight clock. Drive clean and fast to the junkyard."))
    # 14 Two cargo stops.
    L.append(dict(kind="cargo", path=[N(-1, 2), N(-1, 1), N(1, 1), N(1, -1), N(0, -1), N(0, -2), WARE],
                  stops=[70, 250], dest="ware", goods="BOX_GOODS",
                  text="Two loads of crates for the warehouse. Pick both up and deliver them before the time is up."))
    # 15 The final race: the longest circuit, down the east side and back up the
    # middle.
    L.append(dict(kind="race", path=[N(0, -2), N(2, -2), N(2, 2), N(1, 2), N(1, -1), N(0, -1)],
                  text="The final race! The longest circuit of the city: the whole east side and back through the "
                       "middle. Beat the best drivers to the line!"))
    return L


def build(level_plans=None):
    town = Town(2, stubs=[(N(2, 1), (JUNK[0] + 30, JUNK[1])), (N(0, -2), (WARE[0], WARE[1] - 30)),
                          (N(-2, 0), (DEPOT[0] - 30, DEPOT[1]))], seed=5, parks=[(-2, 1), (1, -2)])
    lvl_objs, infos, laps = [], [], []
    for i, plan in enumerate(level_plans or levels(), start=1):
        closed = plan["kind"] in ("race", "survival")
        track = Track(plan["path"], radius=11.0, closed=closed)
        s = dict(plan)
        s["track"] = track
        extra = []
        if plan.get("works"):
            extra = road_works(track, plan["path"])
        s["extra"] = extra
        if plan["kind"] == "race":
            laps.append(f"L{i}")
        o, info = build_level(i, s, ROAD, KERB, DEST.get(plan.get("dest")))
        if plan["kind"] not in ("race", "survival"):
            limit, times = time_limit(f"city {i}", i, info["estimate"])
            o["components"][0]["isTimedMission"] = True
            o["components"][0]["time"] = limit
            info["limit"] = limit
        if plan["kind"] == "survival":
            info["limit"] = plan["time"]
        info.update(number=i, end={"junk": "the junkyard", "ware": "the warehouse", "depot": "the crew depot"}.get(
            plan.get("dest")))
        lvl_objs.append(o)
        infos.append(info)
    world = [ground("Ground", 1000, "grass"), town.streets(), town.blocks(), town.lamps(),
             yard("JunkyardYard", JUNK[0] + 30, JUNK[1], 90, "junk"),
             yard("WarehouseYard", WARE[0], WARE[1] - 30, 180, "ware"),
             yard("DepotYard", DEPOT[0] - 30, DEPOT[1], -90, "depot"),
             destination("Junkyard", (JUNK[0], 0, JUNK[1]), 90),
             destination("Warehouse", (WARE[0], 0, WARE[1]), 180),
             destination("CrewDepot", (DEPOT[0], 0, DEPOT[1]), -90)]
    world += lights_and_sky([0.38, 0.4, 0.45], [0.32, 0.52, 0.85], [0.75, 0.83, 0.92], [0.75, 0.8, 0.88], 300, 950,
                            ground=(0.29, 0.28, 0.27))
    # Town cars round the south-west block, on the right-hand lane, clear of the
    # race circuits (a rival stopped after its finish would hold them up).
    ring_lane = Track(offset_loop([N(-2, -2), N(-2, -1), N(-1, -1), N(-1, -2)], 3.5), radius=9.0, closed=True)
    world += [waypoints("TrafficLane", ring_lane, 0, ring_lane.length, loop=True),
              obj("TrafficBrakes", children=brake_zones("Brake", ring_lane, 7, closed=True)),
              *traffic(ring_lane, route="World/TrafficLane", cars=((0.1, "TrafficWhite"), (0.6, "TrafficBlack")))]
    slots = [f"Levels/L{i}" for i in range(1, 16)]
    # The scene's start markers stand at level 1's start.
    first = next(c for c in lvl_objs[0]["children"] if c["name"] == "Start")
    sc = scene("The city of the campaign: a 4 x 4 block town of streets 14 m wide, a junkyard (east), a warehouse "
               "(south) and a crew depot (west), and fifteen levels: checkpoint routes, bin, crew and cargo stops, "
               "timed and survival levels and three lap races. Generated by tools/scenegen.", slots, lvl_objs, world,
               starts=[obj("S0", pos=first["position"]), obj("S1", pos=first["position"], rot=first.get("rotation"))],
               free_starts=[obj("F1", pos=first["position"], rot=first.get("rotation"))], lap_levels=laps)
    return sc, infos


def road_works(track, corners):
    """Barriers on the pavement outside every corner of a survival loop, beyond
    the kerb of the crossing street: close enough to punish a wide line."""
    out = []
    for k, (corner, (a, b, c, rr, a0, da)) in enumerate(sorted(track.arcs.items()), start=1):
        vx, vz = corners[corner]
        dx, dz = vx - c[0], vz - c[1]
        L = math.hypot(dx, dz)
        ox, oz = vx + dx / L * 14, vz + dz / L * 14
        out.append(obstacle(f"Works{k}", ox, 0, oz, yaw=math.degrees(math.atan2(dx, dz)) + 90))
    return out


def scenes():
    doc, infos = build()
    return {NAME: (doc, infos, {})}
