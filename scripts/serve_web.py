#!/usr/bin/env python3
"""Serves the browser build's staged folder (build/web/site/).

    python3 scripts/serve_web.py [--bind ADDRESS] [--port PORT] [DIR]

A file with a precompressed copy beside it (.br, .gz, from web/stage.py) is sent as that
copy with its Content-Encoding to a browser that takes it. A name with its content's hash
in it (game.1a2b3c4d5e.wasm) never changes, so a browser may keep it a year; the page, the
manifest and the service worker are asked for again each time. With --port 0 it takes a
free port; either way its first line on stdout names the address it serves.
"""
import argparse
import email.utils
import http.server
import os
import re
import sys

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
}
HASHED = re.compile(r'\.[0-9a-f]{10}\.[a-z]+$')
ENCODINGS = [('br', '.br'), ('gzip', '.gz')]  # the better first


class Handler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        name = os.path.basename(path)
        ext = os.path.splitext(name)[1]
        # Only what was staged is served: never a compressed copy by its own name, nor a listing.
        if ext in ('.br', '.gz', '.tmp') or not os.path.isfile(path):
            self.send_error(404)
            return None
        accepted = {e.split(';')[0].strip() for e in self.headers.get('Accept-Encoding', '').split(',')}
        sent, encoding = path, None
        for enc, suffix in ENCODINGS:
            if enc in accepted and os.path.isfile(path + suffix):
                sent, encoding = path + suffix, enc
                break
        st = os.stat(sent)
        etag = f'"{int(st.st_mtime_ns):x}-{st.st_size:x}{"-" + encoding if encoding else ""}"'
        if self.headers.get('If-None-Match') == etag:
            self.send_response(304)
            self.send_common(name, etag)
            self.end_headers()
            return None
        f = open(sent, 'rb')
        self.send_response(200)
        self.send_header('Content-Type', TYPES.get(ext, 'application/octet-stream'))
        self.send_header('Content-Length', str(st.st_size))
        if encoding:
            self.send_header('Content-Encoding', encoding)
        self.send_header('Last-Modified', email.utils.formatdate(st.st_mtime, usegmt=True))
        self.send_common(name, etag)
        self.end_headers()
        return f

    def send_common(self, name, etag):
        self.send_header('ETag', etag)
        self.send_header('Vary', 'Accept-Encoding')
        immutable = HASHED.search(name)
        self.send_header('Cache-Control', 'public, max-age=31536000, immutable' if immutable else 'no-cache')

    def log_message(self, fmt, *args):
        if not self.server.quiet:
            super().log_message(fmt, *args)


def main():
    ap = argparse.ArgumentParser(description='Serves the staged browser build.')
    ap.add_argument('--bind', default='0.0.0.0')
    ap.add_argument('--port', type=int, default=8080)
    ap.add_argument('--quiet', action='store_true', help='no line for each request')
    ap.add_argument('dir', nargs='?', default=os.path.join(os.path.dirname(__file__), '..', 'build', 'web', 'site'))
    a = ap.parse_args()
    root = os.path.abspath(a.dir)
    handler = lambda *h: Handler(*h, directory=root)  # noqa: E731
    with http.server.ThreadingHTTPServer((a.bind, a.port), handler) as server:
        server.quiet = a.quiet
        print(f'serving {root} at http://{a.bind}:{server.server_address[1]}/', flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == '__main__':
    sys.exit(main())
