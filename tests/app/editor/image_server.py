#!/usr/bin/env python3
"""A loopback image server for the editor's image-job tests.

Prints its port on the first line of standard output, then serves until standard input closes.
  /W/H/NAME.png   a W x H grey PNG, after DELAY milliseconds (the first argument, default 500)
  anything else   404 after the same delay
  /_log           JSON {"paths": [...], "peak": N}: every image request in order and the most in flight
"""
import json
import struct
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

delay = (int(sys.argv[1]) if len(sys.argv) > 1 else 500) / 1000.0
lock = threading.Lock()
state = {"paths": [], "in_flight": 0, "peak": 0}


def png(width, height):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + b"\x80" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        if self.path == "/_log":
            with lock:
                body = json.dumps({"paths": state["paths"], "peak": state["peak"]}).encode()
            return self.answer(200, body)
        with lock:
            state["paths"].append(self.path)
            state["in_flight"] += 1
            state["peak"] = max(state["peak"], state["in_flight"])
        time.sleep(delay)
        parts = self.path.strip("/").split("/")
        status, body = 404, b"not found"
        if len(parts) == 3 and parts[2].endswith(".png") and parts[0].isdigit() and parts[1].isdigit():
            status, body = 200, png(int(parts[0]), int(parts[1]))
        with lock:
            state["in_flight"] -= 1
        self.answer(status, body)

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
