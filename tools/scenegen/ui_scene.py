"""The menu scene and what belongs with it (gen.py ui-scene).

Outputs (all committed):
  data/scenes/UIScene.json          the menu scene: four screens, fourteen popups, the
                                    exit confirmation, the garage with its trucks and camera
  tests/data/scenes/FrontMenu.json  the same tree without layout and drawing, with the
                                    test templates, for headless tests on tests/data
  data/materials/ui.json            the garage's materials
  docs/ui-scene.md                  every screen, popup and control by path and operation
"""

import json

import skin
from common import call as bind, json_text
from skin import ACCENT, BLUE, DIM, GOLD, GREEN, GREY, PANEL, RED, WHITE

CLEAR = [0, 0, 0, 0]

GARAGE = [-24.36, 1.51, 13.45]  # where the display trucks stand (the garage's code parks them there)


class Variant:
    def __init__(self, full):
        self.full = full
        if full:
            self.templates = {"profile": "PlayerDataController", "promo": "PromoDataController",
                              "ads": "AdsManager", "analytics": "AnalyticsScript"}
        else:
            self.templates = {"profile": "FrontProfileOwner", "promo": "TestPromoOwner",
                              "ads": "FrontAds", "analytics": "FrontAnalytics"}


V = None  # the variant being written


# ---- building blocks ------------------------------------------------------------------

def obj(name, comps=(), children=(), shown=True, **extra):
    o = {"name": name}
    if not shown:
        o["shown"] = False
    o.update(extra)
    comps = [c for c in comps if c]
    if comps:
        o["components"] = comps
    children = [c for c in children if c]
    if children:
        o["children"] = children
    return o


def layout(amin, amax, omin, omax):
    if not V.full:
        return None
    return {"type": "UILayout", "anchorMin": amin, "anchorMax": amax, "offsetMin": omin, "offsetMax": omax}


def at(ax, ay, cx, cy, w, h):
    """A w x h rectangle centred (cx, cy) reference pixels from the anchor point (ax, ay)."""
    return layout([ax, ay], [ax, ay], [cx - w / 2, cy - h / 2], [cx + w / 2, cy + h / 2])


def fill():
    return layout([0, 0], [1, 1], [0, 0], [0, 0])


def text(s, size=28, color=WHITE, align="center", valign="middle", bold=False):
    t = {"type": "Text", "text": s}
    if V.full:
        t.update({"fontSize": size, "color": color, "align": align, "verticalAlign": valign, "bold": bold})
    return t


def image(color=WHITE, sprite="", raycast=True, shape=None, **fillargs):
    i = {"type": "Image", "color": color}
    if sprite:
        i["sprite"] = sprite
    if "amount" in fillargs:
        i["fillAmount"] = fillargs["amount"]
    if V.full:
        if "method" in fillargs:
            i["fillMethod"] = fillargs["method"]
        if not raycast:
            i["raycastTarget"] = False
        if sprite:
            i["preserveAspect"] = True
        i.update(skin.shape_fields(shape))
    return i


def fade(duration=skin.SCREEN_FADE):
    """Fades its object in each time it is shown (drawing only)."""
    return {"type": "UIFade", "duration": duration} if V.full else None


UI_AUDIO = "UIAudio"
CLICK = {"target": UI_AUDIO, "call": "AudioSource.PlayOneShot", "args": ["click"]}


def button(clicks, color=BLUE, interactable=True):
    # Every button that does something clicks first, before an action that may leave the scene.
    b = {"type": "Button", "onClick": ([CLICK] + list(clicks)) if clicks else clicks}
    if not interactable:
        b["interactable"] = False
    if V.full:
        b.update({"normalColor": WHITE, "hoverColor": [0.92, 0.92, 0.92, 1], "pressedColor": [0.75, 0.75, 0.75, 1],
                  "disabledColor": [0.55, 0.55, 0.55, 0.8]})
    return b


def label(name, s, rect, **kw):
    return obj(name, [rect, text(s, **kw)])


def push(name, caption, rect, clicks, color=BLUE, size=28, children=(), interactable=True, shown=True):
    """A button with its own background and a caption."""
    return obj(name, [rect, image(color, shape=skin.BUTTON_SHAPE), button(clicks, interactable=interactable)],
               [label("Label", caption, fill(), size=size, bold=True)] + list(children), shown=shown)


MENU = "MenuController"
MM = "MainMenuManager"
C = "Canvas"


def close_button(rect=None):
    return push("Close", "CLOSE", rect or at(0.5, 1, 0, -50, 200, 64), [bind(MENU, MM + ".CloseSubMenu")], color=GREY)


def popup(name, title, comps=(), body=(), w=640, h=400):
    """A hidden popup: a dimmer over the screen and a centred panel."""
    return obj(name, [fill(), image(DIM), fade()] + list(comps), [
        obj("Panel", [at(0.5, 0.5, 0, 0, w, h), image(PANEL, shape=skin.PANEL_SHAPE)], [
            label("Title", title, layout([0, 0], [1, 0], [20, 16], [-20, 76]), size=40, bold=True, color=ACCENT),
        ] + list(body)),
    ], shown=False)


def panel_path(popup_name):
    return C + "/Popups/" + popup_name + "/Panel"


# ---- the screens --------------------------------------------------------------------

SCREEN = [0.04, 0.06, 0.1, 0.72]               # a screen's own background: the garage shows faintly
TILE = (skin.CARD_SHAPE[0] - 4, skin.CARD_SHAPE[1] - 4)
TILE_COVER = (TILE[0], 0)                        # a cover over a tile: its corners, no second shadow


def cover():
    """A black cover over the whole menu that lifts off as the scene comes up; it
    never takes the pointer."""
    if not V.full:
        return None
    return obj("Cover", [fill(), image([0, 0, 0, 1], raycast=False),
                         {"type": "UIFade", "duration": skin.SCENE_FADE, "fadeOut": True}])


def back_button():
    return push("Back", "BACK", at(0, 0, 110, 120, 160, 60), [bind(MENU, MM + ".handleBackMenu")], color=GREY, size=24)


