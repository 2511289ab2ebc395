#!/usr/bin/python3
"""Panel backgrounds, titles, notices and the lottery machine; the tutorial board and its four
cards.

Each panel leaves room where its screen places things on it: the stamina panel's close button
at (190, 110) from its centre, the coin panel's parts at (220, 139), (220, 33) and (411, 244)
from its lower-left corner, the win panel's stars above its star plate, and so on.

Usage: gen_panels.py OUT_DIR
"""
import math
import os
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_characters  # noqa: E402
import gen_objects  # noqa: E402
import gfx  # noqa: E402
import widgets as wd  # noqa: E402
from gfx import Canvas  # noqa: E402

new = wd.new
save = wd.save


def titled_panel(path, title=None, ribbon_cols=wd.RED):
    cv, w, h = new(path)
    top = 30 if title else 8
    wd.panel(cv, (8, top, w - 8, h - 12), r=30)
    if title:
        rw = min(w - 120, gfx.text_width(title, 34) + 90)
        wd.ribbon(cv, (w / 2 - rw / 2, 6, w / 2 + rw / 2, 60), ribbon_cols)
        wd.caption(cv, (w / 2, 32), title, 32, "#ffffff", "#5a0f0f", 3.5)
    return cv, w, h


def panels():
    cv, w, h = titled_panel("menu/bodyPowerBottom.png", "补充体力")
    save(cv, "menu/bodyPowerBottom.png")

    cv, w, h = titled_panel("menu/dk_huodejinbi.png", "获得金币", wd.ORANGE)
    save(cv, "menu/dk_huodejinbi.png")

    p = "menu/gameFailedBg.png"
    cv, w, h = new(p)
    wd.panel(cv, (8, 40, w - 8, h - 12), r=34)
    save(cv, p)

    p = "menu/gameOverBottom.png"  # centred on the screen; the stars stand 100 to 120 above its centre
    cv, w, h = new(p)
    wd.panel(cv, (10, 40, w - 10, h - 14), r=40, border=14)
    strip = cv.mask_rrect((60, h / 2 + 30, w - 60, h / 2 + 90), 20)  # behind the coin and stamina rewards
    cv.paint(strip, (150, 90, 40, 60), None)
    wd.ribbon(cv, (140, 4, w - 140, 62), wd.ORANGE, wd.INK)
    wd.caption(cv, (w / 2, 32), "闯关成功", 36)
    save(cv, p)

    p = "menu/overAllStarBottom.png"  # empty star places under the won stars, a plate below them
    cv, w, h = new(p)
    m = cv.mask_rrect((30, 98, w - 30, 132), 17)
    cv.paint(m, ("v", (120, 60, 20, 170), (90, 45, 15, 200)), (255, 240, 200, 255), 3)
    for dx, y, r in ((-110, h / 2 - 40, 34), (0, h / 2 - 60, 42), (110, h / 2 - 40, 34)):
        cv.fill(cv.mask_circle(w / 2 + dx, y, r * 1.05), (90, 45, 15, 110))
        wd.star(cv, w / 2 + dx, y, r * 0.9, ("#8a6a4a", "#6a4a2a"), "#3a2410", 2)
    save(cv, p)

    p = "menu/playerInfoBottom.png"
    cv, w, h = new(p)
    wd.panel(cv, (6, 6, w - 6, h - 8), r=30, border=12)
    cv.fill(cv.mask_ellipse((80, 82, w - 80, 104)), (150, 90, 40, 70))  # where the preview stands
    cv.fill(cv.mask_rrect((30, 200, w - 30, h - 120), 14), (255, 255, 255, 120))
    save(cv, p)

    p = "menu/confirmPassBottom.png"
    cv, w, h = new(p)
    wd.panel(cv, (8, 40, w - 8, h - 10), r=36, border=14)
    save(cv, p)
    p = "menu/confirmPassBottom.jpg"  # the picture frame behind the level preview (opaque)
    cv, w, h = new(p)
    cv.fill(cv.mask_rect((0, 0, w, h)), ("v", "#fdeacc", "#f6d9a8"))
    cv.paint(cv.mask_rrect((10, 10, w - 10, h - 10), 14), ("v", "#c98b4f", "#8a5a35"), wd.INK, 2.5)
    cv.fill(cv.mask_rect((24, 24, w - 24, h - 24)), "#3a2a1a")
    save(cv, p)

    p = "menu/confirmTitle.png"  # the level number is drawn centred on it
    cv, w, h = new(p)
    wd.ribbon(cv, (60, 10, w - 60, h - 22), wd.RED)
    wd.star(cv, 74, (h - 12) / 2, 16)  # clear of a two-digit number in the middle
    wd.star(cv, w - 74, (h - 12) / 2, 16)
    save(cv, p)

    for p, text, cols in (("menu/failedTitle.png", "闯关失败", ("#d6e2ff", "#8aa0d8")),
                          ("menu/pauseTitle.png", "游戏暂停", ("#ffffff", "#ffe08a"))):
        cv, w, h = new(p)
        wd.ribbon(cv, (40, 8, w - 40, h - 16), wd.BLUE if "failed" in p else wd.ORANGE)
        wd.caption(cv, (w / 2, (h - 8) / 2), text, 36, ("v",) + cols, wd.INK, 4)
        save(cv, p)

    for amount in (1000, 1500, 2500):
        p = f"menu/jinbi_{amount}.png"
        cv, w, h = new(p)
        wd.halo(cv, w / 2, h / 2 - 10, 120, rays=14, alpha=110)
        n = {1000: 3, 1500: 4, 2500: 6}[amount]
        for k in range(n):  # a pile of coins
            x = w / 2 + (k - (n - 1) / 2) * 26
            y = h / 2 + 8 - (k % 2) * 12
            wd.coin(cv, x, y - 10, 24)
        wd.caption(cv, (w / 2, h - 24), f"金币×{amount}", 30)
        save(cv, p)

    p = "menu/jinbibuzutishi.png"
    cv, w, h = new(p)
    m = cv.mask_rrect((6, 6, w - 6, h - 8), (h - 14) / 2)
    cv.paint(m, (40, 20, 10, 215), "#ffe08a", 2.5, shadow=(0, 3, 3, 100))
    wd.coin(cv, 52, h / 2 - 1, 20)
    wd.caption(cv, (w / 2 + 22, h / 2 - 1), "金币不足！", 32, "#ffffff", "#7a2a0a", 3)
    save(cv, p)

    p = "menu/notEnoughStar.jpg"  # a JPEG: opaque, so a framed banner
    cv, w, h = new(p)
    cv.fill(cv.mask_rect((0, 0, w, h)), ("v", "#6a3a9a", "#3a1f66"))
    cv.fill(cv.mask_rect((4, 4, w - 4, h - 4)), ("v", "#8a4fd0", "#4a2a8a"))
    cv.fill(cv.mask_rect((8, 8, w - 8, h - 8)), ("v", "#fff6e0", "#ffe2b0"))
    wd.star(cv, 50, h / 2, 22)
    wd.caption(cv, (w / 2 + 24, h / 2), "星星不足，无法解锁！", 30, ("v", "#ffffff", "#fff1b8"), "#5a2a08", 3.5)
    save(cv, p)

    p = "menu/lotteryAwardLight.png"
    cv, w, h = new(p, ss=2)
    wd.halo(cv, w / 2, h / 2, w / 2 - 4, rays=18, alpha=190)
    save(cv, p)
    p = "menu/lotteryAwardLightFade.png"
    cv, w, h = new(p, ss=2)
    cv.fill(cv.mask_circle(w / 2, h / 2, w / 2 - 2), ("r", (255, 255, 255, 230), (255, 240, 160, 0), w / 2, h / 2, w / 2 - 2))
    save(cv, p)

    p = "menu/lotteryAwardWrite.png"
    cv, w, h = new(p)
    wd.ribbon(cv, (70, 10, w - 70, h - 20), wd.RED)
    wd.caption(cv, (w / 2, (h - 10) / 2), "恭喜获得新角色", 38)
    save(cv, p)

    p = "menu/payBodyImage3.png"  # a big stamina potion
    cv, w, h = new(p)
    wd.halo(cv, w / 2, h / 2, 74, rays=12, alpha=120)
    bottle = cv.union(cv.mask_ellipse((28, 50, w - 28, h - 10)), cv.mask_rrect((w / 2 - 18, 20, w / 2 + 18, 60), 6))
    cv.paint(bottle, ("v", (230, 250, 255, 230), (180, 220, 240, 230)), "#2a4a6a", 3)
    liquid = cv.intersect(cv.mask_ellipse((34, 56, w - 34, h - 16)), cv.mask_rect((0, 78, w, h)))
    cv.fill(liquid, ("v", "#8af05a", "#2aa63a"))
    cv.paint(cv.mask_rrect((w / 2 - 22, 10, w / 2 + 22, 28), 6), ("v", "#c98b4f", "#8a5a35"), "#3a2a18", 2)
    wd.bolt(cv, w / 2, 104, 22)
    cv.fill(cv.mask_ellipse((44, 64, 64, 100)), (255, 255, 255, 120))
    save(cv, p)


