#!/usr/bin/env python3
"""The benchmarks in one command, each goal with its measured ratio, on this machine in one run.

    python3 bench/run.py [--rounds R] [--quick] [--no-build] [--no-peers] [--no-web] [--doc docs/performance.md]

It builds the release preset, installs what it compares against (Debian's love,
godot3-server, xvfb and python3-matplotlib, through scripts/apt_install.sh), then runs
every pair of programs interleaved, R rounds of each (5 by default, 3 with --quick), and
takes medians and their ratios. It does so twice: on the machine as it is, then with
every core busy beside the measured programs (one spinning process a core), as a phone's
or a shared machine's cores are. The pairs:
  - the swarm (bench/SWARM.md) at N = 200, 1000 and 5000: the engine beside bare Box2D
    (build/release/swarm_box2d), and in the first pass LOVE 11 and Godot 3 (bench/peers/);
    every run must make bare Box2D's kills, or it did not do the whole workload;
  - start-up: the game started headless for no frame, beside a program that needs the
    same libraries and does nothing (build/release/startup_floor), and beside a bare
    Box2D process and LOVE's empty run;
  - the first window frame under Xvfb, from the exec to the first presented frame,
    beside a bare SDL window that presents once (build/release/first_frame_sdl);
  - 10,000 routines waiting beside the same 10,000 behaviours idle, and 10,000 routines
    waking every frame beside 10,000 on_frame timers (core_bench);
  - a busy wave frame, the clock going, drawn at 1280 x 720 in software, beside a bare
    SDL loop drawing the same copies (build/release/busy_frame);
  - the code player's whole game, headless: its real-time factor and peak memory, and
    its allocations a frame outside the scenes' loads and the copies made
    (build/release/heap_game, which counts them; the same in both passes);
  - in the browser (when build/web/site/ is there, ./play-web.sh --build-only): the first
    drawn frame on a first and a repeat visit at 4x CPU on 1.6 Mbit/s and 150 ms
    (bench/web_first_frame.mjs), and what a first visit downloads.
It prints one table and writes it, with a chart of the swarm and one of every goal,
into the document (docs/performance.md, docs/performance_swarm.png and
docs/performance_goals.png). Nothing here is a test: the suite never runs it, and no
figure passes or fails anything.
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
SITE = os.path.join(ROOT, "build", "web", "site")
SIZE_SITE = os.path.join(ROOT, "build", "web-os", "site")  # EK_WEB_SIZE=1 scripts/build_web.sh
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


def wall_ms(cmd, env=None):
    return lambda: run_measured(cmd, env)[0] * 1000


class BusyCores:
    """One process spinning on each core while the block runs: the measured programs get
    what a fair share of a busy machine gives them."""

    def __enter__(self):
        spin = "while True: pass"
        self.procs = [subprocess.Popen([sys.executable, "-c", spin]) for _ in range(os.cpu_count() or 1)]
        time.sleep(0.5)
        return self

    def __exit__(self, *exc):
        for p in self.procs:
            p.kill()
        for p in self.procs:
            p.wait()


class Goal:
    """A measure of one pass: what was measured, the figures beside each other, and how it
    stands against its goal. `value` is the ratio for a pair (ours / beside) or the figure
    itself; the goal is `op` ('<=' or '>=') `bound`, or none for a figure shown only."""

    def __init__(self, what, ours, beside, value, shown, op=None, bound=None, goal_text=""):
        self.what, self.ours, self.beside, self.value, self.shown = what, ours, beside, value, shown
        self.op, self.bound, self.goal_text = op, bound, goal_text

    def met(self):
        if self.op is None:
            return None
        return self.value <= self.bound if self.op == "<=" else self.value >= self.bound

    def margin(self):
        """How far it stands from its goal: 1 at the goal, below 1 met."""
        return self.value / self.bound if self.op == "<=" else self.bound / self.value


def ratio_goal(what, ours, beside, beside_name, unit_fmt, bound=None):
    r = ours / beside
    return Goal(what, unit_fmt.format(ours), f"{unit_fmt.format(beside)} ({beside_name})", r, f"{r:.2f}x",
                "<=" if bound is not None else None, bound, f"<= {bound:g}x" if bound is not None else "")


class Table:
    def __init__(self):
        self.order = []   # the measures' names, in the order first met
        self.passes = {}  # pass name: {what: Goal}

    def add(self, pass_name, goal):
        if goal.what not in self.order:
            self.order.append(goal.what)
        self.passes.setdefault(pass_name, {})[goal.what] = goal
        met = goal.met()
        print(f"[{pass_name}] {goal.what}: {goal.ours} | {goal.beside} | {goal.shown} | goal {goal.goal_text or '-'} | "
              f"{'' if met is None else ('met' if met else 'not met')}", flush=True)

    def rows(self):
        quiet, busy = self.passes.get("as it is", {}), self.passes.get("every core busy", {})
        for what in self.order:
            yield what, quiet.get(what), busy.get(what)

    def markdown(self):
        lines = ["| measure | Emberkeep | beside | ratio | ratio, every core busy | goal | met |",
                 "|---|---|---|---|---|---|---|"]
        for what, q, b in self.rows():
            first = q or b
            mets = [g.met() for g in (q, b) if g is not None and g.met() is not None]
            met = "" if not mets else ("yes" if all(mets) else "no")
            lines.append(f"| {what} | {first.ours} | {first.beside} | {q.shown if q else ''} | "
                         f"{b.shown if b else ''} | {first.goal_text} | {met} |")
        return "\n".join(lines)


# --- the measures ---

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


def measure_swarm(add, rounds, quick, peers, chart):
    peer_dir = os.path.join(HERE, "peers")
    for n in (200, 1000, 5000):
        kills = {name: [] for name in ("box2d", "emberkeep", "love", "godot")}
        variants = {
            "box2d": swarm_ms([os.path.join(BIN, "swarm_box2d"), str(n)], kills["box2d"]),
            "emberkeep": swarm_ms([os.path.join(BIN, "swarm_engine"), str(n)], kills["emberkeep"]),
        }
        if peers:
            variants["love"] = swarm_ms(["love", os.path.join(peer_dir, "love", "swarm"), str(n), "600", "filtered"],
                                        kills["love"])
        med = interleaved(variants, rounds)
        if peers:
            # Godot takes minutes a run at 5000: fewer rounds there.
            env = dict(os.environ, SWARM_N=str(n), SWARM_FRAMES="600", SWARM_FILTERED="1")
            godot = swarm_ms(["godot3-server", "--path", os.path.join(peer_dir, "godot", "swarm"), "--fixed-fps", "60"],
                             kills["godot"], env)
            med["godot"] = interleaved({"godot": godot}, 1 if n == 5000 or quick else max(1, rounds // 2))["godot"]
        check_swarm_work(n, {k: v for k, v in kills.items() if v})
        base = med["box2d"]
        if chart is not None:
            chart[n] = {k: v / base for k, v in med.items() if k != "box2d"}
        for name in ("emberkeep", "love", "godot"):
            if name in med:
                add(ratio_goal(f"swarm, N = {n}, ms a frame ({name})", med[name], base, "bare Box2D", "{:.4f}",
                               1.05 if name == "emberkeep" else None))


def check_same_libraries(a, b):
    """The floor needs what the game needs: the same list of needed libraries, or its
    start is not the game's floor."""
    def needed(path):
        out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
        return sorted(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out))
    if needed(a) != needed(b):
        raise RuntimeError(f"{b} needs {needed(b)}, but {a} needs {needed(a)}: it is not the start's floor")


