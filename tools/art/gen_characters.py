#!/usr/bin/python3
"""The 27 playable characters: a 4-frame idle loop (breathing, a blink on the last frame) and a
7-frame walk cycle each, plus the shared hand.

The sprite is drawn at half scale in a level, where the physics body is 52 x 60 pixels for the
smallest size type; the character fills 104 x 120 round the centre of the 120 x 132 image so
that the drawn figure and the body agree. The feet stand on the body's bottom edge, the figure
faces right (the game flips it for left).

Usage: gen_characters.py OUT_DIR [PART COUNT]   (draws characters i with i % COUNT == PART)
"""
import math
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gfx  # noqa: E402
import manifest  # noqa: E402
from gfx import Canvas, darker, lighter, mix, rgba  # noqa: E402

W, H = manifest.size("player/player0/stay0.png")
CX = W / 2
# The figure is drawn in a 112 x 124 box (its outline fills 104 x 120: the physics body at half
# scale) centred in the image; the margin keeps tilted walking frames, antennas and capes inside.
OX, OY = (W - 112) / 2, (H - 124) / 2
FOOT_Y = H / 2 + 60  # the body's bottom edge
INK = (40, 28, 30, 255)

# Each character: body shape and colours, face, accessories. Names and descriptions are those of
# the character table; the looks follow them.
CHARS = [
    # 0 小黄: a yellow capsule in overalls with goggles, always running after stars
    dict(shape="capsule", body="#ffd83a", eyes="goggle2", mouth="smile", acc=["overalls"],
         low="#3d73c9", shoe="#3a2d28"),
    # 1 蝙蝠啥: dark hero of the night, bat-eared cowl, yellow belt, cape
    dict(shape="capsule", body="#3b3f4c", eyes="slits", mouth="flat", acc=["cape", "batears", "belt"],
         cape="#23242c", face="#f1c9a0", shoe="#1d1e24"),
    # 2 白白: a white robot with a dark visor and an antenna
    dict(shape="square", body="#eef2f6", eyes="visor", mouth="none", acc=["antenna", "chestlight"],
         shoe="#8a97a8"),
    # 3 苦力怕: a green block with a pixel face; stay away
    dict(shape="block", body="#5cb84a", eyes="pixel", mouth="pixel", acc=["pixels"], shoe="#2f6b28"),
    # 4 小贱贱: red masked chatterbox
    dict(shape="round", body="#d8262f", eyes="mask", mouth="none", acc=["maskpatch", "belt"],
         shoe="#3b1517"),
    # 5 大嘴黄: yellow, huge red lips
    dict(shape="round", body="#ffcf2e", eyes="normal", mouth="lips", acc=["hair3"], shoe="#8a4b1e"),
    # 6 小绿: all green but hates green, so a red cap
    dict(shape="egg", body="#7fd35a", eyes="normal", mouth="smile", acc=["cap"], cap="#e0342f",
         shoe="#3a5f2a"),
    # 7 绿灯啥: green suit, black domino mask, glowing ring emblem
    dict(shape="capsule", body="#2fae57", eyes="domino", mouth="smile", acc=["ringemblem", "blackshoulders"],
         face="#f1c9a0", shoe="#1b1b1b"),
    # 8 红小钢: red and gold armour with a glowing chest light
    dict(shape="square", body="#c62830", eyes="faceplate", mouth="none", acc=["chestlight", "goldplate"],
         shoe="#e2b23a"),
    # 9 独眼黄: yellow one-eyed prankster in overalls
    dict(shape="capsule", body="#ffd83a", eyes="goggle1", mouth="grin", acc=["overalls", "sprout"],
         low="#5a6fb3", shoe="#3a2d28"),
    # 10 馆长: bald curator with glasses, moustache and an arrow in the knee
    dict(shape="pear", body="#e8b48a", eyes="glasses", mouth="moustache", acc=["vest", "arrow"],
         low="#6c4b3a", shoe="#402c22"),
    # 11 无脸男: black shade with a white mask
    dict(shape="egg", body="#2a2530", eyes="noface", mouth="none", acc=[], shoe="#1b1820"),
    # 12 茄茄: handsome eggplant with a leafy cap
    dict(shape="egg", body="#7b3fa0", eyes="cool", mouth="smirk", acc=["leafcap"], shoe="#3e1f52"),
    # 13 76人: old soldier turned basketball fan: red visor, jersey number 76
    dict(shape="capsule", body="#c9a27a", eyes="redvisor", mouth="flat", acc=["jersey76", "whitehair"],
         low="#1d4fa3", shoe="#222"),
    # 14 蜘蛛啥: red with web lines and big white eyes
    dict(shape="round", body="#d92a2f", eyes="spider", mouth="none", acc=["web", "bluesides"],
         shoe="#2450a8"),
    # 15 海绵黄: a square yellow sponge-like fellow covered in pimples
    dict(shape="block", body="#f5e53c", eyes="biground", mouth="buck", acc=["pimples", "shorts"],
         low="#9a6232", shoe="#1c1c1c"),
    # 16 超人: blue hero, red cape, underwear now worn inside
    dict(shape="capsule", body="#2f6fd6", eyes="normal", mouth="smile", acc=["cape", "emblem", "hairlock"],
         cape="#e0302c", face="#f3cfa6", shoe="#c8232a"),
    # 17 闪电啥: the fast one: red with lightning wings and emblem
    dict(shape="capsule", body="#e23a2a", eyes="domino", mouth="smile", acc=["bolt", "boltwings"],
         face="#f1c9a0", shoe="#f4c21c"),
    # 18 绿小人: light green and clearly constipated
    dict(shape="round", body="#a6e36c", eyes="strain", mouth="strain", acc=["sweat"], shoe="#557a33"),
    # 19 美队: a blue helmet with a white star, striped body, round shield
    dict(shape="capsule", body="#2e56b0", eyes="normal", mouth="smile", acc=["stripes", "helmetstar", "shield"],
         face="#f3cfa6", shoe="#b3262b"),
    # 20 蜡笔黄: cheeky kid: thick eyebrows, red shirt, yellow shorts
    dict(shape="egg", body="#f6d2b0", eyes="dots", mouth="cheeky", acc=["brows", "redshirt", "blackhair"],
         low="#f2c230", shoe="#fff"),
    # 21 大娃: red gourd brother with a leaf crown, once a traffic signaller
    dict(shape="pear", body="#e8473a", eyes="normal", mouth="smile", acc=["gourdleaf", "tigerskirt"],
         shoe="#5b3a1e"),
    # 22 IT黄: yellow coder with glasses, dark circles and a headset
    dict(shape="capsule", body="#ffd83a", eyes="tired", mouth="flat", acc=["headset", "tie"],
         shoe="#3a2d28"),
    # 23 嘿嘿嘿: purple grinner with spiral eyes
    dict(shape="round", body="#9d5bd6", eyes="spiral", mouth="hehe", acc=["horns"], shoe="#4e2873"),
    # 24 炸弹胖: a round bomb with a burning fuse
    dict(shape="round", body="#3a3f4a", eyes="angry", mouth="frown", acc=["fuse", "shine"], shoe="#23262c"),
    # 25 愤怒鸟: angry red bird
    dict(shape="bird", body="#e0302b", eyes="angry", mouth="beak", acc=["crest", "tail", "belly"],
         shoe="#e8a52a"),
    # 26 捣蛋猪: green pig, enemy of the bird
    dict(shape="round", body="#8ad24a", eyes="small", mouth="snout", acc=["pigears"], shoe="#4d7a27"),
]