def main_menu_screen():
    P = C + "/MainMenu"
    small = [
        ("Settings", "SETTINGS", "openSettings"), ("RateUs", "RATE US", "RateUs"), ("Share", "SHARE", "shareText"),
        ("MoreGames", "MORE GAMES", "MoreGames"), ("Leaderboard", "LEADERBOARD", "ShowLeaderBoard"),
        ("Privacy", "PRIVACY", "PrivacyPolicyGame"),
    ]
    row = []
    for i, (name, caption, op) in enumerate(small):
        row.append(push(name, caption, at(0.5, 1, (i - 2.5) * 190, -70, 176, 64), [bind(MENU, MM + "." + op)],
                        color=GREY, size=20))
    # Clear, so the garage turns slowly behind the main menu in full (a veil over
    # the whole screen would cost a software rasteriser a quarter of the frame);
    # it still takes the pointer, as the screen's background always did.
    return obj("MainMenu", [fill(), image(CLEAR), fade()], [
        label("Title", "QUILLMOOR", at(0.5, 0, 0, 170, 900, 110), size=96, bold=True, color=ACCENT),
        label("Subtitle", "Heavy trucks. Dirty jobs.", at(0.5, 0, 0, 250, 900, 40), size=30),
        push("Play", "PLAY", at(0.5, 0.5, 0, 40, 340, 110), [bind(MENU, MM + ".StartMenuDrive")], color=GREEN, size=48),
        push("FreeGold", "FREE GOLD", at(1, 0.5, -130, 40, 200, 80), [bind(MENU, MM + ".AdGold")], color=ACCENT, size=24),
        push("VideoChannel", "VIDEOS", at(0, 0.5, 130, -10, 200, 64), [bind(MENU, MM + ".YoutubeSubscribe")], color=RED,
             size=24),
        push("SocialPage", "COMMUNITY", at(0, 0.5, 130, 70, 200, 64), [bind(MENU, MM + ".FB")], color=BLUE, size=24),
        obj("Promo", [at(1, 0, -90, 150, 120, 120)], [
            obj("Icon", [fill(), image(WHITE, "textures/ui/promo1.png"), button([bind(MENU, MM + ".PromoteGame")])]),
        ]),
        push("Exit", "EXIT", at(0, 0, 90, 112, 140, 56), [bind(MENU, MM + ".handleBackMenu")], color=GREY, size=20),
    ] + row)


MODES = [(1, "FreeRoam", "FREE ROAM", "Collect garbage around the city at your own pace."),
         (2, "Campaign", "CAMPAIGN", "Fifteen city missions: bins, passengers and routes."),
         (3, "Mountain", "MOUNTAIN", "Fifteen off-road levels in snow and summer hills."),
         (4, "Parking", "TRUCK PARKING", "Park the truck bay after bay without a scratch.")]


def mode_screen():
    P = C + "/ModeSelection"
    cards = []
    for i, (mode_id, name, title, blurb) in enumerate(MODES):
        children = [
            label("Label", title, layout([0, 0], [1, 0], [10, 20], [-10, 80]), size=30, bold=True),
            label("About", blurb, layout([0, 0], [1, 1], [20, 100], [-20, -20]), size=22, valign="top"),
        ]
        if mode_id == 1:
            children.append(obj("Lock", [fill(), image([0, 0, 0, 0.75], shape=(skin.CARD_SHAPE[0], 0)),
                                         button([bind(P, "ModeSelectionMenu.showEndlessLockInfo")])], [
                obj("Icon", [at(0.5, 0.5, 0, -30, 96, 96), image(WHITE, "textures/ui/lock.png", raycast=False)]),
                label("Why", "Reach level 5 to unlock", at(0.5, 0.5, 0, 60, 240, 60), size=22),
            ]))
        cards.append(obj(name, [at(0.5, 0.5, (i - 1.5) * 290, 20, 270, 340), image(skin.CARD, shape=skin.CARD_SHAPE),
                                button([bind(P, "ModeSelectionMenu.SelectMode", [mode_id])])], children))
    return obj("ModeSelection", [fill(), image(SCREEN), fade(), {
        "type": "ModeSelectionMenu", "endlessModeInfo": P + "/EndlessInfo", "lockOverlay": P + "/FreeRoam/Lock",
        "levelSelection": C + "/LevelSelection"}], [
        label("Title", "SELECT MODE", at(0.5, 0, 0, 130, 800, 70), size=52, bold=True, color=ACCENT),
        back_button(),
    ] + cards + [
        obj("DeveloperUnlock", [at(1, 1, -30, -30, 60, 60), image(CLEAR),
                                button([bind(P, "ModeSelectionMenu.OnTestBuildUnlockClick")])]),
        obj("EndlessInfo", [fill(), image(DIM), fade()], [
            obj("Panel", [at(0.5, 0.5, 0, 0, 600, 300), image(PANEL, shape=skin.PANEL_SHAPE)], [
                label("Text", "Free roam opens when you reach level 5 in the campaign or in the mountains.",
                      layout([0, 0], [1, 1], [30, 30], [-30, -110]), size=28),
                push("Ok", "OK", at(0.5, 1, 0, -55, 200, 64), [bind(P, "ModeSelectionMenu.hideEndlessLockInfo")],
                     color=GREEN),
            ]),
        ], shown=False),
    ], shown=False)


ENVIRONMENTS = [(1, "City", "CITY"), (2, "Mountain", "MOUNTAIN"), (3, "FreeRoam", "FREE ROAM")]


