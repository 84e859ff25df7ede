#!/usr/bin/env python3
"""The benchmarks in one command, measured side by side on this machine in one run.

    python3 bench/run.py [--rounds R] [--quick] [--no-build] [--doc docs/performance.md]

It builds the release preset, installs what it compares against (Debian's love,
godot3-server, xvfb and python3-matplotlib, through scripts/apt_install.sh), then runs
every pair of programs interleaved, R rounds of each (5 by default, 3 with --quick), and
reports medians and their ratios:
  - the swarm (bench/SWARM.md) at N = 200, 1000 and 5000: the engine, bare Box2D
    (build/release/swarm_box2d), LOVE 11 and Godot 3 (bench/peers/);
  - start-up: the game started headless for no frame, beside a bare Box2D process and
    LOVE's empty run;
  - the first window frame under Xvfb, from the exec to the first presented frame,
    beside a bare SDL window that presents once (build/release/first_frame_sdl);
  - 10,000 routines waiting beside 10,000 idle behaviours (core_bench);
  - a busy wave frame drawn at 1280 x 720 in software beside a bare SDL loop drawing
    the same textures (build/release/busy_frame);
  - the code player's whole game, headless: its real-time factor and peak memory.
It prints one table and writes it, with a chart of the swarm ratios, into the document
(docs/performance.md and docs/performance_swarm.png). Nothing here is a test: the suite
never runs it, and no figure passes or fails anything.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BIN = os.path.join(ROOT, "build", "release")
DEBIAN_PYTHON = "/usr/bin/python3"
SWARM = re.compile(r"^swarm engine=(\S+) n=(\d+) frames=(\d+) kills=(\d+) ms_per_frame=([\d.]+)", re.M)


def sh(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def run_measured(cmd, env=None):
    """(wall seconds, peak KiB, stdout) with the child's own peak memory."""
    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - t0
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)}: exit {proc.returncode}")
    return wall, usage.ru_maxrss, out.decode(errors="replace")


def interleaved(variants, rounds):
    """variants: {name: function() -> value}. Runs them in turn, round after round, so
    that the machine's moods fall on all of them alike; the median of each."""
    got = {name: [] for name in variants}
    for _ in range(rounds):
        for name, fn in variants.items():
            got[name].append(fn())
    return {name: statistics.median(v) for name, v in got.items()}


def swarm_ms(cmd, kills, env=None):
    """A swarm run's ms a frame. Its kills go into `kills` (a list), so that a run that
    did less than the whole workload is seen."""
    def once():
        _, _, out = run_measured(cmd, env)
        m = SWARM.search(out)
        if not m:
            raise RuntimeError(f"{' '.join(cmd)}: no swarm line in {out!r}")
        kills.append(int(m.group(4)))
        return float(m.group(5))
    return once


def check_swarm_work(n, kills):
    """Every run of the swarm did the whole workload: the engine's kills are bare Box2D's
    (the same Box2D, the same work), and each peer's come within 5 % of them (their
    physics is not Box2D 2.4). A run that left enemies out would compare unlike with like."""
    base = set(kills["box2d"])
    if len(base) != 1:
        raise RuntimeError(f"swarm N = {n}: bare Box2D's runs disagree on the kills: {sorted(base)}")
    want = base.pop()
    for name, got in kills.items():
        bad = [k for k in got if (k != want if name in ("box2d", "emberkeep") else abs(k - want) > 0.05 * want)]
        if bad:
            raise RuntimeError(f"swarm N = {n}: {name} made {bad[0]} kills where bare Box2D made {want}: "
                               "it did not do the whole workload")


def wall_ms(cmd, env=None):
    return lambda: run_measured(cmd, env)[0] * 1000


class Table:
    def __init__(self):
        self.rows = []

    def add(self, what, ours, floor, ratio, goal, met, note=""):
        self.rows.append((what, ours, floor, ratio, goal, met, note))
        print(f"{what}: {ours} | {floor} | {ratio} | goal {goal} | {met} {note}".rstrip(), flush=True)

    def markdown(self):
        lines = ["| measure | Emberkeep | beside | ratio | goal | met |", "|---|---|---|---|---|---|"]
        for what, ours, floor, ratio, goal, met, note in self.rows:
            lines.append(f"| {what} | {ours} | {floor} | {ratio} | {goal} | {met}{' (' + note + ')' if note else ''} |")
        return "\n".join(lines)


def yes(ok):
    return "yes" if ok else "no"