def body_box(shape):
    x0, y0, x1, y1 = _body_box(shape)
    return x0 + OX, y0 + OY, x1 + OX, y1 + OY


def _body_box(shape):
    if shape == "capsule":
        return (10, 8, 102, 112)
    if shape == "round":
        return (6, 16, 106, 112)
    if shape in ("square", "block"):
        return (8, 12, 104, 110)
    if shape == "egg":
        return (12, 6, 100, 112)
    if shape == "pear":
        return (8, 10, 104, 112)
    if shape == "bird":
        return (8, 22, 104, 112)
    raise ValueError(shape)


def body_mask(cv, shape):
    x0, y0, x1, y1 = body_box(shape)
    if shape == "capsule":
        return cv.mask_rrect((x0, y0, x1, y1), (x1 - x0) / 2)
    if shape in ("round", "bird", "egg"):
        return cv.mask_ellipse((x0, y0, x1, y1))
    if shape == "square":
        return cv.mask_rrect((x0, y0, x1, y1), 20)
    if shape == "block":
        return cv.mask_rrect((x0, y0, x1, y1), 8)
    if shape == "pear":
        return Canvas.union(cv.mask_ellipse((x0, y0 + 30, x1, y1)),
                            cv.mask_ellipse((x0 + 14, y0, x1 - 14, y0 + 72)))
    raise ValueError(shape)


def ol(c):
    return darker(c, 0.6)


def draw_eye(cv, x, y, rx, ry, look=2.5, lid=0.0, pupil=0.55, white="#ffffff"):
    m = cv.mask_ellipse((x - rx, y - ry, x + rx, y + ry))
    cv.paint(m, white, INK, 2.2)
    pr = min(rx, ry) * pupil
    px = x + look
    pm = cv.intersect(cv.mask_circle(px, y + 1, pr), m)
    cv.fill(pm, INK)
    cv.fill(cv.intersect(cv.mask_circle(px - pr * 0.35, y - pr * 0.35, pr * 0.32), m), "#ffffff")
    if lid > 0:
        lm = cv.intersect(cv.mask_rect((x - rx - 3, y - ry - 3, x + rx + 3, y - ry + 2 * ry * lid)), m)
        return lm
    return None


def face_center(spec):
    x0, y0, x1, y1 = body_box(spec["shape"])
    return CX + 5, y0 + (y1 - y0) * 0.38