def measure_startup(add, rounds, work, peers):
    game = os.path.join(BIN, "emberkeep")
    floor = os.path.join(BIN, "startup_floor")
    check_same_libraries(game, floor)
    settings = os.path.join(work, "startup.json")
    variants = {
        "emberkeep": wall_ms([game, "--headless", "--frames", "0", "--mute", "--settings", settings]),
        "floor": wall_ms([floor]),
        "box2d": wall_ms([os.path.join(BIN, "swarm_box2d"), "0", "0"]),
    }
    if peers:
        variants["love"] = wall_ms(["love", os.path.join(HERE, "peers", "love", "swarm"), "0", "0"])
    med = interleaved(variants, max(rounds, 9))
    add(ratio_goal("start-up, headless, no frame, ms (whole process)", med["emberkeep"], med["floor"],
                   "a program needing the same libraries", "{:.1f}", 1.3))
    g = ratio_goal("start-up beside bare Box2D", med["emberkeep"], med["box2d"], "bare Box2D", "{:.1f}")
    if "love" in med:
        g.beside += f"; LOVE {med['love']:.1f}"
    add(g)


def first_frame_ms(cmd, env, key):
    def once():
        t0 = time.monotonic_ns()
        _, _, out = run_measured(cmd, env)
        m = re.search(key + r"=(\d+)", out)
        if not m:
            raise RuntimeError(f"{' '.join(cmd)}: no {key} in {out!r}")
        return (int(m.group(1)) - t0) / 1e6
    return once


