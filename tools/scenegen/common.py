"""What every generator of tools/scenegen shares: the repository's paths, the
bindings of buttons and scheduled calls, the two JSON layouts of the committed
files, the PNG writer, and writing or checking a generator's outputs.

A generator is a module with outputs(): a dict from a path relative to the
repository root to the file's text (str) or bytes. gen.py runs them."""

import json
import os
import re
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))


# ---- scene data -----------------------------------------------------------------------

def call(target, op, args=None):
    """A binding: `op` ("Type.operation") called on the object `target` with `args`."""
    b = {"target": target, "call": op}
    if args is not None:
        b["args"] = args
    return b


_NUMS = re.compile(r"\[\s*(-?[\d.e+-]+(?:,\s*-?[\d.e+-]+)*)\s*\]")


def json_text(doc, numbers_on_one_line=True):
    """JSON with one level of indentation per object; lists of numbers on one line
    unless told otherwise (the menu scene keeps one number per line)."""
    if not numbers_on_one_line:
        return json.dumps(doc, indent=1) + "\n"
    text = json.dumps(doc, indent=1, ensure_ascii=False)
    text = _NUMS.sub(lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", text)
    return text + "\n"


# ---- pictures -------------------------------------------------------------------------

def png(width, height, rows):
    """An 8-bit RGBA PNG file of `rows`: `height` rows, each `width` * 4 channel values."""
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    return data + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def png_pixels(data):
    """The size and the unfiltered rows of a PNG that png() wrote (filter 0 only), or
    None for anything else."""
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return None
    pos, idat, size = 8, b"", None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            size = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    try:
        return size, zlib.decompress(idat)
    except zlib.error:
        return None


def same_file(old, new):
    """Whether a committed file holds what a generator writes: the same bytes, or for a
    PNG the same pixels (another zlib may pack them differently)."""
    if old == new:
        return True
    if isinstance(new, bytes):
        a, b = png_pixels(old), png_pixels(new)
        return a is not None and a == b
    return False


# ---- writing and checking -------------------------------------------------------------

def write_or_check(files, check):
    """Writes the files that differ from what is committed (or, with `check`, only
    lists them). Returns the paths that differ."""
    stale = []
    for rel, content in sorted(files.items()):
        path = os.path.join(ROOT, rel)
        data = content if isinstance(content, bytes) else content.encode("utf-8")
        try:
            with open(path, "rb") as f:
                old = f.read()
        except FileNotFoundError:
            old = None
        if old is not None and same_file(old, data):
            continue
        stale.append(rel)
        if not check:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    return stale
