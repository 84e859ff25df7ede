#!/usr/bin/env python3
"""Draws the map of the layers, docs/layers.png: the libraries the build makes, the rooms
(folders) in each, and who may include whom.

    python3 scripts/draw_layers.py [--out docs/layers.png]

The game's rooms are read from EK_GAME_DIRS in CMakeLists.txt and the engine's from the
folders of src/engine, so a room added there shows without a change here. It needs
matplotlib (Debian's python3-matplotlib, installed here when missing).
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DEBIAN_PYTHON = "/usr/bin/python3"


def import_matplotlib():
    try:
        import matplotlib
    except ImportError:
        # Debian's package serves Debian's interpreter, which may not be the one running.
        if sys.executable != DEBIAN_PYTHON and os.path.exists(DEBIAN_PYTHON):
            os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, os.path.abspath(__file__)] + sys.argv[1:])
        subprocess.run(["bash", os.path.join(HERE, "apt_install.sh"), "draw_layers", "python3-matplotlib"], check=True)
        import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.patches import FancyBboxPatch
    return plt, FancyBboxPatch


def game_rooms():
    text = open(os.path.join(ROOT, "CMakeLists.txt")).read()
    m = re.search(r"set\(EK_GAME_DIRS ([^)]*)\)", text)
    return m.group(1).split() if m else []


def engine_rooms():
    base = os.path.join(ROOT, "src", "engine")
    return sorted(d for d in os.listdir(base) if os.path.isdir(os.path.join(base, d)) and d != "host")


def rows_of(names, per_row):
    return [" ".join(names[i:i + per_row]) for i in range(0, len(names), per_row)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "layers.png"))
    args = ap.parse_args()
    plt, Box = import_matplotlib()

    fig, ax = plt.subplots(figsize=(13, 10))
    ax.set_xlim(0, 130)
    ax.set_ylim(0, 100)
    ax.axis("off")

    def box(x, y, w, h, title, body, colour, edge="#333333"):
        ax.add_patch(Box((x, y), w, h, boxstyle="round,pad=0.4", fc=colour, ec=edge, lw=1.2))
        ax.text(x + w / 2, y + h - 1.8, title, ha="center", va="top", fontsize=11, weight="bold")
        ax.text(x + w / 2, y + h - 5.4, body, ha="center", va="top", fontsize=9, family="monospace",
                linespacing=1.5)

    def arrow(x0, y0, x1, y1, label, colour="#1b5e20", ha="left"):
        ax.annotate("", xy=(x1, y1), xytext=(x0, y0),
                    arrowprops=dict(arrowstyle="-|>", color=colour, lw=1.6, shrinkA=0, shrinkB=0))
        ax.text((x0 + x1) / 2 + (1 if ha == "left" else 0), (y0 + y1) / 2 + (0 if ha == "left" else 1.2), label,
                fontsize=8.5, color=colour, va="center" if ha == "left" else "bottom", ha=ha)

    game = rows_of(["src/" + d for d in game_rooms()], 4)
    engine = rows_of(["engine/" + d for d in engine_rooms()], 4)

    box(2, 86, 54, 11, "program: emberkeep (src/app/main.cpp)",
        "include path src/, links game and engine;\nregisters the game's types, runs the runner", "#e8e8e8")
    box(74, 86, 54, 11, "tools/  tests/  bench/  fuzz/",
        "join the layers as the program does:\ninclude path src/, see everything", "#e8e8e8")
    box(2, 60, 54, 18, "game: ek_game (behaviours)", "\n".join(game), "#d9ead3")
    box(74, 60, 54, 18, "API: ek_api (headers only)", "src/platform\nobjects, refs, describe tables,\n"
        "routines, physics, UI, animator,\nsettings, log, ads", "#fff2cc")
    box(2, 30, 54, 20, "engine: ek_engine", "\n".join(engine) + "\n(engine/app: the runner, the dumps)", "#cfe2f3")
    box(74, 32, 54, 16, "host: ek_host (src/engine/host)", "host.h\ndesktop.cpp  |  browser.cpp\n"
        "(CMakeLists.txt builds one of the two)", "#f4cccc")
    box(2, 16, 126, 7, "libraries: Debian packages (emscripten builds of them in the browser)",
        "SDL2  SDL2_ttf  Box2D 2.4  nlohmann-json  stb  Dear ImGui, zlib (desktop)  fontconfig (desktop host)", "#eeeeee")

    arrow(29, 86, 29, 78.6, "includes, links")
    arrow(29, 60, 29, 50.6, "links only, never includes", "#777777")
    arrow(56.6, 69, 73.4, 69, "includes", ha="center")
    arrow(56.6, 44, 73.4, 59.4, "")
    ax.text(62, 54, "implements,\nincludes", fontsize=8.5, color="#1b5e20", ha="right", va="center")
    arrow(56.6, 38, 73.4, 38, "includes, links", ha="center")
    arrow(29, 30, 29, 23.6, "SDL, Box2D, json, ImGui, zlib")
    arrow(101, 32, 101, 23.6, "fontconfig (desktop), emscripten (browser)")

    ax.text(2, 12, "Forbidden, by any spelling of the include:  game -> engine, host, SDL, Box2D;   "
            "engine -> game;   host -> engine, API, game.",
            fontsize=9.5, color="#b71c1c", va="top", weight="bold")
    ax.text(2, 8, "Enforced twice: each library's include path is a folder of links to exactly the rooms it "
            "may see (build/PRESET/include/NAME,\nmade by ek_include_root in CMakeLists.txt); the layer check "
            "(tools/layer_check, test LayerCheck.EachLayerReachesOnlyWhatItMay)\nreads what the compiler "
            "really opened for every unit of ek_game, ek_engine and ek_host (ninja -t deps).",
            fontsize=9, va="top", linespacing=1.5)
    fig.savefig(args.out, dpi=100, bbox_inches="tight")
    print(args.out)


if __name__ == "__main__":
    main()