def lottery_machine():
    """Node space of the machine (scale 1.2 on screen): the glass drum holding the balls is
    centred 58 above the image centre with radius 121; the lamps stand at y = 193 above the
    centre; the prize chute is at (-67, -89) and the crank at (33, -83)."""
    p = "menu/lotteryMachine.png"
    cv, w, h = new(p)
    cx, cy = w / 2, h / 2
    dy = cy - 58  # drum centre in image coordinates
    crown = cv.mask_rrect((cx - 74, cy - 205, cx + 74, cy - 172), 16)  # holds the lamps
    cv.paint(crown, ("v", "#ff8a7a", "#d0302c"), wd.INK, 3)
    for sx in (-1, 1):  # little feet
        cv.paint(cv.mask_rrect((cx + sx * 110 - 22, h - 26, cx + sx * 110 + 22, h - 4), 8), ("v", "#ffd35a", "#c98a1c"),
                 wd.INK, 2.5)
    base = cv.mask_rrect((20, cy + 40, w - 20, h - 16), 30)
    cv.paint(base, ("v", "#ff7b6b", "#c0282a"), wd.INK, 3.5, shadow=(0, 4, 4, 110))
    for k in range(-4, 5):  # candy stripes
        x = cx + k * 34
        cv.fill(cv.intersect(base, cv.mask_poly([(x - 8, cy + 40), (x + 8, cy + 40), (x - 8, h), (x - 24, h)])),
                (255, 255, 255, 45))
    cv.fill(cv.intersect(base, cv.mask_rect((0, cy + 40, w, cy + 54))), ("v", "#ffe27a", "#e0952a"))
    cv.fill(cv.intersect(base, cv.mask_rect((0, cy + 54, w, cy + 57))), (90, 30, 10, 120))
    neck = cv.mask_rrect((cx - 70, dy + 100, cx + 70, cy + 48), 12)
    cv.paint(neck, ("v", "#ffd35a", "#e0952a"), wd.INK, 3)
    ring = cv.subtract(cv.mask_circle(cx, dy, 132), cv.mask_circle(cx, dy, 121))
    cv.paint(ring, ("v", "#ffd35a", "#e0952a"), wd.INK, 3.5)
    glass = cv.mask_circle(cx, dy, 121)
    cv.fill(glass, ("r", (235, 250, 255, 40), (170, 215, 245, 110), cx - 30, dy - 40, 150))  # the balls show through
    cv.fill(cv.mask_arc((cx - 100, dy - 100, cx + 100, dy + 100), 200, 250, 10), (255, 255, 255, 150))
    cv.fill(cv.mask_arc((cx - 86, dy - 86, cx + 86, dy + 86), 205, 220, 6), (255, 255, 255, 120))
    # lamp sockets on the crown
    for i in range(3):
        x = cx + 43 * i - 38
        cv.paint(cv.mask_circle(x, cy - 193, 15), "#5a2a10", wd.INK, 2)
    # chute frame and crank plate
    cv.paint(cv.mask_rrect((cx - 67 - 44, cy + 89 - 30, cx - 67 + 44, cy + 89 + 30), 14), ("v", "#ffe27a", "#e0952a"), wd.INK, 3)
    cv.paint(cv.mask_circle(cx + 33, cy + 83, 36), ("v", "#ffe27a", "#e0952a"), wd.INK, 3)
    slot = cv.mask_rrect((cx + 84, cy + 70, cx + 96, cy + 100), 5)  # the coin slot
    cv.paint(slot, "#2a1008", "#ffe27a", 2)
    wd.caption(cv, (cx, cy + 142), "幸运扭蛋", 28)  # above the draw button that covers the base
    for k in range(8):
        a = math.radians(k * 45 + 22)
        cv.fill(cv.mask_circle(cx + 126 * math.cos(a), dy + 126 * math.sin(a), 3.5), "#fff6c8")
    save(cv, p)


