#!/usr/bin/env python3
"""The balance report: the code player plays N seeds at each skill, headless, and the
report says how the games went; every game is then replayed from its recording, and the
final state must be the same to the byte, so that the report doubles as a soak run.

    scripts/balance.py [--seeds N] [--first S] [--skills expert,regular,novice,still] [--jobs J]
                       [--data DIR] [--compare OLD_DATA]
                       [--binary build/release/emberkeep] [--out build/balance]

The levels are those of the build order of the data folder (DIR/build_order.json; its
first scene is the main menu), then any other scene the games played, so a new level
gets its row and its time counts in the whole game. Per skill it prints one table: games
that reached the boss, that were won and that never ended, falls, game time per level
(from its first start to its end, tries included), the knight's health at each level's
end, and the longest stretch of game time in a level with nothing to do (no foe within two
seconds' walk of striking reach, nothing falling within three units of the knight), as
the code player measures it. Then the soak's summary: games that ended, error lines,
replays that matched, and the peak memory of a game.

With --compare OLD_DATA the same seeds are played on OLD_DATA and on DIR, and each table
shows the two side by side, before and after, for a level maker's change.

It writes the figures to OUT/balance.png.json and one chart of them to OUT/balance.png
(matplotlib, from Debian's python3-matplotlib, installed here when missing), whose axes
are the same from run to run (a figure past one is marked at its edge). Exit status 1 when
a game did not end, logged an error or replayed differently.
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
# The chart's axes, the same in every run, so that two charts can be laid side by side.
TIME_AXIS_MINUTES = 15
IDLE_AXIS_SECONDS = 20
# A game the code player gives up on, or wins, ends by itself; this bounds one that does not.
FRAME_LIMIT = 60 * 60 * 60
DEBIAN_PYTHON = "/usr/bin/python3"


def build_order(data):
    """The scenes of the data folder's build order."""
    path = os.path.join(data, "build_order.json")
    try:
        with open(path, encoding="utf-8") as f:
            scenes = json.load(f)["scenes"]
    except (OSError, ValueError, KeyError, TypeError) as e:
        sys.exit(f"balance: {path}: {e}")
    return [s for s in scenes if isinstance(s, str)]


def play(binary, data, skill, seed, work, menu):
    """One game and its replay; what the report needs of it."""
    base = os.path.join(work, f"{skill}-{seed}")
    game = [binary, "--headless", "--data", data, "--autoplay-skill", skill, "--seed", str(seed),
            "--frames", str(FRAME_LIMIT),
            "--mute", "--settings", base + ".settings.json", "--record", base + ".input.jsonl",
            "--dump-events", base + ".events.jsonl", "--dump-state", base + ".state.json"]
    code, peak_kib = run_measured(game)
    with open(base + ".state.json", "rb") as f:
        state = f.read()
    # No --frames: a replay ends by itself where its recording did.
    replay = [binary, "--headless", "--data", data, "--mute", "--input", base + ".input.jsonl",
              "--settings", base + ".replay-settings.json", "--dump-state", base + ".replay-state.json"]
    replay_code, _ = run_measured(replay)
    try:
        with open(base + ".replay-state.json", "rb") as f:
            same = replay_code == 0 and f.read() == state
    except OSError:
        same = False
    result = summarise(base + ".events.jsonl", menu)
    result.update(skill=skill, seed=seed, exit=code, peak_kib=peak_kib, replay_same=same)
    return result


def run_measured(cmd):
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    code = os.waitstatus_to_exitcode(status)
    return code, usage.ru_maxrss


def summarise(events_path, menu):
    """What a game's event dump says of it; every scene but the main menu is a level."""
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
                if scene != menu:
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
            "falls": falls, "level_time": times, "health": health, "levels": list(started),
            "idle": {level: v for level, v in idle.items() if level in started}, "errors": errors}


def levels_of(order, games):
    """The build order's levels (past its main menu), then the other scenes the games played."""
    levels = list(order[1:])
    for g in games:
        for level in g.get("levels", list(g["level_time"])):
            if level not in levels:
                levels.append(level)
    return levels


def spread(values, digits=0):
    if not values:
        return "-"
    values = sorted(values)
    return f"{statistics.median(values):.{digits}f} ({values[0]:.{digits}f}-{values[-1]:.{digits}f})"


def never_ended(g):
    return not g["ended"] or g["exit"] != 0


def rows_of(games, levels, last):
    """One set of games as the table's rows: (what, figure)."""
    n = len(games)
    rows = [(f"reached {last}", f"{sum(last in g['levels'] for g in games)} of {n}"),
            ("won", f"{sum(g['won'] for g in games)} of {n}"),
            ("never ended", f"{sum(never_ended(g) for g in games)} of {n}"),
            ("falls", f"{sum(g['falls'] for g in games)} in all, median {statistics.median([g['falls'] for g in games]):.0f}"),
            ("games with a fall", f"{sum(g['falls'] > 0 for g in games)} of {n}")]
    for level in levels:
        rows.append((f"{level}: game time, s (median, range)", spread([g["level_time"][level] for g in games if level in g["level_time"]])))
        rows.append((f"{level}: health at its end", spread([g["health"][level] for g in games if level in g["health"]])))
        rows.append((f"{level}: longest stretch with nothing to do, s", spread([g["idle"][level] for g in games if level in g["idle"]], 1)))
    rows.append(("the whole game, won games, s", spread([sum(g["level_time"].values()) for g in games if g["won"]])))
    return rows


