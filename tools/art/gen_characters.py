#!/usr/bin/python3
"""The 27 playable characters: a 4-frame idle loop (breathing, a blink on the last frame) and a
7-frame walk cycle each, plus the shared hand.

The sprite is drawn at half scale in a level, where the physics body is 52 x 60 pixels for the
smallest size type; the character fills 104 x 120 round the centre of the 120 x 132 image so
that the drawn figure and the body agree. The feet stand on the body's bottom edge, the figure
faces right (the game flips it for left).

Every character is our own design: a body shape, a colour, a face and a few props that tell its
name's joke. Walking frames lean forward by up to 4.5 degrees about the feet, which moves the top
of the head about 8 pixels to the right, so props on the right keep clear of that margin.

Usage: gen_characters.py OUT_DIR [PART COUNT]   (draws characters i with i % COUNT == PART)
"""
import math
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gfx  # noqa: E402
import manifest  # noqa: E402
from gfx import Canvas, darker, lighter, rgba  # noqa: E402

W, H = manifest.size("player/player0/stay0.png")
CX = W / 2
# The figure is drawn in a 112 x 124 box (its outline fills 104 x 120: the physics body at half
# scale) centred in the image; the margin keeps tilted walking frames, antennas and capes inside.
OX, OY = (W - 112) / 2, (H - 124) / 2
FOOT_Y = H / 2 + 60  # the body's bottom edge
INK = (40, 28, 30, 255)
SKIN = "#f3cfa6"

# Each character: body shape and colours, eyes, brows, mouth and props. Names and descriptions are
# those of the character table; the looks follow their jokes.
CHARS = [
    # 0 小黄: always running after stars: a scarf flying and a star pinned in the hair
    dict(shape="capsule", body="#ffd83a", eyes="big", mouth="open", cheeks=True,
         acc=["scarf", "starpin"], scarf="#e8463a", shoe="#d8453a"),
    # 1 蝙蝠啥: out at night: a little bat with tall ears, webbed wings and moon-yellow eyes
    dict(shape="egg", box=(20, 6, 92, 112), body="#4a4474", eyes="night", mouth="fang",
         acc=["batwings", "tallears", "belly", "moon"], belly="#9a90c4", shoe="#2c2848"),
    # 2 白白: a high-tech robot: screen face, ear discs, antenna and a button panel
    dict(shape="square", body="#eef2f6", eyes="screen", mouth="none",
         acc=["antenna", "eardiscs", "panel"], trim="#ff8a3a", shoe="#8a97a8"),
    # 3 苦力怕: explosion is art: a green block in a painter's beret with a lit fuse, paint splats
    dict(shape="block", body="#5cb84a", eyes="sly", brows="angry", mouth="zigzag",
         acc=["splats", "beret"], shoe="#2f6b28"),
    # 4 小贱贱: the village chatterbox: bandana, a wink and a mouth that never stops
    dict(shape="round", body="#d8262f", eyes="wink", mouth="chatter",
         acc=["bandana"], shoe="#3b1517"),
    # 5 大嘴黄: not a big mouth, just too much lipstick: lashes and a pink bow
    dict(shape="round", body="#ffcf2e", eyes="lashes", mouth="lips", cheeks=True, acc=["bow"],
         shoe="#e0467a"),
    # 6 小绿: all green and hating it: red cap, red sneakers, a grumpy pout
    dict(shape="egg", body="#7fd35a", eyes="normal", brows="flat", mouth="pout", acc=["cap"],
         cap="#e0342f", shoe="#d83a34"),
    # 7 绿灯啥: loves the stock market, never wins: trader's eyeshade and a falling chart
    dict(shape="capsule", body="#2fae57", eyes="normal", brows="worried", mouth="wobble",
         acc=["eyeshade", "chart", "sweat1"], shoe="#1e4a2c"),
    # 8 红小钢: red steel gone solo into films: rivets, shades up on the head, a film reel
    dict(shape="square", body="#c62830", eyes="normal", mouth="grin",
         acc=["rivets", "filmreel", "shadesup", "sparkles"], shoe="#e2b23a"),
    # 9 独眼黄: a one-eyed prankster in a jester's hat with bells
    dict(shape="egg", body="#ffe14a", eyes="cyclops", mouth="tongue", acc=["jester"],
         shoe="#7a3fa0"),
    # 10 馆长: bald curator with glasses, moustache, a bow tie and an arrow in the knee
    dict(shape="pear", body="#e8b48a", eyes="glasses", mouth="moustache",
         acc=["vest", "bowtie", "sidehair", "arrow"], low="#6c4b3a", shoe="#402c22"),
    # 11 无脸男: hides his face under a paper bag with eye holes and a drawn-on smile
    dict(shape="egg", body="#35304a", eyes="bag", mouth="none", acc=["buttons"], shoe="#1b1820"),
    # 12 茄茄: the handsome eggplant with a leafy cap and a sparkle
    dict(shape="egg", body="#7b3fa0", eyes="cool", mouth="smirk", acc=["leafcap", "sparkles"],
         shoe="#3e1f52"),
    # 13 76人: old soldier turned basketball fan: army helmet, jersey 76, a ball under the arm
    dict(shape="capsule", body="#c9a27a", eyes="small", brows="stern", mouth="flat",
         acc=["jersey76", "helmet", "basketball"], low="#3f8fd8", shoe="#222"),
    # 14 蜘蛛啥: a red spider with six eyes, little legs and a coil of silk for tying up
    dict(shape="egg", body="#c8283a", eyes="spidery", mouth="fangs",
         acc=["spiderlegs", "belly", "silk"], belly="#f4b0a8", shoe="#3a1620"),
    # 15 海绵黄: not a sponge, just a teenager with pimples: cowlick, plaster, hoodie
    dict(shape="egg", body="#f5e53c", eyes="normal", brows="worried", mouth="wavy", cheeks=True,
         acc=["hoodie", "pimples", "plaster", "cowlick"], low="#2fa3a0", shoe="#1c1c1c"),
    # 16 超人: powers lost: red cape, spiky hair, a question mark on the chest
    dict(shape="capsule", body="#2f6fd6", face=SKIN, eyes="normal", brows="worried",
         mouth="sheepish", acc=["cape", "spikes", "yellowbelt", "qbadge"], cape="#f06a24",
         shoe="#1d3a80"),
    # 17 闪电啥: the fast one: headband flying, speed streaks, a bolt on the band
    dict(shape="capsule", body="#e23a2a", eyes="normal", brows="angry", mouth="grit",
         acc=["speed", "headband", "chevron"], shoe="#f4c21c"),
    # 18 绿小人: light green and clearly constipated
    dict(shape="round", body="#a6e36c", eyes="strain", mouth="strain", acc=["sweat"],
         shoe="#557a33"),
    # 19 美队: the beautiful captain: captain's hat, lashes, and a pot lid while the shield is lost
    dict(shape="capsule", body="#2e56b0", face=SKIN, eyes="lashes", mouth="smile", cheeks=True,
         acc=["captainhat", "potlid"], shoe="#f2f2f2"),
    # 20 蜡笔黄: the crayon rascal: a yellow crayon with a paper wrapper and heart eyes
    dict(shape="crayon", body="#ffc21f", eyes="hearts", mouth="drool", acc=["wrapper"],
         shoe="#b0611c"),
    # 21 大娃: once a traffic signaller, until a bull ran into him: cone hat, whistle, plasters
    dict(shape="pear", body="#e8473a", eyes="dizzy", mouth="whistle",
         acc=["hivis", "conehat", "plaster", "dizzystars"], shoe="#5b3a1e"),
    # 22 IT黄: yellow coder with glasses, dark circles and a headset
    dict(shape="square", body="#ffd83a", eyes="tired", mouth="flat", acc=["hairstrands", "headset", "tie", "mug"],
         shoe="#3a2d28"),
    # 23 嘿嘿嘿: purple grinner with spiral eyes
    dict(shape="round", body="#9d5bd6", eyes="spiral", mouth="hehe", acc=["horns"],
         shoe="#4e2873"),
    # 24 炸弹胖: a round bomb with a burning fuse
    dict(shape="round", body="#3a3f4a", eyes="normal", brows="angry", mouth="frown",
         acc=["fuse", "shine"], shoe="#23262c"),
    # 25 愤怒鸟: a furious little red bird: feather tuft, flapping wings, steam
    dict(shape="egg", body="#e0302b", eyes="fury", mouth="beak",
         acc=["wings", "tuft", "steam", "chest"], shoe="#f0a02a"),
    # 26 捣蛋猪: a mischievous green pig: floppy ears, spots, curly tail, propeller beanie
    dict(shape="round", body="#8fd0a0", eyes="sly", mouth="pig",
         acc=["curltail", "floppyears", "pigspots", "propeller"], shoe="#3f7a52"),
]


def body_box(look):
    """The body's box in image pixels; a look may narrow it with "box" (wings make up the width)."""
    x0, y0, x1, y1 = look.get("box") or _body_box(look["shape"])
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
    if shape == "crayon":
        return (10, 4, 102, 112)
    raise ValueError(shape)