def level_screen():
    P = C + "/LevelSelection"
    buttons = []
    for n in range(1, 16):
        col, row = (n - 1) % 5, (n - 1) // 5
        path = P + "/Levels/Level%d" % n
        buttons.append(obj("Level%d" % n, [
            at(0.5, 0, (col - 2) * 124, 222 + row * 120, 106, 106), image(skin.CARD, shape=TILE),
            button([bind(path, "LevelUIController.Click")]),
            {"type": "LevelUIController", "levelID": n, "currentImage": path + "/Current",
             "freeLockedImage": path + "/FreeLocked", "lockImage": path + "/Lock", "levelButton": path,
             "levelNoText": path + "/Number"}], [
            # The current level's own background is switched off: this picture takes the tap.
            obj("Current", [fill(), image(ACCENT, shape=TILE)], shown=False),
            label("Number", str(n), fill(), size=44, bold=True),
            obj("FreeLocked", [fill(), image([0.1, 0.1, 0.1, 0.6], raycast=False, shape=TILE_COVER)], [
                obj("Icon", [at(0.5, 0.5, 0, -8, 56, 56), image(WHITE, "textures/ui/video.png", raycast=False)]),
                label("Free", "FREE", at(0.5, 1, 0, -16, 100, 28), size=20, bold=True, color=GOLD),
            ], shown=False),
            # Opaque, so that the number under it does not show through.
            obj("Lock", [fill(), image([0.1, 0.13, 0.19, 1], raycast=False, shape=TILE_COVER)], [
                obj("Icon", [at(0.5, 0.5, 0, 0, 64, 64), image(WHITE, "textures/ui/lock.png", raycast=False)]),
            ], shown=False),
        ]))
    envs = []
    for i, (env_id, name, title) in enumerate(ENVIRONMENTS):
        path = P + "/Environments/" + name
        envs.append(obj(name, [at(0.5, 1, (i - 1) * 250, -95, 230, 90), image([0.2, 0.42, 0.3, 0.96], shape=TILE),
                               button([bind(P, "EnviornmentSelectionMenu.SelectEnviornMent", [env_id])]),
                               {"type": "EnvironmentLockController", "EnvironmentId": env_id,
                                "lockOverLay": path + "/Lock", "priceText": path + "/Lock/Price"}], [
            label("Label", title, layout([0, 0], [1, 0], [0, 6], [0, 46]), size=28, bold=True),
            obj("Lock", [layout([0, 0], [1, 1], [0, 46], [0, 0]), image([0, 0, 0, 0.55], raycast=False, shape=TILE_COVER)], [
                obj("Icon", [at(0, 0.5, 30, 0, 30, 30), image(WHITE, "textures/ui/lock.png", raycast=False)]),
                obj("Coin", [at(0.5, 0.5, -30, 0, 28, 28), image(WHITE, "textures/ui/gold.png", raycast=False)]),
                label("Price", "0", at(0.5, 0.5, 40, 0, 100, 36), size=24, bold=True, color=GOLD, align="left"),
            ]),
        ]))
    levels = [path_of_level for path_of_level in (P + "/Levels/Level%d" % n for n in range(1, 16))]
    return obj("LevelSelection", [fill(), image(SCREEN), fade(),
                                  {"type": "LevelSelectionMenuManager", "menuManger": MENU, "levelsList": levels},
                                  {"type": "EnviornmentSelectionMenu", "menuManger": MENU}], [
        label("Title", "SELECT LEVEL", at(0.5, 0, 0, 118, 800, 64), size=48, bold=True, color=ACCENT),
        back_button(),
        obj("Levels", [fill()], buttons),
        label("EnvironmentsTitle", "OR DRIVE ANY ENVIRONMENT", at(0.5, 1, 0, -170, 800, 40), size=26),
        obj("Environments", [fill()], envs),
    ], shown=False)


STATS = [("Speed", "SPEED", "SpeedBars"), ("Acceleration", "ACCELERATION", "AccBars"),
         ("Control", "CONTROL", "CtrlBars"), ("N2O", "NITRO", "N2oBars")]


def garage_screen():
    P = C + "/Garage"
    rows = []
    bars = {}
    for i, (name, title, field) in enumerate(STATS):
        path = P + "/Stats/" + name
        bars[field] = [path + "/Next", path + "/Now"]
        rows.append(obj(name, [layout([0, 0], [1, 0], [20, 60 + i * 70], [-20, 120 + i * 70])], [
            label("Label", title, layout([0, 0], [1, 0], [0, 0], [0, 28]), size=20, bold=True, align="left"),
            obj("Back", [layout([0, 0], [1, 0], [0, 34], [0, 54]), image(skin.TRACK, raycast=False, shape=skin.BAR_SHAPE)]),
            obj("Next", [layout([0, 0], [1, 0], [0, 34], [0, 54]),
                         image([0.55, 0.85, 0.55, 0.8], raycast=False, shape=skin.BAR_SHAPE, amount=0,
                               method="horizontal")]),
            obj("Now", [layout([0, 0], [1, 0], [0, 34], [0, 54]),
                        image(GREEN, raycast=False, shape=skin.BAR_SHAPE, amount=0, method="horizontal")]),
        ]))
    comp = {"type": "VehicleMenuManager", "GarageCars": ["GarageWorld/Trucks/Truck%d" % n for n in range(1, 6)],
            "menuManger": MENU, "carLock": P + "/CarLock", "target": "GarageWorld/DriveOff", "speed": 14,
            "BuyButton": P + "/Buy", "UpgradeButton": P + "/Upgrade", "FullyUpgradedButton": P + "/FullyUpgraded",
            "BuyPrice": P + "/Buy/Price", "UpgradePrice": P + "/Upgrade/Price"}
    comp.update(bars)
    return obj("Garage", [fill(), comp, fade()], [
        label("Title", "GARAGE", at(0.5, 0, 0, 110, 600, 60), size=44, bold=True, color=ACCENT),
        back_button(),
        obj("Stats", [layout([0, 0], [0, 0], [30, 160], [330, 510]), image(skin.HUD, shape=skin.PANEL_SHAPE)], [
            label("Title", "PERFORMANCE", layout([0, 0], [1, 0], [20, 14], [-20, 50]), size=24, bold=True,
                  align="left"),
        ] + rows),
        push("Previous", "<", at(0.5, 0.5, -230, 40, 90, 110), [bind(P, "VehicleMenuManager.loadPreviousCar")],
             color=GREY, size=56),
        push("Next", ">", at(0.5, 0.5, 420, 40, 90, 110), [bind(P, "VehicleMenuManager.loadNextCar")],
             color=GREY, size=56),
        obj("CarLock", [at(0.5, 0.5, 60, -120, 96, 96), image(WHITE, "textures/ui/lock.png", raycast=False)],
            shown=False),
        push("Buy", "BUY", at(0.5, 1, 0, -70, 300, 84), [bind(MENU, MM + ".openCarUnlockPopup")], color=ACCENT,
             children=[obj("Coin", [at(0, 0.5, 40, 0, 36, 36), image(WHITE, "textures/ui/gold.png", raycast=False)]),
                       label("Price", "0", at(1, 0.5, -70, 0, 110, 40), size=26, bold=True, align="right")],
             shown=False),
        push("Upgrade", "UPGRADE", at(0.5, 1, 0, -70, 300, 84), [bind(MENU, MM + ".openCarUpGradePopup")],
             color=BLUE,
             children=[obj("Cash", [at(0, 0.5, 40, 0, 36, 36), image(WHITE, "textures/ui/cash.png", raycast=False)]),
                       label("Price", "0", at(1, 0.5, -70, 0, 110, 40), size=26, bold=True, align="right")],
             shown=False),
        push("FullyUpgraded", "FULLY UPGRADED", at(0.5, 1, 0, -70, 300, 84), [], color=GREY, size=24,
             interactable=False, shown=False),
        push("Play", "PLAY", at(1, 1, -150, -70, 240, 96), [bind(MENU, MM + ".openGameModesMenu")], color=GREEN,
             size=44),
        obj("WatchVideo", [at(0, 1, 150, -70, 240, 84), image(ACCENT, shape=skin.BUTTON_SHAPE),
                           button([bind(P, "VehicleMenuManager.ShowRewardedAdd")])], [
            obj("Icon", [at(0, 0.5, 40, 0, 44, 44), image(WHITE, "textures/ui/video.png", raycast=False)]),
            obj("Blink", [{"type": "BlinkImage", "flashingText": P + "/WatchVideo/Icon"}]),
            label("Label", "FREE GOLD", layout([0, 0], [1, 1], [60, 0], [0, 0]), size=24, bold=True),
        ]),
    ], shown=False)


