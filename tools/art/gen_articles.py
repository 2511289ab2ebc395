#!/usr/bin/python3
"""The chapter wheel's articles: scenery that stands on the wheel's rim and pops up as it comes
into view. Each image stands on its bottom edge (the scene file anchors them there).

Usage: gen_articles.py OUT_DIR
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gfx  # noqa: E402
import scenery as sc  # noqa: E402

M, D, S, N = sc.THEMES
ARTICLES = {
    "chapter0/01.png": ("round_tree", (230, 250), M, 1.0, {}),
    "chapter0/02.png": ("round_tree", (200, 270), M, 1.0, {"kind": 1}),
    "chapter0/03.png": ("bush", (180, 100), M, 1.0, {}),
    "chapter0/04.png": ("flowers", (120, 90), M, 1.0, {}),
    "chapter0/05.png": ("house", (240, 200), M, 1.0, {}),
    "chapter0/06.png": ("mushroom", (120, 100), M, 1.0, {}),
    "chapter0/07.png": ("windmill", (220, 260), M, 1.0, {}),
    "chapter0/08.png": ("fence", (150, 80), M, 1.0, {}),
    "chapter0/09.png": ("rock", (140, 90), M, 1.0, {}),
    "chapter0/10.png": ("pine", (130, 190), M, 1.0, {}),
    "chapter0/11.png": ("round_tree", (190, 210), M, 0.8, {}),
    "chapter0/13.png": ("well", (130, 140), M, 1.0, {}),
    "chapter1/01.png": ("cactus", (130, 180), D, 1.0, {"arms": 2}),
    "chapter1/02.png": ("cactus", (110, 170), D, 1.0, {"arms": 1}),
    "chapter1/03.png": ("arch_rock", (210, 140), D, 1.0, {}),
    "chapter1/04.png": ("palm", (210, 230), D, 1.0, {}),
    "chapter1/05.png": ("pyramid", (240, 130), D, 1.0, {}),
    "chapter1/06.png": ("rock", (140, 90), D, 1.0, {}),
    "chapter1/07.png": ("adobe", (150, 130), D, 1.0, {}),
    "chapter1/08.png": ("signpost", (120, 130), D, 1.0, {}),
    "chapter1/09.png": ("tumbleweed", (96, 92), D, 1.0, {}),
    "chapter1/10.png": ("cactus", (80, 140), D, 0.8, {"arms": 0}),
    "chapter1/qianjing3.png": ("bush", (180, 100), D, 1.0, {}),
    "chapter2/haobuhao1.png": ("pine", (130, 210), S, 1.0, {"snow": True}),
    "chapter2/haobuhao4.png": ("snowman", (110, 210), S, 1.0, {}),
    "chapter2/haobuhao5.png": ("igloo", (190, 100), S, 1.0, {}),
    "chapter2/haobuhao6.png": ("crystal", (110, 130), S, 1.0, {}),
    "chapter2/haobuhao8.png": ("house", (240, 200), S, 1.0, {"wall": "#e8d2b4", "roof": "#ffffff"}),
    "chapter2/haobuhao9.png": ("lamp", (90, 200), S, 1.0, {}),
    "chapter2/haobuhao10.png": ("present", (100, 100), S, 1.0, {}),
    "chapter2/haobuhao12.png": ("candy_cane", (100, 150), S, 1.0, {}),
    "chapter2/haobuhao13.png": ("rock", (140, 90), S, 1.0, {}),
    "chapter2/01.png": ("pine", (170, 270), S, 1.3, {"snow": True}),
    "chapter3/DM.png": ("ground_mound", (310, 70), N, 1.0, {}),
    "chapter3/H1.png": ("spooky_house", (240, 200), N, 1.0, {}),
    "chapter3/H2.png": ("house", (240, 200), N, 1.0, {"wall": "#5a6a8a", "roof": "#8a3a5a", "spooky": True}),
    "chapter3/T1.png": ("dead_tree", (140, 210), N, 1.0, {}),
    "chapter3/T2.png": ("glow_tree", (150, 220), N, 1.0, {}),
    "chapter3/T3.png": ("glow_tree", (150, 220), N, 1.0, {"col": "#5ae0c0"}),
    "chapter3/T4.png": ("pine", (130, 190), N, 1.0, {}),
    "chapter3/T5.png": ("round_tree", (230, 250), N, 1.0, {}),
    "chapter3/T6.png": ("dead_tree", (120, 170), N, 0.8, {}),
    "chapter3/Z1.png": ("pumpkin", (110, 100), N, 1.0, {}),
    "chapter3/Z2.png": ("gravestone", (90, 110), N, 1.0, {}),
    "chapter3/Z3.png": ("lantern_post", (100, 200), N, 1.0, {}),
    "chapter3/Z4.png": ("mushroom", (120, 100), N, 1.0, {"col": "#5ae0c0"}),
    "chapter3/Z5.png": ("crystal", (110, 130), N, 1.0, {"col": "#c58aff"}),
}


def main():
    out = sys.argv[1]
    for rel, (name, size, th, s, kw) in ARTICLES.items():
        img = sc.render_object(sc.drawing(name), size, th, s, **kw)
        gfx.save(img, out, "selectPassRes/" + rel)


if __name__ == "__main__":
    main()