def draw_eyes(cv, spec, blink, bm):
    kind = spec["eyes"]
    fx, fy = face_center(spec)
    body = rgba(spec["body"])
    lid = 0.62 if blink else 0.0
    lidcol = darker(body, 0.12)
    lids = []

    def pair(rx, ry, gap=24, look=2.5, pupil=0.55, dy=0):
        for sx in (-1, 1):
            lm = draw_eye(cv, fx + sx * gap / 2, fy + dy, rx, ry, look, lid, pupil)
            if lm is not None:
                lids.append(lm)

    if kind in ("normal", "small", "dots", "biground", "cool", "angry"):
        if kind == "normal":
            pair(10, 12)
        elif kind == "small":
            pair(7, 8, gap=30, pupil=0.6)
        elif kind == "dots":
            for sx in (-1, 1):
                cv.fill(cv.mask_ellipse((fx + sx * 12 - 4, fy - 5, fx + sx * 12 + 4, fy + 5)), INK)
        elif kind == "biground":
            pair(14, 15, gap=34, pupil=0.45)
        elif kind == "cool":
            pair(10, 9, gap=26, look=3.5)
            for sx in (-1, 1):  # heavy lids: a confident look
                cv.fill(cv.intersect(cv.mask_rect((fx + sx * 13 - 12, fy - 12, fx + sx * 13 + 12, fy - 2)),
                                     cv.mask_ellipse((fx + sx * 13 - 10, fy - 9, fx + sx * 13 + 10, fy + 9))),
                        darker(body, 0.2))
        elif kind == "angry":
            pair(10, 11, gap=26, look=1.5)
        if kind in ("angry",):
            for sx in (-1, 1):
                x = fx + sx * 13
                cv.paint(cv.mask_poly([(x - 13 * sx, fy - 20), (x + 11 * sx, fy - 11), (x + 12 * sx, fy - 6),
                                       (x - 13 * sx, fy - 14)]), INK)
    elif kind == "goggle2":
        strap = cv.mask_rect((body_box(spec["shape"])[0] - 2, fy - 5, body_box(spec["shape"])[2] + 2, fy + 5))
        cv.fill(cv.intersect(strap, cv.grow(bm, 1.5)), "#2b2b2b")
        for sx in (-1, 1):
            x = fx + sx * 14
            cv.paint(cv.mask_circle(x, fy, 14), ("v", "#dfe4ea", "#8b96a3"), INK, 2.0)
            lm = draw_eye(cv, x, fy, 10, 10, 2.5, lid, 0.55)
            if lm is not None:
                lids.append(lm)
    elif kind == "goggle1":
        strap = cv.mask_rect((0, fy - 6, W, fy + 6))
        cv.fill(cv.intersect(strap, cv.grow(bm, 1.5)), "#2b2b2b")
        cv.paint(cv.mask_circle(fx, fy, 21), ("v", "#dfe4ea", "#8b96a3"), INK, 2.2)
        lm = draw_eye(cv, fx, fy, 15, 15, 3.5, lid, 0.5)
        if lm is not None:
            lids.append(lm)
    elif kind == "slits":
        face = rgba(spec.get("face", "#f1c9a0"))
        # the cowl leaves the lower face open; eyes are white slits in the dark cowl
        for sx in (-1, 1):
            x = fx + sx * 13
            pts = [(x - 10, fy - 3), (x + 10, fy - 6 if sx > 0 else fy - 3), (x + 8, fy + 4), (x - 8, fy + 4)]
            if sx < 0:
                pts = [(x - 10, fy - 6), (x + 10, fy - 3), (x + 8, fy + 4), (x - 8, fy + 4)]
            if blink:
                cv.fill(cv.mask_line([(x - 8, fy + 1), (x + 8, fy + 1)], 2.4), "#ffffff")
            else:
                cv.paint(cv.mask_poly(pts), "#ffffff", INK, 1.2)
        del face
    elif kind == "visor":
        x0, y0, x1, y1 = body_box(spec["shape"])
        vm = cv.mask_rrect((x0 + 12, fy - 16, x1 - 8, fy + 16), 14)
        cv.paint(vm, ("v", "#253246", "#0d1420"), INK, 2.0)
        for sx in (-1, 1):
            x = fx + 4 + sx * 14
            if blink:
                cv.fill(cv.mask_line([(x - 7, fy), (x + 7, fy)], 3), "#6ff3ff")
            else:
                glow = cv.mask_ellipse((x - 9, fy - 9, x + 9, fy + 9))
                cv.fill(cv.grow(glow, 3), (80, 230, 255, 90))
                cv.fill(glow, ("v", "#c8fbff", "#29c6e8"))
        cv.fill(cv.intersect(vm, cv.mask_ellipse((x0 + 14, fy - 30, x1 - 20, fy - 4))), (255, 255, 255, 50))
    elif kind == "pixel":
        s = 9
        for sx in (-1, 1):
            x = fx + sx * 15
            if blink:
                cv.fill(cv.mask_rect((x - s, fy, x + s, fy + 4)), "#1a2a16")
            else:
                cv.fill(cv.mask_rect((x - s, fy - s, x + s, fy + s)), "#1a2a16")
    elif kind == "mask":
        for sx in (-1, 1):
            x = fx + sx * 15
            patch = cv.mask_ellipse((x - 14, fy - 13, x + 14, fy + 13))
            cv.fill(patch, "#161616")
            if blink:
                cv.fill(cv.mask_line([(x - 8, fy + 1), (x + 8, fy + 1)], 3), "#ffffff")
            else:
                cv.paint(cv.mask_ellipse((x - 8, fy - 7, x + 8, fy + 7)), "#ffffff")
    elif kind == "domino":
        dm = Canvas.union(cv.mask_ellipse((fx - 28, fy - 11, fx, fy + 11)),
                          cv.mask_ellipse((fx, fy - 11, fx + 28, fy + 11)),
                          cv.mask_rect((fx - 6, fy - 5, fx + 6, fy + 3)))
        cv.paint(dm, "#1a1a1a")
        for sx in (-1, 1):
            x = fx + sx * 14
            if blink:
                cv.fill(cv.mask_line([(x - 7, fy + 1), (x + 7, fy + 1)], 2.6), "#ffffff")
            else:
                cv.fill(cv.mask_ellipse((x - 7, fy - 6, x + 7, fy + 6)), "#ffffff")
    elif kind == "faceplate":
        x0, y0, x1, y1 = body_box(spec["shape"])
        pm = cv.mask_rrect((fx - 30, fy - 22, fx + 30, fy + 26), 12)
        cv.paint(pm, ("v", "#ffd45a", "#d69a1c"), INK, 2.0)
        for sx in (-1, 1):
            x = fx + sx * 13
            em = cv.mask_poly([(x - 10, fy - 6), (x + 10, fy - 6), (x + 8, fy + 2), (x - 8, fy + 2)])
            if blink:
                em = cv.mask_rect((x - 9, fy - 2, x + 9, fy + 1))
            cv.fill(cv.grow(em, 2.5), (120, 240, 255, 110))
            cv.fill(em, "#e9fdff")
        cv.fill(cv.mask_line([(fx - 10, fy + 16), (fx + 10, fy + 16)], 2.5), darker("#d69a1c", 0.4))
    elif kind == "glasses":
        for sx in (-1, 1):
            x = fx + sx * 14
            lm = draw_eye(cv, x, fy, 7, 8, 2.0, lid, 0.6)
            if lm is not None:
                lids.append(lm)
            cv.fill(cv.mask_arc((x - 12, fy - 11, x + 12, fy + 11), 0, 360, 3), "#3a2a20")
        cv.fill(cv.mask_line([(fx - 3, fy - 1), (fx + 3, fy - 1)], 3), "#3a2a20")
    elif kind == "noface":
        mm = cv.mask_ellipse((fx - 26, fy - 22, fx + 22, fy + 40))
        cv.paint(mm, ("v", "#ffffff", "#d9d9d9"), "#111", 1.8)
        for sx in (-1, 1):
            x = fx - 2 + sx * 12
            cv.fill(cv.mask_poly([(x - 5, fy - 16), (x + 5, fy - 16), (x + 2, fy - 6), (x - 2, fy - 6)]), "#8c4fb4")
            cv.fill(cv.mask_poly([(x - 4, fy + 12), (x + 4, fy + 12), (x + 2, fy + 24), (x - 2, fy + 24)]), "#8c4fb4")
            if blink:
                cv.fill(cv.mask_line([(x - 5, fy + 2), (x + 5, fy + 2)], 2.2), INK)
            else:
                cv.fill(cv.mask_ellipse((x - 5, fy - 2, x + 5, fy + 5)), INK)
        cv.fill(cv.mask_ellipse((fx - 9, fy + 26, fx + 5, fy + 32)), INK)
    elif kind == "redvisor":
        vm = cv.mask_rrect((fx - 32, fy - 9, fx + 34, fy + 9), 8)
        cv.paint(vm, ("v", "#ff5a4a", "#b01a17"), INK, 2.0)
        cv.fill(cv.intersect(vm, cv.mask_rect((fx - 30, fy - 9, fx + 34, fy - 3))), (255, 255, 255, 90))
    elif kind == "spider":
        for sx in (-1, 1):
            x = fx + sx * 15
            pts = [(x - 12 * sx, fy - 10), (x + 13 * sx, fy - 4), (x + 8 * sx, fy + 10), (x - 10 * sx, fy + 6)]
            m = cv.mask_poly(pts)
            if blink:
                m = cv.mask_poly([(x - 12 * sx, fy + 1), (x + 12 * sx, fy - 1), (x + 10 * sx, fy + 5), (x - 10 * sx, fy + 6)])
            cv.paint(cv.grow(m, 1), "#ffffff", INK, 3.0)
    elif kind == "strain":
        for sx in (-1, 1):
            x = fx + sx * 13
            cv.fill(cv.mask_line([(x - 8 * sx, fy - 6), (x + 6 * sx, fy), (x - 8 * sx, fy + 6)], 3.2), INK)
    elif kind == "tired":
        for sx in (-1, 1):
            x = fx + sx * 14
            cv.fill(cv.mask_ellipse((x - 12, fy - 4, x + 12, fy + 16)), (90, 60, 90, 120))
            lm = draw_eye(cv, x, fy, 8, 9, 2.0, max(lid, 0.35), 0.6)
            if lm is not None:
                lids.append(lm)
            cv.fill(cv.mask_arc((x - 12, fy - 12, x + 12, fy + 12), 0, 360, 3), "#262626")
        cv.fill(cv.mask_line([(fx - 3, fy - 1), (fx + 3, fy - 1)], 3), "#262626")
    elif kind == "spiral":
        for sx in (-1, 1):
            x = fx + sx * 14
            cv.paint(cv.mask_circle(x, fy, 11), "#ffffff", INK, 2.0)
            pts = []
            for k in range(40):
                a = k * 0.45
                r = 1 + k * 0.23
                pts.append((x + r * math.cos(a), fy + r * math.sin(a)))
            if blink:
                cv.fill(cv.mask_line([(x - 8, fy), (x + 8, fy)], 2.6), INK)
            else:
                cv.fill(cv.mask_line(pts, 1.8), "#7a2fb0")
    else:
        raise ValueError(kind)
    for lm in lids:
        cv.fill(lm, lidcol)
        bb = lm.getbbox()
        if bb:
            y = bb[3] / cv.ss
            cv.fill(cv.intersect(cv.mask_rect((0, y - 1.2, W, y + 1.2)), cv.grow(lm, 1.5)), INK)