def body_mask(cv, look):
    shape = look["shape"]
    x0, y0, x1, y1 = body_box(look)
    if shape == "capsule":
        return cv.mask_rrect((x0, y0, x1, y1), (x1 - x0) / 2)
    if shape in ("round", "egg"):
        return cv.mask_ellipse((x0, y0, x1, y1))
    if shape == "square":
        return cv.mask_rrect((x0, y0, x1, y1), 20)
    if shape == "block":
        return cv.mask_rrect((x0, y0, x1, y1), 8)
    if shape == "pear":
        return Canvas.union(cv.mask_ellipse((x0, y0 + 30, x1, y1)),
                            cv.mask_ellipse((x0 + 14, y0, x1 - 14, y0 + 72)))
    if shape == "crayon":
        # a stubby crayon: a round-bottomed stick with a sharpened tip
        stick = cv.mask_rrect((x0, y0 + 40, x1, y1), 28)
        tip = cv.grow(cv.mask_poly([(x0 + 16, y0 + 46), (CX + 2 - 8, y0 + 5), (CX + 2 + 8, y0 + 5),
                                    (x1 - 16, y0 + 46)]), 4)
        return Canvas.union(stick, tip)
    raise ValueError(shape)


def ol(c):
    return darker(c, 0.6)


def face_center(look):
    x0, y0, x1, y1 = body_box(look)
    if look["shape"] == "crayon":
        return CX + 5, y0 + (y1 - y0) * 0.53
    return CX + 5, y0 + (y1 - y0) * 0.38


def draw_eye(cv, x, y, rx, ry, look=2.5, lid=0.0, pupil=0.55, white="#ffffff", iris=None):
    m = cv.mask_ellipse((x - rx, y - ry, x + rx, y + ry))
    cv.paint(m, white, INK, 2.2)
    pr = min(rx, ry) * pupil
    px = x + look
    if iris:
        cv.fill(cv.intersect(cv.mask_circle(px, y + 1, pr * 1.45), m), iris)
    pm = cv.intersect(cv.mask_circle(px, y + 1, pr), m)
    cv.fill(pm, INK)
    cv.fill(cv.intersect(cv.mask_circle(px - pr * 0.35, y - pr * 0.35, pr * 0.32), m), "#ffffff")
    if lid > 0:
        return cv.intersect(cv.mask_rect((x - rx - 3, y - ry - 3, x + rx + 3, y - ry + 2 * ry * lid)), m)
    return None


def heart_mask(cv, x, y, r):
    return Canvas.union(cv.mask_circle(x - r * 0.5, y - r * 0.25, r * 0.56),
                        cv.mask_circle(x + r * 0.5, y - r * 0.25, r * 0.56),
                        cv.mask_poly([(x - r * 1.02, y - r * 0.05), (x + r * 1.02, y - r * 0.05), (x, y + r * 0.95)]))


def closed_eye(cv, x, y, r, width=3.0):
    cv.fill(cv.mask_arc((x - r, y - r * 0.7, x + r, y + r * 0.9), 200, 340, width), INK)


def draw_eyes(cv, look, blink, bm):
    kind = look["eyes"]
    fx, fy = face_center(look)
    skin = rgba(look.get("face") or look["body"])
    lid = 0.62 if blink else 0.0
    lidcol = darker(skin, 0.12)
    lids = []

    def one(x, y, rx, ry, look_=2.5, pupil=0.55, white="#ffffff", iris=None, lid_=None):
        lm = draw_eye(cv, x, y, rx, ry, look_, lid if lid_ is None else lid_, pupil, white, iris)
        if lm is not None:
            lids.append(lm)

    def pair(rx, ry, gap=24, look_=2.5, pupil=0.55, dy=0, white="#ffffff", iris=None):
        for sx in (-1, 1):
            one(fx + sx * gap / 2, fy + dy, rx, ry, look_, pupil, white, iris)

    if kind == "normal":
        pair(10, 12)
    elif kind == "small":
        pair(7, 8, gap=30, pupil=0.6)
    elif kind == "big":
        pair(12, 14, gap=28, look_=3, pupil=0.5, iris="#6b3f1f")
    elif kind == "lashes":
        pair(10, 12, gap=26, iris="#3f7fd0")
        if not blink:
            for sx in (-1, 1):
                x = fx + sx * 13
                for k in range(3):
                    a = math.radians(-150 + k * 25) if sx < 0 else math.radians(-30 - k * 25)
                    cv.fill(cv.mask_line([(x + 9 * math.cos(a), fy + 11 * math.sin(a)),
                                          (x + 15 * math.cos(a), fy + 16 * math.sin(a))], 2.2), INK)
    elif kind == "cool":
        pair(10, 9, gap=26, look_=3.5)
        for sx in (-1, 1):  # heavy lids: a confident look
            cv.fill(cv.intersect(cv.mask_rect((fx + sx * 13 - 12, fy - 12, fx + sx * 13 + 12, fy - 2)),
                                 cv.mask_ellipse((fx + sx * 13 - 10, fy - 9, fx + sx * 13 + 10, fy + 9))),
                    darker(skin, 0.2))
    elif kind == "sly":
        pair(9, 10, gap=26, look_=4, pupil=0.6)
        for sx in (-1, 1):  # half-closed, plotting something
            x = fx + sx * 13
            cv.fill(cv.intersect(cv.mask_rect((x - 12, fy - 14, x + 12, fy - 1)),
                                 cv.mask_ellipse((x - 9, fy - 10, x + 9, fy + 10))), darker(skin, 0.15))
            cv.fill(cv.intersect(cv.mask_rect((x - 12, fy - 2.4, x + 12, fy)),
                                 cv.mask_ellipse((x - 10, fy - 11, x + 10, fy + 11))), INK)
    elif kind == "night":
        pair(12, 13, gap=28, look_=2, pupil=0.42, white="#ffe778")
    elif kind == "wink":
        one(fx - 13, fy, 10, 12)
        closed_eye(cv, fx + 14, fy + 2, 9, 3.4)
    elif kind == "cyclops":
        one(fx, fy - 2, 18, 18, 3.5, 0.48, iris="#3c9a4a")
        cv.fill(cv.mask_arc((fx - 20, fy - 30, fx + 22, fy - 10), 210, 330, 4.5), INK)
    elif kind == "fury":
        pair(10, 11, gap=24, look_=2.5, pupil=0.45)
        for sx in (-1, 1):  # lids slanting down to the middle
            x = fx + sx * 12
            lo, hi = fy - 5, fy - 14  # the lid edge: low at the middle, high outside
            ya, yb = (hi, lo) if sx < 0 else (lo, hi)
            cv.fill(cv.intersect(cv.mask_poly([(x - 13, ya), (x + 13, yb), (x + 13, fy - 20), (x - 13, fy - 20)]),
                                 cv.grow(cv.mask_ellipse((x - 10, fy - 11, x + 10, fy + 11)), 2.2)), darker(skin, 0.1))
            cv.fill(cv.mask_line([(x - 13, ya - 1), (x + 13, yb - 1)], 2.6), INK)
    elif kind == "dizzy":
        for sx in (-1, 1):
            x = fx + sx * 13
            cv.paint(cv.mask_circle(x, fy, 10), "#ffffff", INK, 2.2)
            if blink:
                closed_eye(cv, x, fy + 1, 7)
            else:  # still seeing stars since the bull
                cv.fill(gfx.rounded_star_mask(cv, x + 1, fy + 1, 6.5, 3, 5, round_px=1), "#ffb21a")
    elif kind == "hearts":
        for sx in (-1, 1):
            x = fx + sx * 15
            if blink:
                closed_eye(cv, x, fy + 1, 8)
            else:
                hm = heart_mask(cv, x, fy, 11)
                cv.paint(hm, ("v", "#ff7a9a", "#e02a5a"), INK, 2.0)
                cv.fill(cv.mask_circle(x - 5, fy - 5, 2.4), (255, 255, 255, 200))
    elif kind == "screen":
        x0, y0, x1, y1 = body_box(look)
        vm = cv.mask_rrect((x0 + 12, fy - 17, x1 - 8, fy + 19), 12)
        cv.paint(vm, ("v", "#253246", "#0d1420"), "#9aa6b6", 3.0)
        glow = "#6ff3ff"
        for sx in (-1, 1):
            x = fx + 4 + sx * 15
            if blink:
                cv.fill(cv.mask_line([(x - 7, fy - 2), (x + 7, fy - 2)], 3), glow)
            else:  # friendly arched eyes on the screen
                em = cv.mask_arc((x - 8, fy - 9, x + 8, fy + 7), 190, 350, 4)
                cv.fill(cv.grow(em, 3), (80, 230, 255, 80))
                cv.fill(em, glow)
        sm = cv.mask_arc((fx - 3, fy + 1, fx + 13, fy + 12), 20, 160, 2.6)
        cv.fill(sm, glow)
        for sx in (-1, 1):
            cv.fill(cv.mask_ellipse((fx + 4 + sx * 24 - 5, fy + 6, fx + 4 + sx * 24 + 5, fy + 11)), (255, 120, 160, 120))
        cv.fill(cv.intersect(vm, cv.mask_ellipse((x0 + 14, fy - 32, x1 - 20, fy - 6))), (255, 255, 255, 45))
    elif kind == "glasses":
        for sx in (-1, 1):
            x = fx + sx * 14
            one(x, fy, 7, 8, 2.0, 0.6)
            cv.fill(cv.mask_arc((x - 12, fy - 11, x + 12, fy + 11), 0, 360, 3), "#3a2a20")
        cv.fill(cv.mask_line([(fx - 3, fy - 1), (fx + 3, fy - 1)], 3), "#3a2a20")
    elif kind == "tired":
        for sx in (-1, 1):
            x = fx + sx * 14
            cv.fill(cv.mask_ellipse((x - 12, fy - 4, x + 12, fy + 16)), (90, 60, 90, 120))
            one(x, fy, 8, 9, 2.0, 0.6, lid_=max(lid, 0.35))
            frame = Canvas.subtract(cv.mask_rrect((x - 13, fy - 11, x + 13, fy + 11), 4),
                                    cv.mask_rrect((x - 10, fy - 8, x + 10, fy + 8), 2))
            cv.fill(frame, "#262626")
        cv.fill(cv.mask_line([(fx - 3, fy - 1), (fx + 3, fy - 1)], 3), "#262626")
    elif kind == "spidery":
        pair(9, 10, gap=24, look_=2, pupil=0.75)
        for sx in (-1, 1):  # four small eyes above the big pair
            for k, (dx, dy, r) in enumerate(((8, -18, 4.2), (20, -14, 3.4))):
                x = fx + sx * dx
                if blink:
                    cv.fill(cv.mask_line([(x - r, fy + dy), (x + r, fy + dy)], 1.8), INK)
                else:
                    cv.paint(cv.mask_circle(x, fy + dy, r), INK, None)
                    cv.fill(cv.mask_circle(x - r * 0.3, fy + dy - r * 0.3, r * 0.35), (255, 255, 255, 220))
    elif kind == "bag":
        # the mask: a paper bag pulled down over the head, with two eye holes and a drawn smile
        x0, y0, x1, y1 = body_box(look)
        top = y0 - 2
        pts = [(x0 + 6, top + 6)]
        for k in range(9):
            pts.append((x0 + 6 + (k + 0.5) * (x1 - x0 - 12) / 9, top + (0 if k % 2 else 4)))
        pts += [(x1 - 6, top + 6), (x1 + 1, fy + 30), (x0 - 1, fy + 30)]
        bag = cv.mask_poly(pts)
        cv.paint(bag, ("v", "#d9b27a", "#b88a52"), "#6e4b26", 2.2)
        for xx in (x0 + 26, x1 - 22):
            cv.fill(cv.intersect(cv.mask_line([(xx, top + 8), (xx - 3, fy + 28)], 1.3), bag), (110, 75, 38, 110))
        cv.fill(cv.intersect(cv.mask_rect((0, fy + 24, W, fy + 30)), bag), (110, 75, 38, 70))
        for sx in (-1, 1):
            x = fx + sx * 14
            hole = cv.mask_ellipse((x - 8, fy - 9, x + 8, fy + 9))
            cv.paint(hole, "#120e16", "#6e4b26", 1.4)
            if blink:
                cv.fill(cv.mask_line([(x - 4, fy + 1), (x + 4, fy + 1)], 1.8), "#fff3c0")
            else:
                cv.fill(cv.mask_ellipse((x - 3.5, fy - 4, x + 3.5, fy + 4)), "#fff3c0")
        cv.fill(cv.mask_arc((fx - 14, fy + 2, fx + 14, fy + 22), 25, 155, 2.6), "#5a3a8a")
    elif kind == "strain":
        for sx in (-1, 1):
            x = fx + sx * 13
            cv.fill(cv.mask_line([(x - 8 * sx, fy - 6), (x + 6 * sx, fy), (x - 8 * sx, fy + 6)], 3.2), INK)
    elif kind == "spiral":
        for sx in (-1, 1):
            x = fx + sx * 14
            cv.paint(cv.mask_circle(x, fy, 11), "#ffffff", INK, 2.0)
            pts = [(x + (1 + k * 0.23) * math.cos(k * 0.45), fy + (1 + k * 0.23) * math.sin(k * 0.45))
                   for k in range(40)]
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

    brows = look.get("brows")
    if brows:
        gap = 13
        for sx in (-1, 1):
            x = fx + sx * gap
            if brows == "angry":  # low at the middle
                pts = [(x + 9 * sx, fy - 21), (x - 8 * sx, fy - 14)]
            elif brows == "worried":  # high at the middle
                pts = [(x + 9 * sx, fy - 15), (x - 8 * sx, fy - 21)]
            elif brows == "stern":
                pts = [(x - 9, fy - 16), (x + 9, fy - 17)]
            else:  # flat
                pts = [(x - 8, fy - 18), (x + 8, fy - 18)]
            cv.fill(cv.mask_line(pts, 4.0 if brows != "stern" else 5.0), INK)
    if look.get("cheeks"):
        for sx in (-1, 1):
            cv.fill(cv.mask_ellipse((fx + sx * 25 - 7, fy + 13, fx + sx * 25 + 7, fy + 20)), (255, 110, 120, 110))


