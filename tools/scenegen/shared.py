"""What every gameplay scene shares: the materials, the truck models and their
cut-scenes, the gameplay template (session, HUD, menus, camera rig) and the
computer-driven cars."""

import copy

from lib import RENDER, call, comp, mesh, obj, part

TRUCKS = 5

# --- materials ----------------------------------------------------------------------
# Textures come from gen.py textures (textures.py). Box-mapped ones repeat every
# `metres` on each face of the mesh as drawn; a facade's bay is 4 m wide and one
# floor (3.5 m) high, counted from the ground.

W = "textures/world/"
T = "textures/truck/"


def box_mapped(texture, metres, color=None):
    m = {"texture": W + texture + ".png", "tiling": [round(1 / metres, 6), round(1 / metres, 6)], "boxMapped": True}
    if color:
        m = {"color": color, **m}
    return m


def facade(texture, color, floors=1):
    return {"color": color, "texture": W + texture + ".png", "tiling": [0.25, round(1 / (3.5 * floors), 6)],
            "boxMapped": True}


def truck_paint(color, texture="paint"):
    """Painted panels, 2 m to a picture."""
    return {"color": color, "texture": T + texture + ".png", "tiling": [0.5, 0.5], "boxMapped": True}


WORLD_MATERIALS = {
    "asphalt": {"texture": W + "road.png"},
    "asphalt_mountain": {"color": [1.0, 0.97, 0.94, 1], "texture": W + "road.png"},
    "road_line": {"color": [0.92, 0.9, 0.8, 1]},
    "sidewalk": box_mapped("sidewalk", 2),
    "grass": box_mapped("grass", 6),
    "grass_summer": box_mapped("grass", 6, [1.1, 1.05, 0.9, 1]),
    "dirt": box_mapped("dirt", 5),
    "gravel": box_mapped("gravel", 3),
    "kerb": box_mapped("kerb", 1),
    "crossing": {"texture": W + "crossing.png"},
    "snow": box_mapped("snow", 8),
    "rock": box_mapped("rock", 4, [1.0, 0.98, 0.96, 1]),
    "rock_dark": box_mapped("rock", 4, [0.72, 0.71, 0.74, 1]),
    "concrete": box_mapped("concrete", 4, [1.05, 1.05, 1.03, 1]),
    "building_brick": facade("facade_brick", [1, 1, 1, 1]),
    "building_cream": facade("facade_shop", [0.95, 0.88, 0.72, 1], floors=2),
    "building_blue": facade("facade_office", [0.85, 0.92, 1.0, 1]),
    "building_grey": facade("facade_plaster", [0.66, 0.67, 0.7, 1]),
    "building_white": facade("facade_plaster", [0.97, 0.96, 0.93, 1]),
    "roof": box_mapped("roof", 3, [0.5, 0.42, 0.42, 1]),
    "window": {"color": [0.35, 0.5, 0.65, 1], "emissive": [0.05, 0.08, 0.12]},
    "wood": box_mapped("bark", 1.5),
    "leaves": box_mapped("leaves", 3, [0.3, 0.55, 0.26, 1]),
    "pine": box_mapped("leaves", 2.5, [0.17, 0.4, 0.25, 1]),
    "pine_snow": box_mapped("leaves", 2.5, [0.85, 0.92, 0.9, 1]),
    "water": {"color": [0.15, 0.35, 0.55, 0.8], "transparent": True},
    "ice": {"color": [0.7, 0.85, 0.95, 0.85], "transparent": True},
    "metal": {"color": [0.55, 0.57, 0.6, 1]},
    "rust": {"color": [0.5, 0.3, 0.18, 1]},
    "fence": {"color": [0.4, 0.42, 0.4, 1]},
    "bin_green": {"color": [0.15, 0.45, 0.2, 1]},
    "bin_blue": {"color": [0.15, 0.3, 0.6, 1]},
    "bin_lid": {"color": [0.12, 0.12, 0.12, 1]},
    "garbage": {"color": [0.35, 0.32, 0.22, 1]},
    "crate": {"color": [0.7, 0.52, 0.3, 1]},
    "checkpoint": {"color": [1.0, 0.75, 0.1, 0.55], "emissive": [0.6, 0.4, 0.0], "transparent": True},
    "checkpoint_green": {"color": [0.2, 1.0, 0.3, 0.55], "emissive": [0.1, 0.6, 0.15], "transparent": True},
    "pick_marker": {"color": [0.1, 0.8, 1.0, 0.6], "emissive": [0.0, 0.45, 0.6], "transparent": True},
    "bay_marker": {"color": [1.0, 1.0, 1.0, 0.7], "emissive": [0.4, 0.4, 0.4], "transparent": True},
    "bay_paint": {"color": [0.95, 0.85, 0.2, 1]},
    "route_marker": {"color": [1.0, 0.3, 0.1, 1], "emissive": [0.8, 0.2, 0.0]},
    "arrow": {"color": [0.2, 1.0, 0.3, 1], "emissive": [0.1, 0.5, 0.1]},
    "hurdle": {"color": [1.0, 0.45, 0.05, 1]},
    "hurdle_stripe": {"color": [0.95, 0.95, 0.95, 1]},
    "hurdle_hit": {"color": [1.0, 0.05, 0.05, 1], "emissive": [0.8, 0.0, 0.0]},
    "fuel": {"color": [0.9, 0.1, 0.1, 1], "emissive": [0.3, 0.0, 0.0]},
    "lamp": {"color": [1.0, 0.95, 0.8, 1], "emissive": [1.0, 0.9, 0.6]},
    "lap_line": {"color": [0.95, 0.95, 0.95, 1]},
    "finish_flag": {"color": [0.1, 0.1, 0.1, 1]},
    "skin": {"color": [0.85, 0.65, 0.5, 1]},
    "vest": {"color": [1.0, 0.55, 0.05, 1], "emissive": [0.2, 0.1, 0.0]},
    "car_red": truck_paint([0.75, 0.1, 0.1, 1]),
    "car_blue": truck_paint([0.1, 0.25, 0.7, 1]),
    "car_yellow": truck_paint([0.9, 0.75, 0.1, 1]),
    "car_white": truck_paint([0.92, 0.92, 0.92, 1]),
    "car_black": truck_paint([0.1, 0.1, 0.12, 1]),
}