def draw_mouth(cv, spec):
    kind = spec["mouth"]
    fx, fy = face_center(spec)
    my = fy + 26
    if kind == "none":
        return
    if kind == "smile":
        cv.fill(cv.mask_arc((fx - 12, my - 14, fx + 12, my + 4), 20, 160, 3.2), INK)
    elif kind == "grin":
        m = cv.intersect(cv.mask_ellipse((fx - 14, my - 12, fx + 14, my + 8)), cv.mask_rect((0, my - 2, W, H)))
        cv.paint(m, "#7a1f24", INK, 2.0)
        cv.fill(cv.intersect(m, cv.mask_rect((fx - 10, my - 2, fx + 10, my + 2))), "#ffffff")
    elif kind == "flat":
        cv.fill(cv.mask_line([(fx - 8, my - 2), (fx + 9, my - 3)], 3), INK)
    elif kind == "lips":
        m = cv.mask_ellipse((fx - 24, my - 12, fx + 24, my + 14))
        cv.paint(m, ("v", "#ff4a5a", "#c0182e"), INK, 2.0)
        cv.fill(cv.mask_ellipse((fx - 18, my - 2, fx + 18, my + 5)), "#5a0c18")
        cv.fill(cv.mask_ellipse((fx - 14, my - 9, fx - 2, my - 5)), (255, 255, 255, 140))
    elif kind == "pixel":
        c = "#1a2a16"
        cv.fill(cv.mask_rect((fx - 5, my - 12, fx + 5, my + 2)), c)
        cv.fill(cv.mask_rect((fx - 12, my - 4, fx - 5, my + 10)), c)
        cv.fill(cv.mask_rect((fx + 5, my - 4, fx + 12, my + 10)), c)
    elif kind == "smirk":
        cv.fill(cv.mask_arc((fx - 6, my - 14, fx + 16, my + 2), 20, 120, 3), INK)
    elif kind == "moustache":
        for sx in (-1, 1):
            cv.paint(cv.mask_ellipse((fx + sx * 9 - 10, my - 10, fx + sx * 9 + 10, my)), "#5a3b28", INK, 1.2)
        cv.fill(cv.mask_arc((fx - 6, my - 6, fx + 6, my + 6), 30, 150, 2.4), INK)
    elif kind == "buck":
        m = cv.mask_arc((fx - 18, my - 26, fx + 18, my + 2), 20, 160, 3.2)
        cv.fill(m, INK)
        for sx in (-1, 1):
            cv.paint(cv.mask_rect((fx + sx * 5 - 4, my - 1, fx + sx * 5 + 4, my + 8)), "#ffffff", INK, 1.2)
    elif kind == "strain":
        m = cv.mask_rrect((fx - 14, my - 8, fx + 14, my + 4), 4)
        cv.paint(m, "#ffffff", INK, 2.0)
        cv.fill(cv.mask_line([(fx - 14, my - 2), (fx + 14, my - 2)], 1.4), INK)
    elif kind == "cheeky":
        cv.paint(cv.mask_ellipse((fx - 8, my - 6, fx + 12, my + 8)), "#c5443f", INK, 2.0)
        for sx in (-1, 1):
            cv.fill(cv.mask_ellipse((fx + sx * 26 - 7, my - 14, fx + sx * 26 + 7, my - 6)), (255, 120, 120, 120))
    elif kind == "hehe":
        m = cv.intersect(cv.mask_ellipse((fx - 24, my - 20, fx + 24, my + 10)), cv.mask_rect((0, my - 6, W, H)))
        cv.paint(m, "#3b0f47", INK, 2.0)
        for k in range(-3, 4):
            x = fx + k * 6
            cv.fill(cv.intersect(cv.mask_poly([(x - 3, my - 6), (x + 3, my - 6), (x, my + 1)]), m), "#ffffff")
    elif kind == "frown":
        cv.fill(cv.mask_arc((fx - 10, my - 4, fx + 10, my + 12), 200, 340, 3.2), "#ffffff")
    elif kind == "beak":
        m = cv.mask_poly([(fx - 10, my - 14), (fx + 20, my - 6), (fx - 8, my + 4)])
        cv.paint(cv.grow(m, 2), ("v", "#ffd24a", "#e59a1c"), INK, 2.0)
        cv.fill(cv.mask_line([(fx - 8, my - 5), (fx + 16, my - 6)], 1.4), INK)
    elif kind == "snout":
        m = cv.mask_ellipse((fx - 16, my - 20, fx + 18, my + 2))
        cv.paint(m, lighter(spec["body"], 0.25), ol(spec["body"]), 2.0)
        for sx in (-1, 1):
            cv.fill(cv.mask_ellipse((fx + 1 + sx * 7 - 3, my - 13, fx + 1 + sx * 7 + 3, my - 6)), darker(spec["body"], 0.55))
        cv.fill(cv.mask_arc((fx - 8, my - 2, fx + 10, my + 10), 20, 160, 2.4), INK)
    else:
        raise ValueError(kind)


