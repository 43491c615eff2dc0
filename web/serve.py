#!/usr/bin/env python3
"""Serves the built page of VEL52 (a directory) on the loopback address until
Ctrl-C or SIGTERM: serve.py DIR [--port N] [--bind ADDRESS]. Files are sent with
the types the page needs (application/wasm), compressed when the browser asks."""
import argparse
import gzip
import http.server
import os
import signal
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript', '.data': 'application/octet-stream'}
    compressed = {}  # path -> (mtime, gzip bytes)

    def log_message(self, *args):
        pass  # a quiet server: the page has a console of its own

    def end_headers(self):
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def do_GET(self):
        path = self.translate_path(self.path)
        if 'gzip' not in self.headers.get('Accept-Encoding', '') or not os.path.isfile(path):
            return super().do_GET()
        mtime = os.path.getmtime(path)
        cached = self.compressed.get(path)
        if not cached or cached[0] != mtime:
            with open(path, 'rb') as f:
                cached = (mtime, gzip.compress(f.read(), 9))
            self.compressed[path] = cached
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(len(cached[1])))
        self.end_headers()
        self.wfile.write(cached[1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('directory')
    parser.add_argument('--port', type=int, default=8052)
    parser.add_argument('--bind', default='127.0.0.1')
    options = parser.parse_args()
    os.chdir(options.directory)
    server = http.server.ThreadingHTTPServer((options.bind, options.port), PageHandler)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print(f'VEL52 is served on http://{options.bind}:{server.server_address[1]}/ (Ctrl-C ends)', flush=True)
    try:
        server.serve_forever()
    except (KeyboardInterrupt, SystemExit):
        pass
    finally:
        server.server_close()


if __name__ == '__main__':
    main()
