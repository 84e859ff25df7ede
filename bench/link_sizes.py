#!/usr/bin/env python3
"""How long the link of a whole game is (the run in the address's fragment).

    python3 bench/link_sizes.py [--seeds N] [--bin build/release/emberkeep]

The code player plays N seeds (6 by default) at each skill, headless, from the main menu
with --share, and the length of each link is noted, beside whether the game was won. Then
each game of a person's hands (regular: a person's pace; novice: a first-time player on a
phone) is put as a window would record it, and
its link measured again: every frame with a frame time of its own (a 60, 120 or 144 Hz
screen's, each frame begun half a millisecond or so off its refresh, as
src/engine/app/frame_clock.cpp keeps them: whole refreshes of the screen, the rest
carried), and each press of a finger rolling on the glass (two moves of a pixel or two before
it lifts, which a shared run leaves out: nothing in the game reads them). Those links are packed by tools/run_link.cpp (build/.../run_link) without
playing them: with other frame times the game would go otherwise, but a link's size is what
is measured. Nothing here passes or fails anything.
"""
import argparse
import json
import os
import random
import statistics
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


SKILLS = ("expert", "regular", "novice")


def play(binary, args, env):
    out = subprocess.run([binary, "--headless", "--mute", "--share"] + args, capture_output=True, text=True, env=env,
                         check=True)
    return out.stdout.strip().splitlines()[-1]


class FrameClock:
    """src/engine/app/frame_clock.cpp, step for step."""
    steps = 2880

    def __init__(self):
        self.recent, self.period, self.carry = [], 0.0, 0.0

    def take(self, real):
        real = min(max(real, 0.0), 1.0)
        self.recent = (self.recent + [real])[-15:]
        if len(self.recent) == 15:
            median = max(1 / 1000, sorted(self.recent)[7])
            if self.period == 0 or abs(median - self.period) > 0.1 * self.period:
                self.period = max(1.0, round(median * self.steps)) / self.steps
        owed = real + self.carry
        unit = self.period if self.period > 0 else 1 / self.steps
        n = round(owed / unit)
        k = round(max(0, n) * unit * self.steps) if n >= 1 or real <= 0 else max(1, round(owed * self.steps))
        self.carry = owed - k / self.steps
        return k / self.steps


def as_in_a_window(recording, rate, seed):
    """The recording as a window at `rate` frames a second would have kept it."""
    rnd = random.Random(seed)
    lines = open(recording).read().splitlines()
    head, frames, last = json.loads(lines[0]), {}, 0
    for line in lines[1:]:
        j = json.loads(line)
        if "last_frame" in j:
            last = j["last_frame"]
        else:
            frames[j["frame"]] = j
    out = [json.dumps(head)]
    clock = FrameClock()
    began = 0.0
    for f in range(1, last + 1):
        now = f / rate + rnd.gauss(0, 0.0005)  # a frame begins near its refresh
        dt = clock.take(now - began)
        began = now
        j = frames.get(f, {"frame": f, "events": []})
        events = []
        for e in j["events"]:
            events.append(e)
            if e["type"] == "down":  # a finger rolls a little before it lifts
                for _ in range(2):
                    events.append({"type": "move", "id": e["id"], "x": e["x"] + rnd.randint(-2, 2),
                                   "y": e["y"] + rnd.randint(-2, 2)})
        j["events"] = events
        j["dt"] = dt
        out.append(json.dumps(j))
    out.append(json.dumps({"last_frame": last}))
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seeds", type=int, default=6)
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "release", "emberkeep"))
    opts = ap.parse_args()
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    tmp = tempfile.mkdtemp(prefix="emberkeep-links-")
    rows = []
    for skill in SKILLS:
        for seed in range(1, opts.seeds + 1):
            rec = os.path.join(tmp, f"{skill}-{seed}.jsonl")
            state = os.path.join(tmp, "state.json")
            link = play(opts.bin, ["--autoplay-skill", skill, "--seed", str(seed), "--settings",
                                   os.path.join(tmp, f"{skill}-{seed}.settings.json"), "--record", rec,
                                   "--dump-state", state], env)
            end = json.load(open(state))
            won = any(o["name"] == "WinMenu" and o["active"] for o in end["objects"])
            sizes = {"headless": len(link)}
            if skill != "expert":
                for rate in (60, 120, 144):
                    window = os.path.join(tmp, f"{skill}-{seed}-{rate}.jsonl")
                    open(window, "w").write(as_in_a_window(rec, rate, seed))
                    packer = os.path.join(os.path.dirname(opts.bin), "run_link")
                    out = subprocess.run([packer, window], capture_output=True, text=True, check=True)
                    sizes[f"{rate} Hz"] = len(out.stdout.strip())
            rows.append((skill, seed, won, end["frame"], sizes))
    print(f"{'skill':8} {'seed':>4} {'won':>4} {'frames':>7}  link characters")
    for skill, seed, won, frames, sizes in rows:
        print(f"{skill:8} {seed:>4} {'yes' if won else 'no':>4} {frames:>7}  " +
              "  ".join(f"{k} {v}" for k, v in sizes.items()))
    for skill in SKILLS:
        won = [r[4] for r in rows if r[0] == skill and r[2]]
        for k in (won[0].keys() if won else []):
            v = [s[k] for s in won]
            print(f"{skill} won, {k}: median {statistics.median(v):.0f}, most {max(v)} characters")


if __name__ == "__main__":
    main()