def draw_behind(cv, spec):
    acc = spec["acc"]
    x0, y0, x1, y1 = body_box(spec["shape"])
    if "cape" in acc:
        c = rgba(spec.get("cape", "#d33"))
        m = cv.mask_poly([(x0 + 6, y0 + 40), (x1 - 30, y0 + 40), (x0 - 4, y1 + 2), (x0 + 2, y1 - 30)])
        cv.paint(cv.grow(m, 3), ("v", c, darker(c, 0.3)), ol(c), 2.5)
    if "tail" in acc:
        for k, a in enumerate((200, 215, 230)):
            r = math.radians(a)
            cx, cy = x0 + 11, y0 + 55
            m = cv.mask_line([(cx, cy), (cx + 14 * math.cos(r), cy + 14 * math.sin(r))], 7)
            cv.paint(m, "#2a2a2a", INK, 1.0)
    if "boltwings" in acc:
        pass
    if "shield" in acc:
        pass


def draw_body(cv, spec, blink):
    body = rgba(spec["body"])
    shape = spec["shape"]
    acc = spec["acc"]
    x0, y0, x1, y1 = body_box(shape)
    draw_behind(cv, spec)
    if "batears" in acc:
        for sx in (-1, 1):
            x = CX + sx * 24
            cv.paint(cv.mask_poly([(x - 10, y0 + 20), (x + sx * 6, y0 - 2), (x + 10, y0 + 20)]), body, ol(body), 2.5)
    if "pigears" in acc:
        for sx in (-1, 1):
            x = CX + sx * 34
            cv.paint(cv.mask_poly([(x - 12, y0 + 18), (x + sx * 6, y0 - 2), (x + 12, y0 + 16)]), body, ol(body), 2.5)
    if "horns" in acc:
        for sx in (-1, 1):
            x = CX + sx * 28
            cv.paint(cv.mask_poly([(x - 9, y0 + 14), (x + sx * 8, y0 - 10), (x + 9, y0 + 12)]), "#f4e7c8", INK, 2.0)
    if "crest" in acc:
        for k, (dx, h) in enumerate(((-4, 13), (6, 17))):
            m = cv.mask_ellipse((CX + dx - 6, y0 - h, CX + dx + 6, y0 + 8))
            cv.paint(m, body, ol(body), 2.5)
    if "fuse" in acc:
        cv.paint(cv.mask_rrect((CX + 6, y0 - 3, CX + 26, y0 + 10), 3), ("h", "#6d7380", "#444955"), INK, 2.0)
        fm = cv.mask_line([(CX + 16, y0 - 1), (CX + 21, y0 - 3), (CX + 28, y0 - 3)], 3)
        cv.paint(fm, "#c7a46a", INK, 1.2)
        sp = gfx.rounded_star_mask(cv, CX + 31, y0 - 4, 8, 3.5, 6, round_px=1.5)
        cv.fill(cv.grow(sp, 2.5), (255, 200, 60, 120))
        cv.fill(sp, ("r", "#fffbe0", "#ff8a1a", CX + 31, y0 - 4, 8))
    if "antenna" in acc:
        cv.fill(cv.mask_line([(CX, y0 + 4), (CX + 2, y0 - 3)], 3), "#6a7686")
        cv.paint(cv.mask_circle(CX + 2, y0 - 4, 4.5), ("v", "#ff8f8f", "#e0283a"), INK, 1.6)
    if "sprout" in acc:
        cv.fill(cv.mask_line([(CX + 2, y0 + 4), (CX, y0 - 6)], 2.4), INK)
        cv.fill(cv.mask_line([(CX + 6, y0 + 4), (CX + 10, y0 - 5)], 2.4), INK)

    bm = body_mask(cv, shape)
    if shape == "bird":
        top = Canvas.union(bm)
        bm = top
    cv.paint(bm, ("v", lighter(body, 0.18), darker(body, 0.12)), ol(body), 3.0, shadow=None)

    def clip(m):
        return cv.intersect(m, bm)

    # clothes and patterns, clipped to the body
    if "overalls" in acc or "shorts" in acc or "vest" in acc or "redshirt" in acc or "jersey76" in acc:
        low = rgba(spec.get("low", "#3d73c9"))
        if "overalls" in acc:
            cv.paint(clip(cv.mask_rect((0, y1 - 34, W, H))), low)
            cv.paint(clip(cv.mask_rrect((CX - 20, y1 - 48, CX + 24, y1 - 20), 6)), low)
            for sx in (-1, 1):
                cv.fill(clip(cv.mask_line([(CX + sx * 18, y1 - 46), (CX + sx * 34, y1 - 78)], 5)), low)
                cv.paint(cv.mask_circle(CX + 2 + sx * 16, y1 - 44, 3), "#2b2b2b")
            cv.fill(clip(cv.mask_rrect((CX - 6, y1 - 40, CX + 10, y1 - 30), 3)), darker(low, 0.25))
        if "shorts" in acc:
            cv.paint(clip(cv.mask_rect((0, y1 - 22, W, H))), low)
            cv.fill(clip(cv.mask_rect((0, y1 - 26, W, y1 - 20))), "#ffffff")
            cv.fill(clip(cv.mask_line([(CX - 2, y1 - 22), (CX + 4, y1 - 40)], 5)), "#d12a2a")
        if "vest" in acc:
            cv.paint(clip(cv.mask_rect((0, y1 - 48, W, H))), low)
            cv.fill(clip(cv.mask_poly([(CX - 6, y1 - 50), (CX + 14, y1 - 50), (CX + 4, y1 - 26)])), "#f4f0e6")
            cv.fill(clip(cv.mask_poly([(CX, y1 - 50), (CX + 8, y1 - 50), (CX + 4, y1 - 30)])), "#b23a2a")
        if "redshirt" in acc:
            cv.paint(clip(cv.mask_rect((0, y1 - 50, W, H))), "#e0342f")
            cv.paint(clip(cv.mask_rect((0, y1 - 20, W, H))), low)
        if "jersey76" in acc:
            cv.paint(clip(cv.mask_rect((0, y1 - 52, W, H))), low)
            cv.fill(clip(cv.mask_rect((0, y1 - 55, W, y1 - 51))), "#e33b3b")
            cv.text((CX + 4, y1 - 30), "76", 22, "#ffffff", "#e33b3b", 1.5)
    if "stripes" in acc:
        for k in range(3):
            y = y1 - 44 + k * 14
            cv.fill(clip(cv.mask_rect((0, y, W, y + 7))), "#d32f2f" if k % 2 == 0 else "#ffffff")
        star = gfx.rounded_star_mask(cv, CX + 4, y1 - 62, 9, 4)
        cv.paint(star, "#ffffff")
    if "blackshoulders" in acc:
        cv.fill(clip(cv.mask_rect((0, y1 - 30, W, H))), "#1b1b1b")
    if "tigerskirt" in acc:
        cv.paint(clip(cv.mask_rect((0, y1 - 28, W, H))), "#f0a23a")
        for k in range(5):
            x = x0 + 8 + k * 19
            cv.fill(clip(cv.mask_poly([(x, y1 - 28), (x + 6, y1 - 28), (x + 2, y1 - 12)])), "#3a2515")
    if "belly" in acc:
        cv.fill(clip(cv.mask_ellipse((CX - 30, y1 - 42, CX + 38, y1 + 16))), "#f3dcc0")
    if "web" in acc:
        wc = darker(body, 0.5)
        fx, fy = face_center(spec)
        for k in range(10):
            a = math.radians(k * 36 + 8)
            cv.fill(clip(cv.mask_line([(fx, fy), (fx + 80 * math.cos(a), fy + 80 * math.sin(a))], 1.4)), wc)
        for r in (18, 32, 48):
            cv.fill(clip(cv.mask_arc((fx - r, fy - r, fx + r, fy + r), 0, 360, 1.4)), wc)
    if "bluesides" in acc:
        cv.fill(clip(cv.mask_rect((0, y1 - 30, W, H))), "#2450a8")
    if "pimples" in acc:
        for (px, py, r) in ((24, 30, 5), (80, 26, 4), (90, 60, 6), (20, 70, 4), (40, 88, 5), (70, 90, 3), (96, 86, 4)):
            cv.paint(clip(cv.mask_circle(px + OX, py + OY, r)), darker(body, 0.18))
    if "pixels" in acc:
        import random
        rnd = random.Random(3)
        for k in range(26):
            px, py = rnd.randrange(int(x0), int(x1) - 10, 12), rnd.randrange(int(y0), int(y1) - 10, 12)
            cv.fill(clip(cv.mask_rect((px, py, px + 12, py + 12))), mix(body, "#2f7a24" if k % 2 else "#9be07f", 0.5))
    if "maskpatch" in acc:
        pass
    if "goldplate" in acc:
        cv.paint(clip(cv.mask_rect((0, y1 - 26, W, H))), ("v", "#f2c54a", "#c58f1a"))
    if "chestlight" in acc:
        cy = y1 - 30
        lm = cv.mask_circle(CX + 4, cy, 8)
        cv.fill(cv.grow(lm, 4), (120, 240, 255, 90))
        cv.paint(lm, ("r", "#ffffff", "#55d8ff", CX + 4, cy, 8), "#3b4a5c", 2.0)
    if "ringemblem" in acc:
        cy = y1 - 40
        cv.paint(cv.mask_circle(CX + 4, cy, 11), "#1b1b1b", "#eaffea", 2.0)
        cv.fill(cv.mask_arc((CX - 3, cy - 7, CX + 11, cy + 7), 0, 360, 3), "#8dff9c")
    if "emblem" in acc:
        cy = y1 - 42
        m = cv.mask_poly([(CX - 10, cy - 10), (CX + 18, cy - 10), (CX + 24, cy - 3), (CX + 4, cy + 16), (CX - 16, cy - 3)])
        cv.paint(m, "#ffd43a", "#b5201f", 2.5)
        cv.fill(gfx.rounded_star_mask(cv, CX + 4, cy - 1, 8, 3.5), "#d8262f")
    if "bolt" in acc:
        cy = y1 - 40
        cv.paint(cv.mask_circle(CX + 4, cy, 13), "#ffffff", "#f2c21b", 2.5)
        cv.fill(cv.mask_poly([(CX + 8, cy - 11), (CX - 3, cy + 2), (CX + 4, cy + 2), (CX, cy + 11), (CX + 11, cy - 2),
                              (CX + 4, cy - 2)]), "#f2b51b")
    if "belt" in acc:
        cv.fill(clip(cv.mask_rect((0, y1 - 30, W, y1 - 22))), "#f0c23a" if spec["eyes"] == "slits" else "#5a3526")
        cv.paint(cv.mask_rrect((CX - 4, y1 - 32, CX + 12, y1 - 20), 2), "#e8e8e8" if spec["eyes"] != "slits" else "#f7dc6a", INK, 1.2)
    if spec["eyes"] == "slits":  # the cowl's open lower face
        fx, fy = face_center(spec)
        cv.paint(clip(cv.mask_ellipse((fx - 30, fy + 8, fx + 30, fy + 48))), spec.get("face", "#f1c9a0"))
    if spec.get("face") and spec["eyes"] in ("normal", "domino"):
        fx, fy = face_center(spec)
        cv.paint(clip(cv.mask_ellipse((fx - 34, fy - 26, fx + 32, fy + 40))), spec["face"], darker(spec["face"], 0.4), 1.5)

    cv.gloss(bm, 80, 0.4)

    # hats and hair go over the body
    if "cap" in acc:
        c = rgba(spec["cap"])
        cm = cv.intersect(cv.mask_ellipse((x0 - 2, y0 - 2, x1 + 2, y0 + 60)), cv.mask_rect((0, 0, W, y0 + 26)))
        cv.paint(cm, ("v", lighter(c, 0.2), c), ol(c), 2.5)
        cv.paint(cv.mask_rrect((CX, y0 + 20, x1 + 7, y0 + 30), 5), darker(c, 0.15), ol(c), 2.0)
    if "leafcap" in acc:
        for k, a in enumerate((-50, -20, 10, 40, 70)):
            r = math.radians(a - 90)
            cx, cy = CX, y0 + 16
            m = cv.mask_ellipse((cx + 22 * math.cos(r) - 12, cy + 14 * math.sin(r) - 7, cx + 22 * math.cos(r) + 12,
                                 cy + 14 * math.sin(r) + 7))
            cv.paint(m, "#5fb53a", "#2c5a1a", 2.0)
        cv.paint(cv.mask_rrect((CX - 4, y0 - 5, CX + 4, y0 + 8), 3), "#4d8f2c", "#2c5a1a", 1.5)
    if "helmetstar" in acc:
        hm = cv.intersect(bm, cv.mask_rect((0, 0, W, y0 + 30)))
        cv.paint(hm, ("v", "#4a74d0", "#2e56b0"))
        cv.fill(cv.intersect(bm, cv.mask_rect((0, y0 + 27, W, y0 + 31))), "#1d3a80")
        cv.paint(gfx.rounded_star_mask(cv, CX + 4, y0 + 15, 10, 4.2), "#ffffff", "#1d3a80", 1.2)
        for sx in (-1, 1):  # little wings on the helmet
            x = CX + 4 + sx * 30
            cv.paint(cv.mask_poly([(x, y0 + 12), (x + sx * 12, y0 + 6), (x + sx * 10, y0 + 20)]), "#ffffff", "#1d3a80", 1.4)
    if "whitehair" in acc:
        cv.paint(cv.intersect(bm, cv.mask_rect((0, 0, W, y0 + 16))), "#e8e8e8")
    if "blackhair" in acc:
        hm = cv.intersect(bm, cv.union(cv.mask_rect((0, 0, W, y0 + 20)),
                                       cv.mask_poly([(x0, y0 + 20), (CX - 20, y0 + 20), (x0, y0 + 44)])))
        cv.paint(hm, "#1e1e1e")
    if "hairlock" in acc:
        cv.paint(cv.intersect(bm, cv.mask_rect((0, 0, W, y0 + 18))), "#1e1e1e")
        cv.fill(cv.mask_arc((CX - 2, y0 + 12, CX + 12, y0 + 28), 180, 360, 3), "#1e1e1e")
    if "hair3" in acc:
        for dx in (-6, 0, 6):
            cv.fill(cv.mask_arc((CX + dx - 8, y0 - 10, CX + dx + 8, y0 + 6), 200, 340, 2.5), INK)
    if "gourdleaf" in acc:
        cv.paint(cv.mask_ellipse((CX - 20, y0 - 3, CX + 4, y0 + 13)), "#4caf3a", "#245a1a", 2.0)
        cv.paint(cv.mask_ellipse((CX + 2, y0 - 5, CX + 26, y0 + 11)), "#5fc24a", "#245a1a", 2.0)
        cv.paint(cv.mask_rrect((CX - 3, y0 - 1, CX + 3, y0 + 10), 2), "#6b4a2a")
    if "headset" in acc:
        cv.fill(cv.mask_arc((x0 - 2, y0 - 2, x1 + 2, y0 + 70), 190, 350, 4), "#333")
        cv.paint(cv.mask_rrect((x1 - 10, y0 + 30, x1 + 4, y0 + 52), 5), "#444", INK, 1.5)
        cv.fill(cv.mask_line([(x1 - 3, y0 + 50), (x1 - 20, y0 + 74)], 2.4), "#444")
        cv.paint(cv.mask_circle(x1 - 22, y0 + 75, 4), "#222")
    if "tie" in acc:
        cv.fill(cv.mask_rect((CX - 28, y1 - 50, CX + 36, y1 - 44)), (255, 255, 255, 0))
        cv.paint(cv.mask_poly([(CX, y1 - 46), (CX + 10, y1 - 46), (CX + 12, y1 - 20), (CX + 5, y1 - 12), (CX - 2, y1 - 20)]),
                 "#2e63c9", INK, 1.6)
    if "brows" in acc:
        fx, fy = face_center(spec)
        for sx in (-1, 1):
            cv.fill(cv.mask_line([(fx + sx * 12 - 9, fy - 13), (fx + sx * 12 + 9, fy - 13)], 5.5), INK)
    if "shine" in acc:
        cv.fill(cv.mask_ellipse((x0 + 18, y0 + 10, x0 + 36, y0 + 30)), (255, 255, 255, 110))
    if "sweat" in acc:
        for (sx, sy) in ((x1 - 8, y0 + 14), (x0 + 10, y0 + 24)):
            m = cv.union(cv.mask_circle(sx, sy + 6, 5), cv.mask_poly([(sx - 4, sy + 4), (sx, sy - 6), (sx + 4, sy + 4)]))
            cv.paint(m, ("v", "#e8fbff", "#66c6f0"), "#2a7fb0", 1.4)
    if "arrow" in acc:
        pass

    draw_eyes(cv, spec, blink, bm)
    draw_mouth(cv, spec)
    if "shield" in acc:
        sx, sy = x0 + 12, y1 - 26
        for r, c in ((20, "#d32f2f"), (15, "#ffffff"), (10, "#d32f2f"), (6, "#2e56b0")):
            cv.paint(cv.mask_circle(sx, sy, r), c, INK if r == 20 else None, 2.0 if r == 20 else 0)
        cv.fill(gfx.rounded_star_mask(cv, sx, sy, 5.5, 2.3), "#ffffff")
    if "boltwings" in acc:
        for sx in (-1, 1):
            x = CX + 4 + sx * 38
            y = y0 + 34
            m = cv.mask_poly([(x, y), (x + sx * 12, y - 14), (x + sx * 7, y - 2), (x + sx * 13, y - 4), (x + sx * 4, y + 10)])
            cv.paint(m, "#f4c21c", INK, 1.8)
    return bm