def tutorial():
    p = "teachLayer/blackBoard.png"
    cv, w, h = new(p)
    frame = cv.mask_rrect((6, 6, w - 6, h - 10), 26)
    cv.paint(frame, ("v", "#c98b4f", "#8a5a35"), "#3a2410", 3.5, shadow=(0, 5, 5, 120))
    board = cv.mask_rrect((26, 24, w - 26, h - 30), 14)
    cv.paint(board, ("v", "#3f6b50", "#2a4a38"), "#1a2a20", 2)
    for k in range(6):
        cv.fill(cv.mask_line([(60 + k * 110, 60 + (k % 3) * 90), (120 + k * 110, 50 + (k % 2) * 100)], 2), (255, 255, 255, 16))
    for x in (80, w - 80):
        cv.paint(cv.mask_circle(x, 16, 7), ("v", "#e8edf2", "#9aa4b0"), "#3a4048", 1.5)
    save(cv, p)

    tmp = tempfile.mkdtemp()
    for fn in (gen_objects.star, gen_objects.door, gen_objects.door_bottom, gen_objects.portal, gen_objects.reverser,
               gen_objects.sting, gen_objects.move_obstacle):
        fn(tmp)
    gen_objects.key(tmp, "gold")
    gen_objects.key_hole(tmp, "gold")

    def obj(rel):
        return Image.open(os.path.join(tmp, rel)).convert("RGBA")

    hero = gen_characters.character_image(0, "stay0")
    walk = gen_characters.character_image(0, "walk2")
    hud_arrow = Canvas(84, 84, 4)
    wd.round_button(hud_arrow, 42, 42, 36, wd.BLUE)
    wd.arrow_right(hud_arrow, 44, 42, 22)
    arrow = hud_arrow.result()
    jump = Canvas(84, 84, 4)
    wd.round_button(jump, 42, 42, 36, wd.ORANGE)
    m = jump.grow(jump.mask_poly([(42, 18), (62, 42), (50, 42), (50, 62), (34, 62), (34, 42), (22, 42)]), 2)
    jump.paint(m, "#ffffff", wd.INK, 2.5)
    jump = jump.result()

    def card(index, heading, lines, draw):
        p = f"teachLayer/teachInfo{index}.png"
        cv, w, h = new(p)
        wd.caption(cv, (w / 2, 30), heading, 34, ("v", "#fff7c0", "#ffd23a"), "#1a2a20", 3.5)
        draw(cv, w, h)
        for k, line in enumerate(lines):
            cv.text((w / 2, h - 58 + k * 32), line, 24, "#ffffff", "#1a2a20", 2)
        save(cv, p)

    def paste(cv, im, x, y, k=1.0):
        if k != 1.0:
            im = im.resize((int(im.width * k), int(im.height * k)), Image.LANCZOS)
        cv.paste(im, (x, y))

    def walking(cv, w, h):
        paste(cv, arrow.transpose(Image.FLIP_LEFT_RIGHT), 100, 150)
        paste(cv, arrow, 200, 150)
        paste(cv, walk, 330, 140)
        paste(cv, jump, 530, 150)
        cv.fill(cv.mask_arc((420, 70, 520, 170), 200, 330, 4), (255, 255, 255, 170))
        paste(cv, obj("obstacle/star0.png"), 470, 80)

    def keys(cv, w, h):
        paste(cv, hero, 110, 150, 0.9)
        paste(cv, obj("obstacle/goldKey.png"), 110, 88, 1.4)
        gen_arrow(cv, 200, 150)
        paste(cv, obj("obstacle/doorBottom.png"), 320, 150, 1.3)
        paste(cv, obj("obstacle/goldKeyHole.png"), 320, 150, 1.3)
        gen_arrow(cv, 420, 150)
        paste(cv, obj("obstacle/door.png"), 530, 130, 0.9)

    def platform(cv, x, y, width):
        slab = cv.mask_rrect((x, y, x + width, y + 18), 6)
        cv.paint(slab, ("v", "#a4d86a", "#5f9a34"), wd.INK, 2)

    def platforms(cv, w, h):
        # a pit between two banks, three floating platforms and the jumps over them
        cv.paint(cv.mask_rect((30, 230, 130, 262)), ("v", "#8fce5a", "#6b4a2a"), wd.INK, 2)
        cv.paint(cv.mask_rect((w - 130, 230, w - 30, 262)), ("v", "#8fce5a", "#6b4a2a"), wd.INK, 2)
        for k, x in enumerate((180, 300, 420)):
            platform(cv, x, 200 - (k % 2) * 30, 70)
        for x0, x1, top in ((80, 215, 110), (215, 335, 90), (335, 455, 110), (455, w - 80, 110)):
            cv.fill(cv.mask_arc((x0, top, x1, top + 160), 200, 340, 4), (255, 255, 255, 150))
        paste(cv, hero, 40, 168, 0.5)
        paste(cv, obj("obstacle/star0.png"), 300, 96)
        paste(cv, obj("obstacle/door.png"), w - 110, 140, 0.55)

    def two_players(cv, w, h):
        # two lanes, one hero on each, both walking the same way
        platform(cv, 60, 130, 520)
        cv.paint(cv.mask_rect((60, 246, 580, 262)), ("v", "#8fce5a", "#6b4a2a"), wd.INK, 2)
        paste(cv, walk, 110, 62, 0.55)
        paste(cv, walk, 110, 178, 0.55)
        gen_arrow(cv, 260, 100)
        gen_arrow(cv, 260, 216)
        paste(cv, obj("obstacle/door.png"), 470, 48, 0.5)
        paste(cv, obj("obstacle/door.png"), 470, 164, 0.5)
        paste(cv, arrow, 310, 150, 0.8)

    def gen_arrow(cv, x, y):
        wd.arrow_right(cv, x, y, 26, (255, 255, 255, 200), "#1a2a20", 2)

    card(0, "移动与跳跃", ["按左右方向键移动，按跳跃键起跳", "吃到星星，走进出口大门即可过关"], walking)
    card(1, "平台与深坑", ["踩着浮空的平台一步步跳过深坑", "掉出画面就会失败"], platforms)
    card(2, "两个角色", ["所有角色一起听你的指挥", "每个角色都要走进出口大门"], two_players)
    card(3, "钥匙与锁门", ["拿到钥匙后碰到同色的锁门即可打开", "门上的数字是还需进入的角色数量"], keys)


def main():
    wd.set_output(sys.argv[1])
    panels()
    lottery_machine()
    tutorial()


if __name__ == "__main__":
    main()