def table(skill, games, levels, last, before=None):
    """The skill's table; with `before`, the two sets side by side."""
    head = [f"### {skill}: {len(games)} seeds", ""]
    if before is None:
        return "\n".join(head + ["| | |", "|---|---|"] + [f"| {a} | {b} |" for a, b in rows_of(games, levels, last)])
    old = dict(rows_of(before, levels, last))
    return "\n".join(head + ["| | before | after |", "|---|---|---|"] +
                     [f"| {a} | {old.get(a, '-')} | {b} |" for a, b in rows_of(games, levels, last)])


def import_pyplot(path):
    """matplotlib's pyplot, installed from Debian when missing; None when Debian's
    interpreter, which the package serves, has drawn the chart instead."""
    try:
        import matplotlib
    except ImportError:
        subprocess.run(["bash", os.path.join(HERE, "apt_install.sh"), "balance", "python3-matplotlib"], check=True)
        if sys.executable != DEBIAN_PYTHON:
            subprocess.run([DEBIAN_PYTHON, os.path.abspath(__file__), "--chart", path + ".json", "--out",
                            os.path.dirname(path)], check=True)
            return None
        import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    return plt


class Sets:
    """The games of a chart by set (before, after) and skill, a set before shown lighter."""

    def __init__(self, games):
        self.sets = list(dict.fromkeys(g["set"] for g in games))
        self.skills = list(dict.fromkeys(g["skill"] for g in games))
        self.of = {(s, k): [g for g in games if g["set"] == s and g["skill"] == k] for s in self.sets for k in self.skills}
        self.shade = {s: (0.45 if len(self.sets) > 1 and i == 0 else 1.0) for i, s in enumerate(self.sets)}


def outcome_bars(ax, sets, last):
    """Outcomes: every bar edged and labelled, so that one of 0 % is there to see."""
    from matplotlib.patches import Patch

    outcomes = [(f"reached {last}", lambda g: last in g["levels"], "tab:blue"), ("won", lambda g: g["won"], "tab:orange"),
                ("never ended", never_ended, "tab:red")]
    width = 0.8 / (len(outcomes) * len(sets.sets))
    for i, k in enumerate(sets.skills):
        for j, s in enumerate(sets.sets):
            for m, (what, test, colour) in enumerate(outcomes):
                group = sets.of[(s, k)]
                pct = 100 * sum(bool(test(g)) for g in group) / max(1, len(group))
                x = i - 0.4 + width * (m * len(sets.sets) + j + 0.5)
                # A bar of 0 % keeps a sliver of its colour, so that it is seen to be there.
                ax.bar(x, max(pct, 1.2), width, color=colour, alpha=sets.shade[s], edgecolor="black", linewidth=0.8)
                ax.text(x, pct + 1.5, f"{pct:.0f}%", ha="center", va="bottom", fontsize=7)
    ax.set_xticks(range(len(sets.skills)), [f"{k}\n({len(sets.of[(sets.sets[-1], k)])} seeds)" for k in sets.skills])
    ax.set_ylabel("% of games")
    ax.set_ylim(0, 110)
    ax.axhline(0, color="black", linewidth=0.8)
    handles = [Patch(color=c, label=w) for w, _, c in outcomes]
    if len(sets.sets) > 1:
        handles += [Patch(facecolor="grey", alpha=sets.shade[s], label=s) for s in sets.sets]
    ax.legend(handles=handles, fontsize=8, loc="upper right")
    ax.set_title("Outcomes")


def level_boxes(ax, sets, levels, figure, cap, unit):
    """A box per skill, level and set, on an axis that ends at `cap`."""
    positions, data, colours, ticks, labels = [], [], [], [], []
    x = 0
    for k in sets.skills:
        for level in levels:
            start = x
            for s in sets.sets:
                values = [figure(g, level) for g in sets.of[(s, k)] if figure(g, level) is not None]
                if values:
                    positions.append(x)
                    data.append(values)
                    colours.append(sets.shade[s])
                    over = sum(v > cap for v in values)
                    if over:
                        ax.annotate(f"{over} above", (x, cap), ha="center", va="top", fontsize=7, color="tab:red")
                x += 1
            ticks.append((start + x - 1) / 2)
            labels.append(f"{k}\n{level}")
            x += 0.6
    if data:
        parts = ax.boxplot(data, positions=positions, widths=0.8, patch_artist=True, manage_ticks=False)
        for box, alpha in zip(parts["boxes"], colours):
            box.set_facecolor((0.4, 0.6, 0.9, alpha))
    ax.set_xticks(ticks, labels, fontsize=8)
    ax.set_ylim(0, cap)
    ax.set_ylabel(unit)