# The menu's banner ad: a strip this wide at the top centre of the screen, as tall
# as the top bar (the ad simulator places it there).
BANNER_WIDTH = 468


def top_bar():
    P = C + "/TopBar"
    # The labels keep to the two sides of the banner at any screen width: gold and
    # cash share the left of it, the rank takes the same width on its right.
    clear = BANNER_WIDTH / 2 + 12  # from the centre to the nearest label
    edge, gap = 24, 8
    half = (edge + clear) / 2      # the left side splits at a quarter of the width, less this

    def currency(name, icon, amin, amax, xmin, xmax):
        return obj(name, [layout([amin, 0], [amax, 0], [xmin, 12], [xmax, 52]),
                          image(skin.HUD, raycast=False, shape=skin.ROUND)], [
            obj("Icon", [layout([0, 0], [0, 1], [2, 2], [38, -2]), image(WHITE, icon, raycast=False)]),
            label("Value", "0", layout([0, 0], [1, 1], [48, 0], [0, 0]), size=28, bold=True, align="left"),
        ])
    return obj("TopBar", [layout([0, 0], [1, 0], [0, 0], [0, 64]), image([0, 0, 0, 0.25], raycast=False)], [
        currency("Gold", "textures/ui/gold.png", 0, 0.25, edge, edge - half - gap / 2),
        currency("Cash", "textures/ui/cash.png", 0.25, 0.5, edge - half + gap / 2, -clear),
        currency("Rank", "textures/ui/rank.png", 0.5, 0.75, clear, half - edge - gap / 2),
    ])


# ---- the popups ---------------------------------------------------------------------

def yes_no(yes_clicks, yes="YES", no="NO"):
    return [push("Yes", yes, at(0.5, 1, -120, -55, 200, 64), yes_clicks, color=GREEN),
            push("No", no, at(0.5, 1, 120, -55, 200, 64), [bind(MENU, MM + ".CloseSubMenu")], color=GREY)]


def body(s, top=90, bottom=-170):
    return label("Body", s, layout([0, 0], [1, 1], [30, top], [-30, bottom + 60]), size=28)


def price_line(name, icon, x=0):
    return obj(name, [at(0.5, 0.5, x, 20, 260, 60)], [
        obj("Icon", [layout([0, 0], [0, 1], [0, 4], [52, -4]), image(WHITE, icon, raycast=False)]),
        label("Value", "0", layout([0, 0], [1, 1], [64, 0], [0, 0]), size=40, bold=True, color=GOLD, align="left"),
    ])


def settings_popup():
    P = C + "/Popups/Settings"
    X = P + "/Panel"
    schemes = [("Tilt", "TILT", 1, "tilt"), ("Steering", "WHEEL", 2, "wheel"), ("Buttons", "BUTTONS", 0, "buttons")]
    scheme_buttons = []
    for i, (name, caption, index, pic) in enumerate(schemes):
        scheme_buttons.append(obj(name, [at(0.5, 0, (i - 1) * 160, 190, 130, 130),
                                         image(WHITE, "textures/ui/steer_%s.png" % pic),
                                         button([bind(P, "SettingMenuManger.ChangeController", [index])])], [
            label("Label", caption, at(0.5, 1, 0, 20, 160, 30), size=20, bold=True),
        ]))

    def switch(name, caption, y, op):
        t = {"type": "Toggle", "onValueChanged": [bind(P, "SettingMenuManger." + op)]}
        if V.full:
            t["graphic"] = X + "/" + name + "/Box/Check"
        return obj(name, [at(0.5, 0, 0, y, 460, 60), t], [
            label("Label", caption, layout([0, 0], [1, 1], [0, 0], [-90, 0]), size=28, bold=True, align="left"),
            obj("Box", [layout([1, 0.5], [1, 0.5], [-60, -26], [-8, 26]), image(GREY, shape=skin.BUTTON_SHAPE)], [
                obj("Check", [layout([0, 0], [1, 1], [8, 8], [-8, -8]), image(GREEN, raycast=False, shape=skin.BAR_SHAPE)]),
            ]),
        ])
    sprites = {"TiltSprite": ["textures/ui/steer_tilt.png", "textures/ui/steer_tilt_on.png"],
               "SteeringSprite": ["textures/ui/steer_wheel.png", "textures/ui/steer_wheel_on.png"],
               "buttonsSprite": ["textures/ui/steer_buttons.png", "textures/ui/steer_buttons_on.png"]}
    comp = {"type": "SettingMenuManger", "Tilt": X + "/Tilt", "Steering": X + "/Steering", "buttons": X + "/Buttons",
            "toggleSound": X + "/Sound", "toggleQuality": X + "/Quality", "toggleGhosts": X + "/Ghosts",
            "qualityDialog": P + "/QualityDialog",
            "highQualityWarning": P + "/QualityDialog/Panel/Warning"}
    comp.update(sprites)
    p = popup("Settings", "SETTINGS", [comp], [
        label("SteeringTitle", "STEERING", at(0.5, 0, 0, 100, 400, 36), size=26),
    ] + scheme_buttons + [
        switch("Sound", "SOUND", 330, "ToggleSound"),
        switch("Quality", "HIGH QUALITY", 400, "ToggleQuality"),
        switch("Ghosts", "GHOSTS", 470, "ToggleGhosts"),
        close_button(),
    ], w=640, h=630)
    p["children"].append(obj("QualityDialog", [fill(), image(DIM), fade()], [
        obj("Panel", [at(0.5, 0.5, 0, 0, 560, 260), image(PANEL, shape=skin.PANEL_SHAPE)], [
            label("Text", "Applying graphics quality...", layout([0, 0], [1, 0], [20, 40], [-20, 100]), size=30,
                  bold=True),
            label("Warning", "High quality needs a fast device. Switch it off if the game runs slowly.",
                  layout([0, 0], [1, 1], [30, 110], [-30, -20]), size=24, color=GOLD),
        ]),
    ], shown=False))
    return p


