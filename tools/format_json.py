#!/usr/bin/env python3
"""Rewrites JSON data files in the project's layout: a value that fits in the line width
stays on one line, a longer one opens with one entry a line.

    python3 tools/format_json.py data/templates/Hud.json [...]
"""
import json
import sys

WIDTH = 110


def fmt(v, indent=0):
    flat = json.dumps(v, ensure_ascii=False)
    if len(flat) + indent <= WIDTH or not isinstance(v, (dict, list)) or not v:
        return flat
    pad = " " * (indent + 2)
    if isinstance(v, dict):
        items = [pad + json.dumps(k, ensure_ascii=False) + ": " + fmt(x, indent + 2) for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + fmt(x, indent + 2) for x in v]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


for path in sys.argv[1:]:
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    with open(path, "w", encoding="utf-8") as f:
        f.write(fmt(data) + "\n")
