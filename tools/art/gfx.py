"""Small anti-aliased vector painter on top of Pillow.

Everything is drawn on a canvas SS times larger than the result and box-filtered down at the
end, which gives smooth edges for free. Shapes are built as masks (mode "L", canvas size);
`paint` fills a mask with a colour or a gradient, optionally with an outline (the mask grown by
a blur-and-threshold, so corners come out round) and a soft drop shadow.

Coordinates given to the canvas are in result pixels, y pointing down (Pillow's convention);
the canvas scales them.
"""
import math
import os

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

FONT_FILE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
_font_cache = {}


def font(size):
    key = int(round(size))
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(FONT_FILE, key)
    return _font_cache[key]


def rgba(c, a=None):
    if isinstance(c, str):
        c = c.lstrip("#")
        if len(c) in (3, 4):
            c = "".join(ch * 2 for ch in c)
        c = tuple(int(c[i:i + 2], 16) for i in range(0, len(c), 2))
    c = tuple(int(v) for v in c)
    if len(c) == 3:
        c = c + (255,)
    if a is not None:
        c = c[:3] + (int(a),)
    return c


def mix(c1, c2, t):
    c1, c2 = rgba(c1), rgba(c2)
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c1, c2))


def lighter(c, t=0.35):
    return mix(c, (255, 255, 255, rgba(c)[3]), t)


def darker(c, t=0.35):
    return mix(c, (0, 0, 0, rgba(c)[3]), t)


def star_points(cx, cy, r_out, r_in, n=5, rot=-90.0):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def rounded_star_mask(cv, cx, cy, r_out, r_in, n=5, rot=-90.0, round_px=None):
    """A star with rounded tips: the polygon shrunk, then grown back with a round kernel."""
    rp = round_px if round_px is not None else r_out * 0.12
    m = cv.mask_poly(star_points(cx, cy, r_out - rp, r_in - rp * 0.5, n, rot))
    return cv.grow(m, rp)