def popups():
    PP = C + "/Popups"
    garage = C + "/Garage"
    lv = C + "/LevelSelection"
    close = bind(MENU, MM + ".CloseSubMenu")
    refresh = bind(MENU, MM + ".RefreshData")
    items = [
        settings_popup(),
        popup("CarUnlock", "BUY TRUCK", [{"type": "CarUnlockPopupMenu", "requiredCoins": panel_path("CarUnlock") +
                                          "/Price/Value", "isUpgrade": False}], [
            body("Buy this truck for", bottom=-260), price_line("Price", "textures/ui/gold.png"),
        ] + yes_no([bind(garage, "VehicleMenuManager.Unlock"), close])),
        popup("CarUpgrade", "UPGRADE TRUCK", [{"type": "CarUnlockPopupMenu", "requiredCoins": panel_path("CarUpgrade") +
                                               "/Price/Value", "isUpgrade": True}], [
            body("Make the truck 10% better for", bottom=-260), price_line("Price", "textures/ui/cash.png"),
        ] + yes_no([bind(garage, "VehicleMenuManager.upgrade"), close])),
        popup("OutOfCash", "NOT ENOUGH MONEY", [{"type": "OutOfCashMenu",
                                                "requiredCoins": panel_path("OutOfCash") + "/Required/Value",
                                                "totalCoins": panel_path("OutOfCash") + "/Total/Value",
                                                "requiredLabel": panel_path("OutOfCash") + "/RequiredLabel",
                                                "currencyIcons": [panel_path("OutOfCash") + "/Required/Icon",
                                                                  panel_path("OutOfCash") + "/Total/Icon"],
                                                "goldSprite": "textures/ui/gold.png",
                                                "cashSprite": "textures/ui/cash.png"}], [
            label("RequiredLabel", "You need more gold:", at(0.5, 0, -60, 120, 400, 40), size=26, align="left"),
            obj("Required", [at(0.5, 0, 40, 170, 300, 50)], [
                obj("Icon", [layout([0, 0], [0, 1], [0, 2], [46, -2]), image(WHITE, "textures/ui/gold.png",
                                                                              raycast=False)]),
                label("Value", "0", layout([0, 0], [1, 1], [56, 0], [0, 0]), size=36, bold=True, color=GOLD,
                      align="left")]),
            label("TotalLabel", "You have:", at(0.5, 0, -60, 230, 400, 40), size=26, align="left"),
            obj("Total", [at(0.5, 0, 40, 270, 300, 50)], [
                obj("Icon", [layout([0, 0], [0, 1], [0, 2], [46, -2]), image(WHITE, "textures/ui/gold.png",
                                                                              raycast=False)]),
                label("Value", "0", layout([0, 0], [1, 1], [56, 0], [0, 0]), size=36, bold=True, align="left")]),
        ] + yes_no([bind(MENU, MM + ".AdGold")], yes="FREE GOLD", no="OK"), h=440),
        popup("EnvUnlock", "UNLOCK ENVIRONMENT", [{"type": "EnvironmentPopupManager",
                                                   "requiredCoins": panel_path("EnvUnlock") + "/Price/Value"}], [
            body("Drive here from now on for", bottom=-260), price_line("Price", "textures/ui/gold.png"),
        ] + yes_no([bind(lv, "EnviornmentSelectionMenu.UnlockEnviornment")])),
        popup("Loading", "LOADING", [{"type": "Loading"}], [
            label("Text", "Getting the truck ready...", at(0.5, 0.5, 0, -20, 560, 50), size=30),
            obj("BlinkLabel", [{"type": "BlinkText", "flashingText": panel_path("Loading") + "/Text"}]),
            obj("Bar", [at(0.5, 1, 0, -80, 520, 36), image(skin.TRACK, raycast=False, shape=skin.BAR_SHAPE)], [
                obj("Fill", [fill(), image(ACCENT, raycast=False, shape=skin.BAR_SHAPE, amount=0, method="horizontal"),
                             {"type": "LoadingFill", "fillSprite": panel_path("Loading") + "/Bar/Fill"}]),
            ]),
        ], h=300),
        popup("Congrats", "CONGRATULATIONS!", [{"type": "CongratsPopup",
                                                "requiredCoins": panel_path("Congrats") + "/Price/Value"}], [
            body("Thanks for watching. You earned", bottom=-260), price_line("Price", "textures/ui/gold.png"),
            push("Collect", "COLLECT", at(0.5, 1, 0, -55, 240, 64),
                 [bind(PP + "/Congrats", "CongratsPopup.giveReward"), refresh, close], color=GREEN),
        ]),
        popup("FreeGold", "FREE GOLD", [], [
            body("Watch a short video and earn free gold."),
        ] + yes_no([close, bind(MENU, MM + ".FreeGoldVideo")], yes="WATCH", no="LATER")),
        popup("LevelUp", "RANK UP!", [{"type": "LevelUpMenuManager",
                                       "requiredCoins": panel_path("LevelUp") + "/Price/Value",
                                       "rankText": panel_path("LevelUp") + "/Rank/Value"}], [
            obj("Rank", [at(0.5, 0, 0, 120, 400, 50)], [
                label("Label", "New rank", layout([0, 0], [0.5, 1], [0, 0], [0, 0]), size=28, align="right"),
                label("Value", "2", layout([0.5, 0], [1, 1], [20, 0], [0, 0]), size=40, bold=True, color=GOLD,
                      align="left")]),
            price_line("Price", "textures/ui/gold.png"),
            push("Collect", "COLLECT", at(0.5, 1, 0, -55, 240, 64),
                 [bind(PP + "/LevelUp", "LevelUpMenuManager.giveReward"), refresh, close], color=GREEN),
        ]),
        popup("LevelUnlock", "UNLOCK LEVEL", [], [
            body("Watch a short video to unlock the next level."),
        ] + yes_no([close, bind(lv, "LevelSelectionMenuManager.UnlockLevelButtonClik")], yes="WATCH", no="LATER")),
        popup("NoVideo", "NO VIDEO", [], [
            body("No video is available right now. Please try again later."),
            push("Ok", "OK", at(0.5, 1, 0, -55, 200, 64), [close], color=GREEN),
        ]),
        popup("ViewingAd", "ADVERTISEMENT", [], [
            body("An advertisement is about to play...", bottom=-60),
        ], h=240),
        popup("PrivacyPolicy", "PRIVACY POLICY", [], [
            body("We send anonymous game events (levels started and finished, menu choices) to improve the game. "
                 "Read the full policy in your browser."),
        ] + yes_no([bind(MENU, MM + ".OpenPrivacyPolicy")], yes="READ", no="CLOSE"), h=440),
        popup("MoreGames", "MORE GAMES", [{"type": "MoreGames"}], [
            body("More trucks and machines from our studio:", bottom=-300),
        ] + [push(name, caption, at(0.5, 0, 0, 150 + i * 70, 420, 58),
                  [bind(PP + "/MoreGames", "MoreGames.oNMoreGames", ["com.quillmoor." + bundle])], color=BLUE, size=24)
             for i, (name, caption, bundle) in enumerate([("HarbourCrane", "HARBOUR CRANE", "harbourcrane"),
                                                          ("SkiLiftRescue", "SKI LIFT RESCUE", "skiliftrescue"),
                                                          ("CityBusRun", "CITY BUS RUN", "citybusrun")])] + [
            # A featured game of the catalogue, drawn anew each time the popup opens
            # and 2 s after a click (PromoButton, wide pictures).
            obj("Featured", [at(0.5, 0, 0, 420, 480, 120), image(WHITE), button([]),
                             {"type": "PromoButton", "myIconImage": PP + "/MoreGames/Panel/Featured",
                              "RectangleIcon": True}]),
            close_button(),
        ], h=600),
    ]
    return obj("Popups", [fill()], items)