def draw_feet(cv, spec, lf, rf):
    """lf, rf: (dx, lift) of the back (left) and front (right) foot."""
    shoe = rgba(spec.get("shoe", "#333"))
    for k, (dx, lift) in enumerate((lf, rf)):
        x = CX + (-18 if k == 0 else 18) + dx
        y = FOOT_Y - lift
        m = cv.mask_rrect((x - 14, y - 13, x + 15, y), 6.5)
        col = darker(shoe, 0.15) if k == 0 else shoe
        cv.paint(m, ("v", lighter(col, 0.15), col), ol(shoe) if shoe[:3] != (255, 255, 255) else "#555", 2.4)


def draw_arrow_in_knee(cv):
    # the curator's arrow: stuck in the front leg, drawn over the feet
    x, y = CX + 26, FOOT_Y - 18
    cv.paint(cv.mask_line([(x - 26, y + 6), (x + 4, y - 10)], 3), "#8a5a2b", INK, 1.0)
    cv.paint(cv.mask_poly([(x + 2, y - 14), (x + 12, y - 16), (x + 6, y - 6)]), "#aab2bd", INK, 1.2)
    for k in range(2):
        cv.paint(cv.mask_poly([(x - 28 + k * 5, y + 3), (x - 22 + k * 5, y + 2), (x - 25 + k * 5, y + 12)]),
                 "#e8e2d2", INK, 0.8)