def measure_swarm(table, rounds, quick, chart):
    peers = os.path.join(HERE, "peers")
    for n in (200, 1000, 5000):
        kills = {name: [] for name in ("box2d", "emberkeep", "love", "godot")}
        variants = {
            "box2d": swarm_ms([os.path.join(BIN, "swarm_box2d"), str(n)], kills["box2d"]),
            "emberkeep": swarm_ms([os.path.join(BIN, "swarm_engine"), str(n)], kills["emberkeep"]),
            "love": swarm_ms(["love", os.path.join(peers, "love", "swarm"), str(n), "600", "filtered"], kills["love"]),
        }
        # Godot takes minutes a run at 5000: fewer rounds there.
        env = dict(os.environ, SWARM_N=str(n), SWARM_FRAMES="600", SWARM_FILTERED="1")
        godot = swarm_ms(["godot3-server", "--path", os.path.join(peers, "godot", "swarm"), "--fixed-fps", "60"],
                         kills["godot"], env)
        med = interleaved(variants, rounds)
        med["godot"] = interleaved({"godot": godot}, 1 if n == 5000 or quick else max(1, rounds // 2))["godot"]
        check_swarm_work(n, kills)
        base = med["box2d"]
        chart[n] = {k: v / base for k, v in med.items() if k != "box2d"}
        for name in ("emberkeep", "love", "godot"):
            ratio = med[name] / base
            goal = "<= 1.05x" if name == "emberkeep" else ""
            met = yes(ratio <= 1.05) if name == "emberkeep" else ""
            table.add(f"swarm, N = {n}, ms a frame ({name})", f"{med[name]:.3f}", f"{base:.3f} (bare Box2D)",
                      f"{ratio:.2f}x", goal, met)


def measure_startup(table, rounds, work):
    settings = os.path.join(work, "startup.json")
    variants = {
        "emberkeep": wall_ms([os.path.join(BIN, "emberkeep"), "--headless", "--frames", "0", "--mute", "--settings", settings]),
        "box2d": wall_ms([os.path.join(BIN, "swarm_box2d"), "0", "0"]),
        "love": wall_ms(["love", os.path.join(HERE, "peers", "love", "swarm"), "0", "0"]),
    }
    med = interleaved(variants, max(rounds, 9))
    ratio = med["emberkeep"] / med["box2d"]
    table.add("start-up, headless, no frame, ms (whole process)", f"{med['emberkeep']:.1f}",
              f"{med['box2d']:.1f} (bare Box2D); LOVE {med['love']:.1f}", f"{ratio:.1f}x",
              "<= 5x and below LOVE", yes(ratio <= 5 and med["emberkeep"] < med["love"]))


def first_frame_ms(cmd, env, key):
    def once():
        t0 = time.monotonic_ns()
        _, _, out = run_measured(cmd, env)
        m = re.search(key + r"=(\d+)", out)
        if not m:
            raise RuntimeError(f"{' '.join(cmd)}: no {key} in {out!r}")
        return (int(m.group(1)) - t0) / 1e6
    return once


def measure_first_frame(table, rounds, work):
    display = ":47"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        env = dict(os.environ, DISPLAY=display)
        env.pop("SDL_VIDEODRIVER", None)
        env.pop("SDL_AUDIODRIVER", None)
        settings = os.path.join(work, "window.json")
        variants = {
            "emberkeep": first_frame_ms([os.path.join(BIN, "emberkeep"), "--frames", "1", "--settings", settings, "--timings"],
                                        env, "first_frame_ns"),
            "sdl": first_frame_ms([os.path.join(BIN, "first_frame_sdl")], env, "first_frame_ns"),
        }
        med = interleaved(variants, max(rounds, 7))
    finally:
        xvfb.terminate()
        xvfb.wait()
    ratio = med["emberkeep"] / med["sdl"]
    table.add("first window frame under Xvfb, ms from exec", f"{med['emberkeep']:.1f}", f"{med['sdl']:.1f} (bare SDL window)",
              f"{ratio:.2f}x", "<= 1.5x", yes(ratio <= 1.5))


def measure_routines(table, rounds):
    def once():
        _, _, out = run_measured([os.path.join(BIN, "core_bench"), "--benchmark_format=json",
                                  "--benchmark_filter=BM_(WaitingRoutines|IdleBehaviours)/10000$"])
        got = {b["name"].split("/")[0]: b["real_time"] for b in json.loads(out)["benchmarks"]}
        return got["BM_WaitingRoutines"] / got["BM_IdleBehaviours"], got
    results = [once() for _ in range(rounds)]
    ratio = statistics.median(r for r, _ in results)
    routines = statistics.median(g["BM_WaitingRoutines"] for _, g in results)
    idle = statistics.median(g["BM_IdleBehaviours"] for _, g in results)
    table.add("10,000 waiting routines, a frame, µs", f"{routines / 1000:.2f}", f"{idle / 1000:.2f} (10,000 idle behaviours)",
              f"{ratio:.2f}x", "<= 0.25x", yes(ratio <= 0.25))


def measure_busy_frame(table, rounds):
    def once():
        _, _, out = run_measured([os.path.join(BIN, "busy_frame")])
        m = re.search(r"engine_ms=([\d.]+) sdl_ms=([\d.]+)", out)
        return float(m.group(1)), float(m.group(2))
    results = [once() for _ in range(rounds)]
    engine = statistics.median(r[0] for r in results)
    bare = statistics.median(r[1] for r in results)
    table.add("a busy wave frame drawn, 1280 x 720 software, ms", f"{engine:.2f}", f"{bare:.2f} (bare SDL, same textures)",
              f"{engine / bare:.2f}x", "<= 1.5x", yes(engine / bare <= 1.5))


def measure_game(table, rounds, work):
    def once():
        state = os.path.join(work, "game-state.json")
        wall, peak, _ = run_measured([os.path.join(BIN, "emberkeep"), "--headless", "--autoplay", "--seed", "5", "--mute",
                                      "--settings", os.path.join(work, "game.json"), "--dump-state", state])
        with open(state) as f:
            game_time = json.load(f)["time"]
        return game_time / wall, peak / 1024
    results = [once() for _ in range(rounds)]
    factor = statistics.median(r[0] for r in results)
    peak = max(r[1] for r in results)
    table.add("the whole game by the code player, real-time factor", f"{factor:,.0f}x", "", "", ">= 5,000x",
              yes(factor >= 5000))
    table.add("the whole game, peak memory, MiB", f"{peak:.1f}", "", "", "<= 30", yes(peak <= 30))


def draw_chart(chart, path):
    try:
        import matplotlib
    except ImportError:
        if sys.executable != DEBIAN_PYTHON:
            data = path + ".json"
            with open(data, "w") as f:
                json.dump(chart, f)
            sh([DEBIAN_PYTHON, os.path.abspath(__file__), "--chart", data, "--chart-out", path])
            os.remove(data)
            return
        raise
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    ns = sorted(int(n) for n in chart)
    names = ("emberkeep", "love", "godot")
    fig, ax = plt.subplots(figsize=(8, 4.5))
    width = 0.25
    for i, name in enumerate(names):
        xs = [j + (i - 1) * width for j in range(len(ns))]
        ys = [chart[n][name] if n in chart else chart[str(n)][name] for n in ns]
        ax.bar(xs, ys, width, label=name)
        for x, y in zip(xs, ys):
            ax.text(x, y, f"{y:.2f}x", ha="center", va="bottom", fontsize=8)
    ax.axhline(1, color="grey", linewidth=1)
    ax.set_yscale("log")
    ax.set_xticks(range(len(ns)), [f"N = {n}" for n in ns])
    ax.set_ylabel("ms a frame / bare Box2D's (log)")
    ax.set_title("The swarm: each engine against bare Box2D on this machine")
    ax.legend()
    fig.tight_layout()
    fig.savefig(path, dpi=90)


def write_doc(doc, table, machine, rounds):
    chart_name = os.path.splitext(os.path.basename(doc))[0] + "_swarm.png"
    text = f"""# Performance

Measured by `python3 bench/run.py` on {machine}, {time.strftime('%Y-%m-%d')}: every pair run
interleaved, {rounds} rounds, medians, and their ratios in one run of the machine. Absolute
figures move from machine to machine and from minute to minute; the ratios are what to
compare. The peers are Debian's LOVE 11 and Godot 3 running the same workload
(`bench/peers/`, `bench/SWARM.md`).

{table.markdown()}

![The swarm against bare Box2D]({chart_name})
"""
    with open(doc, "w") as f:
        f.write(text)
    return os.path.join(os.path.dirname(doc), chart_name)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--quick", action="store_true", help="3 rounds, Godot once at each N")
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--doc", default=os.path.join(ROOT, "docs", "performance.md"))
    ap.add_argument("--chart", help=argparse.SUPPRESS)
    ap.add_argument("--chart-out", help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.chart:
        with open(args.chart) as f:
            draw_chart(json.load(f), args.chart_out)
        return 0
    rounds = 3 if args.quick else args.rounds
    sh(["bash", os.path.join(ROOT, "scripts", "apt_install.sh"), "bench", "love", "godot3-server", "xvfb", "xauth",
        "python3-matplotlib"])
    if not args.no_build:
        sh(["cmake", "--preset", "release"], cwd=ROOT, stdout=subprocess.DEVNULL)
        sh(["cmake", "--build", "--preset", "release"], cwd=ROOT)
    work = tempfile.mkdtemp(prefix="emberkeep-bench-")
    os.environ["SDL_VIDEODRIVER"] = "dummy"  # headless runs; the window measure sets its own
    os.environ["SDL_AUDIODRIVER"] = "dummy"
    table, chart = Table(), {}
    try:
        measure_swarm(table, rounds, args.quick, chart)
        measure_startup(table, rounds, work)
        measure_first_frame(table, rounds, work)
        measure_routines(table, rounds)
        measure_busy_frame(table, rounds)
        measure_game(table, rounds, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    cpu = subprocess.run(["sh", "-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"], capture_output=True,
                         text=True).stdout.strip()
    machine = f"{os.cpu_count()} cores ({cpu or 'unknown CPU'})"
    print()
    print(table.markdown())
    os.makedirs(os.path.dirname(args.doc), exist_ok=True)
    chart_path = write_doc(args.doc, table, machine, rounds)
    draw_chart(chart, chart_path)
    print(f"bench: the table and the chart are in {args.doc} and {chart_path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