POPUP_NAMES = ["Settings", "CarUnlock", "CarUpgrade", "OutOfCash", "EnvUnlock", "Loading", "Congrats", "FreeGold",
               "LevelUp", "LevelUnlock", "NoVideo", "ViewingAd", "PrivacyPolicy", "MoreGames"]
SCREEN_NAMES = ["MainMenu", "ModeSelection", "LevelSelection", "Garage"]


def exit_menu():
    return obj("ExitMenu", [fill(), image(DIM), fade()], [
        obj("Panel", [at(0.5, 0.5, 0, 0, 560, 300), image(PANEL, shape=skin.PANEL_SHAPE)], [
            label("Title", "EXIT GAME?", layout([0, 0], [1, 0], [20, 16], [-20, 76]), size=40, bold=True,
                  color=ACCENT),
            body("Do you really want to stop driving?", bottom=-160),
            push("Yes", "YES", at(0.5, 1, -120, -55, 200, 64), [bind(MENU, MM + ".quitGame")], color=RED),
            push("No", "NO", at(0.5, 1, 120, -55, 200, 64), [bind(MENU, MM + ".HideExitMenu")], color=GREY),
        ]),
    ], shown=False)


# ---- the 3D garage ------------------------------------------------------------------

def mesh(name, shape, material, position, size, rotation=None):
    if not V.full:
        return None
    o = {"name": name, "position": position}
    if rotation:
        o["rotation"] = rotation
    o["components"] = [{"type": "MeshRenderer", "mesh": shape, "material": material, "size": size}]
    return o


def display_truck(n):
    """Truck n on the turntable: the same model the road and the cut-scenes draw
    (templates/TruckModelN.json, written by the scenes generator)."""
    extra = {"template": "TruckModel%d" % n} if V.full else {}
    return obj("Truck%d" % n, [{"type": "Animator", "controller": "garage_truck"}], [], shown=False,
               position=GARAGE, rotation=[0, 35, 0], **extra)


def garage_hall():
    """The hall around the turntable, seen behind the menus as the camera turns:
    walls, a roller door, lamps, shelves, tyres, barrels and a parked truck. A few
    dozen boxes and cylinders, and unlit walls, so that it stays cheap to draw."""
    if not V.full:
        return []
    gx, gy, gz = GARAGE
    y0 = gy - 0.01
    parts = [
        mesh("FrontWall", "box", "garage_wall", [gx, y0 + 8, gz - 26], [60, 16, 0.5]),
        mesh("LeftWall", "box", "garage_wall", [gx - 30, y0 + 8, gz - 2], [0.5, 16, 48]),
        mesh("RightWall", "box", "garage_wall", [gx + 30, y0 + 8, gz - 2], [0.5, 16, 48]),
        mesh("UpperBackWall", "box", "garage_wall", [gx, y0 + 14, gz + 22], [60, 4, 0.5]),
        mesh("Door", "box", "garage_door", [gx + 12, y0 + 3.5, gz + 21.6], [9, 7, 0.2]),
        mesh("DoorFrame", "box", "garage_steel", [gx + 12, y0 + 7.2, gz + 21.5], [9.6, 0.4, 0.4]),
        mesh("FloorStripe", "box", "garage_stripe", [gx + 12, y0 + 0.01, gz + 15], [0.3, 0.02, 12]),
        # Just under the turntable's top: only its outer edge shows.
        mesh("Rim", "ring", "garage_kerb", [gx, gy - 0.004, gz], [13, 1, 13]),
    ]
    for i, x in enumerate([-22, -8, 6, 20]):
        parts.append(mesh("LampBack%d" % (i + 1), "box", "garage_lamp", [gx + x, y0 + 11, gz + 21.6], [6, 0.35, 0.2]))
        parts.append(mesh("LampFront%d" % (i + 1), "box", "garage_lamp", [gx + x, y0 + 11, gz - 25.6], [6, 0.35, 0.2]))
    for i, z in enumerate([-16, -4, 8]):
        parts.append(mesh("LampLeft%d" % (i + 1), "box", "garage_lamp", [gx - 29.6, y0 + 11, gz + z], [0.2, 0.35, 6]))
    for i, z in enumerate([-18, -10]):
        parts.append(mesh("Shelf%d" % (i + 1), "box", "garage_shelf", [gx - 28.6, y0 + 2.2, gz + z], [1.6, 4.4, 6]))
        for j, h in enumerate([0.9, 2.3, 3.7]):
            parts.append(mesh("Crates%d%d" % (i + 1, j + 1), "box", "garage_crate", [gx - 28.4, y0 + h, gz + z],
                              [1.2, 0.8, 4.6 - j * 1.2]))
    for i, (x, z) in enumerate([(-26, 14), (-24.6, 14), (-26, 12.6)]):
        for k in range(3):
            parts.append(mesh("Tyre%d%d" % (i + 1, k + 1), "cylinder", "garage_tyre", [gx + x, y0 + 0.25 + k * 0.5, gz + z],
                              [1.1, 0.48, 1.1]))
    for i, (x, z, paint) in enumerate([(24, -20, "garage_barrel_red"), (25.2, -20, "garage_barrel_blue"),
                                       (24.6, -18.9, "garage_barrel_red"), (26.8, 17, "garage_barrel_blue")]):
        parts.append(mesh("Barrel%d" % (i + 1), "cylinder", paint, [gx + x, y0 + 0.65, gz + z], [0.9, 1.3, 0.9]))
    # A truck parked near the turntable, clear of the way a truck drives off (one:
    # each costs the backdrop a few milliseconds a frame on a software rasteriser).
    parked = []
    for name, n, x, z, heading in [("ParkedTruck", 4, 13, 10, -20)]:
        t = dict(display_truck(n), name=name, position=[gx + x, gy, gz + z], rotation=[0, heading, 0])
        t.pop("shown", None)
        t["components"] = [c for c in t.get("components", []) if c["type"] != "Animator"]
        if not t["components"]:
            t.pop("components")
        parked.append(t)
    return [obj("Hall", [], parts + parked)]