def draw_mouth(cv, look):
    kind = look["mouth"]
    fx, fy = face_center(look)
    my = fy + 26
    body = rgba(look["body"])
    if kind == "none":
        return
    if kind == "smile":
        cv.fill(cv.mask_arc((fx - 12, my - 14, fx + 12, my + 4), 20, 160, 3.2), INK)
    elif kind == "open":
        m = cv.intersect(cv.mask_ellipse((fx - 13, my - 16, fx + 13, my + 8)), cv.mask_rect((0, my - 5, W, H)))
        cv.paint(m, "#8a2430", INK, 2.2)
        cv.fill(cv.intersect(m, cv.mask_ellipse((fx - 8, my, fx + 10, my + 12))), "#ff7a86")
    elif kind == "grin":
        m = cv.intersect(cv.mask_ellipse((fx - 14, my - 12, fx + 14, my + 8)), cv.mask_rect((0, my - 2, W, H)))
        cv.paint(m, "#7a1f24", INK, 2.0)
        cv.fill(cv.intersect(m, cv.mask_rect((fx - 10, my - 2, fx + 10, my + 2))), "#ffffff")
    elif kind == "tongue":
        m = cv.intersect(cv.mask_ellipse((fx - 16, my - 14, fx + 16, my + 8)), cv.mask_rect((0, my - 4, W, H)))
        cv.paint(m, "#7a1f24", INK, 2.0)
        tm = cv.mask_ellipse((fx - 2, my - 1, fx + 12, my + 14))
        cv.paint(tm, "#ff6f86", INK, 1.8)
        cv.fill(cv.mask_line([(fx + 5, my + 2), (fx + 5, my + 8)], 1.2), "#c8405a")
    elif kind == "flat":
        cv.fill(cv.mask_line([(fx - 8, my - 2), (fx + 9, my - 3)], 3), INK)
    elif kind == "fang":
        cv.fill(cv.mask_arc((fx - 11, my - 14, fx + 11, my + 2), 20, 160, 3), INK)
        cv.paint(cv.mask_poly([(fx + 2, my + 1), (fx + 8, my), (fx + 5, my + 7)]), "#ffffff", INK, 1.2)
    elif kind == "fangs":
        cv.fill(cv.mask_arc((fx - 10, my - 12, fx + 10, my + 2), 20, 160, 2.8), INK)
        for sx in (-1, 1):
            x = fx + sx * 5
            cv.paint(cv.mask_poly([(x - 3, my + 1), (x + 3, my + 1), (x, my + 7)]), "#ffffff", INK, 1.2)
    elif kind == "lips":
        m = cv.mask_ellipse((fx - 24, my - 12, fx + 24, my + 14))
        cv.paint(m, ("v", "#ff4a5a", "#c0182e"), INK, 2.0)
        cv.fill(cv.mask_ellipse((fx - 18, my - 2, fx + 18, my + 5)), "#5a0c18")
        cv.fill(cv.mask_ellipse((fx - 14, my - 9, fx - 2, my - 5)), (255, 255, 255, 140))
    elif kind == "zigzag":
        m = cv.mask_rrect((fx - 15, my - 8, fx + 15, my + 6), 5)
        cv.paint(m, "#1f3a18", INK, 2.0)
        pts = [(fx - 15 + k * 5, my - 8 + (5 if k % 2 else 0)) for k in range(7)]
        cv.fill(cv.intersect(cv.mask_poly(pts + [(fx + 15, my - 8), (fx - 15, my - 8)]), m), "#ffffff")
    elif kind == "chatter":
        m = cv.mask_ellipse((fx - 14, my - 16, fx + 16, my + 12))
        cv.paint(m, "#5a0f16", INK, 2.2)
        cv.fill(cv.intersect(m, cv.mask_ellipse((fx - 10, my - 2, fx + 12, my + 16))), "#ff7a86")
        cv.fill(cv.intersect(m, cv.mask_rect((fx - 10, my - 16, fx + 12, my - 11))), "#ffffff")
    elif kind == "pout":
        cv.fill(cv.mask_arc((fx - 9, my - 6, fx + 9, my + 8), 205, 335, 3.2), INK)
        cv.fill(cv.mask_line([(fx - 12, my - 13), (fx - 7, my - 11)], 1.6), (0, 0, 0, 60))
    elif kind == "wobble":
        pts = [(fx - 12 + k * 2, my - 2 + 2.2 * math.sin(k * 1.1)) for k in range(13)]
        cv.fill(cv.mask_line(pts, 2.8), INK)
    elif kind == "wavy":
        pts = [(fx - 10 + k * 2, my - 3 + 1.8 * math.sin(k * 1.3)) for k in range(11)]
        cv.fill(cv.mask_line(pts, 2.6), INK)
    elif kind == "sheepish":
        cv.fill(cv.mask_arc((fx - 10, my - 10, fx + 10, my + 2), 30, 150, 3), INK)
        cv.fill(cv.mask_line([(fx - 14, my - 6), (fx - 9, my - 4)], 2), INK)
    elif kind == "grit":
        m = cv.mask_rrect((fx - 13, my - 9, fx + 15, my + 5), 6)
        cv.paint(m, "#ffffff", INK, 2.2)
        cv.fill(cv.intersect(cv.mask_line([(fx - 13, my - 2), (fx + 15, my - 2)], 1.4), m), INK)
        for k in (-5, 1, 7):
            cv.fill(cv.intersect(cv.mask_line([(fx + k, my - 9), (fx + k, my + 5)], 1.2), m), INK)
    elif kind == "drool":
        m = cv.intersect(cv.mask_ellipse((fx - 16, my - 16, fx + 16, my + 6)), cv.mask_rect((0, my - 6, W, H)))
        cv.paint(m, "#7a1f24", INK, 2.0)
        cv.fill(cv.intersect(m, cv.mask_rect((fx - 14, my - 6, fx + 14, my - 2))), "#ffffff")
        d = Canvas.union(cv.mask_circle(fx + 12, my + 9, 3.2), cv.mask_poly([(fx + 9.5, my + 8), (fx + 12, my + 1), (fx + 14.5, my + 8)]))
        cv.paint(d, ("v", "#f2fcff", "#8fd4f4"), "#3a86b0", 1.2)
    elif kind == "smirk":
        cv.fill(cv.mask_arc((fx - 6, my - 14, fx + 16, my + 2), 20, 120, 3), INK)
    elif kind == "moustache":
        for sx in (-1, 1):
            cv.paint(cv.mask_ellipse((fx + sx * 9 - 10, my - 10, fx + sx * 9 + 10, my)), "#5a3b28", INK, 1.2)
        cv.fill(cv.mask_arc((fx - 6, my - 6, fx + 6, my + 6), 30, 150, 2.4), INK)
    elif kind == "strain":
        m = cv.mask_rrect((fx - 14, my - 8, fx + 14, my + 4), 4)
        cv.paint(m, "#ffffff", INK, 2.0)
        cv.fill(cv.mask_line([(fx - 14, my - 2), (fx + 14, my - 2)], 1.4), INK)
    elif kind == "hehe":
        m = cv.intersect(cv.mask_ellipse((fx - 24, my - 20, fx + 24, my + 10)), cv.mask_rect((0, my - 6, W, H)))
        cv.paint(m, "#3b0f47", INK, 2.0)
        for k in range(-3, 4):
            x = fx + k * 6
            cv.fill(cv.intersect(cv.mask_poly([(x - 3, my - 6), (x + 3, my - 6), (x, my + 1)]), m), "#ffffff")
    elif kind == "frown":
        cv.fill(cv.mask_arc((fx - 10, my - 4, fx + 10, my + 12), 200, 340, 3.2), "#ffffff")
    elif kind == "whistle":
        # a traffic whistle in the mouth, its cord round the neck
        cv.fill(cv.mask_line([(fx + 4, my - 2), (fx - 22, my + 22)], 1.6), "#2a5fc0")
        wm = Canvas.union(cv.mask_rrect((fx - 2, my - 8, fx + 18, my + 2), 4), cv.mask_circle(fx + 14, my + 2, 6))
        cv.paint(wm, ("v", "#f4f6fa", "#9aa3b0"), INK, 1.8)
        cv.fill(cv.mask_circle(fx + 14, my + 2, 2.2), "#3a3f4a")
    elif kind == "beak":
        up = cv.mask_poly([(fx - 6, my - 16), (fx + 11, my - 11), (fx - 5, my - 7)])
        lo = cv.mask_poly([(fx - 5, my - 7), (fx + 6, my - 7), (fx - 3, my - 1)])
        cv.paint(cv.grow(lo, 1.5), ("v", "#f08a1c", "#d0650f"), INK, 2.0)
        cv.paint(cv.grow(up, 1.5), ("v", "#ffc44a", "#f0961c"), INK, 2.0)
        cv.fill(cv.mask_ellipse((fx - 5, my - 14, fx + 3, my - 11)), (255, 255, 255, 120))
    elif kind == "pig":
        m = cv.mask_ellipse((fx - 12, my - 20, fx + 20, my - 2))
        snout = lighter(body, 0.3)
        cv.paint(m, ("v", snout, darker(snout, 0.08)), ol(body), 2.2)
        for sx in (-1, 1):
            cv.fill(cv.mask_ellipse((fx + 4 + sx * 6 - 2.5, my - 14, fx + 4 + sx * 6 + 2.5, my - 7)), darker(body, 0.55))
        cv.fill(cv.mask_arc((fx - 14, my - 8, fx + 12, my + 8), 30, 150, 2.6), INK)
        cv.paint(cv.mask_rect((fx - 4, my + 6, fx + 2, my + 11)), "#ffffff", INK, 1.2)
    else:
        raise ValueError(kind)


