"""What every gameplay scene shares: the materials, the truck models and their
cut-scenes, the gameplay template (session, HUD, menus, camera rig) and the
computer-driven cars."""

import copy

import skin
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
    "car_green": truck_paint([0.2, 0.45, 0.3, 1]),
    "car_silver": truck_paint([0.62, 0.64, 0.67, 1]),
    # street furniture and dressing (props.py)
    "sign_red": {"color": [0.8, 0.1, 0.1, 1]},
    "sign_blue": {"color": [0.1, 0.3, 0.75, 1]},
    "sign_yellow": {"color": [0.95, 0.75, 0.1, 1]},
    "rail": {"color": [0.72, 0.74, 0.77, 1]},
    "skip_yellow": {"color": [0.85, 0.62, 0.08, 1]},
    "skip_green": {"color": [0.2, 0.42, 0.25, 1]},
    "asphalt_lot": box_mapped("gravel", 3, [0.45, 0.45, 0.47, 1]),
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
                   # The lenses shine brighter than any sunlit paint, so that they read by day
                   # too; each sits in a dark housing (of the interior's material: no draw of
                   # its own) under a faint glow of its colour.
                   "headlight": {"color": [1.0, 1.0, 0.94, 1], "emissive": [1.7, 1.65, 1.45]},
                   "brake_light": {"color": [1.0, 0.05, 0.04, 1], "emissive": [1.8, 0.08, 0.04]},
                   "tail_light": {"color": [0.75, 0.05, 0.04, 1], "emissive": [1.1, 0.05, 0.03]},
                   "headlight_glow": {"color": [1.0, 0.96, 0.82, 0.7], "texture": T + "glow.png",
                                      "transparent": True, "unlit": True},
                   "tail_glow": {"color": [1.0, 0.12, 0.06, 0.5], "texture": T + "glow.png",
                                 "transparent": True, "unlit": True},
                   "brake_glow": {"color": [1.0, 0.1, 0.05, 0.8], "texture": T + "glow.png",
                                  "transparent": True, "unlit": True},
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


def detail(*args, **kw):
    """A small part that casts no shadow (a thin or tiny piece whose shadow would
    not show, kept out of the shadow map's draw)."""
    p = part(*args, **kw)
    p["components"][0]["castShadows"] = False
    return p


def joint(parameter, at0, at1):
    """A part the cut-scene's animator turns (on the playable truck, which has no
    animator, it keeps its pose)."""
    return comp("AnimatedJoint", parameter=parameter, rotationAt0=list(at0), rotationAt1=list(at1))


# How the five trucks differ besides their size and paint: a roof deflector over
# the cab, a light bar or a single beacon, one or two exhaust stacks, side skirts
# between the axles and a guard bar in front of the grille.
TRUCK_STYLE = {
    1: {"deflector": False, "lightbar": False, "stacks": 1, "skirts": False, "bullbar": False},
    2: {"deflector": True, "lightbar": False, "stacks": 1, "skirts": True, "bullbar": False},
    3: {"deflector": False, "lightbar": True, "stacks": 1, "skirts": True, "bullbar": False},
    4: {"deflector": True, "lightbar": True, "stacks": 2, "skirts": True, "bullbar": False},
    5: {"deflector": False, "lightbar": True, "stacks": 2, "skirts": False, "bullbar": True},
}


