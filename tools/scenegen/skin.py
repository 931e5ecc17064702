"""The interface's skin, shared by the HUD (shared.py) and the menus (ui_scene.py):
one palette, the rounded shapes with their soft shadows, and the spacing.

Shapes are (cornerRadius, shadow) in reference pixels; the UI renderer rounds the
corners and blurs the shadow per pixel, so any size keeps the same look.
"""

# ---- palette ------------------------------------------------------------------------
WHITE = [1, 1, 1, 1]
INK = [0.06, 0.08, 0.12, 1]          # the deepest background
PANEL = [0.1, 0.13, 0.19, 0.95]      # popups and dialogs
CARD = [0.13, 0.2, 0.32, 0.96]       # tiles on a screen (modes, levels)
HUD = [0.05, 0.07, 0.11, 0.68]       # HUD boxes over the 3D view
CONTROL = [0.05, 0.07, 0.11, 0.45]   # the on-screen driving controls
DIM = [0.02, 0.03, 0.05, 0.62]       # behind a popup
ACCENT = [0.98, 0.62, 0.12, 1]
GREEN = [0.2, 0.66, 0.32, 1]
RED = [0.78, 0.24, 0.2, 1]
BLUE = [0.2, 0.46, 0.82, 1]
GREY = [0.3, 0.34, 0.41, 1]
GOLD = [1.0, 0.82, 0.2, 1]
TRACK = [0.04, 0.05, 0.07, 0.85]     # the empty part of a bar

# ---- shapes -------------------------------------------------------------------------
PANEL_SHAPE = (18, 18)
CARD_SHAPE = (14, 10)
BUTTON_SHAPE = (12, 6)
HUD_SHAPE = (10, 8)
CONTROL_SHAPE = (22, 0)
BAR_SHAPE = (6, 0)
ROUND = (1000, 0)                    # as round as the rectangle allows

# ---- spacing ------------------------------------------------------------------------
GAP = 12       # between neighbouring boxes
MARGIN = 20    # from the screen's edge

# Fades (seconds): a screen or popup coming up, and the cover lifting off a new scene.
SCREEN_FADE = 0.2
SCENE_FADE = 0.45


def shape_fields(shape):
    """The Image fields of a shape (nothing for none)."""
    if not shape:
        return {}
    radius, shadow = shape
    out = {"cornerRadius": radius}
    if shadow:
        out["shadow"] = shadow
    return out