class Canvas:
    def __init__(self, w, h, ss=4, bg=(0, 0, 0, 0)):
        self.w, self.h, self.ss = int(w), int(h), int(ss)
        self.img = Image.new("RGBA", (self.w * self.ss, self.h * self.ss), rgba(bg))

    # -- geometry -------------------------------------------------------------------------
    def S(self, v):
        return v * self.ss

    def _pts(self, pts):
        return [(x * self.ss, y * self.ss) for x, y in pts]

    def _box(self, box):
        # Pillow fills boxes including their end pixel; stop one canvas pixel short so that a
        # box ending on a tile or image edge does not bleed over it.
        x0, y0, x1, y1 = box
        return [x0 * self.ss, y0 * self.ss, max(x0 * self.ss, x1 * self.ss - 1), max(y0 * self.ss, y1 * self.ss - 1)]

    def new_mask(self):
        return Image.new("L", self.img.size, 0)

    def mask_ellipse(self, box):
        m = self.new_mask()
        ImageDraw.Draw(m).ellipse(self._box(box), fill=255)
        return m

    def mask_circle(self, cx, cy, r):
        return self.mask_ellipse((cx - r, cy - r, cx + r, cy + r))

    def mask_rrect(self, box, r):
        m = self.new_mask()
        b = self._box(box)
        ImageDraw.Draw(m).rounded_rectangle(b, radius=max(0, r * self.ss), fill=255)
        return m

    def mask_rect(self, box):
        m = self.new_mask()
        ImageDraw.Draw(m).rectangle(self._box(box), fill=255)
        return m

    def mask_poly(self, pts):
        m = self.new_mask()
        ImageDraw.Draw(m).polygon(self._pts(pts), fill=255)
        return m

    def mask_line(self, pts, width, round_caps=True):
        m = self.new_mask()
        d = ImageDraw.Draw(m)
        p = self._pts(pts)
        wpx = max(1, int(round(width * self.ss)))
        d.line(p, fill=255, width=wpx, joint="curve")
        if round_caps:
            r = wpx / 2.0
            for x, y in (p[0], p[-1]):
                d.ellipse([x - r, y - r, x + r, y + r], fill=255)
        return m

    def mask_arc(self, box, start, end, width):
        m = self.new_mask()
        ImageDraw.Draw(m).arc(self._box(box), start, end, fill=255,
                              width=max(1, int(round(width * self.ss))))
        return m

    def mask_text(self, xy, text, size, anchor="mm", spacing=0):
        m = self.new_mask()
        ImageDraw.Draw(m).text((xy[0] * self.ss, xy[1] * self.ss), text, fill=255,
                               font=font(size * self.ss), anchor=anchor,
                               spacing=spacing * self.ss)
        return m

    # -- mask algebra ---------------------------------------------------------------------
    @staticmethod
    def union(*ms):
        out = ms[0]
        for m in ms[1:]:
            out = ImageChops.lighter(out, m)
        return out

    @staticmethod
    def intersect(a, b):
        return ImageChops.multiply(a, b)

    @staticmethod
    def subtract(a, b):
        return ImageChops.subtract(a, b)

    def grow(self, m, r):
        """The mask grown by about r result pixels, with round corners."""
        if r <= 0:
            return m
        sigma = max(0.5, r * self.ss / 2.15)
        b = m.filter(ImageFilter.GaussianBlur(sigma))
        return b.point(lambda v: 0 if v < 2 else min(255, (v - 2) * 24))

    def shrink(self, m, r):
        inv = ImageChops.invert(m)
        return ImageChops.invert(self.grow(inv, r))

    def offset(self, m, dx, dy):
        """The mask shifted; what leaves the canvas is dropped (no wrap-around)."""
        out = self.new_mask()
        out.paste(m, (int(round(dx * self.ss)), int(round(dy * self.ss))))
        return out

    # -- filling --------------------------------------------------------------------------
    def _layer(self, fill, bbox):
        x0, y0, x1, y1 = bbox
        w, h = x1 - x0, y1 - y0
        if isinstance(fill, tuple) and len(fill) and isinstance(fill[0], str):
            kind = fill[0]
            if kind == "v":  # vertical gradient over the mask's box (or given y range)
                c1, c2 = np.array(rgba(fill[1]), float), np.array(rgba(fill[2]), float)
                if len(fill) > 3:
                    ya, yb = fill[3] * self.ss - y0, fill[4] * self.ss - y0
                else:
                    ya, yb = 0, h
                t = np.clip((np.arange(h) - ya) / max(1.0, yb - ya), 0, 1)[:, None, None]
                arr = c1 * (1 - t) + c2 * t
                arr = np.broadcast_to(arr, (h, w, 4))
            elif kind == "h":
                c1, c2 = np.array(rgba(fill[1]), float), np.array(rgba(fill[2]), float)
                t = np.clip(np.arange(w) / max(1, w - 1), 0, 1)[None, :, None]
                arr = np.broadcast_to(c1 * (1 - t) + c2 * t, (h, w, 4))
            elif kind == "r":  # radial: ("r", inner, outer, cx, cy, radius) in result pixels
                c1, c2 = np.array(rgba(fill[1]), float), np.array(rgba(fill[2]), float)
                cx, cy, rad = fill[3] * self.ss - x0, fill[4] * self.ss - y0, fill[5] * self.ss
                yy, xx = np.mgrid[0:h, 0:w]
                t = np.clip(np.hypot(xx - cx, yy - cy) / max(1.0, rad), 0, 1)[:, :, None]
                arr = c1 * (1 - t) + c2 * t
            else:
                raise ValueError(kind)
            return Image.fromarray(np.ascontiguousarray(arr).astype(np.uint8), "RGBA")
        return Image.new("RGBA", (w, h), rgba(fill))

    def fill(self, m, fill, opacity=1.0):
        bbox = m.getbbox()
        if not bbox:
            return
        layer = self._layer(fill, bbox)
        mc = m.crop(bbox)
        a = ImageChops.multiply(layer.getchannel("A"), mc)
        if opacity < 1.0:
            a = a.point(lambda v: int(v * opacity))
        layer.putalpha(a)
        self.img.alpha_composite(layer, dest=(bbox[0], bbox[1]))

    def paint(self, m, fill, outline=None, ow=0.0, shadow=None, opacity=1.0):
        """shadow = (dx, dy, blur, alpha 0..255) in result pixels."""
        if shadow:
            dx, dy, blur, alpha = shadow
            base = self.grow(m, ow) if outline and ow > 0 else m
            sm = self.offset(base, dx, dy).filter(ImageFilter.GaussianBlur(blur * self.ss))
            self.fill(sm, (0, 0, 0, alpha))
        if outline is not None and ow > 0:
            self.fill(self.grow(m, ow), outline, opacity)
        self.fill(m, fill, opacity)

    def gloss(self, m, strength=110, height=0.45):
        """A soft white highlight over the top part of a shape."""
        bbox = m.getbbox()
        if not bbox:
            return
        x0, y0, x1, y1 = [v / self.ss for v in bbox]
        hl = self.intersect(self.shrink(m, (x1 - x0) * 0.06),
                            self.mask_ellipse((x0 + (x1 - x0) * 0.08, y0 - (y1 - y0) * 0.2,
                                               x1 - (x1 - x0) * 0.08,
                                               y0 + (y1 - y0) * height)))
        self.fill(hl, ("v", (255, 255, 255, strength), (255, 255, 255, 0)))

    def text(self, xy, text, size, fill, outline=None, ow=0.0, shadow=None, anchor="mm"):
        m = self.mask_text(xy, text, size, anchor)
        if isinstance(fill, tuple) and fill and fill[0] == "v" and len(fill) == 3:
            bb = m.getbbox()
            if bb:
                fill = ("v", fill[1], fill[2], bb[1] / self.ss, bb[3] / self.ss)
        self.paint(m, fill, outline, ow, shadow)
        return m

    def paste(self, im, xy, anchor="mm"):
        """Pastes a finished RGBA image (result-size pixels) scaled up to the canvas."""
        big = im.resize((im.width * self.ss, im.height * self.ss), Image.LANCZOS)
        x, y = xy
        if anchor == "mm":
            x, y = x - im.width / 2, y - im.height / 2
        self.img.alpha_composite(big, dest=(int(round(x * self.ss)), int(round(y * self.ss))))

    def result(self):
        if self.ss == 1:
            return self.img
        return self.img.resize((self.w, self.h), Image.BOX)


def text_width(text, size):
    bb = font(size).getbbox(text)
    return bb[2] - bb[0]


def save(img, root, rel):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if rel.lower().endswith(".jpg"):
        img.convert("RGB").save(path, quality=90, optimize=True)
    else:
        img.save(path, optimize=False, compress_level=6)
    return path


def noise(w, h, seed, scale=1.0):
    rng = np.random.default_rng(seed)
    return rng.random((h, w)) * scale
