#!/usr/bin/env python3
"""Serves the browser build (build-web/) for ./play --web: on 127.0.0.1 by default, at the
port asked for or the next free one, and prints where to open it. With --host 0.0.0.0 a
phone on the same network can open it at this machine's address (over plain http a phone
browser treats it as an insecure origin: the game plays, but offline play and installing
to the home screen need loopback or https)."""
import argparse
import functools
import http.server
import socket
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream",
                      ".webmanifest": "application/manifest+json", ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        pass


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("folder")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=8080)
    a = ap.parse_args()
    handler = functools.partial(Handler, directory=a.folder)
    server = None
    for port in range(a.port, a.port + 20):
        try:
            server = http.server.ThreadingHTTPServer((a.host, port), handler)
            break
        except OSError:
            if a.port == 0:
                raise
    if server is None:
        sys.exit(f"play --web: no free port from {a.port} to {a.port + 19} on {a.host}")
    port = server.server_address[1]
    print(f"doorgunner for the browser: http://127.0.0.1:{port}/", flush=True)
    if a.host in ("0.0.0.0", "::"):
        try:
            addrs = {ai[4][0] for ai in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET)}
        except OSError:
            addrs = set()
        addrs = sorted(x for x in addrs if not x.startswith("127.")) or ["<this machine's address>"]
        for addr in addrs:
            print(f"On a phone on the same network: http://{addr}:{port}/", flush=True)
    else:
        print("To play on a phone on the same network: ./play --web --host 0.0.0.0", flush=True)
    print("Ctrl-C stops the server.", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