def free_display():
    for n in range(47, 99):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return f":{n}"
    raise RuntimeError("no free X display number between :47 and :98")


def measure_first_frame(add, rounds, work):
    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        env = dict(os.environ, DISPLAY=display)
        env.pop("SDL_VIDEODRIVER", None)
        env.pop("SDL_AUDIODRIVER", None)
        settings = os.path.join(work, "window.json")
        variants = {
            "emberkeep": first_frame_ms([os.path.join(BIN, "emberkeep"), "--frames", "1", "--settings", settings, "--timings",
                                         "--no-watch"], env, "first_frame_ns"),
            "sdl": first_frame_ms([os.path.join(BIN, "first_frame_sdl")], env, "first_frame_ns"),
        }
        med = interleaved(variants, max(rounds, 7))
    finally:
        xvfb.terminate()
        xvfb.wait()
    add(ratio_goal("first window frame under Xvfb, ms from exec", med["emberkeep"], med["sdl"], "bare SDL window",
                   "{:.1f}", 1.3))


def measure_routines(add, rounds):
    def once():
        _, _, out = run_measured([os.path.join(BIN, "core_bench"), "--benchmark_format=json",
                                  "--benchmark_filter=BM_(WaitingRoutines|IdleBehaviours|WakingRoutines|FrameTimers)/10000$"])
        return {b["name"].split("/")[0]: b["cpu_time"] for b in json.loads(out)["benchmarks"]}
    # Each run measures its four in turn, one after the other: the rounds interleave them.
    runs = [once() for _ in range(rounds)]
    med = {k: statistics.median(r[k] for r in runs) for k in runs[0]}
    add(ratio_goal("10,000 routines waiting, a frame, µs", med["BM_WaitingRoutines"] / 1000,
                   med["BM_IdleBehaviours"] / 1000, "the same 10,000 behaviours, idle", "{:.1f}", 1.1))
    add(ratio_goal("10,000 routines waking every frame, a frame, µs", med["BM_WakingRoutines"] / 1000,
                   med["BM_FrameTimers"] / 1000, "10,000 on_frame timers", "{:.1f}", 2.0))


def measure_busy_frame(add, rounds):
    def once():
        _, _, out = run_measured([os.path.join(BIN, "busy_frame")])
        m = re.search(r"engine_ms=([\d.]+) sdl_ms=([\d.]+)", out)
        return float(m.group(1)), float(m.group(2))
    results = [once() for _ in range(rounds)]
    engine = statistics.median(r[0] for r in results)
    bare = statistics.median(r[1] for r in results)
    add(ratio_goal("a busy wave frame, the clock going, drawn at 1280 x 720 in software, ms", engine, bare,
                   "bare SDL, the same copies", "{:.2f}", 1.5))


def measure_game(add, rounds, work):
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
    add(Goal("the whole game by the code player, real-time factor", f"{factor:,.0f}x", "", factor, f"{factor:,.0f}x",
             ">=", 7000, ">= 7,000x"))
    add(Goal("the whole game, peak memory, MiB", f"{peak:.1f}", "", peak, f"{peak:.1f}", "<=", 30, "<= 30"))


def measure_heap(add, work):
    _, _, out = run_measured([os.path.join(BIN, "heap_game"), "--headless", "--autoplay", "--seed", "5", "--mute",
                              "--settings", os.path.join(work, "heap.json")])
    m = re.search(r"heap frames=(\d+) frame=(\d+) player=(\d+) making=(\d+) per_frame=([\d.]+)", out)
    if not m:
        raise RuntimeError(f"heap_game: no heap line in {out!r}")
    frames, frame, player, making = (int(m.group(i)) for i in range(1, 5))
    per = float(m.group(5))
    add(Goal("the whole game, allocations a frame outside loads and copies", f"{per:.3f}",
             f"{frame} by the frames and {player} by the code player in {frames:,} frames; {making:,} in loads and copies",
             per, f"{per:.3f}", "<=", 1, "<= 1"))