def ribbon(cv, pts, width, colour):
    """A fluttering band (scarf end, headband tails) along pts, outlined."""
    m = cv.mask_line(pts, width)
    cv.paint(m, ("v", lighter(colour, 0.1), darker(colour, 0.15)), ol(colour), 2.0)
    return m


def feather(cv, base, tip, width):
    """A teardrop from base to tip."""
    bx, by = base
    tx, ty = tip
    ln = max(1e-6, math.hypot(tx - bx, ty - by))
    px, py = -(ty - by) / ln, (tx - bx) / ln
    mx, my = bx + (tx - bx) * 0.4, by + (ty - by) * 0.4
    pts = [(bx + px * width * 0.3, by + py * width * 0.3), (mx + px * width * 0.5, my + py * width * 0.5), (tx, ty),
           (mx - px * width * 0.5, my - py * width * 0.5), (bx - px * width * 0.3, by - py * width * 0.3)]
    return cv.grow(cv.mask_poly(pts), 1.2)


def sparkle(cv, x, y, r, colour="#fffbe0"):
    m = gfx.rounded_star_mask(cv, x, y, r, r * 0.28, 4, rot=-90, round_px=r * 0.12)
    cv.fill(cv.grow(m, 1.5), (255, 230, 120, 110))
    cv.fill(m, colour)


def draw_behind(cv, look):
    acc = look["acc"]
    body = rgba(look["body"])
    x0, y0, x1, y1 = body_box(look)
    if "cape" in acc:
        c = rgba(look.get("cape", "#d33"))
        m = cv.mask_poly([(x0 + 6, y0 + 40), (x1 - 30, y0 + 40), (x0 - 4, y1 + 2), (x0 + 2, y1 - 30)])
        cv.paint(cv.grow(m, 3), ("v", c, darker(c, 0.3)), ol(c), 2.5)
    if "batwings" in acc:
        wing = darker(body, 0.25)
        for root_top, tip, root_bot in (((x0 + 14, y0 + 38), (9, y0 + 22), (x0 + 10, y0 + 82)),
                                        ((x1 - 14, y0 + 38), (x1 + 12, y0 + 24), (x1 - 10, y0 + 80))):
            m = cv.mask_poly([root_top, tip, root_bot])
            for k in (1, 2):  # the scalloped trailing edge
                t = k / 3
                ex, ey = tip[0] + (root_bot[0] - tip[0]) * t, tip[1] + (root_bot[1] - tip[1]) * t
                m = Canvas.subtract(m, cv.mask_circle(ex + (2 if tip[0] < CX else -2), ey + 6, 7))
            cv.paint(m, ("v", lighter(wing, 0.1), wing), INK, 2.2)
            for k in (1, 2):
                t = k / 3
                ex, ey = tip[0] + (root_bot[0] - tip[0]) * t, tip[1] + (root_bot[1] - tip[1]) * t
                cv.fill(cv.intersect(cv.mask_line([root_top, (ex, ey)], 1.4), m), darker(wing, 0.35))
    if "spiderlegs" in acc:
        leg = darker(body, 0.45)
        for sx in (-1, 1):
            reach = 9 if sx < 0 else 8
            for k, y in enumerate((y0 + 44, y0 + 60, y0 + 76)):
                bx = x0 + 10 if sx < 0 else x1 - 10
                knee = (bx + sx * (reach + 6), y - 10 + k * 2)
                foot = (bx + sx * (reach + 8), y + 8 + k * 3)
                cv.paint(cv.mask_line([(bx, y), knee, foot], 4.2), leg, INK, 1.6)
    if "scarf" in acc:
        c = rgba(look["scarf"])
        ribbon(cv, [(x0 + 16, y1 - 22), (x0 + 4, y1 - 28), (x0 - 3, y1 - 25)], 9, c)
        ribbon(cv, [(x0 + 16, y1 - 20), (x0 + 5, y1 - 14), (x0 - 2, y1 - 9)], 8, darker(c, 0.08))
    if "headband" in acc or "bandana" in acc:
        c = rgba("#ffd21c" if "headband" in acc else "#2b3a67")
        fy = face_center(look)[1]
        y = fy - 22 if "headband" in acc else y0 + 18
        end = x0 - 1 if "headband" in acc else x0 + 3  # the round body is wider: less room left
        ribbon(cv, [(x0 + 12, y + 2), (end + 5, y - 4), (end, y - 3)], 7, c)
        ribbon(cv, [(x0 + 12, y + 4), (end + 5, y + 9), (end + 2, y + 14)], 6, darker(c, 0.1))
    if "speed" in acc:
        for k, (y, ln) in enumerate(((y0 + 36, 14), (y0 + 54, 20), (y0 + 72, 12))):
            cv.fill(cv.mask_line([(9 + (20 - ln), y), (x0 - 2, y)], 3.2), (255, 255, 255, 200))
    if "curltail" in acc:
        pts = []
        for k in range(30):
            a = k * 0.35
            r = 9 - k * 0.22
            pts.append((x0 + 8 + r * 0.7 * math.cos(a + 1.2), y1 - 24 + r * 0.7 * math.sin(a + 1.2)))
        cv.paint(cv.mask_line([(x0 + 16, y1 - 20)] + pts, 3.6), darker(body, 0.05), ol(body), 1.8)
    if "tallears" in acc or "floppyears" in acc:
        tall = "tallears" in acc
        for sx in (-1, 1):
            x = CX + 2 + sx * (22 if tall else 30)
            if tall:
                outer = [(x - 13, y0 + 24), (x + sx * 8, y0 - 1), (x + 13, y0 + 22)]
                inner = [(x - 6, y0 + 20), (x + sx * 6, y0 + 6), (x + 6, y0 + 18)]
            else:
                outer = [(x - 9, y0 + 16), (x + sx * 6, y0 + 2), (x + 9, y0 + 14)]
                inner = [(x - 4, y0 + 13), (x + sx * 4, y0 + 6), (x + 4, y0 + 12)]
            om = cv.mask_poly(outer) if tall else cv.grow(cv.mask_poly(outer), 5)
            cv.paint(om, body, ol(body), 2.5)
            cv.fill(cv.mask_poly(inner) if tall else cv.grow(cv.mask_poly(inner), 3), "#ff9fb4" if tall else darker(body, 0.12))
    if "horns" in acc:
        for sx in (-1, 1):
            x = CX + sx * 28
            cv.paint(cv.mask_poly([(x - 9, y0 + 14), (x + sx * 8, y0 - 10), (x + 9, y0 + 12)]), "#f4e7c8", INK, 2.0)
    if "fuse" in acc:
        cv.paint(cv.mask_rrect((CX + 6, y0 - 3, CX + 26, y0 + 10), 3), ("h", "#6d7380", "#444955"), INK, 2.0)
        fm = cv.mask_line([(CX + 16, y0 - 1), (CX + 21, y0 - 3), (CX + 28, y0 - 3)], 3)
        cv.paint(fm, "#c7a46a", INK, 1.2)
        sp = gfx.rounded_star_mask(cv, CX + 31, y0 - 4, 8, 3.5, 6, round_px=1.5)
        cv.fill(cv.grow(sp, 2.5), (255, 200, 60, 120))
        cv.fill(sp, ("r", "#fffbe0", "#ff8a1a", CX + 31, y0 - 4, 8))
    if "antenna" in acc:
        cv.fill(cv.mask_line([(CX, y0 + 4), (CX + 2, y0 - 4)], 3), "#6a7686")
        cv.paint(cv.mask_circle(CX + 2, y0 - 6, 4.5), ("v", "#ffc27a", rgba(look.get("trim", "#e0283a"))), INK, 1.6)
    if "propeller" in acc:
        cv.fill(cv.mask_line([(CX + 2, y0 + 2), (CX + 2, y0 - 9)], 2.6), "#6a6a6a")