def truck_model(n, dims):
    """The look of truck n, drawn over its colliders: the cab with its windows,
    mirrors, grille, bumpers and lights; the garbage body with ribs, tailgate and
    top hatch; the loading arm on its bracket on the right side, with its claw;
    frame, tank, mudguards and steps. The parts the arm sequence moves are named
    TopHatch, MainArm and Claw (the claw hangs from the arm). The cab view hides
    CabShell and BodyShell."""
    style = TRUCK_STYLE[n]
    paint, body_mat = f"truck{n}_paint", f"truck{n}_body"
    (cx, cy, cz), (cw, ch, cl) = dims["cab"]
    (bx, by, bz), (bw, bh, bl) = dims["body"]
    (hx, hy, hz), (hw, hh, hl) = dims["chassis"]
    wheels = dims["wheels"]
    r = max(w[2]["radius"] for w in wheels)
    wy = wheels[0][1][1]
    wx = max(abs(w[1][0]) for w in wheels)
    axles = sorted({w[1][2] for w in wheels}, reverse=True)
    front_axle = axles[0]
    front = hz + hl / 2
    rear = hz - hl / 2
    cab_front, cab_back, cab_top = cz + cl / 2, cz - cl / 2, cy + ch / 2
    # The cab sits on the frame over the front wheels.
    cab_low = wy + r + 0.12
    cab_mid = (cab_low + cab_top) / 2
    body_top, body_low = by + bh / 2, by - bh / 2
    frame_y = hy - hh / 2 + 0.35

    cab = [
        part("Cab", "box", paint, (cx, cab_mid, cz), (cw, cab_top - cab_low, cl)),
        part("Roof", "box", paint, (cx, cab_top + 0.05, cz - 0.05), (cw * 0.94, 0.1, cl * 0.9)),
        part("Windscreen", "box", "glass", (cx, cab_top - ch * 0.3, cab_front + 0.01), (cw * 0.88, ch * 0.46, 0.04)),
        detail("WindscreenFrame", "box", "interior", (cx, cab_top - ch * 0.3, cab_front + 0.005),
             (cw * 0.92, ch * 0.5, 0.03)),
        detail("SideWindowL", "box", "glass", (cx - cw / 2 - 0.01, cab_top - ch * 0.3, cz + cl * 0.14),
             (0.04, ch * 0.42, cl * 0.56)),
        detail("SideWindowR", "box", "glass", (cx + cw / 2 + 0.01, cab_top - ch * 0.3, cz + cl * 0.14),
             (0.04, ch * 0.42, cl * 0.56)),
        detail("Grille", "box", "interior", (cx, cab_low + 0.45, cab_front + 0.02), (cw * 0.56, 0.6, 0.04)),
        *[detail(f"Slat{i + 1}", "box", "chrome", (cx, cab_low + 0.3 + 0.25 * i, cab_front + 0.045),
                 (cw * 0.54, 0.06, 0.03)) for i in range(2)],
        detail("Visor", "box", "interior", (cx, cab_top - 0.04, cab_front + 0.12), (cw * 0.9, 0.06, 0.26)),
    ]
    if style["deflector"]:
        cab.append(part("Deflector", "wedge", paint, (cx, cab_top + 0.4, cz - cl * 0.12), (cw * 0.86, 0.6, cl * 0.6),
                        rot=(0, 180, 0)))
    if style["lightbar"]:
        cab.append(part("LightBar", "box", "interior", (cx, cab_top + 0.16, cz + cl * 0.3), (cw * 0.7, 0.1, 0.22)))
        for i, x in enumerate((-0.28, 0.28)):
            cab.append(detail(f"Beacon{i + 1}", "box", "beacon", (cx + x * cw, cab_top + 0.26, cz + cl * 0.3),
                              (cw * 0.22, 0.12, 0.18)))
    else:
        cab.append(part("Beacon", "cylinder", "beacon", (cx, cab_top + 0.2, cz + cl * 0.2), (0.28, 0.22, 0.28)))
    if style["bullbar"]:
        for i, x in enumerate((-0.38, 0.38)):
            cab.append(part(f"BarPost{i + 1}", "cylinder", "chrome", (cx + x * cw, cab_low + 0.3, front + 0.16),
                            (0.1, 1.0, 0.1)))
        cab.append(part("BarTop", "cylinder", "chrome", (cx, cab_low + 0.78, front + 0.16), (0.1, cw * 0.8, 0.1),
                        rot=(0, 0, 90)))
        for i, x in enumerate((-0.15, 0.15)):
            cab.append(part(f"SpotLamp{i + 1}", "cylinder", "headlight", (cx + x * cw, cab_top + 0.14, cz + cl * 0.45),
                            (0.22, 0.1, 0.22), rot=(90, 0, 0)))
    for i, side in enumerate((-1, 1)):
        x = cx + side * (cw / 2 - 0.16)
        cab.append(detail(f"Headlight{'LR'[i]}", "box", "headlight", (x, cab_low + 0.3, cab_front + 0.03), (0.34, 0.2, 0.04)))
        cab.append(detail(f"HeadlightHousing{'LR'[i]}", "box", "interior", (x - side * 0.03, cab_low + 0.3,
                                                                             cab_front + 0.015), (0.4, 0.28, 0.02)))
        cab.append(detail(f"HeadlightGlow{'LR'[i]}", "box", "headlight_glow", (x, cab_low + 0.3, cab_front + 0.075),
                          (0.8, 0.5, 0.01)))
        cab.append(detail(f"Indicator{'LR'[i]}", "box", "beacon", (cx + side * (cw / 2 - 0.05), cab_low + 0.3,
                                                               cab_front + 0.03), (0.1, 0.2, 0.05)))
    # The stacks and the cab's steps stand behind the front wheels.
    for i in range(style["stacks"]):
        side = -1 if i == 0 else 1
        cab.append(part(f"Stack{i + 1}", "cylinder", "chrome", (side * (cw / 2 - 0.12), cab_top - 0.1, cab_back - 0.1),
                        (0.14, ch + 0.3, 0.14)))
    mirrors = []
    for i, side in enumerate((-1, 1)):
        x = cx + side * (cw / 2 + 0.22)
        y = cab_top - ch * 0.38
        z = cab_front - 0.12
        mirrors.append(obj(f"Mirror{'LR'[i]}", pos=(x, y, z), children=[
            detail("Arm", "box", "interior", (-side * 0.12, -0.2, 0), (0.26, 0.05, 0.05)),
            detail("Head", "box", "chrome", (0, 0.04, 0), (0.07, 0.5, 0.24))]))

    ribs = []
    count = max(3, round(bl / 2.0))
    for k in range(count):
        z = bz - bl / 2 + 0.3 + k * (bl - 0.6) / (count - 1)
        for side in (-1, 1):
            if side == 1 and abs(z - (bz + bl * 0.1)) < 0.6:
                continue  # the arm's bracket is there
            ribs.append(detail(f"Rib{k + 1}{'LR'[(side + 1) // 2]}", "box", paint, (bx + side * (bw / 2 + 0.025), by, z),
                             (0.05, bh, 0.1)))
    body = [
        part("Body", "box", body_mat, (bx, by, bz), (bw, bh, bl)),
        part("TopRail", "box", paint, (bx, body_top + 0.04, bz), (bw + 0.06, 0.08, bl)),
        part("LowRail", "box", paint, (bx, body_low + 0.1, bz), (bw + 0.08, 0.2, bl)),
        part("BodyStripe", "box", paint, (bx, by - bh * 0.1, bz), (bw + 0.04, 0.16, bl * 0.98)),
        *ribs,
        part("Tailgate", "box", paint, (bx, by, bz - bl / 2 - 0.05), (bw + 0.06, bh + 0.06, 0.1)),
        part("TailgatePanel", "box", body_mat, (bx, by + 0.05, bz - bl / 2 - 0.11), (bw * 0.8, bh * 0.7, 0.03)),
        part("Hinge", "cylinder", "arm_steel", (bx, body_top - 0.02, bz - bl / 2 - 0.08), (0.12, bw * 0.9, 0.12),
             rot=(0, 0, 90)),
    ]
    body.append(obj("TopHatch", pos=(bx, body_top + 0.08, bz - bl / 2 + 0.2),
                    comps=[joint("TopHatch", (0, 0, 0), (-75, 0, 0))], children=[
                        part("Lid", "box", paint, (0, 0.04, bl * 0.22), (bw * 0.7, 0.08, bl * 0.44))]))
    for i, side in enumerate((-1, 1)):
        body.append(detail(f"RearBeacon{'LR'[i]}", "box", "beacon", (bx + side * (bw / 2 - 0.15), body_top + 0.14,
                                                                  bz - bl / 2 + 0.1), (0.2, 0.14, 0.2)))

    # The arm stands against the right side of the body, its pivot on a bracket
    # bolted to the frame and the body, its boom resting in a cradle at the top.
    arm_z = bz + bl * 0.1
    pivot = (bw / 2 + 0.2, frame_y + 0.55, arm_z)
    arm = [
        part("ArmBracket", "box", "arm_steel", (bw / 2 + 0.1, pivot[1], arm_z), (0.22, 0.7, 0.8)),
        part("ArmPin", "cylinder", "chrome", pivot, (0.2, 0.6, 0.2), rot=(90, 0, 0)),
        part("ArmCradle", "box", "arm_steel", (bw / 2 + 0.12, pivot[1] + 1.45, arm_z), (0.26, 0.16, 0.5)),
        obj("MainArm", pos=pivot, comps=[joint("MainArm", (0, 0, -35), (0, 0, 40))], children=[
            part("Boom", "box", "arm_steel", (0, 0.8, 0), (0.22, 1.7, 0.3)),
            part("Ram", "cylinder", "hydraulic", (0, 0.55, -0.3), (0.12, 1.1, 0.12)),
            obj("Claw", pos=(0.2, 1.65, 0), comps=[joint("Claw", (0, 0, 0), (0, 0, -35))], children=[
                part("Jaw", "box", "arm_steel", (0.25, 0, 0), (0.5, 0.14, 0.8)),
                part("FingerF", "box", "arm_steel", (0.46, -0.26, 0.36), (0.08, 0.52, 0.08)),
                part("FingerB", "box", "arm_steel", (0.46, -0.26, -0.36), (0.08, 0.52, 0.08))])]),
    ]

    under = [
        part("Frame", "box", "interior", (0, frame_y, hz), (hw * 0.7, 0.3, hl - 0.2)),
        part("Bumper", "box", "arm_steel", (0, wy, front - 0.1), (cw + 0.1, 0.36, 0.3)),
        part("Subframe", "box", "interior", (0, (frame_y + body_low) / 2, bz), (hw * 0.8, body_low - frame_y, bl - 0.4)),
        part("FrontApron", "box", paint, (cx, (wy + 0.18 + cab_low) / 2, (cab_front + front_axle + r + 0.1) / 2),
             (cw - 0.02, cab_low - wy - 0.18, cab_front - front_axle - r - 0.1)),
        part("RearBumper", "box", "arm_steel", (0, frame_y, rear + 0.15), (hw, 0.3, 0.3)),
        part("RearStep", "box", "chrome", (0, wy - 0.05, rear + 0.1), (hw * 0.7, 0.06, 0.35)),

    ]
    for i, side in enumerate((-1, 1)):
        x = side * (hw / 2 - 0.25)
        under.append(detail(f"TailLight{'LR'[i]}", "box", "tail_light", (x, frame_y, rear), (0.3, 0.16, 0.04)))
        under.append(detail(f"TailLightHousing{'LR'[i]}", "box", "interior", (x, frame_y, rear + 0.005),
                            (0.38, 0.24, 0.02)))
        under.append(detail(f"TailGlow{'LR'[i]}", "box", "tail_glow", (x, frame_y, rear - 0.05), (0.6, 0.38, 0.01)))
        under.append(detail(f"Step{'LR'[i]}", "box", "arm_steel", (side * (cw / 2 - 0.15), wy + 0.05,
                                                                 front_axle - r - 0.3), (0.4, 0.06, 0.36)))
    # Mudguards over the axles behind the cab; the cab covers the front wheels.
    for k, z in enumerate(axles[1:]):
        for side in (-1, 1):
            under.append(detail(f"Guard{k + 1}{'LR'[(side + 1) // 2]}", "box", "interior",
                              (side * wx, wy + r + 0.1, z), (0.52, 0.06, 2 * r + 0.3)))
    # The tank on the left between the front wheel and the next axle.
    gap_front, gap_back = front_axle - r - 0.75, axles[1] + r + 0.2
    if gap_front - gap_back > 0.8:
        tank_z, tank_l = (gap_front + gap_back) / 2, min(1.4, gap_front - gap_back)
        under.append(part("Tank", "cylinder", "chrome", (-(hw / 2 - 0.3), wy + 0.05, tank_z), (0.55, tank_l, 0.55),
                          rot=(90, 0, 0)))
        under.append(part("Battery", "box", "interior", (hw / 2 - 0.3, wy + 0.05, tank_z), (0.5, 0.5, min(1.0, tank_l))))
    if style["skirts"] and len(axles) > 1:
        z0, z1 = front_axle - r - 0.2, axles[1] + r + 0.2
        if z0 - z1 > 0.5:
            for side in (-1, 1):
                under.append(part(f"Skirt{'LR'[(side + 1) // 2]}", "box", paint, (side * (hw / 2 - 0.02), wy + 0.45,
                                                                                 (z0 + z1) / 2), (0.04, 0.35, z0 - z1)))

    brake = obj("BrakeLights", children=[
        detail(f"{'LR'[i]}", "box", "brake_light", (side * (hw / 2 - 0.25), frame_y, rear - 0.02), (0.32, 0.18, 0.04))
        for i, side in enumerate((-1, 1))] + [
        detail(f"Glow{'LR'[i]}", "box", "brake_glow", (side * (hw / 2 - 0.25), frame_y, rear - 0.06), (0.7, 0.45, 0.01))
        for i, side in enumerate((-1, 1))])
    interior = obj("Interior", shown=False, children=[
        part("Dashboard", "box", "dashboard", (cx, cy - ch * 0.05, cab_front - 0.35), (cw * 0.85, 0.3, 0.4)),
        part("Wheel", "cylinder", "interior", (cx - cw * 0.25, cy + 0.05, cab_front - 0.6), (0.45, 0.05, 0.45),
             rot=(60, 0, 0))])
    return [obj("CabShell", children=cab), *mirrors, obj("BodyShell", children=body), *arm, *under, brake, interior]