def transformed(layer, sy, dy, tilt, ss, pivot):
    """Squash by sy about the pivot (feet), tilt by degrees (positive leans forward), shift dy."""
    px, py = pivot[0] * ss, pivot[1] * ss
    a = math.radians(-tilt)
    ca, sa = math.cos(a), math.sin(a)
    # inverse map: output -> input. Output = R * S * (in - p) + p + (0, dy)
    # in = S^-1 R^-1 (out - p - d) + p
    dyy = dy * ss
    inv = (ca, sa, 0, -sa / sy, ca / sy, 0)
    c0, c1, _, c3, c4, _ = inv
    ox, oy = -px, -py - dyy
    t = (c0, c1, c0 * ox + c1 * oy + px, c3, c4, c3 * ox + c4 * oy + py)
    return layer.transform(layer.size, Image.AFFINE, t, resample=Image.BICUBIC)


def render_character(spec, out, folder, only=None):
    """Draws the 11 frames into out/folder; with only, returns {name: image} for those frames
    instead of saving (the menus' pictures reuse the characters)."""
    ss = 4
    images = {}
    layers = {}
    for blink in (False, True):
        cv = Canvas(W, H, ss)
        draw_body(cv, spec, blink)
        layers[blink] = cv.img
    base_y = body_box(spec["shape"])[3]
    pivot = (CX, base_y)

    def frame(name, sy, dy, tilt, blink, lf, rf):
        if only is not None and name not in only:
            return
        cv = Canvas(W, H, ss)
        draw_feet(cv, spec, lf, rf)
        body = transformed(layers[blink], sy, dy, tilt, ss, pivot)
        cv.img.alpha_composite(body)
        if "arrow" in spec["acc"]:
            draw_arrow_in_knee(cv)
        if only is not None:
            images[name] = cv.result()
        else:
            gfx.save(cv.result(), out, f"{folder}/{name}.png")

    breath = [1.0, 0.985, 0.972, 0.985]
    for i in range(4):
        sy = breath[i]
        frame(f"stay{i}", sy, 0, 0, i == 3, (0, 0), (0, 0))
    for i in range(7):
        ph = 2 * math.pi * i / 7
        stride = 9 * math.sin(ph)
        lf = (-stride, max(0.0, 6 * math.cos(ph)))
        rf = (stride, max(0.0, -6 * math.cos(ph)))
        bob = -2.0 * abs(math.cos(ph))
        tilt = 3 + 1.5 * math.sin(2 * ph)
        frame(f"walk{i}", 0.99 + 0.02 * abs(math.sin(ph)), bob, tilt, False, lf, rf)
    return images


def character_image(index, name="stay0"):
    return render_character(CHARS[index], None, None, only={name})[name]


def render_hand(out):
    w, h = manifest.size("player/player0/hand.png")
    cv = Canvas(w, h, 4)
    m = cv.union(cv.mask_ellipse((2.5, 3.5, w - 3, h - 2.5)), cv.mask_ellipse((1.5, 6, 8, 13)))
    cv.paint(m, ("v", "#ffffff", "#dcdde6"), INK, 1.6)
    cv.fill(cv.mask_arc((6, 6, 14, 14), 200, 300, 1.2), (120, 120, 140, 200))
    gfx.save(cv.result(), out, "player/player0/hand.png")


def main():
    out = sys.argv[1]
    part, count = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (0, 1)
    for i, spec in enumerate(CHARS):
        if i % count == part:
            render_character(spec, out, f"player/player{i}")
    if part == 0:
        render_hand(out)


if __name__ == "__main__":
    main()