def measure_web(add, rounds):
    def once():
        out = subprocess.run(["node", os.path.join(HERE, "web_first_frame.mjs")], capture_output=True, text=True,
                             check=True, cwd=ROOT).stdout
        first = re.search(r"^first visit\s+first frame ([\d.]+) s", out, re.M)
        repeat = re.search(r"^repeat visit \(the worker's cache\)\s+first frame ([\d.]+) s", out, re.M)
        if not first or not repeat:
            raise RuntimeError(f"web_first_frame.mjs: no first and repeat visit in {out!r}")
        return float(first.group(1)), float(repeat.group(1))
    results = [once() for _ in range(rounds)]
    first = statistics.median(r[0] for r in results)
    repeat = statistics.median(r[1] for r in results)
    sent = site_bytes()
    add(Goal("the page's first frame, first visit, s (4x CPU, 1.6 Mbit/s, 150 ms)", f"{first:.2f}",
             f"{sent / 1000:.0f} kB sent", first, f"{first:.2f}", "<=", 3, "<= 3"))
    add(Goal("the page's first frame, repeat visit, s (from the worker's cache)", f"{repeat:.2f}", "", repeat,
             f"{repeat:.2f}", "<=", 0.4, "<= 0.4"))


def measure_web_builds(add, rounds):
    """The browser build for size (-Os) beside the shipped one (-O3): what a first visit
    downloads, and a frame of the wave level in the page at 4x CPU (bench/web_frame.mjs)."""
    def frame_ms(site):
        def once():
            out = subprocess.run(["node", os.path.join(HERE, "web_frame.mjs")], capture_output=True, text=True,
                                 check=True, cwd=ROOT, env=dict(os.environ, EK_WEB_DIR=site)).stdout
            m = re.search(r"web frame_ms=([\d.]+)", out)
            if not m:
                raise RuntimeError(f"web_frame.mjs: no frame in {out!r}")
            return float(m.group(1))
        return once
    med = interleaved({"O3": frame_ms(SITE), "Os": frame_ms(SIZE_SITE)}, rounds)
    add(ratio_goal("the browser build for size (-Os), kB sent on a first visit", site_bytes(SIZE_SITE) / 1000,
                   site_bytes(SITE) / 1000, "-O3, shipped", "{:.0f}"))
    add(ratio_goal("the browser build for size (-Os), a frame in the page at 4x CPU, ms", med["Os"], med["O3"],
                   "-O3, shipped", "{:.4f}"))


def install_browser_driver():
    """The pinned playwright-core the browser measures drive Chromium with, as the smoke
    test installs it (a fresh clone has none)."""
    tests_web = os.path.join(ROOT, "tests", "web")
    have = os.path.join(tests_web, "node_modules", ".package-lock.json")
    lock = os.path.join(tests_web, "package-lock.json")
    if not os.path.exists(have) or os.path.getmtime(lock) > os.path.getmtime(have):
        sh(["npm", "ci", "--no-audit", "--no-fund", "--loglevel=error"], cwd=tests_web)


def site_bytes(site=SITE):
    """What a first visit downloads: each file as the server sends it (its Brotli copy
    where there is one)."""
    total = 0
    names = set(os.listdir(site))
    for name in names:
        if name.endswith((".br", ".gz")) or name == "sw.js" or name.endswith(".png") or name.endswith(".webmanifest"):
            continue
        total += os.path.getsize(os.path.join(site, name + ".br" if name + ".br" in names else name))
    return total


# --- the charts ---

def with_matplotlib(draw, data, path):
    """Draws with Debian's matplotlib, in Debian's python when this one has none."""
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        if sys.executable != DEBIAN_PYTHON:
            src = path + ".json"
            with open(src, "w") as f:
                json.dump(data, f)
            sh([DEBIAN_PYTHON, os.path.abspath(__file__), "--chart", draw.__name__, "--chart-data", src, "--chart-out", path])
            os.remove(src)
            return
        raise
    draw(data, path)