def wheel_look(radius, width=0.45):
    """Tyre and rim of a wheel (a cylinder along X)."""
    return [part("Tyre", "cylinder", "tyre", (0, 0, 0), (2 * radius, width, 2 * radius), rot=(0, 0, 90)),
            detail("Rim", "cylinder", "rim", (0, 0, 0), (1.25 * radius, width + 0.04, 1.25 * radius), rot=(0, 0, 90))]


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


def drawn_parts(parent, path, name):
    """The paths of every object with a mesh in the tree `name` under parent."""
    node = next(c for c in parent["children"] if c["name"] == name)
    here = f"{path}/{name}"
    out = [here] if any(x["type"] == "MeshRenderer" for x in node.get("components", [])) else []
    for c in node.get("children", []):
        out += drawn_parts(node, here, c["name"])
    return out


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
    o["children"] = [c for c in o["children"] if c["name"] not in ("EngineSound", "SkidSound", "PullAwaySound")]
    o["children"].append(obj("EngineSound", pos=(0, 1.5, 2.5), comps=[
        comp("AudioSource", clip="engine", loop=True, playOnAwake=False, spatialBlend=1, minDistance=8,
             maxDistance=300)]))
    o["children"].append(obj("SkidSound", comps=[
        comp("AudioSource", clip="skid", loop=True, playOnAwake=False, spatialBlend=1, minDistance=6,
             maxDistance=200)]))
    # The player's autopilot (the proof's) leaves the gear to the gear button, as a
    # player changes it.
    for x in o["components"]:
        if x["type"] == "AIDriver":
            x["selectsGear"] = False
    # Each time the truck is shown (the spawn, the end of a cut-scene) its wheels
    # smoke for a moment with a short squeal: it pulls away.
    o["children"].append(obj("PullAwaySound", comps=[
        comp("AudioSource", clip="skid", loop=False, playOnAwake=False, spatialBlend=1, minDistance=6,
             maxDistance=150)]))
    wheels = [f"{name}/{c['name']}" for c in o["children"] if c["name"].startswith("Wheel")
              and any(x["type"] == "WheelCollider" for x in c.get("components", []))]
    o["components"] = [x for x in o["components"]
                       if x["type"] not in ("HoodCameraManager", "LightsController", "VehicleSounds",
                                            "SmokeIntanition")]
    o["components"].append(comp("VehicleSounds", engineSound=f"{name}/EngineSound", skidSound=f"{name}/SkidSound"))
    o["components"].append(comp("SmokeIntanition", allWheelColliders=wheels, audioSkidMarks=f"{name}/PullAwaySound",
                                wheelSmoke={"template": "WheelSmoke"}))
    # Hidden in the cab view: the outside, and the tinted glass right in front of the eye.
    look = next(c for c in o["children"] if c["name"] == "Look")
    outer = [p for shell in ("CabShell", "BodyShell") for p in drawn_parts(look, f"{name}/Look", shell)]
    o["components"].append(comp("HoodCameraManager", VehicleMain=outer,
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

def car_look(shape, paint, wheels=True):
    """The drawn body of a town car over a 1.8 x 4.2 m footprint, its origin on the
    ground: a saloon, a hatchback or a small van. One glass box shows through the
    roof's sides (the side windows) and another through its ends (windscreen and
    rear window)."""
    r = 0.34
    if shape == "van":
        shell, top, tz = (0.75, 0.7, 4.2), (1.55, 0.9, 3.5), -0.3
    elif shape == "hatch":
        shell, top, tz = (0.72, 0.62, 3.9), (1.25, 0.5, 2.2), -0.35
    else:
        shell, top, tz = (0.72, 0.6, 4.2), (1.24, 0.46, 2.1), -0.2
    sy, sh, sl = shell
    ty, th, tl = top
    body = [part("Shell", "box", paint, (0, sy, (4.2 - sl) / 2), (1.8, sh, sl)),
            part("Top", "box", paint, (0, ty, tz), (1.6 if shape != "van" else 1.76, th, tl)),
            detail("SideGlass", "box", "glass", (0, ty + 0.02, tz + 0.1), (1.66 if shape != "van" else 1.8, th * 0.72,
                                                                        tl * 0.8)),
            detail("EndGlass", "box", "glass", (0, ty + 0.02, tz), (1.44, th * 0.8, tl + 0.06)),
            detail("Lamps", "box", "headlight", (0, sy + 0.08, 2.11), (1.5, 0.13, 0.04)),
            detail("Tails", "box", "tail_light", (0, sy + 0.12, 2.1 - sl - 0.01), (1.5, 0.13, 0.04))]
    if wheels:
        # A parked car: its lamps are off (and two parts fewer).
        body = body[:4]
        # One tyre cylinder across the car per axle: its ends are the wheels.
        for wn, z in (("AxleF", 1.35), ("AxleR", -1.3)):
            body.append(detail(wn, "lowcylinder", "tyre", (0, r, z), (2 * r, 1.78, 2 * r), rot=(0, 0, 90)))
    return body


def car_template(name, paint, note, opponent, speed, shape):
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
        obj("Look", pos=(0, 0.11, 0), children=car_look(shape, paint, wheels=False)),
        *wheels])}