def draw_body(cv, look, blink):
    body = rgba(look["body"])
    acc = look["acc"]
    x0, y0, x1, y1 = body_box(look)
    fx, fy = face_center(look)
    draw_behind(cv, look)

    bm = body_mask(cv, look)
    cv.paint(bm, ("v", lighter(body, 0.18), darker(body, 0.12)), ol(body), 3.0, shadow=None)

    def clip(m):
        return cv.intersect(m, bm)

    # clothes and patterns, clipped to the body
    low = rgba(look.get("low", "#3d73c9"))
    if "vest" in acc:
        cv.paint(clip(cv.mask_rect((0, y1 - 48, W, H))), low)
        cv.fill(clip(cv.mask_poly([(CX - 6, y1 - 50), (CX + 14, y1 - 50), (CX + 4, y1 - 26)])), "#f4f0e6")
        for k in range(2):
            cv.paint(cv.mask_circle(CX + 12, y1 - 34 + k * 10, 2.2), "#e8d28a", INK, 1.0)
    if "jersey76" in acc:
        cv.paint(clip(cv.mask_rect((0, y1 - 34, W, H))), low)
        cv.fill(clip(cv.mask_rect((0, y1 - 37, W, y1 - 33))), "#ffd23a")
        for sx in (-1, 1):  # sleeveless cut
            cv.fill(clip(cv.mask_ellipse((CX + 4 + sx * 52 - 14, y1 - 44, CX + 4 + sx * 52 + 14, y1 - 10))), body)
        cv.text((CX + 5, y1 - 17), "76", 20, "#ffffff", "#1d4a80", 1.6)
    if "hoodie" in acc:
        cv.paint(clip(cv.mask_rect((0, y1 - 34, W, H))), ("v", low, darker(low, 0.12)))
        cv.fill(clip(cv.mask_arc((x0 - 10, y1 - 46, x1 + 10, y1 - 20), 20, 160, 5)), darker(low, 0.2))
        cv.paint(clip(cv.mask_rrect((CX - 14, y1 - 18, CX + 22, y1 - 4), 5)), darker(low, 0.1), darker(low, 0.35), 1.2)
        for dx in (-6, 12):
            cv.fill(cv.mask_line([(CX + dx, y1 - 32), (CX + dx + 1, y1 - 22)], 1.6), "#ffffff")
            cv.fill(cv.mask_circle(CX + dx + 1, y1 - 21, 2), "#ffffff")
    if "belly" in acc:
        cv.fill(clip(cv.mask_ellipse((CX - 24, y1 - 46, CX + 32, y1 + 8))), rgba(look.get("belly", "#f3dcc0")))
    if "moon" in acc:
        mx, my = CX + 4, y1 - 24
        cm = Canvas.subtract(cv.mask_circle(mx, my, 9), cv.mask_circle(mx + 5, my - 3, 8))
        cv.paint(cm, "#ffe778", darker("#ffe778", 0.4), 1.2)
    if "chest" in acc:
        ch = lighter(body, 0.35)
        cm = clip(cv.mask_ellipse((CX - 26, y1 - 44, CX + 34, y1 + 6)))
        cv.fill(cm, ch)
        for row, y in enumerate((y1 - 34, y1 - 24, y1 - 14)):
            for k in range(-3, 4):
                x = CX + 4 + k * 10 + (5 if row % 2 else 0)
                cv.fill(cv.intersect(cv.mask_arc((x - 5, y - 5, x + 5, y + 5), 20, 160, 1.4), cm), darker(ch, 0.18))
    if "splats" in acc:
        for (px, py, r, c) in ((26, 40, 6, "#ff5a5a"), (92, 30, 5, "#4a8cff"), (22, 84, 7, "#ffd23a"),
                               (96, 78, 6, "#ffffff"), (78, 98, 4, "#b05aff")):
            sm = cv.mask_circle(px + OX, py + OY, r)
            for k in range(5):
                a = k * 1.3 + px
                sm = Canvas.union(sm, cv.mask_circle(px + OX + (r + 2) * math.cos(a), py + OY + (r + 2) * math.sin(a), r * 0.35))
            cv.fill(clip(sm), rgba(c, 225))
    if "pigspots" in acc:
        for (px, py, r) in ((24, 44, 7), (86, 30, 5), (94, 86, 8), (20, 88, 5)):
            cv.fill(clip(cv.mask_ellipse((px + OX - r, py + OY - r * 0.8, px + OX + r, py + OY + r * 0.8))), darker(body, 0.12))
    if "rivets" in acc:
        for (px, py) in ((x0 + 9, y0 + 9), (x1 - 9, y0 + 9), (x0 + 9, y1 - 9), (x1 - 9, y1 - 9)):
            cv.paint(cv.mask_circle(px, py, 3.2), ("v", lighter(body, 0.35), darker(body, 0.2)), ol(body), 1.2)
        cv.fill(clip(cv.mask_rect((0, y1 - 38, W, y1 - 34))), darker(body, 0.18))
    if "panel" in acc:
        pm = cv.mask_rrect((CX - 18, y1 - 34, CX + 26, y1 - 10), 6)
        cv.paint(pm, ("v", "#d6dde6", "#c2ccd8"), "#8a97a8", 1.8)
        for k, c in enumerate(("#ff5a5a", "#ffd23a", "#4ad86a")):
            cv.paint(cv.mask_circle(CX - 9 + k * 10, y1 - 26, 3.4), c, INK, 1.0)
        for y in (y1 - 18, y1 - 14):  # the speaker grille
            cv.fill(cv.mask_line([(CX - 12, y), (CX + 20, y)], 1.2), "#8a97a8")
    if "eardiscs" in acc:
        c = rgba(look.get("trim", "#ff8a3a"))
        for x in (x0 + 4, x1 - 4):
            cv.paint(cv.mask_circle(x, fy, 7), ("v", lighter(c, 0.2), c), INK, 2.0)
            cv.fill(cv.mask_circle(x, fy, 2.5), darker(c, 0.3))
    if "hivis" in acc:
        sash = clip(cv.mask_poly([(x0, y1 - 60), (x0 + 18, y1 - 66), (x1, y1 - 18), (x1 - 14, y1 - 6)]))
        cv.fill(sash, "#e9f53a")
        cv.fill(cv.intersect(sash, cv.mask_line([(x0, y1 - 56), (x1, y1 - 14)], 3)), "#dfe6ee")
    if "wrapper" in acc:
        tip = clip(cv.mask_rect((0, 0, W, y0 + 46)))
        cv.fill(tip, ("v", lighter(body, 0.1), darker(body, 0.12)))
        for k in range(3):  # the wax tip's sharpened facets
            x = CX - 10 + k * 12
            cv.fill(cv.intersect(tip, cv.mask_line([(CX + 2 + (x - CX) * 0.2, y0 + 6), (x, y0 + 46)], 1.2)), darker(body, 0.22))
        wm = clip(cv.mask_rect((0, y0 + 46, W, H)))
        cv.fill(wm, ("v", lighter(body, 0.35), lighter(body, 0.15)))
        cv.fill(clip(cv.mask_rect((0, y0 + 44, W, y0 + 47))), darker(body, 0.45))
        for y in (y0 + 52, y1 - 8):
            pts = [(x0 + k * 4, y + (1.5 if k % 2 else -1.5)) for k in range(25)]
            cv.fill(clip(cv.mask_line(pts, 1.6)), darker(body, 0.55))
    if "filmreel" in acc:
        rx, ry = CX + 4, y1 - 22
        strip = cv.mask_poly([(rx, ry + 8), (rx + 22, ry + 2), (rx + 24, ry + 10), (rx + 4, ry + 14)])
        cv.paint(strip, "#2a2a30", INK, 1.2)
        for k in range(3):
            t = 0.3 + k * 0.25
            cv.fill(cv.mask_rect((rx + 22 * t - 1.2, ry + 8 - 6 * t - 0.4, rx + 22 * t + 1.2, ry + 8 - 6 * t + 1.6)), "#e8e8e8")
        cv.paint(cv.mask_circle(rx, ry, 12), ("v", "#f4f6fa", "#a9b0bc"), INK, 2.0)
        for k in range(5):
            a = math.radians(k * 72 - 90)
            cv.fill(cv.mask_circle(rx + 6.5 * math.cos(a), ry + 6.5 * math.sin(a), 2.7), "#3a3f4a")
        cv.paint(cv.mask_circle(rx, ry, 2.2), "#e2b23a", "#3a3f4a", 1.0)
    if "chart" in acc:
        card = cv.mask_rrect((CX - 12, y1 - 31, CX + 22, y1 - 9), 3)
        cv.paint(card, "#ffffff", INK, 1.6)
        for k in range(3):
            cv.fill(cv.mask_line([(CX - 9, y1 - 27 + k * 7), (CX + 19, y1 - 27 + k * 7)], 0.8), (120, 140, 160, 120))
        line = [(CX - 9, y1 - 27), (CX - 2, y1 - 22), (CX + 3, y1 - 25), (CX + 10, y1 - 16), (CX + 16, y1 - 14)]
        cv.fill(cv.mask_line(line, 2.2), "#1f9a4a")
        cv.fill(cv.mask_poly([(CX + 19, y1 - 12), (CX + 11, y1 - 12), (CX + 17, y1 - 19)]), "#1f9a4a")
    if "buttons" in acc:
        for k in range(2):
            cv.paint(cv.mask_circle(CX + 5, y1 - 24 + k * 11, 3.2), "#e8e2f0", INK, 1.2)
    if "yellowbelt" in acc:
        cv.fill(clip(cv.mask_rect((0, y1 - 22, W, y1 - 15))), "#f0c23a")
    if "chevron" in acc:
        for k in range(2):
            y = y1 - 34 + k * 10
            cv.fill(clip(cv.mask_line([(x0, y - 6), (CX + 4, y + 4), (x1, y - 6)], 4)), "#ffd21c")
    if look.get("face"):
        cv.paint(clip(cv.mask_ellipse((fx - 32, fy - 26, fx + 30, fy + 34))), look["face"], darker(look["face"], 0.35), 1.5)

    cv.gloss(bm, 80, 0.4)

    # hats and hair go over the body
    if "cap" in acc:
        c = rgba(look["cap"])
        cm = cv.intersect(cv.mask_ellipse((x0 - 2, y0 - 2, x1 + 2, y0 + 60)), cv.mask_rect((0, 0, W, y0 + 26)))
        cv.paint(cm, ("v", lighter(c, 0.2), c), ol(c), 2.5)
        cv.paint(cv.mask_rrect((CX, y0 + 20, x1 + 5, y0 + 30), 5), darker(c, 0.15), ol(c), 2.0)
        cv.paint(cv.mask_circle(CX + 2, y0 + 1, 3.5), darker(c, 0.1), ol(c), 1.5)
    if "beret" in acc:
        c = rgba("#d8323a")
        bt = cv.mask_ellipse((x0 + 6, y0 - 6, x1 - 10, y0 + 16))
        cv.paint(bt, ("v", lighter(c, 0.2), c), ol(c), 2.4)
        cv.fill(cv.intersect(bt, cv.mask_rect((0, y0 + 10, W, y0 + 16))), darker(c, 0.2))
        # the stalk is a fuse, and it is lit
        cv.paint(cv.mask_line([(CX - 4, y0 - 3), (CX - 12, y0 - 4)], 2.6), "#c7a46a", INK, 1.0)
        sp = gfx.rounded_star_mask(cv, CX - 15, y0 - 3, 6, 2.8, 6, round_px=1.2)
        cv.fill(cv.grow(sp, 2), (255, 200, 60, 130))
        cv.fill(sp, ("r", "#fffbe0", "#ff8a1a", CX - 15, y0 - 3, 6))
    if "bandana" in acc:
        c = rgba("#2b3a67")
        bd = cv.intersect(cv.grow(bm, 2), cv.mask_ellipse((x0 - 4, y0 - 6, x1 + 4, y0 + 50)))
        bd = cv.intersect(bd, cv.mask_rect((0, 0, W, y0 + 22)))
        cv.paint(bd, ("v", lighter(c, 0.15), c), ol(c), 2.0)
        for (px, py) in ((CX - 22, y0 + 10), (CX - 2, y0 + 5), (CX + 18, y0 + 9), (CX + 34, y0 + 15), (CX - 36, y0 + 17),
                         (CX + 6, y0 + 15)):
            cv.fill(cv.intersect(cv.mask_circle(px, py, 2.4), bd), "#ffffff")
        bub = cv.mask_ellipse((x1 - 24, y0 - 12, x1 - 2, y0 + 6))
        tail = cv.mask_poly([(x1 - 20, y0 + 2), (x1 - 14, y0 + 3), (x1 - 22, y0 + 10)])
        cv.paint(Canvas.union(bub, tail), "#ffffff", INK, 1.8)
        for k in range(3):
            cv.fill(cv.mask_circle(x1 - 19 + k * 6, y0 - 3, 1.6), INK)
    if "bow" in acc:
        c = rgba("#ff5fa2")
        bx, by = x1 - 26, y0 + 4
        for sx in (-1, 1):
            cv.paint(cv.mask_poly([(bx, by), (bx + sx * 15, by - 9), (bx + sx * 13, by + 9)]), ("v", lighter(c, 0.2), c), ol(c), 2.0)
        cv.paint(cv.mask_circle(bx, by, 4.5), darker(c, 0.1), ol(c), 1.6)
    if "eyeshade" in acc:
        cv.fill(cv.intersect(cv.grow(bm, 1.5), cv.mask_rect((0, y0 + 6, W, y0 + 12))), "#f4f0e6")
        vis = cv.mask_poly([(x0 + 8, y0 + 12), (x1 + 2, y0 + 12), (x1 - 4, y0 + 22), (x0 + 18, y0 + 19)])
        cv.paint(vis, (60, 210, 120, 190), "#1e4a2c", 1.8)
        cv.fill(cv.intersect(vis, cv.mask_rect((0, y0 + 12, W, y0 + 14))), (255, 255, 255, 120))
    if "shadesup" in acc:
        for sx in (-1, 1):
            x = fx + sx * 14
            cv.paint(cv.mask_rrect((x - 11, y0 + 6, x + 11, y0 + 18), 6), ("v", "#3a3f4a", "#111318"), "#e2b23a", 2.0)
            cv.fill(cv.mask_line([(x - 6, y0 + 9), (x - 1, y0 + 9)], 1.6), (255, 255, 255, 150))
        cv.fill(cv.mask_line([(fx - 3, y0 + 10), (fx + 3, y0 + 10)], 2.4), "#e2b23a")
    if "jester" in acc:
        purple, green, gold = rgba("#8a3fc0"), rgba("#3fb05a"), rgba("#ffcf3a")
        crown = cv.intersect(cv.grow(bm, 2.2), cv.mask_rect((0, 0, W, y0 + 26)))
        left = cv.intersect(crown, cv.mask_rect((0, 0, CX + 2, H)))
        cv.paint(crown, green, INK, 2.0)
        cv.fill(left, purple)
        for sx, col in ((-1, purple), (1, green)):
            base = CX + 2 + sx * 8
            tip = (x0 - 2, y0 + 34) if sx < 0 else (x1 - 2, y0 + 30)
            pts = [(base, y0 + 2), (CX + 2 + sx * 30, y0 + 6), (tip[0] - sx * 6, tip[1] - 12), tip,
                   (CX + 2 + sx * 40, y0 + 20), (CX + 2 + sx * 20, y0 + 20)]
            cv.paint(cv.grow(cv.mask_poly(pts), 1.5), ("v", lighter(col, 0.15), col), INK, 2.0)
            cv.paint(cv.mask_circle(tip[0], tip[1] + 3, 4.5), ("v", "#fff2a0", gold), INK, 1.6)
        band = cv.intersect(cv.grow(bm, 2.2), cv.mask_rect((0, y0 + 20, W, y0 + 27)))
        cv.paint(band, gold, INK, 1.4)
        for k in range(-3, 4):
            x = CX + 2 + k * 10
            cv.fill(cv.intersect(cv.mask_poly([(x, y0 + 20.5), (x + 3, y0 + 23.5), (x, y0 + 26.5), (x - 3, y0 + 23.5)]), band),
                    "#e0483a" if k % 2 else "#3a7ae0")
    if "sidehair" in acc:
        for sx in (-1, 1):
            x = CX + 2 + sx * 34
            cv.paint(cv.mask_ellipse((x - 9, y0 + 22, x + 9, y0 + 40)), "#d8d8d8", "#8a8a8a", 1.6)
    if "bowtie" in acc:
        bx, by = CX + 4, y1 - 50
        for sx in (-1, 1):
            cv.paint(cv.mask_poly([(bx, by), (bx + sx * 11, by - 6), (bx + sx * 11, by + 6)]), "#c0302c", INK, 1.6)
        cv.paint(cv.mask_circle(bx, by, 3), "#a02420", INK, 1.2)
    if "leafcap" in acc:
        for k, a in enumerate((-50, -20, 10, 40, 70)):
            r = math.radians(a - 90)
            cx, cy = CX, y0 + 16
            m = cv.mask_ellipse((cx + 22 * math.cos(r) - 12, cy + 14 * math.sin(r) - 7, cx + 22 * math.cos(r) + 12,
                                 cy + 14 * math.sin(r) + 7))
            cv.paint(m, "#5fb53a", "#2c5a1a", 2.0)
        cv.paint(cv.mask_rrect((CX - 4, y0 - 5, CX + 4, y0 + 8), 3), "#4d8f2c", "#2c5a1a", 1.5)
    if "helmet" in acc:
        c = rgba("#6b7a3e")
        hm = cv.intersect(cv.grow(bm, 3), cv.mask_rect((0, 0, W, y0 + 18)))
        cv.paint(hm, ("v", lighter(c, 0.15), c), ol(c), 2.2)
        rim = cv.intersect(cv.grow(bm, 5), cv.mask_rect((0, y0 + 14, W, y0 + 20)))
        cv.paint(rim, darker(c, 0.1), ol(c), 2.0)
        for (px, py) in ((CX - 20, y0 + 7), (CX + 14, y0 + 9), (CX - 2, y0 + 3)):
            cv.fill(cv.mask_ellipse((px - 5, py - 3, px + 5, py + 3)), darker(c, 0.18))
    if "cowlick" in acc:
        cv.fill(cv.mask_arc((CX - 8, y0 - 4, CX + 8, y0 + 10), 160, 360, 3.2), INK)
        cv.fill(cv.mask_arc((CX + 2, y0 - 2, CX + 14, y0 + 9), 180, 330, 2.6), INK)
    if "spikes" in acc:
        hair = "#1e2130"
        hm = cv.intersect(bm, cv.mask_rect((0, 0, W, y0 + 18)))
        for k in range(4):
            x = x0 + 18 + k * 20
            hm = Canvas.union(hm, cv.mask_poly([(x - 10, y0 + 10), (x + 4, y0 - 5), (x + 10, y0 + 10)]))
        cv.paint(hm, hair, INK, 1.8)
    if "captainhat" in acc:
        crown = cv.mask_ellipse((x0 + 2, y0 - 6, x1 - 6, y0 + 20))
        cv.paint(crown, ("v", "#ffffff", "#dfe4ee"), INK, 2.2)
        band = cv.mask_rrect((x0 + 10, y0 + 12, x1 - 12, y0 + 22), 3)
        cv.paint(band, "#1d2a5a", INK, 1.8)
        brim = cv.mask_poly([(CX - 4, y0 + 20), (x1 - 6, y0 + 20), (x1 + 2, y0 + 27), (CX + 6, y0 + 26)])
        cv.paint(cv.grow(brim, 1.5), "#15171f", INK, 1.6)
        cv.paint(cv.mask_ellipse((CX - 3, y0 + 3, CX + 11, y0 + 15)), ("v", "#ffe27a", "#e0a62a"), INK, 1.4)
        cv.fill(cv.mask_line([(CX + 4, y0 + 6), (CX + 4, y0 + 12)], 1.4), "#8a5a10")
    if "conehat" in acc:
        cone = cv.grow(cv.mask_poly([(CX - 16, y0 + 14), (CX + 2, y0 - 4), (CX + 20, y0 + 14)]), 2)
        cv.paint(cone, ("h", "#ff9a3a", "#e2661a"), INK, 2.0)
        cv.fill(cv.intersect(cone, cv.mask_rect((0, y0 + 3, W, y0 + 8))), "#ffffff")
        cv.paint(cv.mask_rrect((CX - 22, y0 + 12, CX + 26, y0 + 19), 3), "#e2661a", INK, 1.8)
    if "propeller" in acc:
        c = rgba("#ffd23a")
        cap = cv.intersect(cv.grow(bm, 1.5), cv.mask_rect((0, 0, W, y0 + 16)))
        cv.paint(cap, ("v", lighter(c, 0.2), c), INK, 2.0)
        for k in range(3):
            cv.fill(cv.intersect(cap, cv.mask_rect((CX - 30 + k * 24, 0, CX - 22 + k * 24, H))), "#e0483a")
        for sx in (-1, 1):
            cv.paint(cv.mask_ellipse((CX + 2 + sx * 2 - 8 + sx * 6, y0 - 13, CX + 2 + sx * 2 + 8 + sx * 6, y0 - 7)),
                     "#4a8cff" if sx < 0 else "#e0483a", INK, 1.4)
        cv.paint(cv.mask_circle(CX + 2, y0 - 10, 2.6), "#f2f2f2", INK, 1.2)
    if "floppyears" in acc:
        for sx in (-1, 1):  # the tips fold forward over the head
            x = CX + 2 + sx * 30
            cv.paint(cv.grow(cv.mask_poly([(x - 6, y0 + 10), (x + 6, y0 + 9), (x + sx * 10, y0 + 20)]), 3),
                     darker(body, 0.04), ol(body), 2.0)
    if "starpin" in acc:
        st = gfx.rounded_star_mask(cv, x1 - 26, y0 + 12, 10, 4.5)
        cv.paint(st, ("v", "#fff2a0", "#ffb21a"), INK, 1.8)
    if "headset" in acc:
        cv.fill(cv.mask_arc((x0 - 2, y0 - 2, x1 + 2, y0 + 70), 190, 350, 4), "#333")
        cv.paint(cv.mask_rrect((x1 - 10, y0 + 30, x1 + 4, y0 + 52), 5), "#444", INK, 1.5)
        cv.fill(cv.mask_line([(x1 - 3, y0 + 50), (x1 - 20, y0 + 74)], 2.4), "#444")
        cv.paint(cv.mask_circle(x1 - 22, y0 + 75, 4), "#222")
    if "hairstrands" in acc:
        for k, (dx, h, bend) in enumerate(((-10, 9, -5), (0, 12, 3), (10, 8, 7))):
            pts = [(CX + 2 + dx + bend * t * t, y0 + 3 - h * t) for t in (0, 0.35, 0.7, 1.0)]
            cv.fill(cv.mask_line(pts, 2.6), INK)
    if "tie" in acc:
        cv.paint(cv.mask_poly([(CX, y1 - 46), (CX + 10, y1 - 46), (CX + 12, y1 - 20), (CX + 5, y1 - 12), (CX - 2, y1 - 20)]),
                 "#2e63c9", INK, 1.6)
    if "headband" in acc:
        hb = cv.intersect(cv.grow(bm, 2), cv.mask_rect((0, fy - 27, W, fy - 19)))
        cv.paint(hb, ("v", "#ffe45a", "#f0b81c"), INK, 1.6)
        bx = CX - 6
        cv.fill(cv.mask_poly([(bx + 4, fy - 27), (bx - 3, fy - 22), (bx + 1, fy - 22), (bx - 3, fy - 17), (bx + 6, fy - 24),
                              (bx + 2, fy - 24), (bx + 6, fy - 27)]), "#e23a2a")
    if "shine" in acc:
        cv.fill(cv.mask_ellipse((x0 + 18, y0 + 10, x0 + 36, y0 + 30)), (255, 255, 255, 110))
    if "pimples" in acc:
        for (px, py, r) in ((fx - 26, fy + 8, 2.6), (fx - 20, fy + 14, 2.0), (fx + 24, fy + 10, 2.4), (fx - 4, fy - 22, 2.2),
                            (fx + 28, fy + 2, 1.8)):
            cv.paint(cv.mask_circle(px, py, r), "#f07a6a", darker("#f07a6a", 0.25), 0.8)
            cv.fill(cv.mask_circle(px - r * 0.3, py - r * 0.3, r * 0.35), (255, 255, 255, 170))
    if "plaster" in acc:
        px, py = (fx + 24, fy - 20) if look["shape"] != "pear" else (fx - 20, y0 + 26)
        a = math.radians(-30)
        pts = [(px + dx * math.cos(a) - dy * math.sin(a), py + dx * math.sin(a) + dy * math.cos(a))
               for dx, dy in ((-10, -4), (10, -4), (10, 4), (-10, 4))]
        pm = cv.grow(cv.mask_poly(pts), 1.5)
        cv.paint(pm, "#f4d2a8", "#b08858", 1.4)
        cv.fill(cv.intersect(pm, cv.mask_circle(px, py, 4)), "#ead0b8")
    if "sweat" in acc:
        for (sx, sy) in ((x1 - 8, y0 + 14), (x0 + 10, y0 + 24)):
            m = cv.union(cv.mask_circle(sx, sy + 6, 5), cv.mask_poly([(sx - 4, sy + 4), (sx, sy - 6), (sx + 4, sy + 4)]))
            cv.paint(m, ("v", "#e8fbff", "#66c6f0"), "#2a7fb0", 1.4)
    if "sweat1" in acc:
        sx, sy = x0 + 10, y0 + 30
        m = cv.union(cv.mask_circle(sx, sy + 6, 5), cv.mask_poly([(sx - 4, sy + 4), (sx, sy - 6), (sx + 4, sy + 4)]))
        cv.paint(m, ("v", "#e8fbff", "#66c6f0"), "#2a7fb0", 1.4)
    if "sparkles" in acc:
        sparkle(cv, x0 + 4, y0 + 10, 7)
        sparkle(cv, x0 + 14, y0 - 1, 4)
    if "dizzystars" in acc:
        for (sx, sy, r) in ((x0 + 12, y0 + 6, 6), (x1 - 14, y0 + 2, 5)):
            cv.paint(gfx.rounded_star_mask(cv, sx, sy, r, r * 0.45), "#ffd23a", INK, 1.4)
    if "tuft" in acc:  # a swept-back crest
        for k, tip in enumerate(((CX - 30, y0 + 8), (CX - 18, y0 - 2), (CX - 4, y0 - 3))):
            fm = feather(cv, (CX + 8, y0 + 16), tip, 11 - k)
            cv.paint(fm, ("v", lighter(body, 0.1), darker(body, 0.15)), ol(body), 2.0)
        ax, ay = x1 - 24, y0 + 22  # the popping vein of a temper
        for a in (45, 135, 225, 315):
            r = math.radians(a)
            cx, cy = ax + 5 * math.cos(r), ay + 5 * math.sin(r)
            cv.paint(cv.mask_arc((cx - 4, cy - 4, cx + 4, cy + 4), a + 90, a + 270, 2.2), "#7a0f14", "#ffffff", 1.0)
    if "steam" in acc:
        for (sx, sy, s) in ((x0 + 4, y0 + 12, 1.0), (x1 - 12, y0 + 8, 0.85)):
            pm = Canvas.union(cv.mask_circle(sx, sy, 6 * s), cv.mask_circle(sx + 6 * s, sy - 4 * s, 5 * s),
                              cv.mask_circle(sx - 5 * s, sy - 5 * s, 4 * s))
            cv.paint(pm, ("v", "#ffffff", "#dfe6ee"), "#8a97a8", 1.6)

    draw_eyes(cv, look, blink, bm)
    draw_mouth(cv, look)

    # things held or worn in front
    if "scarf" in acc:
        c = rgba(look["scarf"])
        sm = cv.intersect(cv.grow(bm, 3), cv.mask_rect((0, y1 - 28, W, y1 - 17)))
        cv.paint(sm, ("v", lighter(c, 0.15), darker(c, 0.1)), ol(c), 2.0)
        for k in range(3):
            x = x0 + 24 + k * 26
            cv.fill(cv.intersect(sm, cv.mask_rect((x, 0, x + 8, H))), lighter(c, 0.45))
        cv.paint(cv.mask_ellipse((x0 + 10, y1 - 30, x0 + 24, y1 - 16)), darker(c, 0.05), ol(c), 1.8)
    if "wings" in acc:
        for sx in (-1, 1):
            bx = x0 + 6 if sx < 0 else x1 - 6
            pts = [(bx + sx * 2, y1 - 50), (bx + sx * 10, y1 - 66), (bx + sx * 8, y1 - 50), (bx + sx * 10, y1 - 52),
                   (bx + sx * 4, y1 - 34)] if sx < 0 else \
                  [(bx, y1 - 52), (bx + 8, y1 - 64), (bx + 6, y1 - 50), (bx + 9, y1 - 50), (bx - 2, y1 - 34)]
            cv.paint(cv.grow(cv.mask_poly(pts), 2), ("v", lighter(body, 0.05), darker(body, 0.2)), ol(body), 2.2)
    if "basketball" in acc:
        bx, by, r = x0 + 9, y1 - 22, 13
        bm2 = cv.mask_circle(bx, by, r)
        cv.paint(bm2, ("r", "#ffad5a", "#e06a1a", bx - 4, by - 5, r * 1.5), INK, 2.0)
        for m in (cv.mask_line([(bx - r, by), (bx + r, by)], 1.4), cv.mask_line([(bx, by - r), (bx, by + r)], 1.4),
                  cv.mask_arc((bx - r * 1.6, by - r, bx - r * 0.4, by + r), 300, 60, 1.4),
                  cv.mask_arc((bx + r * 0.4, by - r, bx + r * 1.6, by + r), 120, 240, 1.4)):
            cv.fill(cv.intersect(m, bm2), INK)
    if "mug" in acc:  # the night's fifth coffee
        mx, my = x1 - 14, y1 - 24
        cv.fill(cv.mask_arc((mx + 4, my - 7, mx + 16, my + 5), 270, 90, 3.4), INK)
        cv.fill(cv.mask_arc((mx + 4, my - 7, mx + 16, my + 5), 270, 90, 1.6), "#f4f4f4")
        mm = cv.mask_rrect((mx - 9, my - 10, mx + 9, my + 10), 3)
        cv.paint(mm, ("v", "#ffffff", "#d8dde6"), INK, 2.0)
        cv.fill(cv.intersect(mm, cv.mask_rect((mx - 9, my - 2, mx + 9, my + 3))), "#3a7ae0")
        for k in range(2):
            cv.fill(cv.mask_line([(mx - 3 + k * 6, my - 14), (mx - 1 + k * 6, my - 18), (mx - 3 + k * 6, my - 22)], 1.6),
                    (255, 255, 255, 210))
    if "silk" in acc:  # something it has just tied up, wrapped in silk
        sx, sy = x1 - 12, y1 - 26
        wm = cv.mask_ellipse((sx - 10, sy - 13, sx + 10, sy + 13))
        cv.paint(wm, ("v", "#ffffff", "#dcdce8"), INK, 2.0)
        for k in range(5):
            y = sy - 10 + k * 5
            cv.fill(cv.intersect(cv.mask_line([(sx - 12, y + 3), (sx + 12, y - 3)], 1.1), wm), (140, 140, 165, 200))
        cv.fill(cv.mask_line([(sx - 2, sy - 13), (sx - 6, sy - 22), (fx + 14, fy + 30)], 1.4), "#ffffff")
    if "qbadge" in acc:  # the belt buckle asks where the powers went
        bx, by = CX + 4, y1 - 19
        cv.paint(cv.mask_circle(bx, by, 9), ("v", "#fff2a0", "#f0c23a"), INK, 2.0)
        cv.text((bx, by), "?", 13, "#c8232a")
    if "potlid" in acc:
        lx, ly = x1 - 12, y1 - 26
        lm = cv.mask_ellipse((lx - 16, ly - 16, lx + 8, ly + 16))
        cv.paint(lm, ("r", "#f4f6fa", "#9aa3b0", lx - 6, ly - 6, 22), INK, 2.2)
        cv.fill(cv.mask_arc((lx - 12, ly - 12, lx + 4, ly + 12), 0, 360, 1.2), (90, 100, 115, 160))
        cv.paint(cv.mask_rrect((lx + 4, ly - 5, lx + 11, ly + 5), 3), "#3a3f4a", INK, 1.4)
    return bm