def garage_world():
    stage = [GARAGE[0], GARAGE[1] + 1.8, GARAGE[2]]
    camera = [{"type": "Camera", "fieldOfView": 50, "nearClip": 0.3, "farClip": 300},
              {"type": "OrbitCameraMenu", "target": "GarageWorld/Stage", "autoRotateOn": True,
               "autoRotateSpeed": 0.25, "distance": 16, "distanceMin": 11, "distanceMax": 24, "yMinLimit": 4,
               "yMaxLimit": 50}]
    world = [
        mesh("Floor", "plane", "garage_floor", [GARAGE[0], GARAGE[1] - 0.01, GARAGE[2]], [80, 1, 80]),
        mesh("Turntable", "cylinder", "garage_turntable", [GARAGE[0], GARAGE[1] - 0.05, GARAGE[2]], [12, 0.1, 12]),
        mesh("BackWall", "box", "garage_wall", [GARAGE[0], GARAGE[1] + 6, GARAGE[2] + 22], [60, 12, 0.5]),
    ] + garage_hall()
    lights = []
    if V.full:
        lights = [{"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light", "intensity": 1.1}]}]
    return obj("GarageWorld", [], [
        obj("Stage", [], position=stage),
        obj("DriveOff", [], position=[GARAGE[0] + 18, GARAGE[1], GARAGE[2] - 6]),
        obj("Camera", camera, position=[GARAGE[0] + 7, GARAGE[1] + 5, GARAGE[2] - 9], rotation=[15, -35, 0]),
        obj("Trucks", [], [display_truck(n) for n in range(1, 6)]),
    ] + world + lights)


def controller():
    t = V.templates
    comp = {"type": "MainMenuManager",
            "PlayerGoldText": C + "/TopBar/Gold/Value", "PlayerCashText": C + "/TopBar/Cash/Value",
            "PlayerRankText": C + "/TopBar/Rank/Value",
            "menusList": [C + "/" + n for n in SCREEN_NAMES],
            "subMenusList": [C + "/Popups/" + n for n in POPUP_NAMES],
            "promoIcon": C + "/MainMenu/Promo", "promoImage": C + "/MainMenu/Promo/Icon",
            "promoSpriteList": ["textures/ui/promo1.png", "textures/ui/promo2.png", "textures/ui/promo3.png"],
            "exitMenu": C + "/ExitMenu",
            "dataManager": {"template": t["profile"]}, "promoData": {"template": t["promo"]},
            "adManager": {"template": t["ads"]}, "analyticsSender": {"template": t["analytics"]}}
    return obj(MENU, [comp])