CAR_TEMPLATES = {
    "RivalRed": ("car_red", "A rival of the lap races: a quick pick-up, its driver off until the race starts.", True, 35,
                 "saloon"),
    "RivalBlue": ("car_blue", "A rival of the lap races: a quick pick-up, its driver off until the race starts.", True, 31,
                  "saloon"),
    "RivalYellow": ("car_yellow", "A rival of the lap races: a quick pick-up, its driver off until the race starts.", True,
                    27, "saloon"),
    "TrafficWhite": ("car_white", "A town car of the traffic, driving its route from the start.", False, 28, "hatch"),
    "TrafficBlack": ("car_black", "A town car of the traffic, driving its route from the start.", False, 28, "saloon"),
}


def car_templates():
    out = {n: car_template(n, *v) for n, v in CAR_TEMPLATES.items()}
    out["WheelSmoke"] = {"note": "The smoke a truck's wheel gives off as it pulls away (SmokeIntanition copies one "
                                 "to each wheel). Generated by tools/scenegen.",
                         "object": obj("WheelSmoke", comps=[comp("ParticleSystem")])}
    return out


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


def image(name, layout, color=None, shown=None, fill=None, method=None, children=None, extra=None, sprite=None,
          shape=None, raycast=True):
    i = comp("Image", color=color, fillAmount=fill, sprite=sprite)
    if RENDER and method:
        i["fillMethod"] = method
    if RENDER:
        i.update(skin.shape_fields(shape))
        if not raycast:
            i["raycastTarget"] = False
    return obj(name, shown=shown, comps=(ui(name, *layout) if layout else []) + [i] + (extra or []), children=children)