def chart(figures, path):
    """One chart of every set of games: before and after side by side when there are two."""
    plt = import_pyplot(path)
    if plt is None:
        return
    levels = figures["levels"]
    sets = Sets(figures["games"])
    fig, axes = plt.subplots(1, 3, figsize=(16, 5))
    outcome_bars(axes[0], sets, figures["last"])
    level_boxes(axes[1], sets, levels, lambda g, level: g["level_time"][level] / 60 if level in g["level_time"] else None,
                TIME_AXIS_MINUTES, "minutes of game time")
    axes[1].set_title("Time per level")
    level_boxes(axes[2], sets, levels, lambda g, level: g["idle"].get(level), IDLE_AXIS_SECONDS, "seconds")
    axes[2].axhline(8, color="grey", linestyle="--", linewidth=1)
    axes[2].set_title("Longest stretch with nothing to do")
    if len(sets.sets) > 1:
        fig.suptitle(f"before (lighter): {figures.get('before', '')}   after: {figures.get('after', '')}")
    fig.tight_layout()
    fig.savefig(path, dpi=90)


def play_all(binary, data, skills, seeds, jobs, work, tag):
    menu = (build_order(data) or [""])[0]
    runs = [(k, seed) for k in skills for seed in seeds]
    os.makedirs(work, exist_ok=True)
    with ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        games = list(pool.map(lambda r: play(binary, data, r[0], r[1], work, menu), runs))
    for g in games:
        g["set"] = tag
    return games


def soak(games, tag):
    unended = [f"{r['skill']} {r['seed']}" for r in games if never_ended(r)]
    errors = [f"{r['skill']} {r['seed']}: {e}" for r in games for e in r["errors"]]
    differ = [f"{r['skill']} {r['seed']}" for r in games if not r["replay_same"]]
    peak = max(r["peak_kib"] for r in games) / 1024
    print(f"soak{(' ' + tag) if tag else ''}: {len(games)} games; {len(games) - len(unended)} ended by themselves; "
          f"{len(errors)} error lines; {len(games) - len(differ)} replays identical; peak memory {peak:.1f} MiB")
    for what, items in (("did not end", unended), ("error", errors), ("replayed differently", differ)):
        for item in items[:10]:
            print(f"  {what}: {item}")
    return bool(unended or errors or differ)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--first", type=int, default=1, help="the first seed")
    ap.add_argument("--skills", default="expert,regular,novice,still")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--data", default=os.path.join(ROOT, "data"), help="the data folder the games play")
    ap.add_argument("--compare", metavar="OLD_DATA", help="play the same seeds on this data folder too, as before")
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "release", "emberkeep"))
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "balance"))
    ap.add_argument("--keep", action="store_true", help="keep every game's files in OUT/games")
    ap.add_argument("--chart", metavar="JSON", help="only draw the chart of figures written before")
    args = ap.parse_args()
    if args.chart:
        os.makedirs(args.out, exist_ok=True)
        with open(args.chart) as f:
            chart(json.load(f), os.path.join(args.out, "balance.png"))
        return 0
    if not os.access(args.binary, os.X_OK):
        sys.exit(f"balance: no program at {args.binary} (cmake --preset release && cmake --build --preset release)")
    os.makedirs(args.out, exist_ok=True)
    work = os.path.join(args.out, "games") if args.keep else tempfile.mkdtemp(prefix="emberkeep-balance-")
    skills = [s for s in args.skills.split(",") if s]
    seeds = range(args.first, args.first + args.seeds)
    order = build_order(args.data)
    last = order[-1] if order else "-"
    before = []
    if args.compare:
        before = play_all(args.binary, args.compare, skills, seeds, args.jobs, os.path.join(work, "before"), "before")
        # The rows follow the new build order; a level that is gone comes after.
        order = order + [s for s in build_order(args.compare) if s not in order]
    after = play_all(args.binary, args.data, skills, seeds, args.jobs, os.path.join(work, "after" if before else ""),
                     "after" if before else "")
    levels = levels_of(order, before + after)
    for k in skills:
        mine = [g for g in after if g["skill"] == k]
        print(table(k, mine, levels, last, [g for g in before if g["skill"] == k] if before else None))
        print()
    failed = soak(before, "before") if before else False
    failed = soak(after, "after" if before else "") or failed
    figures = {"levels": levels, "last": last, "games": before + after, "before": args.compare or "",
               "after": args.data}
    with open(os.path.join(args.out, "balance.png.json"), "w") as f:
        json.dump(figures, f, indent=1)
    chart(figures, os.path.join(args.out, "balance.png"))
    print(f"balance: figures in {os.path.join(args.out, 'balance.png.json')}, chart in {os.path.join(args.out, 'balance.png')}")
    if not args.keep:
        subprocess.run(["rm", "-rf", work])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
