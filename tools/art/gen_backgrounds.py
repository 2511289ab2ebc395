#!/usr/bin/python3
"""Full-screen pictures: the four level backgrounds and chapter-wheel backgrounds (one look per
chapter), the splash, the main menu, the loading screen and the cave level select.

The chapter-wheel backgrounds carry the wheel's ground: a circle about the wheel's centre (the
scene file puts it at (640, -1990) in the 1280 x 720 design space, y up), whose top the level
buttons stand on. Turning the wheel does not change a circle, so the ground can be painted into
the still background while the articles and buttons turn over it.

Usage: gen_backgrounds.py OUT_DIR [PART COUNT]   (draws the pictures i with i % COUNT == PART)
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_characters  # noqa: E402
import gfx  # noqa: E402
import scenery as sc  # noqa: E402
import widgets as wd  # noqa: E402
from gfx import Canvas, darker, lighter  # noqa: E402

W, H = 1280, 720
SS = 2
WHEEL_CENTRE = (640, H + 2100)  # image coordinates (y down)
WHEEL_GROUND = 2300


def level_background(th, k):
    cv = Canvas(W, H, SS)
    sc.sky(cv, *th["sky"])
    if th["name"] == "night":
        sc.stars(cv, 140, 420, 5)
        sc.moon(cv, 1040, 130, 56)
    elif th["name"] == "desert":
        sc.sun(cv, 980, 170, 80, "#fff0a0")
    else:
        sc.sun(cv, 200, 130, 60)
    rnd = random.Random(k)
    for i in range(5):
        sc.cloud(cv, rnd.uniform(80, 1200), rnd.uniform(80, 300), rnd.uniform(0.8, 1.5),
                 alpha=90 if th["name"] == "night" else 210,
                 col=(200, 180, 255) if th["name"] == "night" else (255, 255, 255))
    if th["name"] in ("snow", "night"):
        sc.mountains(cv, 470, 260, th["far"], 10 + k, snow="#ffffff" if th["name"] == "snow" else None)
    elif th["name"] == "desert":
        sc.mountains(cv, 480, 170, th["far"], 20, n=4)
    else:
        sc.hills(cv, 430, 70, th["far"], 30)
    # distant scenery standing behind the near hills, softened by the air in front of it
    far = Canvas(W, H, SS)
    rnd2 = random.Random(60 + k)
    for i in range(9):
        x = 70 + i * 140 + rnd2.uniform(-30, 30)
        y = 540 + rnd2.uniform(-20, 10)
        s_ = rnd2.uniform(0.4, 0.55)
        if th["name"] == "meadow":
            (sc.round_tree if i % 3 else sc.pine)(far, x, y, s_, th)
        elif th["name"] == "desert":
            (sc.cactus if i % 3 else sc.palm)(far, x, y, s_, th)
        elif th["name"] == "snow":
            sc.pine(far, x, y, s_, th, snow=True)
        else:
            (sc.glow_tree if i % 2 else sc.dead_tree)(far, x, y, s_, th)
    haze = far.img.copy()
    haze.putalpha(haze.getchannel("A").point(lambda v: int(v * 0.75)))
    cv.img.alpha_composite(haze)
    cv.fill(cv.intersect(cv.mask_rect((0, 0, W, H)), far.img.getchannel("A")), gfx.rgba(th["sky"][1], 90))
    sc.hills(cv, 520, 60, th["near"], 40 + k)
    m = sc.hills(cv, 610, 35, darker(th["near"], 0.08), 50 + k)
    # keep the play area calm: a soft haze over the lower part
    cv.fill(cv.mask_rect((0, 0, W, H)), ("v", (255, 255, 255, 0), (255, 255, 255, 40), 300, H))
    del m
    return cv.result()


def wheel_background(th, k):
    cv = Canvas(W, H, SS)
    sc.sky(cv, *th["sky"])
    if th["name"] == "night":
        sc.stars(cv, 160, 420, 15)
        sc.moon(cv, 220, 140, 50)
    elif th["name"] == "desert":
        sc.sun(cv, 1000, 150, 70, "#fff0a0")
    else:
        sc.sun(cv, 1060, 120, 50)
    if th["name"] in ("snow", "night"):
        sc.mountains(cv, 420, 220, th["far"], 60 + k, snow="#ffffff" if th["name"] == "snow" else None)
    else:
        sc.hills(cv, 380, 60, th["far"], 70 + k)
    sc.hills(cv, 450, 40, th["near"], 80 + k)
    cx, cy = WHEEL_CENTRE
    r = WHEEL_GROUND
    ground = cv.mask_circle(cx, cy, r)
    cv.paint(ground, ("v", lighter(th["ground"], 0.1), darker(th["ground"], 0.15), cy - r, cy - r + 300),
             darker(th["ground"], 0.5), 3)
    soil = cv.mask_circle(cx, cy, r - 26)
    cv.fill(soil, ("v", th["soil"], darker(th["soil"], 0.35), cy - r + 20, H))
    # a scalloped grass edge and pebbles, all on circles about the centre
    for i in range(-60, 61):
        a = math.radians(i * 0.42)
        x, y = cx + (r - 26) * math.sin(a), cy - (r - 26) * math.cos(a)
        cv.fill(cv.mask_circle(x, y, 9), th["ground"])
    for depth, alpha in ((110, 40), (200, 30)):  # strata
        band = cv.subtract(cv.mask_circle(cx, cy, r - depth), cv.mask_circle(cx, cy, r - depth - 14))
        cv.fill(band, (0, 0, 0, alpha))
    rnd = random.Random(90 + k)
    for _ in range(26):  # buried stones
        a = math.radians(rnd.uniform(-20, 20))
        d = r - rnd.uniform(60, 260)
        x, y = cx + d * math.sin(a), cy - d * math.cos(a)
        s = rnd.uniform(10, 22)
        st = cv.mask_ellipse((x - s, y - s * 0.65, x + s, y + s * 0.65))
        cv.paint(st, ("v", lighter(th["rock"], 0.1), darker(th["rock"], 0.25)), darker(th["soil"], 0.5), 1.5)
    for _ in range(70):
        a = math.radians(rnd.uniform(-20, 20))
        d = r - rnd.uniform(50, 300)
        x, y = cx + d * math.sin(a), cy - d * math.cos(a)
        s = rnd.uniform(3, 8)
        cv.fill(cv.mask_ellipse((x - s, y - s * 0.6, x + s, y + s * 0.6)), darker(th["soil"], 0.25))
    return cv.result()


def title(cv, x, y, size):
    text = "跳跃冒险"
    m = cv.mask_text((x, y), text, size)
    cv.fill(cv.offset(cv.grow(m, size * 0.16), 0, size * 0.08), (60, 20, 0, 160))
    cv.fill(cv.grow(m, size * 0.14), "#5a2a08")
    cv.fill(cv.grow(m, size * 0.08), "#ffffff")
    bb = m.getbbox()
    cv.fill(m, ("v", "#ffe86a", "#ff8a1a", bb[1] / cv.ss, bb[3] / cv.ss))
    cv.fill(cv.intersect(m, cv.mask_rect((0, bb[1] / cv.ss, W, (bb[1] + bb[3]) / 2 / cv.ss))), (255, 255, 255, 70))
    for (sx, sy, r) in ((x - size * 2.4, y - size * 0.55, size * 0.32), (x + size * 2.35, y - size * 0.6, size * 0.26),
                        (x + size * 2.1, y + size * 0.5, size * 0.16)):
        wd.star(cv, sx, sy, r)


def main_menu():
    th = sc.THEMES[0]
    cv = Canvas(W, H, SS)
    sc.sky(cv, "#6cc6ff", "#dff5ff")
    sc.sun(cv, 1100, 110, 60)
    rnd = random.Random(3)
    for _ in range(5):
        sc.cloud(cv, rnd.uniform(60, 1220), rnd.uniform(60, 330), rnd.uniform(0.9, 1.6))
    sc.hills(cv, 470, 70, th["far"], 5)
    sc.round_tree(cv, 140, 520, 1.1, th)
    sc.round_tree(cv, 1150, 510, 0.9, th, kind=1)
    sc.house(cv, 1000, 540, 0.9, th)
    sc.hills(cv, 600, 40, th["near"], 6)
    title(cv, 640, 190, 120)
    # the cast on the hill
    for i, (ci, x) in enumerate(((0, 340), (3, 500), (25, 640), (14, 780), (26, 940))):
        img = gen_characters.character_image(ci, "stay0" if i % 2 else "walk2")
        big = img.resize((int(img.width * 1.5), int(img.height * 1.5)))
        cv.fill(cv.mask_ellipse((x - 50, 574, x + 50, 592)), (0, 60, 0, 70))
        cv.paste(big, (x - big.width / 2, 586 - big.height), anchor="lt")
    return cv.result()


def splash():
    cv = Canvas(W, H, SS)
    cv.fill(cv.mask_rect((0, 0, W, H)), ("v", "#fff6e0", "#ffd9a0"))

    wd.halo(cv, 640, 300, 520, rays=20, colour=(255, 255, 255), alpha=110)
    title(cv, 640, 300, 110)
    for i, (ci, x) in enumerate(((9, 470), (0, 640), (2, 810))):
        img = gen_characters.character_image(ci, "stay0")
        cv.paste(img, (x - img.width / 2, 360), anchor="lt")
    notice = ["抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。",
              "适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。"]
    for i, line in enumerate(notice):
        cv.text((640, 610 + i * 34), line, 22, "#7a4a20")
    return cv.result()


def loading_bg():
    th = sc.THEMES[0]
    cv = Canvas(W, H, SS)
    sc.sky(cv, "#7fd0ff", "#e8f8ff")
    rnd = random.Random(8)
    for _ in range(4):
        sc.cloud(cv, rnd.uniform(60, 1220), rnd.uniform(60, 250), rnd.uniform(0.8, 1.3))
    sc.hills(cv, 430, 60, th["far"], 12)
    sc.hills(cv, 520, 40, th["near"], 13)
    cv.fill(cv.mask_rect((0, 560, W, H)), ("v", "#8be06a", "#4fae3a"))
    cv.fill(cv.mask_rect((0, 556, W, 566)), "#b6f08f")
    title(cv, 640, 120, 80)
    return cv.result()


def cave_bg(variant):
    cv = Canvas(W, H, SS)
    wall = ("#5a4a6a", "#2a1f36") if variant == 0 else ("#3a5a7a", "#1a2a40")
    cv.fill(cv.mask_rect((0, 0, W, H)), ("v", wall[0], wall[1]))
    rnd = random.Random(40 + variant)
    for layer in range(4):  # rock layers, darker towards the front
        base = 170 + layer * 95
        pts = [(0, H)]
        for i in range(0, 33):
            x = i * 40
            pts.append((x, base + 26 * math.sin(x / 170.0 + layer * 1.7) + rnd.uniform(-8, 8)))
        pts.append((W, H))
        col = darker(wall[0], 0.12 + layer * 0.1)
        cv.paint(cv.mask_poly(pts), ("v", lighter(col, 0.08), col, base - 30, base + 120), darker(col, 0.35), 2)
    for _ in range(14):  # cracks and pebbles in the walls
        x, y = rnd.uniform(0, W), rnd.uniform(180, 500)
        cv.fill(cv.mask_line([(x, y), (x + rnd.uniform(-30, 30), y + rnd.uniform(10, 40))], 2), (0, 0, 0, 60))
    glow = "#ffb347" if variant == 0 else "#7fd6ff"
    for x in (300, 980):  # wall lights
        y = 330
        cv.fill(cv.mask_circle(x, y - 30, 110), ("r", gfx.rgba(glow, 110), gfx.rgba(glow, 0), x, y - 30, 110))
        cv.paint(cv.mask_poly([(x - 10, y), (x + 10, y), (x + 6, y + 40), (x - 6, y + 40)]), "#6a4a2a", "#2a1a0a", 2)
        if variant == 0:
            flame = cv.union(cv.mask_circle(x, y - 10, 12), cv.mask_poly([(x - 12, y - 10), (x, y - 44), (x + 12, y - 10)]))
            cv.fill(flame, ("v", "#fff3a0", "#ff7a1a"))
        else:
            sc.crystal(cv, x, y + 2, 0.3, sc.THEMES[2], col=glow)
    for i in range(16):  # stalactites
        x = 40 + i * 80 + rnd.uniform(-20, 20)
        h = rnd.uniform(50, 140)
        cv.paint(cv.mask_poly([(x - 26, 0), (x + 26, 0), (x + 4, h), (x - 2, h)]), ("v", lighter(wall[0], 0.1), wall[1]),
                 darker(wall[1], 0.4), 2)
    cols = ["#7fd6ff", "#c58aff", "#ffd94a"]
    for i in range(7):
        x = 100 + i * 180 + rnd.uniform(-30, 30)
        sc.crystal(cv, x, 545, rnd.uniform(0.35, 0.6), sc.THEMES[2], col=cols[(i + variant) % 3])
    ground = cv.mask_rect((0, 545, W, H))
    cv.paint(ground, ("v", "#8a6a4a", "#4a3420") if variant == 0 else ("v", "#8aa6c8", "#4a5a7a"), None)
    cv.fill(cv.mask_rect((0, 540, W, 552)), "#b08a5a" if variant == 0 else "#c8dcf0")
    for _ in range(30):
        x, y = rnd.uniform(0, W), rnd.uniform(565, 710)
        s = rnd.uniform(4, 10)
        cv.fill(cv.mask_ellipse((x - s, y - s * 0.6, x + s, y + s * 0.6)), (0, 0, 0, 50))
    return cv.result()


def small_select_bg():
    cv = Canvas(W, H, SS)
    cv.fill(cv.mask_rect((0, 0, W, H)), ("v", "#7fd0ff", "#dff5ff"))
    rnd = random.Random(77)
    for _ in range(5):
        sc.cloud(cv, rnd.uniform(60, 1220), rnd.uniform(40, 700), rnd.uniform(0.8, 1.4), alpha=150)
    wd.panel(cv, (70, 90, 1210, 690), r=40, border=16)
    wd.ribbon(cv, (460, 30, 820, 110))
    wd.caption(cv, (640, 68), "选择关卡", 46)
    return cv.result()


def cave_mouth():
    w, h = 220, 260
    cv = Canvas(w, h, 4)
    # the lower half lies below the ground line: left clear so that each cave's own floor shows
    rockm = cv.intersect(cv.union(cv.mask_ellipse((0, 0, w, h * 0.9)), cv.mask_rect((0, h * 0.45, w, h))),
                         cv.mask_rrect((0, 0, w, 146), 8))
    cv.paint(rockm, ("v", "#9a8a7a", "#5a4a3a"), "#2a2018", 3)
    for (x, y, r) in ((40, 60, 18), (170, 50, 22), (30, 140, 14), (190, 150, 16), (110, 28, 14)):
        cv.fill(cv.mask_circle(x, y, r), (255, 255, 255, 35))
    hole = cv.union(cv.mask_ellipse((45, 40, w - 45, 220)), cv.mask_rect((45, 130, w - 45, 132)))
    hole = cv.intersect(hole, cv.mask_rect((0, 0, w, 131)))
    cv.paint(hole, ("v", "#0a0608", "#2a1a12"), "#2a2018", 3)
    return cv.result()


def pass_door():
    w, h = 150, 170
    cv = Canvas(w, h, 4)
    arch = cv.union(cv.mask_rrect((6, 50, w - 6, h), 6), cv.mask_ellipse((6, 4, w - 6, 100)))
    cv.paint(arch, ("v", "#c9b8a0", "#8a7a64"), "#3a2a18", 3)
    inner = cv.union(cv.mask_rect((26, 60, w - 26, h)), cv.mask_ellipse((26, 22, w - 26, 100)))
    cv.paint(inner, ("v", "#b86a32", "#7a3f1a"), "#3f220f", 2.5)
    for x in range(36, w - 26, 16):
        cv.fill(cv.intersect(inner, cv.mask_rect((x, 20, x + 2, h))), (60, 30, 12, 140))
    cv.paint(cv.mask_circle(w - 40, 118, 5), ("v", "#ffe58a", "#d49a1c"), "#6b4a1e", 1.2)
    wd.star(cv, w / 2, 18, 14)
    plate = cv.mask_rrect((40, 56, w - 40, 86), 8)
    cv.paint(plate, ("v", "#fff6d8", "#e9d7a5"), "#6b4a1e", 2)
    cv.text((w / 2, 71), "关卡", 20, "#6b3a12")
    return cv.result()


def main():
    out = sys.argv[1]
    part, count = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (0, 1)
    jobs = []
    for k, th in enumerate(sc.THEMES):
        jobs.append((f"bg/backGround{k}.jpg", lambda th=th, k=k: level_background(th, k)))
        jobs.append((f"selectPassRes/chapter{k}/bg.jpg", lambda th=th, k=k: wheel_background(th, k)))
    jobs += [("mainMenu/bg.jpg", main_menu), ("mainMenu/shanPing1.png", splash), ("loading/bg.jpg", loading_bg),
             ("menu/selectPassBg0.jpg", lambda: cave_bg(0)), ("menu/selectPassBg1.jpg", lambda: cave_bg(1)),
             ("menu/smallSelectPassBg0.jpg", small_select_bg), ("bg/cavePass.png", cave_mouth),
             ("bg/passDoor.png", pass_door)]
    for i, (rel, fn) in enumerate(jobs):
        if i % count == part:
            gfx.save(fn(), out, rel)


if __name__ == "__main__":
    main()