def draw_feet(cv, look, lf, rf):
    """lf, rf: (dx, lift) of the back (left) and front (right) foot."""
    shoe = rgba(look.get("shoe", "#333"))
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


def render_character(look, out, folder, only=None, supersampled=False):
    """Draws the 11 frames into out/folder; with only, returns {name: image} for those frames
    instead of saving (the menus' pictures reuse the characters). supersampled returns them at
    four times the size, before the final downsampling (for pictures larger than a sprite)."""
    ss = 4
    images = {}
    layers = {}
    for blink in (False, True):
        cv = Canvas(W, H, ss)
        draw_body(cv, look, blink)
        layers[blink] = cv.img
    base_y = body_box(look)[3]
    pivot = (CX, base_y)

    def frame(name, sy, dy, tilt, blink, lf, rf):
        if only is not None and name not in only:
            return
        cv = Canvas(W, H, ss)
        draw_feet(cv, look, lf, rf)
        body = transformed(layers[blink], sy, dy, tilt, ss, pivot)
        cv.img.alpha_composite(body)
        if "arrow" in look["acc"]:
            draw_arrow_in_knee(cv)
        if only is not None:
            images[name] = cv.img if supersampled else cv.result()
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


def character_image(index, name="stay0", supersampled=False):
    return render_character(CHARS[index], None, None, only={name}, supersampled=supersampled)[name]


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
    for i, look in enumerate(CHARS):
        if i % count == part:
            render_character(look, out, f"player/player{i}")
    if part == 0:
        render_hand(out)


if __name__ == "__main__":
    main()