TRUCK_PAINT = {
    1: ([0.95, 0.55, 0.1, 1], [0.92, 0.92, 0.9, 1]),
    2: ([0.15, 0.55, 0.25, 1], [0.85, 0.88, 0.85, 1]),
    3: ([0.85, 0.75, 0.1, 1], [0.35, 0.35, 0.38, 1]),
    4: ([0.2, 0.35, 0.65, 1], [0.8, 0.82, 0.85, 1]),
    5: ([0.5, 0.55, 0.3, 1], [0.3, 0.32, 0.25, 1]),
}

TRUCK_MATERIALS = {"tyre": {"texture": T + "tyre.png"},
                   "rim": {"texture": T + "rim.png"},
                   "glass": {"color": [0.2, 0.3, 0.4, 0.7], "transparent": True},
                   "chrome": {"color": [0.8, 0.82, 0.85, 1]},
                   "arm_steel": {"color": [0.4, 0.42, 0.45, 1]},
                   "hydraulic": {"color": [0.75, 0.75, 0.7, 1]},
                   "headlight": {"color": [1.0, 1.0, 0.9, 1], "emissive": [1.0, 1.0, 0.85]},
                   "brake_light": {"color": [1.0, 0.05, 0.05, 1], "emissive": [1.0, 0.0, 0.0]},
                   "tail_light": {"color": [0.5, 0.05, 0.05, 1]},
                   "beacon": {"color": [1.0, 0.6, 0.0, 1], "emissive": [0.9, 0.5, 0.0]},
                   "interior": {"color": [0.15, 0.15, 0.17, 1]},
                   "dashboard": {"color": [0.1, 0.1, 0.1, 1], "emissive": [0.0, 0.1, 0.15]}}
for _n, (_a, _b) in TRUCK_PAINT.items():
    TRUCK_MATERIALS[f"truck{_n}_paint"] = truck_paint(_a)
    TRUCK_MATERIALS[f"truck{_n}_body"] = truck_paint(_b, "decal")


def other_material_names():
    """Names the other material files of data/materials define (the renderer's
    base, the menu's): a name may be defined once only."""
    import glob
    import json
    import os
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "materials")
    names = set()
    for path in glob.glob(os.path.join(here, "*.json")):
        if os.path.basename(path) in ("world.json", "trucks.json"):
            continue
        with open(path, encoding="utf-8") as f:
            names |= set(json.load(f).get("materials", {}))
    return names


def materials_file(note, mats):
    taken = other_material_names()
    return {"note": note, "materials": {k: v for k, v in mats.items() if k not in taken}}


# --- trucks -------------------------------------------------------------------------

def truck_dims(template):
    """Length, width and the parts' heights of a truck template (its colliders)."""
    o = template["object"]
    kids = {c["name"]: c for c in o["children"]}

    def box(name):
        c = kids[name]
        bc = [x for x in c["components"] if x["type"] == "BoxCollider"][0]
        return c["position"], bc["size"]

    wheels = [(c["name"], c["position"], [x for x in c["components"] if x["type"] == "WheelCollider"][0])
              for c in o["children"] if c["name"].startswith("Wheel")]
    return {"chassis": box("Chassis"), "cab": box("Cab"), "body": box("Body"), "wheels": wheels,
            "hood": kids["HoodCamera"]["position"]}


def joint(parameter, at0, at1):
    """A part the cut-scene's animator turns (on the playable truck, which has no
    animator, it keeps its pose)."""
    return comp("AnimatedJoint", parameter=parameter, rotationAt0=list(at0), rotationAt1=list(at1))


def truck_model(n, dims):
    """The look of truck n: cab, garbage body, the top hatch, the loading arm with
    its claw, lights. The parts the arm sequence moves are named TopHatch, MainArm
    and Claw (the claw hangs from the arm)."""
    paint, body_mat = f"truck{n}_paint", f"truck{n}_body"
    (cx, cy, cz), (cw, ch, cl) = dims["cab"]
    (bx, by, bz), (bw, bh, bl) = dims["body"]
    (hx, hy, hz), (hw, hh, hl) = dims["chassis"]
    front = hz + hl / 2
    rear = hz - hl / 2
    kids = [
        part("Frame", "box", "arm_steel", (0, hy - 0.15, hz), (hw * 0.8, 0.35, hl)),
        part("Cab", "box", paint, (cx, cy, cz), (cw, ch, cl)),
        part("CabRoof", "box", paint, (cx, cy + ch / 2 + 0.05, cz - 0.1), (cw * 0.9, 0.12, cl * 0.8)),
        part("Windscreen", "box", "glass", (cx, cy + ch * 0.18, cz + cl / 2 + 0.01), (cw * 0.86, ch * 0.45, 0.06)),
        part("SideWindowL", "box", "glass", (cx - cw / 2 - 0.01, cy + ch * 0.18, cz + cl * 0.12), (0.05, ch * 0.4, cl * 0.5)),
        part("SideWindowR", "box", "glass", (cx + cw / 2 + 0.01, cy + ch * 0.18, cz + cl * 0.12), (0.05, ch * 0.4, cl * 0.5)),
        part("Grille", "box", "chrome", (cx, cy - ch * 0.3, cz + cl / 2 + 0.02), (cw * 0.6, ch * 0.3, 0.05)),
        part("Bumper", "box", "arm_steel", (0, hy - 0.3, front + 0.15), (hw, 0.3, 0.3)),
        part("Body", "box", body_mat, (bx, by, bz), (bw, bh, bl)),
        part("BodyStripe", "box", paint, (bx, by - bh * 0.35, bz), (bw + 0.04, 0.18, bl * 0.98)),
        part("Tailgate", "box", paint, (bx, by, bz - bl / 2 - 0.12), (bw * 0.95, bh * 0.95, 0.25)),
        obj("TopHatch", pos=(bx, by + bh / 2, bz - bl / 2 + 0.2), comps=[joint("TopHatch", (0, 0, 0), (-75, 0, 0))], children=[
            part("Lid", "box", paint, (0, 0.06, bl * 0.22), (bw * 0.7, 0.1, bl * 0.44))]),
        obj("MainArm", pos=(bx + bw / 2 + 0.25, by - bh * 0.2, bz + bl * 0.1),
            comps=[joint("MainArm", (0, 0, -35), (0, 0, 40))], children=[
            part("Boom", "box", "arm_steel", (0, 0.9, 0), (0.25, 1.8, 0.3)),
            part("Ram", "cylinder", "hydraulic", (0, 0.6, -0.3), (0.12, 1.2, 0.12)),
            obj("Claw", pos=(0.45, 1.8, 0), comps=[joint("Claw", (0, 0, 0), (0, 0, -35))], children=[
                part("Jaw", "box", "arm_steel", (0.3, 0, 0), (0.6, 0.15, 0.9)),
                part("FingerF", "box", "arm_steel", (0.55, -0.3, 0.4), (0.1, 0.6, 0.1)),
                part("FingerB", "box", "arm_steel", (0.55, -0.3, -0.4), (0.1, 0.6, 0.1))])]),
        part("HeadlightL", "box", "headlight", (cx - cw * 0.36, cy - ch * 0.3, cz + cl / 2 + 0.03), (0.35, 0.2, 0.05)),
        part("HeadlightR", "box", "headlight", (cx + cw * 0.36, cy - ch * 0.3, cz + cl / 2 + 0.03), (0.35, 0.2, 0.05)),
        part("TailLightL", "box", "tail_light", (-bw * 0.42, hy, rear - 0.02), (0.25, 0.2, 0.05)),
        part("TailLightR", "box", "tail_light", (bw * 0.42, hy, rear - 0.02), (0.25, 0.2, 0.05)),
        obj("BrakeLights", children=[
            part("L", "box", "brake_light", (-bw * 0.42, hy, rear - 0.05), (0.27, 0.22, 0.05)),
            part("R", "box", "brake_light", (bw * 0.42, hy, rear - 0.05), (0.27, 0.22, 0.05))]),
        part("Beacon", "cylinder", "beacon", (cx, cy + ch / 2 + 0.2, cz - cl * 0.3), (0.25, 0.2, 0.25)),
        obj("Interior", shown=False, children=[
            part("Dashboard", "box", "dashboard", (cx, cy - ch * 0.05, cz + cl / 2 - 0.35), (cw * 0.85, 0.3, 0.4)),
            part("Wheel", "cylinder", "interior", (cx - cw * 0.25, cy + 0.05, cz + cl / 2 - 0.6), (0.45, 0.05, 0.45),
                 rot=(60, 0, 0))]),
    ]
    return kids