def draw_swarm(chart, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    ns = sorted(int(n) for n in chart)
    names = [k for k in ("emberkeep", "love", "godot") if all(k in chart[str(n) if str(n) in chart else n] for n in ns)]
    fig, ax = plt.subplots(figsize=(8, 4.5))
    width = 0.8 / max(1, len(names))
    for i, name in enumerate(names):
        xs = [j + (i - (len(names) - 1) / 2) * width for j in range(len(ns))]
        ys = [(chart[n] if n in chart else chart[str(n)])[name] for n in ns]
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


def draw_goals(goals, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    names = [g["what"] for g in goals]
    fig, ax = plt.subplots(figsize=(9, 0.45 * len(names) + 1.5))
    ys = range(len(names))
    for k, (key, label) in enumerate((("quiet", "the machine as it is"), ("busy", "every core busy"))):
        xs = [g.get(key) or 0 for g in goals]
        ax.barh([y + (k - 0.5) * 0.38 for y in ys], xs, 0.38, label=label)
    ax.axvline(1, color="black", linewidth=1)
    ax.set_yticks(list(ys), [n if len(n) < 60 else n[:57] + "..." for n in names], fontsize=7)
    ax.invert_yaxis()
    ax.set_xlabel("measured against the goal (1: at the goal, less: met)")
    ax.set_title("Every goal, as far as it is met")
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(path, dpi=90)


def write_doc(doc, table, machine, rounds, swarm_chart):
    base = os.path.splitext(os.path.basename(doc))[0]
    goals = [{"what": what, "quiet": q.margin() if q and q.op else None, "busy": b.margin() if b and b.op else None}
             for what, q, b in table.rows() if (q or b).op]
    text = f"""# Performance

Measured by `python3 bench/run.py` on {machine}, {time.strftime('%Y-%m-%d')}: every pair run
interleaved, {rounds} rounds, medians, and their ratios in one run of the machine; then the
same again with every core busy beside the measured programs (a spinning process a core).
Absolute figures move from machine to machine and from minute to minute; the ratios are
what to compare. The peers are Debian's LOVE 11 and Godot 3 running the same workload
(`bench/peers/`, `bench/SWARM.md`).

{table.markdown()}

![Every goal, as far as it is met]({base}_goals.png)

![The swarm against bare Box2D]({base}_swarm.png)

{STARTUP_FLOOR}
"""
    with open(doc, "w") as f:
        f.write(text)
    folder = os.path.dirname(doc)
    if swarm_chart:
        with_matplotlib(draw_swarm, swarm_chart, os.path.join(folder, base + "_swarm.png"))
    with_matplotlib(draw_goals, goals, os.path.join(folder, base + "_goals.png"))


STARTUP_FLOOR = """## What a start costs

The game's start (headless, no frame) is measured beside `startup_floor`, a program that
needs the same libraries (the same list of needed libraries, which the run checks) and
does nothing. Most of either is the dynamic loader bringing in Debian's SDL and the ~50
libraries it needs in turn (X11, Wayland, PulseAudio, D-Bus, libsystemd...) and the
kernel mapping them, which is why bare Box2D, with five, starts several times faster:
that part is the floor, not the game. What the game adds on top of it, 2 to 3 ms on
this machine, is its own start: reading the art (`--timings` says "the art", about
1.4 ms: 109 kB of JSON parsed and its frames placed), the first scene (0.4 ms), the
sounds' table, the settings, the build order and the layers; describing its ~60 types;
the page faults of a 4 MB program and of the allocations the start makes; and tearing
it all down at the exit.

## The goals not met yet

As measured when this was written (January 2027, a busy 15-core machine):
- The whole game by the code player, about 5,900 times real time against 7,000: of its
  time Box2D's own steps are about a fifth, the code player's looking about an eighth,
  the boss level's sky (3.4 million draws of the game's random stream, which the game
  after it must find where it would be) about a sixteenth, and the process's start and
  exit (the floor above, the art, the dumps) about a quarter. Every core busy beside it,
  the scheduler gives it about half a core: half the factor.
- The start beside its floor, about 1.45x against 1.3x: the art is the most of it.
- The swarm at N = 200 and 1000, 1.05-1.06x against 1.05x (and more with every core
  busy): both sides now step Box2D without its profile clock (`bench/SWARM.md`), which
  made the bare side faster, so what the engine adds for each enemy (its object, body
  and behaviour, reached through Refs) shows more.
- The page's first frame, 4 s on a first visit against 3 s: it downloads about 630 kB,
  of which 566 kB is the WebAssembly (2.1 MB of code before compression), 2.8 s on
  1.6 Mbit/s alone. A repeat visit, 0.55-0.7 s against 0.4 s: about a third of a
  second passes before the game's code runs (the page, its worker, the script, the
  instantiation), and about an eighth goes to compiling functions of the WebAssembly as
  they are first called, at 4x CPU; the start's steps and the first frame take the rest.

## The browser build: -O3, not -Os

Built for size (`EK_WEB_SIZE=1 scripts/build_web.sh`, into build/web-os/), the game
sends about an eighth less, which a first visit on 1.6 Mbit/s fetches about 0.4 s
sooner; but each frame in the page costs more than half as much again. The shipped
build stays -O3: a phone pays for the download once and for the frames all the time.
The two rows "the browser build for size" hold the pair, measured side by side when
build/web-os/site/ is there."""


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--quick", action="store_true", help="3 rounds, Godot once at each N")
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--no-peers", action="store_true", help="leave LOVE and Godot out")
    ap.add_argument("--no-web", action="store_true", help="leave the browser out")
    ap.add_argument("--doc", default=os.path.join(ROOT, "docs", "performance.md"))
    ap.add_argument("--chart", help=argparse.SUPPRESS)
    ap.add_argument("--chart-data", help=argparse.SUPPRESS)
    ap.add_argument("--chart-out", help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.chart:
        with open(args.chart_data) as f:
            {"draw_swarm": draw_swarm, "draw_goals": draw_goals}[args.chart](json.load(f), args.chart_out)
        return 0
    rounds = 3 if args.quick else args.rounds
    peers = not args.no_peers
    sh(["bash", os.path.join(ROOT, "scripts", "apt_install.sh"), "bench", "xvfb", "xauth", "python3-matplotlib"] +
       (["love", "godot3-server"] if peers else []))
    if not args.no_build:
        sh(["cmake", "--preset", "release"], cwd=ROOT, stdout=subprocess.DEVNULL)
        sh(["cmake", "--build", "--preset", "release"], cwd=ROOT)
    web = not args.no_web and os.path.isdir(SITE)
    if not args.no_web and not web:
        print(f"bench: no {os.path.relpath(SITE, ROOT)} (./play-web.sh --build-only): the browser is left out", flush=True)
    if web:
        install_browser_driver()
    work = tempfile.mkdtemp(prefix="emberkeep-bench-")
    os.environ["SDL_VIDEODRIVER"] = "dummy"  # headless runs; the window measure sets its own
    os.environ["SDL_AUDIODRIVER"] = "dummy"
    table, swarm_chart = Table(), {}
    try:
        for pass_name in ("as it is", "every core busy"):
            busy = pass_name == "every core busy"
            add = lambda g, p=pass_name: table.add(p, g)  # noqa: E731
            with BusyCores() if busy else _Nothing():
                measure_swarm(add, rounds, args.quick, peers and not busy, None if busy else swarm_chart)
                measure_startup(add, rounds, work, peers and not busy)
                measure_first_frame(add, rounds, work)
                measure_routines(add, rounds)
                measure_busy_frame(add, rounds)
                measure_game(add, rounds, work)
                if not busy:
                    measure_heap(add, work)
                if web:
                    measure_web(add, max(1, rounds // 2))
                if web and not busy and os.path.isdir(SIZE_SITE):
                    measure_web_builds(add, rounds)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    cpu = subprocess.run(["sh", "-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"], capture_output=True,
                         text=True).stdout.strip()
    machine = f"{os.cpu_count()} cores ({cpu or 'unknown CPU'})"
    print()
    print(table.markdown())
    os.makedirs(os.path.dirname(args.doc), exist_ok=True)
    write_doc(args.doc, table, machine, rounds, swarm_chart)
    print(f"bench: the table and the charts are in {args.doc}")
    return 0


class _Nothing:
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        return False


if __name__ == "__main__":
    sys.exit(main())
