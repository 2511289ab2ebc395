#!/usr/bin/python3
"""Buttons, captions, icons and small pieces of the HUD, the top bar and the menus.

Usage: gen_ui.py OUT_DIR
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gfx  # noqa: E402
import widgets as wd  # noqa: E402
from gfx import darker  # noqa: E402

new = wd.new
save = wd.save


# -- in-level controls ------------------------------------------------------------------

def hud():
    p = "gameUI/directionBtn.png"
    cv, w, h = new(p)
    c, r = w / 2, w / 2 - 6
    m = cv.mask_circle(c, c, r)
    cv.paint(m, ("v", (255, 255, 255, 235), (205, 225, 245, 235)), (40, 60, 90, 255), 3.5,
             shadow=(0, 3, 3, 100))
    cv.fill(cv.mask_circle(c, c, r - 10), ("v", "#7cc8ff", "#2f7fe0"))
    cv.fill(cv.mask_ellipse((c - r * 0.6, c - r * 0.8, c + r * 0.6, c - r * 0.1)), (255, 255, 255, 90))
    wd.arrow_right(cv, c + 4, c, r * 0.62, "#ffffff", "#1b3f7a", 3)
    save(cv, p)

    p = "gameUI/directionJump.png"
    cv, w, h = new(p)
    c, r = w / 2, w / 2 - 6
    m = cv.mask_circle(c, c, r)
    cv.paint(m, ("v", (255, 255, 255, 235), (245, 225, 205, 235)), (90, 50, 20, 255), 3.5, shadow=(0, 3, 3, 100))
    cv.fill(cv.mask_circle(c, c, r - 10), ("v", "#ffc34d", "#f07a1c"))
    cv.fill(cv.mask_ellipse((c - r * 0.6, c - r * 0.8, c + r * 0.6, c - r * 0.1)), (255, 255, 255, 90))
    up = cv.grow(cv.mask_poly([(c, c - 40), (c + 34, c + 2), (c + 14, c + 2), (c + 14, c + 30), (c - 14, c + 30),
                               (c - 14, c + 2), (c - 34, c + 2)]), 3)
    cv.paint(up, "#ffffff", "#7a3a0a", 3)
    wd.caption(cv, (c, c + 46), "跳", 20, "#ffffff", "#7a3a0a", 2.5, shadow=False)
    save(cv, p)

    for p, icon, col in (("gameUI/gamePause.png", wd.pause_icon, wd.BLUE), ("gameUI/gameReset.png", wd.restart_icon, wd.GREEN),
                         ("teachLayer/teachButton.png", wd.question_icon, wd.ORANGE)):
        cv, w, h = new(p)
        wd.round_button(cv, w / 2, h / 2 - 1, w / 2 - 5, col)
        icon(cv, w / 2, h / 2 - 1, w * 0.25)
        save(cv, p)

    p = "gameUI/restartLevelChance.png"
    cv, w, h = new(p)
    wd.heart(cv, w / 2, h / 2 + 1, h / 2 - 2)
    save(cv, p)


# -- top bar and small menu pieces ------------------------------------------------------

def top_bar():
    for p, col in (("menu/addBtn.png", wd.GREEN), ("menu/addBtn0.png", (darker(wd.GREEN[0], 0.2), darker(wd.GREEN[1], 0.25)))):
        cv, w, h = new(p)
        wd.round_button(cv, w / 2, h / 2 - 1, w / 2 - 4, col, ow=2.5)
        wd.plus(cv, w / 2, h / 2 - 1, w * 0.26, "#ffffff", "#1d5a12")
        save(cv, p)

    p = "menu/backBtn.png"
    cv, w, h = new(p)
    wd.pill(cv, (4, 6, w - 4, h - 8), wd.RED, r=20)
    m = cv.grow(cv.mask_poly([(20, h / 2 - 1), (42, h / 2 - 19), (42, h / 2 - 8), (w - 20, h / 2 - 8), (w - 20, h / 2 + 6),
                              (42, h / 2 + 6), (42, h / 2 + 17)]), 2)
    cv.paint(m, "#ffffff", wd.INK, 2.5)
    save(cv, p)

    p = "menu/bodyLine.png"
    cv, w, h = new(p)
    cv.paint(cv.mask_line([(w - 3, 3), (3, h - 3)], 3), "#ffffff", wd.INK, 1.5)
    save(cv, p)

    for p, fn in (("menu/bodyPower.png", wd.bolt), ("menu/coin.png", wd.coin), ("menu/overBody.png", wd.bolt),
                  ("menu/overCoin.png", wd.coin)):
        cv, w, h = new(p)
        fn(cv, w / 2, h / 2, w / 2 - 3)
        save(cv, p)

    p = "menu/overPlus.png"
    cv, w, h = new(p)
    wd.plus(cv, w / 2, h / 2, w / 2 - 3, "#fff27a", wd.INK)
    save(cv, p)

    p = "menu/closeButton.png"
    cv, w, h = new(p)
    wd.round_button(cv, w / 2, h / 2 - 1, w / 2 - 4, wd.RED)
    wd.cross_icon(cv, w / 2, h / 2 - 1, w * 0.3)
    save(cv, p)

    p = "menu/equipMark.png"
    cv, w, h = new(p)
    wd.round_button(cv, w / 2, h / 2, w / 2 - 4, wd.GREEN, ow=2.5)
    wd.check_icon(cv, w / 2, h / 2, w * 0.34)
    save(cv, p)

    p = "menu/headBottom.png"
    cv, w, h = new(p)
    m = cv.mask_circle(w / 2, h / 2, w / 2 - 4)
    cv.paint(m, ("r", "#fffbe8", "#ffd98a", w / 2, h / 2 - 8, w / 2), wd.INK, 3, shadow=(0, 3, 2.5, 100))
    save(cv, p)

    p = "menu/headTitle.png"  # ring round the head (left) and the name plate
    cv, w, h = new(p)
    plate = cv.mask_rrect((64, 10, w - 4, h - 10), 18)
    cv.paint(plate, ("v", "#ffb347", "#e9782a"), wd.INK, 3, shadow=(0, 3, 2.5, 100))
    cv.fill(cv.mask_rrect((92, 42, w - 14, h - 16), 10), (120, 50, 10, 110))
    ring = cv.subtract(cv.mask_circle(40, h / 2, 43), cv.mask_circle(40, h / 2, 36))
    cv.paint(ring, ("v", "#ffd35a", "#e9952a"), wd.INK, 2.5)
    wd.caption(cv, (116, 64), "关卡", 15, "#fff3c4", wd.INK, 2, shadow=False)
    save(cv, p)

    for p in ("menu/topBottom.png", "menu/starNumBottom.png"):
        cv, w, h = new(p)
        m = cv.mask_rrect((6, 5, w - 4, h - 5), (h - 10) / 2)
        cv.paint(m, ("v", (60, 35, 20, 200), (90, 50, 25, 220)), (255, 240, 200, 255), 2.5)
        cv.fill(cv.intersect(m, cv.mask_rect((0, 5, w, h / 2))), (255, 255, 255, 30))
        save(cv, p)

    for p, cols, ol in (("menu/levelStar.png", ("#fff27a", "#ffb31a"), "#a35a00"),
                        ("menu/grayLevelStar.png", ("#d9d9d9", "#9a9a9a"), "#5a5a5a")):
        cv, w, h = new(p)
        wd.star(cv, w / 2, h / 2 + 1, h / 2 - 2, cols, ol)
        save(cv, p)

    p = "menu/overStar.png"
    cv, w, h = new(p)
    cv.fill(cv.grow(gfx.rounded_star_mask(cv, w / 2, h / 2 + 2, h / 2 - 6, h / 4 - 2), 5), (255, 240, 120, 120))
    wd.star(cv, w / 2, h / 2 + 2, h / 2 - 6)
    save(cv, p)

    p = "menu/shuzimaohao.png"
    cv, w, h = new(p)
    for y in (h * 0.32, h * 0.72):
        cv.paint(cv.mask_circle(w / 2, y, w / 2 - 2), "#ffffff", wd.INK, 1.5)
    save(cv, p)


def level_buttons():
    p = "menu/levelBtn.png"
    cv, w, h = new(p)
    m = cv.mask_rrect((6, 6, w - 6, h - 8), 24)
    cv.paint(m, ("v", "#8fd8ff", "#2f86e0"), "#143c6e", 3.5, shadow=(0, 4, 3, 120))
    cv.fill(cv.intersect(m, cv.mask_rect((0, h - 26, w, h))), (0, 0, 0, 40))
    cv.fill(cv.intersect(cv.shrink(m, 4), cv.mask_rrect((12, 10, w - 12, h / 2 - 2), 16)), ("v", (255, 255, 255, 150), (255, 255, 255, 20)))
    save(cv, p)
    p = "menu/lockPass.png"
    cv, w, h = new(p)
    m = cv.mask_rrect((6, 6, w - 6, h - 8), 24)
    cv.paint(m, ("v", "#c9ced6", "#8a929e"), "#3a4048", 3.5, shadow=(0, 4, 3, 120))
    cv.fill(cv.intersect(cv.shrink(m, 4), cv.mask_rrect((12, 10, w - 12, h / 2 - 2), 16)), ("v", (255, 255, 255, 110), (255, 255, 255, 10)))
    wd.lock_icon(cv, w / 2, h / 2 + 2, 22)
    save(cv, p)

    p = "menu/smallPassBtn.png"
    cv, w, h = new(p)
    m = cv.mask_rrect((6, 6, w - 6, h - 8), 20)
    cv.paint(m, ("v", "#ffd27a", "#f08a1c"), wd.INK, 3.5, shadow=(0, 4, 3, 120))
    cv.fill(cv.intersect(cv.shrink(m, 4), cv.mask_rrect((12, 10, w - 12, h / 2 - 2), 14)), ("v", (255, 255, 255, 140), (255, 255, 255, 10)))
    save(cv, p)


def buttons():
    for p, col in (("menu/payButtonBottom.png", wd.GREEN),
                   ("menu/payButtonBottom0.png", (darker(wd.GREEN[0], 0.18), darker(wd.GREEN[1], 0.22)))):
        cv, w, h = new(p)
        wd.pill(cv, (5, 5, w - 5, h - 9), col)
        save(cv, p)
    p = "menu/alreadyEquip.png"
    cv, w, h = new(p)
    wd.pill(cv, (5, 5, w - 5, h - 9), wd.GREY, outline="#4a4a4a")
    wd.check_icon(cv, 52, h / 2 - 2, 16, "#ffffff", "#4a4a4a")
    wd.caption(cv, (w / 2 + 16, h / 2 - 2), "已装备", 30, "#ffffff", "#4a4a4a", 3)
    save(cv, p)

    captions = {"menu/writeConfirm.png": "确定", "menu/startWrite.png": "开始", "menu/equipWrite.png": "装备",
                "menu/btn_lingqujiangli.png": "领取奖励", "menu/btn_shipinlingqu.png": "视频领取"}
    for p, text in captions.items():
        cv, w, h = new(p)
        size = wd.fit_size(text, w - 10, 34)
        wd.caption(cv, (w / 2, h / 2), text, size)
        save(cv, p)

    for price in (800, 1600, 2100, 3200):
        p = f"menu/btn_{price}.png"
        cv, w, h = new(p)
        wd.coin(cv, 24, h / 2, 17)
        wd.caption(cv, (w / 2 + 18, h / 2), str(price), 32)
        save(cv, p)

    p = "menu/bodyNumber.png"
    cv, w, h = new(p)
    wd.caption(cv, (w / 2, h / 2), "×30", 36, ("v", "#fffbd0", "#ffd23a"), wd.INK, 4)
    save(cv, p)

    for p, fn, col in (("menu/gameOverMenu.png", wd.menu_icon, wd.BLUE), ("menu/gameOverRestart.png", wd.restart_icon, wd.ORANGE),
                       ("menu/gameOverNext.png", wd.triangle_right, wd.GREEN)):
        cv, w, h = new(p)
        wd.round_button(cv, w / 2, h / 2 - 2, w / 2 - 6, col, ow=3.5)
        fn(cv, w / 2 + (3 if fn is wd.triangle_right else 0), h / 2 - 2, w * 0.24)
        save(cv, p)

    p = "menu/playerChange.png"  # previous page: points left
    cv, w, h = new(p)
    m = cv.grow(cv.mask_poly([(10, h / 2), (w - 12, 10), (w - 22, h / 2), (w - 12, h - 12)]), 4)
    cv.paint(m, ("v", "#ffd27a", "#f08a1c"), wd.INK, 3, shadow=(0, 3, 2.5, 110))
    cv.fill(cv.intersect(m, cv.mask_rect((0, 0, w, h / 2))), (255, 255, 255, 70))
    save(cv, p)

    p = "menu/playerSelectBottom.png"
    cv, w, h = new(p)
    m = cv.mask_rrect((6, 6, w - 6, h - 8), 26)
    cv.paint(m, ("v", "#fffaf0", "#ffe2b0"), wd.INK, 3, shadow=(0, 4, 3, 110))
    cv.fill(cv.mask_ellipse((26, h - 52, w - 26, h - 22)), (150, 90, 40, 60))
    save(cv, p)

    p = "mainMenu/btn_tuichu.png"
    cv, w, h = new(p)
    wd.pill(cv, (4, 4, w - 4, h - 8), wd.RED, r=18)
    wd.caption(cv, (w / 2, h / 2 - 2), "退出", 24, "#ffffff", wd.INK, 3, shadow=False)
    save(cv, p)

    p = "mainMenu/btn_cave.png"  # beside the exit button: the cave level select
    cv, w, h = new(p)
    wd.pill(cv, (4, 4, w - 4, h - 8), ("#c9a27a", "#7a5534"), outline="#3b2414", r=18)
    wd.caption(cv, (w / 2, h / 2 - 2), "洞穴", 24, "#ffffff", "#3b2414", 3, shadow=False)
    save(cv, p)

    p = "bg/enterPass.png"
    cv, w, h = new(p)
    wd.pill(cv, (4, 4, w - 4, h - 8), wd.ORANGE)
    wd.caption(cv, (w / 2, h / 2 - 2), "进入", 28)
    save(cv, p)

    p = "menu/lotteryBtn.png"
    cv, w, h = new(p)
    m = cv.mask_rrect((6, 4, w - 6, h - 10), 20)
    cv.paint(m, ("v", "#d9a6ff", "#8a4fe0"), "#3a1a6b", 3, shadow=(0, 3, 2.5, 110))
    cv.fill(cv.intersect(cv.shrink(m, 3), cv.mask_rrect((12, 8, w - 12, h / 2 - 4), 14)), ("v", (255, 255, 255, 130), (255, 255, 255, 10)))
    wd.gift(cv, w / 2, 30, 19)
    wd.caption(cv, (w / 2, h - 24), "抽奖", 22, "#ffffff", "#3a1a6b", 3, shadow=False)
    save(cv, p)

    p = "menu/btn_zaixianjiangli.png"  # the countdown sits at y = 23 from the bottom
    cv, w, h = new(p)
    m = cv.mask_rrect((6, 4, w - 6, h - 4), 22)
    cv.paint(m, ("v", "#ffd27a", "#f08a1c"), wd.INK, 3, shadow=(0, 3, 2.5, 110))
    cv.fill(cv.intersect(cv.shrink(m, 3), cv.mask_rrect((12, 8, w - 12, 40), 14)), ("v", (255, 255, 255, 130), (255, 255, 255, 10)))
    wd.gift(cv, 38, 38, 20)
    wd.caption(cv, (w / 2 + 22, 38), "在线奖励", 22)
    strip = cv.mask_rrect((24, h - 40, w - 24, h - 8), 12)
    cv.paint(strip, (70, 35, 15, 200), None)
    save(cv, p)


def small_parts():
    p = "menu/cloud.png"
    cv, w, h = new(p)
    m = cv.union(cv.mask_ellipse((10, 46, 90, 110)), cv.mask_ellipse((50, 14, 150, 104)),
                 cv.mask_ellipse((120, 34, 200, 106)), cv.mask_ellipse((160, 58, 232, 112)),
                 cv.mask_rrect((30, 70, 220, 112), 20))
    cv.paint(m, ("v", "#ffffff", "#dceeff"), (170, 200, 230, 255), 2.5)
    save(cv, p)

    for p, lit in (("menu/lotteryLight0.png", False), ("menu/lotteryLight1.png", True)):
        cv, w, h = new(p)
        c = w / 2
        if lit:
            cv.fill(cv.mask_circle(c, c, c - 1), ("r", (255, 250, 160, 220), (255, 200, 60, 0), c, c, c - 1))
            cv.paint(cv.mask_circle(c, c, c - 8), ("r", "#ffffff", "#ffd23a", c - 2, c - 2, c - 6), "#8a5a00", 1.5)
        else:
            cv.paint(cv.mask_circle(c, c, c - 8), ("r", "#bfa88a", "#7a6040", c - 2, c - 2, c - 6), "#4a3418", 1.5)
        save(cv, p)

    p = "menu/machineRotateSprite.png"
    cv, w, h = new(p)
    c = w / 2
    for k in range(6):
        a = k * math.pi / 3
        cv.paint(cv.mask_line([(c, c), (c + 24 * math.cos(a), c + 24 * math.sin(a))], 7), "#ffd35a", wd.INK, 2)
    cv.paint(cv.mask_circle(c, c, 11), ("v", "#ff8a7a", "#e0352b"), wd.INK, 2.5)
    for k in range(6):
        a = k * math.pi / 3
        cv.paint(cv.mask_circle(c + 25 * math.cos(a), c + 25 * math.sin(a), 5), ("v", "#ff8a7a", "#e0352b"), wd.INK, 1.8)
    save(cv, p)

    p = "menu/machineHole.png"
    cv, w, h = new(p)
    m = cv.mask_rrect((4, 4, w - 4, h - 4), 14)
    cv.paint(m, ("v", "#ffd35a", "#e0952a"), wd.INK, 3)
    cv.paint(cv.mask_rrect((12, 12, w - 12, h - 10), 10), ("v", "#1a0f08", "#4a2a12"), None)
    save(cv, p)

    p = "menu/payCoinImage0.png"
    cv, w, h = new(p)
    wd.coin(cv, w / 2, h / 2, w / 2 - 6)
    save(cv, p)

    for i, (p, kind) in enumerate((("menu/jumpStar0.png", "stars"), ("menu/jumpStar1.png", "burst"), ("menu/jumpStar2.png", "confetti"))):
        cv, w, h = new(p)
        if kind == "stars":
            for (x, y, r) in ((36, 56, 24), (82, 30, 15), (92, 74, 11)):
                wd.star(cv, x, y, r)
        elif kind == "burst":
            for k in range(7):
                a = math.radians(150 + k * 10)
                x0, y0 = w - 8, h / 2
                m = cv.mask_line([(x0 + 30 * math.cos(a), y0 + 30 * math.sin(a)),
                                  (x0 + 105 * math.cos(a), y0 + 105 * math.sin(a))], 6)
                cv.paint(m, ("h", "#fff7b0", "#ffc23a"), "#b5650a", 1.5)
            wd.star(cv, 22, h / 2, 14)
        else:
            import random
            rnd = random.Random(4)
            cols = ["#ff5a5a", "#ffd23a", "#5ad1ff", "#7be35a", "#c59bff"]
            for k in range(12):
                x, y = rnd.uniform(10, w - 10), rnd.uniform(10, h - 10)
                a = rnd.uniform(0, math.pi)
                m = cv.mask_poly([(x + 8 * math.cos(a) - 3 * math.sin(a), y + 8 * math.sin(a) + 3 * math.cos(a)),
                                  (x - 8 * math.cos(a) - 3 * math.sin(a), y - 8 * math.sin(a) + 3 * math.cos(a)),
                                  (x - 8 * math.cos(a) + 3 * math.sin(a), y - 8 * math.sin(a) - 3 * math.cos(a)),
                                  (x + 8 * math.cos(a) + 3 * math.sin(a), y + 8 * math.sin(a) - 3 * math.cos(a))])
                cv.paint(m, cols[k % 5], darker(cols[k % 5], 0.5), 1.2)
            wd.star(cv, w - 30, 30, 16)
        save(cv, p)


def wheel_signs():
    for p, cols, ol in (("selectPassRes/woodGas.png", ("#d89a5a", "#a0622a"), "#4a2a10"),
                        ("selectPassRes/woodGas0.png", ("#b87a40", "#80461c"), "#3a200a"),
                        ("selectPassRes/woodGasGray.png", ("#c0c0c0", "#8a8a8a"), "#444444")):
        cv, w, h = new(p)
        cv.paint(cv.mask_rect((w / 2 - 6, h - 34, w / 2 + 6, h)), ("h", darker(cols[1], 0.1), cols[1]), ol, 2)
        m = cv.mask_rrect((6, 6, w - 6, h - 30), 12)
        cv.paint(m, ("v", cols[0], cols[1]), ol, 3, shadow=(0, 3, 2.5, 110))
        for y in (24, 44):
            cv.fill(cv.intersect(m, cv.mask_rect((0, y, w, y + 1.5))), (0, 0, 0, 50))
        wd.lock_icon(cv, 34, 38, 13)
        wd.caption(cv, (w / 2 + 16, 36), "解锁", 28, "#ffffff", ol, 3)
        save(cv, p)
    p = "selectPassRes/yijiesuo.png"
    cv, w, h = new(p)
    wd.ribbon(cv, (24, 8, w - 24, h - 14), wd.GREEN, "#1d5a12")
    wd.caption(cv, (w / 2, h / 2 - 3), "已解锁", 26, "#ffffff", "#1d5a12", 3, shadow=False)
    save(cv, p)


def loading_parts():
    p = "loading/barBg.png"
    cv, w, h = new(p)
    m = cv.mask_rrect((3, 3, w - 3, h - 3), (h - 6) / 2)
    cv.paint(m, ("v", (60, 35, 20, 230), (100, 60, 30, 230)), "#fff0c8", 3)
    save(cv, p)
    p = "loading/bar.png"
    cv, w, h = new(p)
    m = cv.mask_rrect((1, 1, w - 1, h - 1), (h - 2) / 2)
    cv.paint(m, ("v", "#ffe27a", "#f59a1c"), None)
    for x in range(-20, w, 22):
        cv.fill(cv.intersect(m, cv.mask_poly([(x, h), (x + 10, h), (x + 22, 0), (x + 12, 0)])), (255, 255, 255, 60))
    cv.fill(cv.intersect(m, cv.mask_rect((0, 1, w, h * 0.4))), (255, 255, 255, 90))
    save(cv, p)
    p = "loading/point.png"
    cv, w, h = new(p)
    cv.paint(cv.mask_circle(w / 2, h / 2, w / 2 - 2), "#ffffff", wd.INK, 1.5)
    save(cv, p)


def main():
    wd.set_output(sys.argv[1])
    hud()
    top_bar()
    level_buttons()
    buttons()
    small_parts()
    wheel_signs()
    loading_parts()


if __name__ == "__main__":
    main()