def wheel_look(radius, width=0.45):
    return [part("Tyre", "cylinder", "tyre", (0, 0, 0), (2 * radius, width, 2 * radius), rot=(0, 0, 90)),
            part("Rim", "cylinder", "rim", (0, 0, 0), (1.2 * radius, width + 0.04, 1.2 * radius), rot=(0, 0, 90))]


def model_template(n, dims):
    """A stand-alone truck model for cut-scenes: the look plus wheels at rest. The
    truck's origin is on the ground, as in the driving template."""
    kids = truck_model(n, dims)
    for name, pos, wc in dims["wheels"]:
        r = wc["radius"]
        kids.append(obj(name, pos=(pos[0], r, pos[2]), children=wheel_look(r)))
    return {"note": f"Truck {n} as a model for the cut-scenes: body, cab, hatch, arm and claw, lights and wheels.",
            "object": obj(f"TruckModel{n}", children=kids)}


def add_truck_lights(look, dims):
    """The lights a driven truck casts: two headlight spots ahead and a red glow at
    the back, brighter while the brake lights show (a second light among them)."""
    if not RENDER:
        return
    (cx, cy, cz), (cw, ch, cl) = dims["cab"]
    (hx, hy, hz), (hw, hh, hl) = dims["chassis"]
    rear = hz - hl / 2
    for side, x in (("L", cx - cw * 0.36), ("R", cx + cw * 0.36)):
        look["children"].append(obj(f"HeadlightBeam{side}", pos=(x, cy - ch * 0.3, cz + cl / 2 + 0.15), rot=(10, 0, 0),
                                    comps=[comp("Light", lightType="spot", color=[1, 0.95, 0.82], intensity=1.6,
                                                range=26, spotAngle=55, castShadows=False)]))
    look["children"].append(obj("TailGlow", pos=(0, hy, rear - 0.4), comps=[
        comp("Light", lightType="point", color=[1, 0.1, 0.05], intensity=0.5, range=4, castShadows=False)]))
    for c in look["children"]:
        if c["name"] == "BrakeLights":
            c.setdefault("children", []).append(obj("Glow", pos=(0, hy, rear - 0.4), comps=[
                comp("Light", lightType="point", color=[1, 0.08, 0.04], intensity=1.4, range=6, castShadows=False)]))


def dress_truck(template, n):
    """Adds the look to a truck template (idempotent: the previous look is replaced)."""
    t = copy.deepcopy(template)
    o = t["object"]
    name = o["name"]
    dims = truck_dims(template)
    o["children"] = [c for c in o["children"] if c["name"] != "Look"]
    for c in o["children"]:
        c["components"] = [x for x in c.get("components", []) if not (x["type"] == "MeshRenderer")]
        # One collider answers to the mission triggers: with the cab and body
        # tagged too, a parking bay would count every entry three times.
        if c["name"] in ("Cab", "Body") and c.get("tag") == "PlayerCollider":
            del c["tag"]
        if c["name"].startswith("Wheel"):
            wc = [x for x in c["components"] if x["type"] == "WheelCollider"][0]
            for m in c.get("children", []):
                if m["name"] == "Model":
                    m["components"] = []
                    m["children"] = wheel_look(wc["radius"])
    look = obj("Look", children=truck_model(n, dims))
    add_truck_lights(look, dims)
    o["children"].append(look)
    # The engine note follows the engine's speed and the throttle; tyres squeal on slip.
    o["children"] = [c for c in o["children"] if c["name"] not in ("EngineSound", "SkidSound")]
    o["children"].append(obj("EngineSound", pos=(0, 1.5, 2.5), comps=[
        comp("AudioSource", clip="engine", loop=True, playOnAwake=False, spatialBlend=1, minDistance=8,
             maxDistance=300)]))
    o["children"].append(obj("SkidSound", comps=[
        comp("AudioSource", clip="skid", loop=True, playOnAwake=False, spatialBlend=1, minDistance=6,
             maxDistance=200)]))
    o["components"] = [x for x in o["components"]
                       if x["type"] not in ("HoodCameraManager", "LightsController", "VehicleSounds")]
    o["components"].append(comp("VehicleSounds", engineSound=f"{name}/EngineSound", skidSound=f"{name}/SkidSound"))
    # Hidden in the cab view: the outside, and the tinted glass right in front of the eye.
    outer = ["Cab", "CabRoof", "Body", "Tailgate", "Beacon", "Windscreen", "SideWindowL", "SideWindowR"]
    o["components"].append(comp("HoodCameraManager", VehicleMain=[f"{name}/Look/{p}" for p in outer],
                                hoodCameraEntities=[f"{name}/Look/Interior"]))
    o["components"].append(comp("LightsController", Lights=[f"{name}/Look/BrakeLights"]))
    return t