def scene():
    canvas = [{"type": "UICanvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}] if V.full else []
    objects = [controller(), obj(UI_AUDIO, [{"type": "AudioSource", "clip": "click", "playOnAwake": False}])]
    if V.full:
        objects.append({"name": "RenderSettings", "components": [{
            "type": "RenderSettings", "ambientColor": [0.38, 0.4, 0.46], "skyTopColor": [0.16, 0.22, 0.34],
            "skyHorizonColor": [0.45, 0.5, 0.58], "fogColor": [0.45, 0.5, 0.58], "fogStart": 0, "fogEnd": 0}]})
    objects += [
        garage_world(),
        obj(C, canvas, [main_menu_screen(), mode_screen(), level_screen(), garage_screen(), top_bar(), popups(),
                        exit_menu(), cover()]),
    ]
    note = ("The menu scene, written by tools/scenegen/ui_scene.py (edit the script, not this file). "
            "MenuController carries the main menu; Canvas holds the four screens in MenuNames order, the top bar, "
            "the fourteen popups in SubMenuNames order and the exit confirmation; GarageWorld holds the five "
            "display trucks, the drive-off point and the orbit camera; UIAudio plays the buttons' click.")
    if not V.full:
        note = ("The menu scene's tree without layout and drawing, on the test templates; written by "
                "tools/scenegen/ui_scene.py for headless tests.")
    return {"note": note, "objects": objects}


def materials():
    def m(color, **kw):
        d = {"color": color}
        d.update(kw)
        return d
    mats = {
        "garage_floor": m([0.32, 0.33, 0.35, 1]),
        "garage_turntable": m([0.22, 0.23, 0.26, 1]),
        # Unlit: the hall's walls fill much of the backdrop, and lighting them
        # costs a software rasteriser on every pixel.
        "garage_wall": m([0.36, 0.38, 0.42, 1], unlit=True),
        "garage_steel": m([0.2, 0.2, 0.22, 1]),
        "garage_tyre": m([0.06, 0.06, 0.06, 1]),
        "garage_stripe": m([0.95, 0.95, 0.9, 1]),
        "garage_door": m([0.55, 0.58, 0.62, 1]),
        "garage_kerb": m([0.8, 0.62, 0.16, 1]),
        "garage_lamp": m([1, 0.97, 0.88, 1], emissive=[1.4, 1.35, 1.2], unlit=True),
        "garage_shelf": m([0.18, 0.3, 0.55, 1]),
        "garage_crate": m([0.62, 0.48, 0.3, 1]),
        "garage_barrel_red": m([0.72, 0.16, 0.12, 1]),
        "garage_barrel_blue": m([0.15, 0.32, 0.62, 1]),
    }
    return {"note": "Materials of the menu scene's garage (tools/scenegen/ui_scene.py writes this file).",
            "materials": mats}


# ---- the reference page -------------------------------------------------------------

def describe_bindings(bindings):
    out = []
    for b in bindings:
        if b == CLICK:
            continue
        call = b["call"]
        if "args" in b:
            call += "(" + ", ".join(json.dumps(a) for a in b["args"]) + ")"
        else:
            call += "()"
        out.append("`%s` on `%s`" % (call, b["target"]))
    return "; ".join(out) if out else "none (a label)"


def walk(o, path, rows, kinds):
    p = path + "/" + o["name"] if path else o["name"]
    for c in o.get("components", []):
        if c["type"] == "Button":
            rows.append((p, "button", describe_bindings(c.get("onClick", []))))
        elif c["type"] == "Toggle":
            rows.append((p, "toggle", describe_bindings(c.get("onValueChanged", []))))
        elif c["type"] in kinds:
            rows.append((p, "component", "`%s`" % c["type"]))
    for ch in o.get("children", []):
        walk(ch, p, rows, kinds)


def reference(doc):
    roots = {o["name"]: o for o in doc["objects"]}
    canvas = roots[C]
    kinds = {"MainMenuManager", "ModeSelectionMenu", "LevelSelectionMenuManager", "EnviornmentSelectionMenu",
             "LevelUIController", "EnvironmentLockController", "VehicleMenuManager", "SettingMenuManger",
             "CarUnlockPopupMenu", "OutOfCashMenu", "EnvironmentPopupManager", "CongratsPopup", "LevelUpMenuManager",
             "Loading", "LoadingFill", "BlinkText", "BlinkImage", "OrbitCameraMenu", "Animator"}
    lines = [
        "# The menu scene (UIScene)",
        "",
        "`data/scenes/UIScene.json` is written by `tools/scenegen/ui_scene.py` (run `tools/scenegen/gen.py ui-scene` "
        "after changing the script; "
        "the test `tools/ui-scene` fails when the committed files differ from its output). The same script writes "
        "`tests/data/scenes/FrontMenu.json`, the scene's tree without layout and drawing for headless tests, "
        "`data/materials/ui.json` and this page.",
        "",
        "Paths below are object paths from the scene root, as scripts and the console use them "
        "(`click Canvas/MainMenu/Play`). Every binding names the operation it calls and the object that "
        "carries its component. `MenuController` carries `MainMenuManager`.",
        "",
        "## Objects",
        "",
        "| Object | What it is |",
        "|---|---|",
        "| `MenuController` | `MainMenuManager`: screens, popups, back stack, return requests, links; makes the "
        "profile, promotion, ad and analytics owners from their templates on the first entry |",
        "| `GarageWorld/Trucks/Truck1` .. `Truck5` | the garage's display trucks (`GarageCars`): copies of "
        "`TruckModel1` .. `TruckModel5`, the look the trucks have on the road, each with an "
        "`Animator`; they stand at (-24.36, 1.51, 13.45) |",
        "| `GarageWorld/DriveOff` | the point an outgoing truck drives to (`target`) |",
        "| `UIAudio` | the `AudioSource` of the click sound (`sounds/click.wav`); every button below that calls "
        "something first calls `AudioSource.PlayOneShot(\"click\")` on it (not repeated in the tables) |",
        "| `GarageWorld/Stage` | the orbit camera's target |",
        "| `GarageWorld/Camera` | `Camera` and `OrbitCameraMenu` |",
        "| `Canvas/TopBar` | gold, cash and rank labels (`Gold/Value`, `Cash/Value`, `Rank/Value`) |",
        "",
        "## Screens (`menusList`, in `MenuNames` order)",
        "",
        "| Value | Name | Object |",
        "|---|---|---|",
    ]
    for i, (n, v) in enumerate(zip(SCREEN_NAMES, ["MAIN_MENU", "MODE_SELCT_MENU", "ENVIORNMENT_SELECTION",
                                                    "VEHICLE_MENU"])):
        lines.append("| %d | `%s` | `Canvas/%s` |" % (i, v, n))
    lines += ["", "## Popups (`subMenusList`, in `SubMenuNames` order)", "", "| Value | Name | Object |",
              "|---|---|---|"]
    subs = ["SETTING_MENU", "CAR_UNLOCK_POPUP", "CAR_UPGRADE_POPUP", "OUT_OF_CASH", "ENV_UNLOCK_POPUP", "LOADING",
            "CONGRATS_POPUP", "FREE_GOLD_POPUP", "LEVEL_UP", "LEVEL_UNLOCK_POPUP", "NO_VIDEO_POPUP", "VIEWING_AD",
            "PRIVACY_POLICY", "MORE_GAMES"]
    for i, (n, v) in enumerate(zip(POPUP_NAMES, subs)):
        lines.append("| %d | `%s` | `Canvas/Popups/%s` |" % (i, v, n))
    lines += ["", "The exit confirmation `Canvas/ExitMenu` is outside the popup list (`exitMenu`).", "",
              "## Entering the scene and the back key", "",
              "Each entry shows the main menu with the back stack holding it alone, re-applies the saved sound, "
              "quality and steering, and then follows the return requests that the level end and the pause menu "
              "set (the console's static class `MainMenuManager`: `isGoToGrage` with `isGoToCampaign` or "
              "`isGoToMountain` opens the level grid of that mode, `isModeScreen` the mode screen, `isRankUp` the "
              "rank-up popup, which also opens once the profile's experience reaches the next rank). The back key "
              "(Escape) closes the open popup first, then steps back through the screens visited, and on the main "
              "menu alone shows the exit confirmation.", "",
              "The level buttons call `LevelUIController.Click` on themselves, which hands the button to the level "
              "grid (`LevelSelectionMenuManager.onLevelClick`).", ""]
    sections = [("Main menu", "Canvas/MainMenu"), ("Mode selection", "Canvas/ModeSelection"),
                ("Level and environment selection", "Canvas/LevelSelection"), ("Garage", "Canvas/Garage")]
    sections += [("Popup " + n, "Canvas/Popups/" + n) for n in POPUP_NAMES]
    sections += [("Exit confirmation", "Canvas/ExitMenu")]
    index = {}

    def collect(o, path):
        p = path + "/" + o["name"] if path else o["name"]
        index[p] = o
        for ch in o.get("children", []):
            collect(ch, p)
    collect(canvas, "")
    for title, path in sections:
        rows = []
        o = index[path]
        walk(o, path.rsplit("/", 1)[0], rows, kinds)
        lines += ["## " + title, "", "| Object | Kind | Calls / carries |", "|---|---|---|"]
        for p, kind, what in rows:
            lines.append("| `%s` | %s | %s |" % (p, kind, what))
        lines.append("")
    return "\n".join(lines)


# ---- writing ------------------------------------------------------------------------

def outputs():
    global V
    V = Variant(True)
    full = scene()
    mats = materials()
    ref = reference(full)
    V = Variant(False)
    plain = scene()
    dump = lambda d: json_text(d, numbers_on_one_line=False)
    return {
        "data/scenes/UIScene.json": dump(full),
        "tests/data/scenes/FrontMenu.json": dump(plain),
        "data/materials/ui.json": dump(mats),
        "docs/ui-scene.md": ref + "\n",
    }
