#!/usr/bin/env python3
"""Stages what a browser downloads into the served folder.

    python3 web/stage.py BUILD_DIR ICON_DIR SITE_DIR

The game's files and the icons get their content's hash in their names
(game.1a2b3c4d5e.wasm), so that a browser may keep them for good; the page, the manifest
and the service worker keep their names, name the hashed files and are asked for anew
each time. The page is told each game file's size (its loading bar counts the bytes in
against it) and its build's version; the worker is told the build's files and that
version, made of all their hashes, so a new build is a new worker that caches the new set
whole. Every file but the PNGs also gets a gzip and, where Debian's brotli is installed,
a brotli copy beside it for the server to send. The site folder ends up holding exactly
these files; one that has not changed keeps its time.
"""
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
GAME = ['game.js', 'game.wasm', 'game.data']
ICONS = ['icon-192.png', 'icon-512.png', 'icon-maskable-512.png', 'apple-touch-icon.png']


def digest(data):
    return hashlib.sha256(data).hexdigest()[:10]


def hashed(name, data):
    stem, ext = os.path.splitext(name)
    return f'{stem}.{digest(data)}{ext}'


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def relink(text, names):
    """Puts the hashed names where the page or the manifest names a file, in quotes."""
    for plain, new in names.items():
        for q in '"\'':
            text = text.replace(q + plain + q, q + new + q)
    return text


def fill(text, line, filled, name):
    """Puts what the staging step knows where a file's line waits for it."""
    if line not in text:
        sys.exit(f'stage: {name} has no "{line}" line to fill in')
    return text.replace(line, filled, 1)


def brotli(data):
    if not shutil.which('brotli'):
        return None
    return subprocess.run(['brotli', '-c', '-q', '11', '-'], input=data, capture_output=True, check=True).stdout


def stage(build, icons, site):
    files = {}  # served name -> bytes
    names = {}
    for name, folder in [(n, build) for n in GAME] + [(n, icons) for n in ICONS]:
        data = read(os.path.join(folder, name))
        names[name] = hashed(name, data)
        files[names[name]] = data
    page = relink(read(os.path.join(build, 'index.html')).decode(), names)
    # The page's loading bar counts each game file's part of its whole size.
    sizes = {names[n]: len(files[names[n]]) for n in GAME}
    files['index.html'] = fill(page, 'const SIZES = null;', 'const SIZES = ' + json.dumps(sizes) + ';', 'web/index.html').encode()
    manifest = json.loads(read(os.path.join(HERE, 'manifest.webmanifest')))
    for icon in manifest['icons']:
        icon['src'] = names[icon['src']]
    files['manifest.webmanifest'] = (json.dumps(manifest, indent=2) + '\n').encode()
    cached = sorted(files)
    # Made of every file as it is before the page is told the version, so that the page
    # can hold it: any change to any file, the page's too, is a new version.
    version = digest(''.join(f'{n} {digest(files[n])}\n' for n in cached).encode())
    files['index.html'] = fill(files['index.html'].decode(), 'const VERSION = null;',
                               f'const VERSION = {json.dumps(version)};', 'web/index.html').encode()
    worker = read(os.path.join(HERE, 'sw.js')).decode()
    build_line = 'const BUILD = ' + json.dumps({'version': version, 'files': cached}) + ';'
    files['sw.js'] = fill(worker, 'const BUILD = null;', build_line, 'web/sw.js').encode()

    for name in list(files):
        if name.endswith('.png'):
            continue  # already compressed
        data = files[name]
        files[name + '.gz'] = gzip.compress(data, 9, mtime=0)
        br = brotli(data)
        if br is not None:
            files[name + '.br'] = br

    os.makedirs(site, exist_ok=True)
    for present in os.listdir(site):
        if present not in files:
            path = os.path.join(site, present)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    for name, data in files.items():
        path = os.path.join(site, name)
        if os.path.isfile(path) and read(path) == data:
            continue
        with open(path + '.tmp', 'wb') as f:
            f.write(data)
        os.replace(path + '.tmp', path)
    return version


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit('usage: stage.py BUILD_DIR ICON_DIR SITE_DIR')
    print(f'web: staged {sys.argv[3]}, build {stage(*sys.argv[1:])}', file=sys.stderr)
