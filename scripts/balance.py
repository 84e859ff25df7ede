#!/usr/bin/env python3
"""The balance report: the code player plays N seeds at each skill, headless, and the
report says how the games went; every game is then replayed from its recording, and the
final state must be the same to the byte, so that the report doubles as a soak run.

    scripts/balance.py [--seeds N] [--first S] [--skills expert,regular,novice,still] [--jobs J]
                       [--binary build/release/emberkeep] [--out build/balance]

Per skill it prints one table: games that reached the boss and that were won, falls,
game time per level (from its first start to its end, tries included), the knight's
health at each level's end, and the longest stretch of game time in a level with nothing
to do (no foe within two seconds' walk of striking reach, nothing falling within three
units of the knight), as the code player measures it. Then the soak's summary: games that ended, error lines,
replays that matched, and the peak memory of a game. It writes the figures to
OUT/balance.png.json and a chart of them to OUT/balance.png (matplotlib, from Debian's
python3-matplotlib, installed here when missing). Exit status 1 when a game did not end,
logged an error or replayed differently.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
LEVELS = ("Wave", "Boss")
# A game the code player gives up on, or wins, ends by itself; this bounds one that does not.
FRAME_LIMIT = 60 * 60 * 60
DEBIAN_PYTHON = "/usr/bin/python3"


def play(binary, skill, seed, work):
    """One game and its replay; what the report needs of it."""
    base = os.path.join(work, f"{skill}-{seed}")
    game = [binary, "--headless", "--autoplay-skill", skill, "--seed", str(seed), "--frames", str(FRAME_LIMIT),
            "--mute", "--settings", base + ".settings.json", "--record", base + ".input.jsonl",
            "--dump-events", base + ".events.jsonl", "--dump-state", base + ".state.json"]
    code, peak_kib = run_measured(game)
    with open(base + ".state.json", "rb") as f:
        state = f.read()
    # No --frames: a replay ends by itself where its recording did.
    replay = [binary, "--headless", "--mute", "--input", base + ".input.jsonl",
              "--settings", base + ".replay-settings.json", "--dump-state", base + ".replay-state.json"]
    replay_code, _ = run_measured(replay)
    try:
        with open(base + ".replay-state.json", "rb") as f:
            same = replay_code == 0 and f.read() == state
    except OSError:
        same = False
    result = summarise(base + ".events.jsonl")
    result.update(skill=skill, seed=seed, exit=code, peak_kib=peak_kib, replay_same=same)
    return result


def run_measured(cmd):
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    code = os.waitstatus_to_exitcode(status)
    return code, usage.ru_maxrss


def summarise(events_path):
    falls, errors = 0, []
    started, ended, health = {}, {}, {}
    idle = {}  # level -> the longest stretch with nothing to do, over its tries
    won = gave_up = False
    scene = None
    with open(events_path, encoding="utf-8") as f:
        for line in f:
            e = json.loads(line)
            t = e["time"]
            kind = e["event"]
            if kind == "scene_loaded":
                scene = e["name"]
                if scene in LEVELS:
                    started.setdefault(scene, t)
            elif kind == "log":
                text = e["text"]
                if e["level"] == "error":
                    errors.append(text)
                if not text.startswith("autoplay: "):
                    continue
                words = text.split()
                if text.startswith("autoplay: fell in"):
                    falls += 1
                elif text.startswith("autoplay: gave up"):
                    gave_up = True
                elif " nothing to do for " in text:
                    level = words[1].rstrip(":")
                    idle[level] = max(idle.get(level, 0.0), float(text.split(" nothing to do for ")[1].split()[0]))
                elif " done at " in text or text.startswith("autoplay: won at"):
                    level = scene if text.startswith("autoplay: won") else words[1]
                    ended[level] = t
                    health[level] = float(words[-1])
                    won = won or text.startswith("autoplay: won")
    times = {level: round(ended[level] - started[level], 1) for level in ended if level in started}
    return {"reached_boss": "Boss" in started, "won": won, "gave_up": gave_up, "ended": won or gave_up,
            "falls": falls, "level_time": times, "health": health,
            "idle": {level: v for level, v in idle.items() if level in LEVELS}, "errors": errors}


def spread(values, digits=0):
    if not values:
        return "-"
    values = sorted(values)
    return f"{statistics.median(values):.{digits}f} ({values[0]:.{digits}f}-{values[-1]:.{digits}f})"


def table(skill, games):
    n = len(games)
    rows = [f"### {skill}: {n} seeds", "",
            "| | |", "|---|---|",
            f"| reached the boss | {sum(g['reached_boss'] for g in games)} of {n} |",
            f"| won | {sum(g['won'] for g in games)} of {n} |",
            f"| falls | {sum(g['falls'] for g in games)} in all, median {statistics.median([g['falls'] for g in games]):.0f} |",
            f"| games with a fall | {sum(g['falls'] > 0 for g in games)} of {n} |"]
    for level in LEVELS:
        rows.append(f"| {level}: game time, s (median, range) | {spread([g['level_time'][level] for g in games if level in g['level_time']])} |")
        rows.append(f"| {level}: health at its end | {spread([g['health'][level] for g in games if level in g['health']])} |")
        rows.append(f"| {level}: longest stretch with nothing to do, s | {spread([g['idle'][level] for g in games if level in g['idle']], 1)} |")
    whole = [sum(g["level_time"].values()) for g in games if g["won"]]
    rows.append(f"| the whole game, won games, s | {spread(whole)} |")
    return "\n".join(rows)


def chart(by_skill, path):
    try:
        import matplotlib
    except ImportError:
        subprocess.run(["bash", os.path.join(HERE, "apt_install.sh"), "balance", "python3-matplotlib"], check=True)
        if sys.executable != DEBIAN_PYTHON:  # Debian's package serves Debian's interpreter
            subprocess.run([DEBIAN_PYTHON, os.path.abspath(__file__), "--chart", path + ".json", "--out",
                            os.path.dirname(path)], check=True)
            return
        import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    skills = list(by_skill)
    fig, axes = plt.subplots(1, 3, figsize=(15, 4.5))
    x = range(len(skills))
    n = [len(by_skill[s]) for s in skills]
    reached = [100 * sum(g["reached_boss"] for g in by_skill[s]) / max(1, len(by_skill[s])) for s in skills]
    won = [100 * sum(g["won"] for g in by_skill[s]) / max(1, len(by_skill[s])) for s in skills]
    axes[0].bar([i - 0.2 for i in x], reached, 0.4, label="reached the boss")
    axes[0].bar([i + 0.2 for i in x], won, 0.4, label="won")
    axes[0].set_xticks(list(x), [f"{s}\n({k} seeds)" for s, k in zip(skills, n)])
    axes[0].set_ylabel("% of games")
    axes[0].set_ylim(0, 105)
    axes[0].legend()
    axes[0].set_title("Outcomes")
    data, labels = [], []
    for s in skills:
        for level in LEVELS:
            values = [g["level_time"][level] / 60 for g in by_skill[s] if level in g["level_time"]]
            if values:
                data.append(values)
                labels.append(f"{s}\n{level}")
    if data:
        axes[1].boxplot(data, labels=labels)
    axes[1].set_ylabel("minutes of game time")
    axes[1].set_title("Time per level")
    data, labels = [], []
    for s in skills:
        for level in LEVELS:
            values = [g["idle"][level] for g in by_skill[s] if level in g["idle"]]
            if values:
                data.append(values)
                labels.append(f"{s}\n{level}")
    if data:
        axes[2].boxplot(data, labels=labels)
    axes[2].axhline(8, color="grey", linestyle="--", linewidth=1)
    axes[2].set_ylabel("seconds")
    axes[2].set_title("Longest stretch with nothing to do")
    fig.tight_layout()
    fig.savefig(path, dpi=90)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--first", type=int, default=1, help="the first seed")
    ap.add_argument("--skills", default="expert,regular,novice,still")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "release", "emberkeep"))
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "balance"))
    ap.add_argument("--keep", action="store_true", help="keep every game's files in OUT/games")
    ap.add_argument("--chart", metavar="JSON", help="only draw the chart of figures written before")
    args = ap.parse_args()
    if args.chart:
        with open(args.chart) as f:
            results = json.load(f)
        skills = list(dict.fromkeys(r["skill"] for r in results))
        chart({s: [r for r in results if r["skill"] == s] for s in skills}, os.path.join(args.out, "balance.png"))
        return 0
    if not os.access(args.binary, os.X_OK):
        sys.exit(f"balance: no program at {args.binary} (cmake --preset release && cmake --build --preset release)")
    os.makedirs(args.out, exist_ok=True)
    work = os.path.join(args.out, "games") if args.keep else tempfile.mkdtemp(prefix="emberkeep-balance-")
    os.makedirs(work, exist_ok=True)
    skills = [s for s in args.skills.split(",") if s]
    jobs = [(s, seed) for s in skills for seed in range(args.first, args.first + args.seeds)]
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(lambda j: play(args.binary, j[0], j[1], work), jobs))
    by_skill = {s: [r for r in results if r["skill"] == s] for s in skills}
    for s in skills:
        print(table(s, by_skill[s]))
        print()
    unended = [f"{r['skill']} {r['seed']}" for r in results if not r["ended"] or r["exit"] != 0]
    errors = [f"{r['skill']} {r['seed']}: {e}" for r in results for e in r["errors"]]
    differ = [f"{r['skill']} {r['seed']}" for r in results if not r["replay_same"]]
    peak = max(r["peak_kib"] for r in results) / 1024
    print(f"soak: {len(results)} games; {len(results) - len(unended)} ended by themselves; "
          f"{len(errors)} error lines; {len(results) - len(differ)} replays identical; peak memory {peak:.1f} MiB")
    for what, items in (("did not end", unended), ("error", errors), ("replayed differently", differ)):
        for item in items[:10]:
            print(f"  {what}: {item}")
    with open(os.path.join(args.out, "balance.png.json"), "w") as f:
        json.dump(results, f, indent=1)
    chart(by_skill, os.path.join(args.out, "balance.png"))
    print(f"balance: figures in {os.path.join(args.out, 'balance.png.json')}, chart in {os.path.join(args.out, 'balance.png')}")
    if not args.keep:
        subprocess.run(["rm", "-rf", work])
    return 1 if unended or errors or differ else 0


if __name__ == "__main__":
    sys.exit(main())
