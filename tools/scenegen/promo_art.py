"""The promotion art in data/textures/promo/ (gen.py promo-art): a square icon and
a wide picture for each of the studio's promoted games, plus the house-ad picture.
Plain shapes on colour, our own art."""

from common import png

OUT = "data/textures/promo/"


def picture(w, h, pixel):
    """A w x h PNG of pixel(x, y) -> (r, g, b, a)."""
    return png(w, h, [b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h)])


def scene(bg, fg, accent, kind):
    """A pixel function in unit coordinates: sky, ground and the game's machine."""
    def shade(c, k):
        return tuple(max(0, min(255, int(v * k))) for v in c)

    def pixel_at(u, v):
        if v > 0.72:
            return shade(accent, 0.8 + 0.2 * ((int(u * 16) + int(v * 16)) % 2))
        if kind == "crane":  # a harbour crane: mast, jib and a hanging box
            if 0.22 < u < 0.3 and 0.2 < v < 0.72 or 0.22 < u < 0.85 and 0.2 < v < 0.26:
                return fg
            if 0.7 < u < 0.71 and 0.26 < v < 0.45 or 0.62 < u < 0.8 and 0.45 < v < 0.58:
                return shade(fg, 0.7)
        elif kind == "lift":  # a ski lift: cable and a cabin above snowy hills
            if abs(v - (0.25 + 0.2 * u)) < 0.015:
                return fg
            if 0.45 < u < 0.62 and 0.42 < v < 0.6 or 0.53 < u < 0.54 and 0.34 < v < 0.42:
                return shade(fg, 0.8)
        else:  # a city bus with windows and wheels
            if 0.12 < u < 0.88 and 0.38 < v < 0.66:
                if 0.46 < v < 0.54 and int(u * 10) % 2 == 0:
                    return (235, 240, 250)
                return fg
            for cx in (0.28, 0.72):
                if (u - cx) ** 2 + ((v - 0.67) * 1.0) ** 2 < 0.006:
                    return (30, 30, 35)
        return shade(bg, 0.75 + 0.25 * (1 - v))
    return pixel_at


GAMES = [
    ("crane", (70, 130, 190), (240, 170, 40), (90, 90, 100)),
    ("lift", (150, 190, 230), (200, 40, 50), (245, 245, 250)),
    ("bus", (240, 200, 120), (40, 120, 70), (110, 110, 110)),
]


def outputs():
    files = {}
    for i, (kind, bg, fg, accent) in enumerate(GAMES, start=1):
        f = scene(bg, fg, accent, kind)
        files[OUT + f"game{i}.png"] = picture(64, 64, lambda x, y: (*f(x / 64, y / 64), 255))
        files[OUT + f"wide{i}.png"] = picture(256, 128, lambda x, y: (*f(x / 256, y / 128), 255))
    f = scene((60, 80, 60), (230, 190, 40), (80, 70, 60), "bus")
    files[OUT + "house.png"] = picture(256, 128, lambda x, y: (*f(x / 256, y / 128), 255))
    return files