def fade(duration=skin.SCREEN_FADE, out=False):
    """Fades its object in (or, with out, away) each time it is shown."""
    if not RENDER:
        return []
    return [comp("UIFade", duration=duration, fadeOut=True)] if out else [comp("UIFade", duration=duration)]


def button(name, layout, label, onclick, color=tuple(skin.BLUE), shown=None, size=26, shape=skin.BUTTON_SHAPE):
    i = comp("Image", color=list(color))
    if RENDER:
        i.update(skin.shape_fields(shape))
    return obj(name, shown=shown, comps=ui(name, *layout) + [i, comp("Button", onClick=onclick)],
               children=[text("Label", label, None, size=size, bold=True)])


def drive_button(name, layout, label):
    i = comp("Image", color=skin.CONTROL)
    if RENDER:
        i.update(skin.shape_fields(skin.CONTROL_SHAPE))
    return obj(name, comps=ui(name, *layout) + [i, comp("DrivingButton")],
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
            comp("Image", color=skin.CONTROL, **(skin.shape_fields(skin.ROUND) if RENDER else {})),
            comp("SteeringWheelControl")]),
        drive_button("Handbrake", at(1, 1, -430, -130, -310, -40), "HAND"),
        drive_button("Nitro", at(1, 1, -150, -350, -30, -250), "N2O"),
        obj("Gear", comps=ui("Gear", *at(1, 1, -150, -350, -30, -250)) + [
            comp("Image", color=skin.CONTROL, **(skin.shape_fields(skin.CONTROL_SHAPE) if RENDER else {})),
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
        image("Drive", at(0.5, 1, -130, -100, 130, -20), color=skin.HUD, shape=skin.HUD_SHAPE, children=[
            text("Speed", "0 km/h", at(0, 0, 10, 5, 180, 75), size=34, bold=True),
            text("Gear", "D1", at(0, 0, 185, 5, 250, 75), size=30, bold=True, color=[1, 0.85, 0.2, 1])]),
        image("Route", at(0.5, 0, -110, 68, 110, 108), color=skin.HUD, shape=skin.HUD_SHAPE, shown=False, children=[
            text("Label", "CHECKPOINTS", at(0, 0, 6, 0, 150, 40), size=18, bold=True),
            text("Count", "0 / 0", at(0, 0, 150, 0, 216, 40), size=24, bold=True)]),
        image("Clock", at(0.5, 0, -110, 12, 110, 62), color=skin.HUD, shape=skin.HUD_SHAPE, children=[
            text("Time", "00 : 00", None, size=34, bold=True)]),
        text("LapBanner", "LAP COMPLETE", at(0.5, 0.3, -300, -40, 300, 40), size=56, bold=True, shown=False,
             color=[1, 0.85, 0.2, 1]),
        text("WrongWay", "WRONG WAY", at(0.5, 0.4, -300, -40, 300, 40), size=56, bold=True, shown=False,
             color=[1, 0.2, 0.1, 1]),
        text("ParkingProgress", "FINISH!", at(0.5, 0.3, -300, -40, 300, 40), size=56, bold=True, shown=False),
        text("Complete", "MISSION COMPLETE", at(0.5, 0.25, -400, -50, 400, 50), size=64, bold=True, shown=False,
             color=[0.3, 1, 0.4, 1]),
        image("PickProgress", at(0.5, 0.62, -70, -70, 70, 70), color=[0, 0, 0, 0.35], shape=skin.ROUND, shown=False,
              children=[
            image("Ring", FULL, color=[0.2, 0.9, 1, 1], fill=0, method="radial", shown=False)]),
        image("ParkRing", at(0.5, 0.62, -70, -70, 70, 70), color=[1, 0.9, 0.2, 1], fill=0, method="radial",
              shown=False),
        # The parking counters: an icon beside each figure.
        image("DamageIcon", at(1, 0, -200, 80, -20, 130), color=[0.55, 0.1, 0.1, 0.8], shape=skin.HUD_SHAPE, children=[
            image("Icon", at(0, 0.5, 10, -17, 44, 17), color=skin.WHITE, sprite="textures/ui/hud_damage.png",
                  raycast=False),
            text("Count", "0 / 4", ([0, 0], [1, 1], [44, 0], [0, 0]), size=30, bold=True)]),
        image("FuelBg", at(1, 0, -260, 20, -20, 60), color=skin.HUD, shape=skin.HUD_SHAPE, children=[
            image("Fuel", FULL, color=[1, 0.75, 0.1, 1], fill=1, method="horizontal", shape=skin.HUD_SHAPE[:1] + (0,)),
            text("Label", "FUEL", None, size=22, bold=True)]),
        image("CarIcon", at(1, 0, -200, 140, -20, 190), color=[0.1, 0.3, 0.6, 0.8], shape=skin.HUD_SHAPE, children=[
            image("Icon", at(0, 0.5, 8, -17, 50, 17), color=skin.WHITE, sprite="textures/ui/hud_car.png",
                  raycast=False),
            text("Count", "0", ([0, 0], [1, 1], [44, 0], [0, 0]), size=30, bold=True)]),
        obj("Garbage", shown=False, comps=ui("Garbage", *at(1, 0, -280, 20, -20, 100)), children=[
            text("Title", "TRUCK LOAD", at(0, 0, 0, 0, 260, 30), size=22, bold=True),
            image("Bar", at(0, 0, 0, 34, 260, 60), color=skin.TRACK, shape=skin.BAR_SHAPE, children=[
                image("Fill", FULL, color=[0.3, 0.8, 0.2, 1], fill=0, method="horizontal", shape=skin.BAR_SHAPE)]),
            text("Load", "0 KG", at(0, 0, 0, 62, 260, 90), size=24)]),
        text("PickHint", "Drive to a bin stop and pick up the garbage", at(0.5, 0.18, -420, -30, 420, 30),
             size=30, shown=False, color=[1, 1, 0.6, 1]),
        text("ThrowHint", "The truck is full: unload it at a junkyard", at(0.5, 0.18, -420, -30, 420, 30),
             size=30, shown=False, color=[1, 0.7, 0.4, 1]),
        obj("MiniMap", comps=ui("MiniMap", *at(0, 0, 20, 180, 220, 380)) + [
            comp("Image", color=[0.1, 0.15, 0.1, 0.6], **(skin.shape_fields(skin.HUD_SHAPE) if RENDER else {})),
            comp("Minimap", root=f"{hud}/MiniMap", range=150, rotateWithTarget=True),
            comp("MinimapMarks", miniMap=f"{hud}/MiniMap")], children=[
            # The map turns with the truck, so the truck is an arrow up at its centre.
            image("Truck", at(0.5, 0.5, -9, -12, 9, 12), color=[1, 1, 1, 1], sprite="textures/ui/map_truck.png")]),
        button("PauseButton", at(1, 0, -80, 200, -20, 260), "II",
               [call(f"{G}/Session", "PlayerVehicleSpawner.PauseGame")], color=skin.HUD),
        button("ResetButton", at(1, 0, -150, 200, -90, 260), "R",
               [call(f"{G}/Session", "PlayerVehicleSpawner.ResetCar")], color=skin.HUD),
        button("CameraButton", at(1, 0, -220, 200, -160, 260), "CAM",
               [call(f"{G}/Rig/MainCamera", "VehicleCamera.NextView")], color=skin.HUD, size=20),
        controls,
        image("Fade", FULL, color=[0, 0, 0, 0.55], shown=False, raycast=False,
              extra=[comp("SelfDecativator", deactiveTime=0.6)] + fade(0.6, out=True)),
    ])
    mission = obj("MissionPanel", shown=False, comps=canvas(5) + [
        comp("MissionStatementController", missionText=[f"{G}/UI/MissionPanel/Panel/Text"])], children=[
        image("Panel", at(0.5, 0.5, -380, -200, 380, 200), color=skin.PANEL, shape=skin.PANEL_SHAPE, extra=fade(),
              children=[
            text("Title", "MISSION", at(0.5, 0, -300, 20, 300, 80), size=44, bold=True, color=[1, 0.8, 0.2, 1]),
            text("Text", "Mission Statement", at(0.5, 0.5, -330, -90, 330, 70), size=30),
            button("Start", at(0.5, 1, -130, -100, 130, -30), "START",
                   [call(f"{G}/Session", "ReadyToGO.StartGame")], color=skin.GREEN, size=32)])])
    captions = obj("Captions", comps=canvas(4) if RENDER else [], children=[
        text(f"C{i}", t, at(0.5, 1, -400, -160, 400, -100), size=40, bold=True, shown=False)
        for i, t in enumerate(["", "Get ready", "Steady", "Go!"])])
    L = f"{G}/UI/LevelEnd"
    level_end = obj("LevelEnd", shown=False, comps=canvas(10) + [
        comp("GameOverMenuManager", CompleteUI=f"{L}/Menu/Complete", FailUI=f"{L}/Menu/Fail",
             winImage=f"{L}/Menu/WinImage", loseImage=f"{L}/Menu/LoseImage", goldReward=f"{L}/Menu/Gold/Amount",
             reasonToFail=f"{L}/Menu/Fail/Reason", timeText=f"{L}/Menu/Time", skipButton=f"{L}/Menu/Skip",
             SkipUI=f"{L}/SkipDialog",
             RateUsUI=f"{L}/RateUs", GameOverMenu=f"{L}/Menu", ViewAdvertisment=f"{L}/AdCover",
             rcMobileButton=f"{hud}/Controls")], children=[
        image("Menu", FULL, color=skin.DIM, shown=False, extra=fade(0.35), children=[
            image("WinImage", at(0.5, 0.2, -300, -60, 300, 60), color=[0.15, 0.6, 0.2, 0.92], shape=skin.PANEL_SHAPE,
                  children=[text("Label", "LEVEL COMPLETE", None, size=52, bold=True)]),
            image("LoseImage", at(0.5, 0.2, -300, -60, 300, 60), color=[0.72, 0.16, 0.12, 0.92],
                  shape=skin.PANEL_SHAPE, children=[
                text("Label", "LEVEL FAILED", None, size=52, bold=True)]),
            obj("Complete", shown=False, comps=ui("Complete", *at(0.5, 0.4, -300, -40, 300, 40)), children=[
                text("Label", "Well driven!", None, size=34)]),
            obj("Fail", shown=False, comps=ui("Fail", *at(0.5, 0.4, -300, -40, 300, 40)), children=[
                text("Reason", "CRASHED!", None, size=38, bold=True, color=[1, 0.4, 0.3, 1])]),
            obj("Gold", comps=ui("Gold", *at(0.5, 0.52, -200, -30, 200, 30)), children=[
                text("Caption", "GOLD", at(0, 0.5, 0, -30, 180, 30), size=30, align="left"),
                text("Amount", "0", at(1, 0.5, -200, -30, 0, 30), size=34, bold=True, align="right",
                     color=[1, 0.85, 0.2, 1])]),
            text("Time", "TIME 0:00.0", at(0.5, 0.62, -320, -24, 320, 24), size=28, bold=True, shown=False),
            button("Retry", at(0.5, 0.75, -330, -40, -120, 40), "RETRY", [call(L, "GameOverMenuManager.Retry")]),
            button("Continue", at(0.5, 0.75, -105, -40, 105, 40), "MENU", [call(L, "GameOverMenuManager.Continue")]),
            button("Next", at(0.5, 0.75, 120, -40, 330, 40), "NEXT", [call(L, "GameOverMenuManager.NextLevel")],
                   color=skin.GREEN),
            button("Skip", at(0.5, 0.88, -150, -30, 150, 30), "SKIP LEVEL (4000)",
                   [call(L, "GameOverMenuManager.skipButtonClick")], shown=False, size=22,
                   color=skin.ACCENT)]),
        image("SkipDialog", at(0.5, 0.5, -300, -130, 300, 130), color=skin.PANEL, shape=skin.PANEL_SHAPE, shown=False,
              extra=fade(), children=[
            text("Question", "Skip this level for 4000 gold?", at(0.5, 0, -280, 20, 280, 90), size=30),
            button("Yes", at(0.5, 1, -230, -90, -30, -30), "YES", [call(L, "GameOverMenuManager.skipLevelYesClick")]),
            button("No", at(0.5, 1, 30, -90, 230, -30), "NO", [call(L, "GameOverMenuManager.skipLevelNoClick")])]),
        # The rating prompt, two pages (RateUIMenuManager): do you enjoy the game,
        # then the store rating.
        image("RateUs", at(0.5, 0.5, -320, -150, 320, 150), color=skin.PANEL, shape=skin.PANEL_SHAPE, shown=False,
              extra=fade() + [comp("RateUIMenuManager", UI1=f"{L}/RateUs/Ask", UI2=f"{L}/RateUs/Store")], children=[
                  image("Ask", FULL, color=[0, 0, 0, 0], children=[
                      text("Question", "Enjoying the game?", at(0.5, 0, -300, 20, 300, 90), size=30),
                      button("Yes", at(0.5, 1, -230, -90, -30, -30), "YES",
                             [call(f"{L}/RateUs", "RateUIMenuManager.enjoyingGame")]),
                      button("Later", at(0.5, 1, 30, -90, 230, -30), "NOT NOW",
                             [call(f"{L}/RateUs", "RateUIMenuManager.closeRateUs")])]),
                  image("Store", FULL, color=[0, 0, 0, 0], shown=False, children=[
                      text("Question", "Rate us in the store!", at(0.5, 0, -300, 20, 300, 90), size=30),
                      button("Rate", at(0.5, 1, -300, -90, -110, -30), "RATE",
                             [call(f"{L}/RateUs", "RateUIMenuManager.RateUSURL")]),
                      button("Never", at(0.5, 1, -95, -90, 95, -30), "NEVER",
                             [call(f"{L}/RateUs", "RateUIMenuManager.NeverShoRateUS")]),
                      button("Later", at(0.5, 1, 110, -90, 300, -30), "LATER",
                             [call(f"{L}/RateUs", "RateUIMenuManager.closeRateUs")])])]),
        image("AdCover", FULL, color=[0, 0, 0, 0.85], shown=False, children=[
            text("Label", "Advertisement", None, size=40)])])
    P = f"{G}/UI/Pause"
    pause = obj("Pause", shown=False, comps=canvas(20) + [comp("PauseMenuManager")], children=[
        image("Panel", FULL, color=skin.DIM, extra=fade(), children=[
            text("Title", "PAUSED", at(0.5, 0.25, -300, -50, 300, 50), size=60, bold=True),
            button("Resume", at(0.5, 0.5, -150, -40, 150, 40), "RESUME", [call(P, "PauseMenuManager.Resume")],
                   color=skin.GREEN),
            button("Retry", at(0.5, 0.62, -150, -40, 150, 40), "RESTART", [call(P, "PauseMenuManager.Retry")]),
            button("Continue", at(0.5, 0.74, -150, -40, 150, 40), "MAIN MENU", [call(P, "PauseMenuManager.Continue")]),
            sensitivity_slider(P)])])
    loading = obj("Loading", shown=False, comps=canvas(30), children=[
        image("Cover", FULL, color=[0.02, 0.02, 0.03, 1], children=[text("Label", "LOADING...", None, size=44)])])
    # A black cover that lifts off as the scene comes up, over everything; it
    # never takes the pointer.
    cover = obj("Cover", comps=canvas(40) + [
        comp("Image", color=[0, 0, 0, 1], raycastTarget=False), comp("UIFade", duration=skin.SCENE_FADE, fadeOut=True)]
        ) if RENDER else None
    ui_root = obj("UI", children=[c for c in (hud_obj, mission, captions, level_end, pause, loading, cover) if c])
    return {"note": "Everything a gameplay scene shares: the session (truck spawner with the five trucks, start "
                    "sequence, checkpoint keeper), the sounds, the camera rig (chase camera, follower with the "
                    "route and parking arrows, crash camera, skid marks) and the interface (HUD with the driving "
                    "controls, mission panel, captions, level end, pause menu, loading cover).",
            "object": obj(G, children=[session, sounds, rig, ui_root])}