def cut_scene_trucks(dims_by_truck):
    """Templates of the cut-scenes of every truck: a garbage loader (bin lifted by
    the arm), a crew loader (workers walk to the truck), a cargo loader (crates on
    the body) and an unloader (the body tipped at the yard)."""
    out = {}
    for n in range(1, TRUCKS + 1):
        dims = dims_by_truck[n]
        (bx, by, bz), (bw, bh, bl) = dims["body"]
        side = bw / 2 + 1.6
        model = f"TruckModel{n}"
        length = dims["chassis"][1][2]
        cam_back = length / 2 + 7
        # Garbage loader: the arm lifts the bin from the right-hand kerb.
        root = f"LoadBin{n}"
        out[root] = {"note": f"Loader cut-scene of truck {n} at a bin stop: the arm lifts the bin and empties it "
                             "through the top hatch; its own camera.",
                     "object": obj(root, shown=False, comps=[
                         comp("GarbageStart", dustbin=f"{root}/AnimBin", tempDustbin=f"{root}/TempBin"),
                         comp("AnimationEvent", time=5.35, onTime=[call(f"{root}/Dust", "GarbageParticles.activeParticles")]),
                         comp("AnimationEvent", time=9.35, onTime=[call(f"{root}/Dust", "GarbageParticles.deactiveParticles")])],
                         children=[
                             obj("Truck", template=model, comps=[comp("Animator", controller="garbage_arm"),
                                                                  comp("GarbageCollector", dustBin=f"{root}/AnimBin")]),
                             bin_model("TempBin", (side, 0, bz + bl * 0.1)),
                             bin_model("AnimBin", (side - 0.8, 0, bz + bl * 0.1), shown=False,
                                       extra=[comp("Animator", enabled=False, controller="bin_lift")]),
                             obj("Dust", pos=(bx, by + bh / 2 + 0.5, bz), comps=[
                                 comp("GarbageParticles", binParticles=f"{root}/Dust/Cloud", tempParticles=f"{root}/Dust/Bits")],
                                 children=[obj("Cloud", shown=False, comps=[comp("ParticleSystem")]),
                                           obj("Bits", shown=False, comps=[comp("ParticleSystem")])]),
                         ])}
        # Crew loader: two workers walk to the rear step.
        root = f"LoadCrew{n}"
        rear = dims["chassis"][0][2] - length / 2
        out[root] = {"note": f"Loader cut-scene of truck {n} at a crew stop: two workers walk to the rear step.",
                     "object": obj(root, shown=False, children=[
                         obj("Truck", template=model),
                         *worker(root, "Worker1", (side + 2.5, 0, rear + 2), [(side - 0.6, 0, rear - 0.2), (0.7, 0, rear - 0.7)]),
                         *worker(root, "Worker2", (side + 3.5, 0, rear + 4), [(side - 0.2, 0, rear + 0.5), (-0.7, 0, rear - 0.7)]),
                         part("Shelter", "box", "metal", (side + 4.5, 1.2, rear + 3), (0.2, 2.4, 4)),
                         ])}
        # Cargo loader: crates stacked on the body.
        root = f"LoadCargo{n}"
        crates = [part(f"Crate{i}", "box", "crate", (side + 1.5, 0.6 + 1.2 * (i // 2), bz + (i % 2) * 1.4 - 0.7),
                       (1.2, 1.2, 1.2)) for i in range(3)]
        out[root] = {"note": f"Loader cut-scene of truck {n} at a cargo stop: crates beside the truck and on its body.",
                     "object": obj(root, shown=False, children=[
                         obj("Truck", template=model),
                         *crates,
                         part("OnBody1", "box", "crate", (bx - 0.5, by + bh / 2 + 0.6, bz), (1.1, 1.1, 1.1)),
                         part("OnBody2", "box", "crate", (bx + 0.6, by + bh / 2 + 0.6, bz - 1.3), (1.1, 1.1, 1.1)),
                         ])}
        # Unloader: the hatch open, a heap behind the truck; its camera is on with it.
        root = f"Unload{n}"
        out[root] = {"note": f"Unloader cut-scene of truck {n}: the load tipped out behind the truck at the yard; "
                             "its camera is on while it is shown.",
                     "object": obj(root, shown=False, children=[
                         obj("Truck", template=model, rot=(0, 0, 0)),
                         part("Heap", "sphere", "garbage", (0, 0.2, rear - 2.5), (4, 1.6, 3)),
                         part("Heap2", "sphere", "garbage", (1.2, 0.1, rear - 4), (2.5, 1, 2)),
                         obj("Dust", pos=(0, 1, rear - 2.5), comps=[comp("ParticleSystem")]),
                         obj("Cam", pos=(-9, 5, rear - 10), rot=(16, 35, 0),
                             comps=[comp("Camera", fieldOfView=55, depth=1)])])}
        # Parked: the truck in its last bay, seen from above, with a burst of confetti.
        root = f"Parked{n}"
        out[root] = {"note": f"Finish cut-scene of truck {n} in the parking mode: the truck in its bay from above; "
                             "its camera is on while it is shown.",
                     "object": obj(root, shown=False, children=[
                         obj("Truck", template=model),
                         obj("Confetti", pos=(0, 4, 0), comps=[comp("ParticleSystem")]),
                         obj("Cam", pos=(-8, 14, -12), rot=(45, 32, 0),
                             comps=[comp("Camera", fieldOfView=55, depth=1)])])}
    return out


def bin_model(name, pos, shown=None, extra=None, material="bin_green"):
    return obj(name, pos=pos, shown=shown, comps=extra, children=[
        part("Can", "box", material, (0, 0.6, 0), (0.9, 1.2, 0.9)),
        part("Lid", "box", "bin_lid", (0, 1.25, 0), (0.95, 0.1, 0.95))])


def worker(root, name, pos, path):
    """A walking worker of a cut-scene and the marks it walks to, in order."""
    marks = [obj(f"{name}Mark{i + 1}", pos=p) for i, p in enumerate(path)]
    figure = obj(name, pos=pos, comps=[
        comp("PassengersSitting", canISit=True, tt=[f"{root}/{name}Mark{i + 1}" for i in range(len(path))]),
        comp("CharacterMover"), comp("Animator", controller="worker")], children=[
        part("Legs", "box", "car_black", (0, 0.45, 0), (0.4, 0.9, 0.25)),
        part("Vest", "box", "vest", (0, 1.2, 0), (0.5, 0.6, 0.3)),
        part("Head", "sphere", "skin", (0, 1.7, 0), (0.3, 0.3, 0.3))])
    return [figure] + marks


# --- computer-driven cars -----------------------------------------------------------

def car_template(name, paint, note, opponent, speed):
    comps = [comp("RigidBody", mass=1400, drag=0.01, automaticCenterOfMass=False, centerOfMass=[0, 0.35, 0],
                  sleepAllowed=False),
             comp("VehicleController", maxEngineTorque=380, maxSpeed=110, gearRatios=[3.5, 2.2, 1.5, 1.1, 0.9],
                  finalDriveRatio=3.9, minEngineRPM=800, maxEngineRPM=6000, peakTorqueRPM=3500, shiftUpRPM=5200,
                  shiftDownRPM=2500, brakeTorque=2500, handbrakeTorque=4000, maxSteerAngle=34, antiRoll=8000),
             comp("AIDriver", enabled=not opponent, targetSpeed=speed, cornerSpeed=16, reachRadius=5)]
    if opponent:
        comps.append(comp("AIOpponent"))
    tag = "AICarCollider" if opponent else "Traffic"
    wheels = []
    for wn, x, z, steer in (("WheelFL", -0.78, 1.35, True), ("WheelFR", 0.78, 1.35, True),
                            ("WheelRL", -0.78, -1.3, False), ("WheelRR", 0.78, -1.3, False)):
        wheels.append(obj(wn, pos=(x, 0.45, z), comps=[
            comp("WheelCollider", radius=0.34, suspensionDistance=0.2, steer=steer, power=not steer,
                 handbrake=not steer, visual=f"{name}/{wn}/Model", forwardGrip=1.1, sidewaysGrip=1.1)],
            children=[obj("Model", children=wheel_look(0.34, 0.25))]))
    return {"note": note, "object": obj(name, comps=comps, children=[
        obj("Body", tag=tag, pos=(0, 0.8, 0), comps=[comp("BoxCollider", size=[1.8, 0.8, 4.2])]),
        part("Shell", "box", paint, (0, 0.8, 0), (1.8, 0.7, 4.2)),
        part("Top", "box", paint, (0, 1.35, -0.3), (1.6, 0.5, 2.2)),
        part("Glass", "box", "glass", (0, 1.35, 0.82), (1.5, 0.42, 0.05)),
        part("LampL", "box", "headlight", (-0.6, 0.85, 2.11), (0.3, 0.15, 0.04)),
        part("LampR", "box", "headlight", (0.6, 0.85, 2.11), (0.3, 0.15, 0.04)),
        *wheels])}


CAR_TEMPLATES = {
    "RivalRed": ("car_red", "A rival of the lap races: a quick pick-up, its driver off until the race starts.", True, 35),
    "RivalBlue": ("car_blue", "A rival of the lap races: a quick pick-up, its driver off until the race starts.", True, 31),
    "RivalYellow": ("car_yellow", "A rival of the lap races: a quick pick-up, its driver off until the race starts.", True, 27),
    "TrafficWhite": ("car_white", "A town car of the traffic, driving its route from the start.", False, 28),
    "TrafficBlack": ("car_black", "A town car of the traffic, driving its route from the start.", False, 28),
}


def car_templates():
    return {n: car_template(n, *v) for n, v in CAR_TEMPLATES.items()}


# --- the gameplay template ----------------------------------------------------------

def ui(name, anchor_min, anchor_max, off_min, off_max):
    if not RENDER:
        return []
    return [comp("UILayout", anchorMin=list(anchor_min), anchorMax=list(anchor_max), offsetMin=list(off_min),
                 offsetMax=list(off_max))]


def canvas(order=0):
    return [comp("UICanvas", sortOrder=order)] if RENDER else []


def text(name, words, layout, size=28, color=None, shown=None, bold=None, align=None, extra=None):
    t = comp("Text", text=words)
    if RENDER:
        t["fontSize"] = size
        if color:
            t["color"] = color
        if bold:
            t["bold"] = True
        if align:
            t["align"] = align
    return obj(name, shown=shown, comps=(ui(name, *layout) if layout else []) + [t] + (extra or []))


def image(name, layout, color=None, shown=None, fill=None, method=None, children=None, extra=None, sprite=None):
    i = comp("Image", color=color, fillAmount=fill, sprite=sprite)
    if RENDER and method:
        i["fillMethod"] = method
    return obj(name, shown=shown, comps=(ui(name, *layout) if layout else []) + [i] + (extra or []), children=children)


def button(name, layout, label, onclick, color=(0.12, 0.45, 0.85, 0.95), shown=None, size=26):
    return obj(name, shown=shown, comps=ui(name, *layout) + [comp("Image", color=list(color)),
                                                              comp("Button", onClick=onclick)],
               children=[text("Label", label, None, size=size, bold=True)])


def drive_button(name, layout, label):
    return obj(name, comps=ui(name, *layout) + [comp("Image", color=[0.1, 0.1, 0.1, 0.45]), comp("DrivingButton")],
               children=[text("Label", label, None, size=30, bold=True)])


FULL = ([0, 0], [1, 1], [0, 0], [0, 0])


def at(ax, ay, x0, y0, x1, y1):
    return ([ax, ay], [ax, ay], [x0, y0], [x1, y1])


def sensitivity_slider(pause):
    """The pause menu's camera sensitivity slider (the orbit view's drag factor)."""
    path = f"{pause}/Panel/Sensitivity"
    slider = comp("Slider", minValue=0.1, maxValue=3, value=1,
                  onValueChanged=[call(path, "SenstivityController.OnValueChanged")])
    parts = []
    if RENDER:
        slider["fillRect"] = f"{path}/Fill"
        slider["handleRect"] = f"{path}/Handle"
        parts = [obj("Fill", comps=ui("Fill", *FULL) + [comp("Image", color=[0.15, 0.65, 0.25, 1], raycastTarget=False)]),
                 obj("Handle", comps=ui("Handle", *at(0, 0.5, -10, -18, 10, 18)) +
                     [comp("Image", color=[1, 1, 1, 1], raycastTarget=False)])]
    return obj("Sensitivity", comps=ui("Sensitivity", *at(0.5, 0.86, -150, -12, 150, 12)) + [
        comp("Image", color=[0.2, 0.22, 0.28, 0.95]), slider,
        comp("SenstivityController", slr=path, pauseMenuManager=pause)],
        children=parts + [text("Label", "CAMERA SENSITIVITY", at(0.5, 0, -150, -40, 150, -14), size=22)])


def gameplay_template():
    """Session (spawner with the five trucks, start sequence, checkpoint keeper),
    sounds, the camera rig and the whole gameplay interface."""
    G = "Game"
    hud = f"{G}/UI/HUD"
    session = obj("Session", comps=[
        comp("CheckPointController", pickAudioSource=f"{G}/Sounds/PickAudio"),
        comp("PlayerVehicleSpawner", selectableVehicles=[{"template": f"Truck{n}"} for n in range(1, TRUCKS + 1)],
             PlayerFollower=f"{G}/Rig/Follower", PauseMenu=f"{G}/UI/Pause", killedCam=f"{G}/Rig/CrashCam",
             killedMat="hurdle_hit", miniMap=f"{hud}/MiniMap"),
        comp("ReadyToGO", TextArray=[f"{G}/UI/Captions/C{i}" for i in range(4)], blackImage=f"{hud}/Fade",
             rcMobileButton=f"{hud}/Controls", MissionInfo=f"{G}/UI/MissionPanel")])
    sounds = obj("Sounds", children=[
        obj("Pick", shown=False, comps=[comp("AudioSource", clip="sounds/pick.wav", playOnAwake=True)]),
        obj("Throw", shown=False, comps=[comp("AudioSource", clip="sounds/throw.wav", playOnAwake=True)]),
        obj("PickAudio", comps=[comp("AudioSource", clip="sounds/pick.wav", playOnAwake=False)]),
        obj("Crash", comps=[comp("AudioSource", clip="sounds/crash.wav", playOnAwake=False)])])
    rig = obj("Rig", children=[
        obj("MainCamera", tag="MainCamera", pos=(0, 8, -14), comps=[
            comp("Camera", fieldOfView=60, farClip=900), comp("VehicleCamera"), comp("LayerCullingScript")]),
        obj("Follower", comps=[comp("FollowTarget", enabled=False, followRotation=False, offset=[0, 5.4, 0])], children=[
            obj("Helper", comps=[comp("Helper", DistanceToHide=6)], children=[
                part("Arrow", "cone", "arrow", (0, 0, 0.6), (0.8, 1.6, 0.8), rot=(90, 0, 0))]),
            obj("ParkArrow", comps=[comp("DirectionalArrow")], children=[
                part("Arrow", "cone", "arrow", (0, -1.3, 0.6), (0.9, 1.8, 0.9), rot=(90, 0, 0))])]),
        obj("CrashCam", shown=False, comps=[comp("Camera", fieldOfView=55, depth=2),
                                            comp("OrbitCameraMenu", distance=16, autoRotateOn=True)]),
        obj("SkidMarks", comps=[comp("SkidMarks")])])

    controls = obj("Controls", comps=[comp("DrivingControls", gasButton=f"{hud}/Controls/Gas",
                                           brakeButton=f"{hud}/Controls/Brake", leftButton=f"{hud}/Controls/Left",
                                           rightButton=f"{hud}/Controls/Right", steeringWheel=f"{hud}/Controls/Wheel",
                                           handbrakeButton=f"{hud}/Controls/Handbrake",
                                           nitroButton=f"{hud}/Controls/Nitro", gearButton=f"{hud}/Controls/Gear")]
                   + ui("Controls", *FULL), children=[
        drive_button("Gas", at(1, 1, -150, -230, -30, -40), "GAS"),
        drive_button("Brake", at(1, 1, -290, -170, -170, -40), "BRAKE"),
        drive_button("Left", at(0, 1, 30, -170, 150, -40), "<"),
        drive_button("Right", at(0, 1, 170, -170, 290, -40), ">"),
        obj("Wheel", comps=ui("Wheel", *at(0, 1, 30, -250, 250, -30)) + [
            comp("Image", color=[0.1, 0.1, 0.1, 0.45]), comp("SteeringWheelControl")]),
        drive_button("Handbrake", at(1, 1, -430, -130, -310, -40), "HAND"),
        drive_button("Nitro", at(1, 1, -150, -350, -30, -250), "N2O"),
        obj("Gear", comps=ui("Gear", *at(1, 1, -150, -350, -30, -250)) + [
            comp("Image", color=[0.1, 0.1, 0.1, 0.45]),
            comp("Button", onClick=[call(f"{hud}/Controls", "DrivingControls.ToggleGear")])],
            children=[text("Label", "D / R", None, size=26, bold=True)])])
    hud_obj = obj("HUD", comps=canvas(0) + [
        comp("HudMenuManager", gameOverMenu=f"{G}/UI/LevelEnd", wrongWay=f"{hud}/WrongWay",
             LapCompleteGo=f"{hud}/LapBanner",
             parkingProgress=f"{hud}/ParkingProgress", pickProgress=f"{hud}/PickProgress",
             loading=f"{G}/UI/Loading", blackImage=f"{hud}/Fade", fireWorks=f"{hud}/Complete",
             fillImage=f"{hud}/ParkRing", damageCountText=f"{hud}/DamageIcon/Count", DemageCount=f"{hud}/DamageIcon",
             FuelImage=f"{hud}/FuelBg/Fuel", Fuelbg=f"{hud}/FuelBg", CarCount=f"{hud}/CarIcon",
             carCountText=f"{hud}/CarIcon/Count"),
        comp("Timer", timerLabel=f"{hud}/Clock/Time"),
        comp("GarbageInfo", pickGarbageText=f"{hud}/PickHint", throwGarbageText=f"{hud}/ThrowHint"),
        comp("GarbageAmount", garbageAmount=f"{hud}/Garbage/Load", filler=f"{hud}/Garbage/Bar/Fill",
             garbage=f"{hud}/Garbage"),
        comp("DriveReadout", speedText=f"{hud}/Drive/Speed", gearText=f"{hud}/Drive/Gear",
             checkpointText=f"{hud}/Route/Count", checkpoints=f"{hud}/Route")], children=[
        image("Drive", at(0.5, 1, -130, -100, 130, -20), color=[0, 0, 0, 0.45], children=[
            text("Speed", "0 km/h", at(0, 0, 10, 5, 180, 75), size=34, bold=True),
            text("Gear", "D1", at(0, 0, 185, 5, 250, 75), size=30, bold=True, color=[1, 0.85, 0.2, 1])]),
        image("Route", at(0.5, 0, -110, 68, 110, 108), color=[0, 0, 0, 0.45], shown=False, children=[
            text("Label", "CHECKPOINTS", at(0, 0, 6, 0, 150, 40), size=18, bold=True),
            text("Count", "0 / 0", at(0, 0, 150, 0, 216, 40), size=24, bold=True)]),
        image("Clock", at(0.5, 0, -110, 12, 110, 62), color=[0, 0, 0, 0.5], children=[
            text("Time", "00 : 00", None, size=34, bold=True)]),
        text("LapBanner", "LAP COMPLETE", at(0.5, 0.3, -300, -40, 300, 40), size=56, bold=True, shown=False,
             color=[1, 0.85, 0.2, 1]),
        text("WrongWay", "WRONG WAY", at(0.5, 0.4, -300, -40, 300, 40), size=56, bold=True, shown=False,
             color=[1, 0.2, 0.1, 1]),
        text("ParkingProgress", "FINISH!", at(0.5, 0.3, -300, -40, 300, 40), size=56, bold=True, shown=False),
        text("Complete", "MISSION COMPLETE", at(0.5, 0.25, -400, -50, 400, 50), size=64, bold=True, shown=False,
             color=[0.3, 1, 0.4, 1]),
        image("PickProgress", at(0.5, 0.62, -70, -70, 70, 70), color=[0, 0, 0, 0.35], shown=False, children=[
            image("Ring", FULL, color=[0.2, 0.9, 1, 1], fill=0, method="radial", shown=False)]),
        image("ParkRing", at(0.5, 0.62, -70, -70, 70, 70), color=[1, 0.9, 0.2, 1], fill=0, method="radial",
              shown=False),
        image("DamageIcon", at(1, 0, -200, 80, -20, 130), color=[0.6, 0.1, 0.1, 0.8], children=[
            text("Count", "0 / 4", None, size=30, bold=True)]),
        image("FuelBg", at(1, 0, -260, 20, -20, 60), color=[0, 0, 0, 0.55], children=[
            image("Fuel", FULL, color=[1, 0.75, 0.1, 1], fill=1, method="horizontal"),
            text("Label", "FUEL", None, size=22, bold=True)]),
        image("CarIcon", at(1, 0, -200, 140, -20, 190), color=[0.1, 0.3, 0.6, 0.8], children=[
            text("Count", "0", None, size=30, bold=True)]),
        obj("Garbage", shown=False, comps=ui("Garbage", *at(1, 0, -280, 20, -20, 100)), children=[
            text("Title", "TRUCK LOAD", at(0, 0, 0, 0, 260, 30), size=22, bold=True),
            image("Bar", at(0, 0, 0, 34, 260, 60), color=[0, 0, 0, 0.55], children=[
                image("Fill", FULL, color=[0.3, 0.8, 0.2, 1], fill=0, method="horizontal")]),
            text("Load", "0 KG", at(0, 0, 0, 62, 260, 90), size=24)]),
        text("PickHint", "Drive to a bin stop and pick up the garbage", at(0.5, 0.18, -420, -30, 420, 30),
             size=30, shown=False, color=[1, 1, 0.6, 1]),
        text("ThrowHint", "The truck is full: unload it at a junkyard", at(0.5, 0.18, -420, -30, 420, 30),
             size=30, shown=False, color=[1, 0.7, 0.4, 1]),
        obj("MiniMap", comps=ui("MiniMap", *at(0, 0, 20, 180, 220, 380)) + [
            comp("Image", color=[0.1, 0.15, 0.1, 0.6]), comp("Minimap", root=f"{hud}/MiniMap", range=150,
                                                               rotateWithTarget=True)], children=[
            # The map turns with the truck, so the truck is an arrow up at its centre.
            image("Truck", at(0.5, 0.5, -9, -12, 9, 12), color=[1, 1, 1, 1], sprite="textures/ui/map_truck.png")]),
        button("PauseButton", at(1, 0, -80, 200, -20, 260), "II",
               [call(f"{G}/Session", "PlayerVehicleSpawner.PauseGame")], color=(0.1, 0.1, 0.1, 0.6)),
        button("ResetButton", at(1, 0, -150, 200, -90, 260), "R",
               [call(f"{G}/Session", "PlayerVehicleSpawner.ResetCar")], color=(0.1, 0.1, 0.1, 0.6)),
        button("CameraButton", at(1, 0, -220, 200, -160, 260), "CAM",
               [call(f"{G}/Rig/MainCamera", "VehicleCamera.NextView")], color=(0.1, 0.1, 0.1, 0.6), size=20),
        controls,
        image("Fade", FULL, color=[0, 0, 0, 0.55], shown=False, extra=[comp("SelfDecativator", deactiveTime=0.6)]),
    ])
    mission = obj("MissionPanel", shown=False, comps=canvas(5) + [
        comp("MissionStatementController", missionText=[f"{G}/UI/MissionPanel/Panel/Text"])], children=[
        image("Panel", at(0.5, 0.5, -380, -200, 380, 200), color=[0.05, 0.08, 0.12, 0.88], children=[
            text("Title", "MISSION", at(0.5, 0, -300, 20, 300, 80), size=44, bold=True, color=[1, 0.8, 0.2, 1]),
            text("Text", "Mission Statement", at(0.5, 0.5, -330, -90, 330, 70), size=30),
            button("Start", at(0.5, 1, -130, -100, 130, -30), "START",
                   [call(f"{G}/Session", "ReadyToGO.StartGame")], color=(0.15, 0.65, 0.25, 1), size=32)])])
    captions = obj("Captions", comps=canvas(4) if RENDER else [], children=[
        text(f"C{i}", t, at(0.5, 1, -400, -160, 400, -100), size=40, bold=True, shown=False)
        for i, t in enumerate(["", "Get ready", "Steady", "Go!"])])
    L = f"{G}/UI/LevelEnd"
    level_end = obj("LevelEnd", shown=False, comps=canvas(10) + [
        comp("GameOverMenuManager", CompleteUI=f"{L}/Menu/Complete", FailUI=f"{L}/Menu/Fail",
             winImage=f"{L}/Menu/WinImage", loseImage=f"{L}/Menu/LoseImage", goldReward=f"{L}/Menu/Gold/Amount",
             reasonToFail=f"{L}/Menu/Fail/Reason", skipButton=f"{L}/Menu/Skip", SkipUI=f"{L}/SkipDialog",
             RateUsUI=f"{L}/RateUs", GameOverMenu=f"{L}/Menu", ViewAdvertisment=f"{L}/AdCover",
             rcMobileButton=f"{hud}/Controls")], children=[
        image("Menu", FULL, color=[0, 0, 0, 0.6], shown=False, children=[
            image("WinImage", at(0.5, 0.2, -300, -60, 300, 60), color=[0.15, 0.6, 0.2, 0.9], children=[
                text("Label", "LEVEL COMPLETE", None, size=52, bold=True)]),
            image("LoseImage", at(0.5, 0.2, -300, -60, 300, 60), color=[0.7, 0.15, 0.1, 0.9], children=[
                text("Label", "LEVEL FAILED", None, size=52, bold=True)]),
            obj("Complete", shown=False, comps=ui("Complete", *at(0.5, 0.4, -300, -40, 300, 40)), children=[
                text("Label", "Well driven!", None, size=34)]),
            obj("Fail", shown=False, comps=ui("Fail", *at(0.5, 0.4, -300, -40, 300, 40)), children=[
                text("Reason", "CRASHED!", None, size=38, bold=True, color=[1, 0.4, 0.3, 1])]),
            obj("Gold", comps=ui("Gold", *at(0.5, 0.52, -200, -30, 200, 30)), children=[
                text("Caption", "GOLD", at(0, 0.5, 0, -30, 180, 30), size=30, align="left"),
                text("Amount", "0", at(1, 0.5, -200, -30, 0, 30), size=34, bold=True, align="right",
                     color=[1, 0.85, 0.2, 1])]),
            button("Retry", at(0.5, 0.75, -330, -40, -120, 40), "RETRY", [call(L, "GameOverMenuManager.Retry")]),
            button("Continue", at(0.5, 0.75, -105, -40, 105, 40), "MENU", [call(L, "GameOverMenuManager.Continue")]),
            button("Next", at(0.5, 0.75, 120, -40, 330, 40), "NEXT", [call(L, "GameOverMenuManager.NextLevel")],
                   color=(0.15, 0.65, 0.25, 1)),
            button("Skip", at(0.5, 0.88, -150, -30, 150, 30), "SKIP LEVEL (4000)",
                   [call(L, "GameOverMenuManager.skipButtonClick")], shown=False, size=22,
                   color=(0.8, 0.6, 0.1, 1))]),
        image("SkipDialog", at(0.5, 0.5, -300, -130, 300, 130), color=[0.05, 0.08, 0.12, 0.95], shown=False, children=[
            text("Question", "Skip this level for 4000 gold?", at(0.5, 0, -280, 20, 280, 90), size=30),
            button("Yes", at(0.5, 1, -230, -90, -30, -30), "YES", [call(L, "GameOverMenuManager.skipLevelYesClick")]),
            button("No", at(0.5, 1, 30, -90, 230, -30), "NO", [call(L, "GameOverMenuManager.skipLevelNoClick")])]),
        image("RateUs", at(0.5, 0.5, -320, -150, 320, 150), color=[0.05, 0.08, 0.12, 0.95], shown=False, children=[
            text("Question", "Enjoying the game? Rate us!", at(0.5, 0, -300, 20, 300, 90), size=30),
            button("Rate", at(0.5, 1, -300, -90, -110, -30), "RATE", [call(L, "GameOverMenuManager.RateUSURL")]),
            button("Never", at(0.5, 1, -95, -90, 95, -30), "NEVER", [call(L, "GameOverMenuManager.NeverShoRateUS")]),
            button("Later", at(0.5, 1, 110, -90, 300, -30), "LATER", [call(L, "GameOverMenuManager.closeRateUs")])]),
        image("AdCover", FULL, color=[0, 0, 0, 0.85], shown=False, children=[
            text("Label", "Advertisement", None, size=40)])])
    P = f"{G}/UI/Pause"
    pause = obj("Pause", shown=False, comps=canvas(20) + [comp("PauseMenuManager")], children=[
        image("Panel", FULL, color=[0, 0, 0, 0.65], children=[
            text("Title", "PAUSED", at(0.5, 0.25, -300, -50, 300, 50), size=60, bold=True),
            button("Resume", at(0.5, 0.5, -150, -40, 150, 40), "RESUME", [call(P, "PauseMenuManager.Resume")],
                   color=(0.15, 0.65, 0.25, 1)),
            button("Retry", at(0.5, 0.62, -150, -40, 150, 40), "RESTART", [call(P, "PauseMenuManager.Retry")]),
            button("Continue", at(0.5, 0.74, -150, -40, 150, 40), "MAIN MENU", [call(P, "PauseMenuManager.Continue")]),
            sensitivity_slider(P)])])
    loading = obj("Loading", shown=False, comps=canvas(30), children=[
        image("Cover", FULL, color=[0.02, 0.02, 0.03, 1], children=[text("Label", "LOADING...", None, size=44)])])
    ui_root = obj("UI", children=[hud_obj, mission, captions, level_end, pause, loading])
    return {"note": "Everything a gameplay scene shares: the session (truck spawner with the five trucks, start "
                    "sequence, checkpoint keeper), the sounds, the camera rig (chase camera, follower with the "
                    "route and parking arrows, crash camera, skid marks) and the interface (HUD with the driving "
                    "controls, mission panel, captions, level end, pause menu, loading cover).",
            "object": obj(G, children=[session, sounds, rig, ui_root])}
