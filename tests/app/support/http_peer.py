#!/usr/bin/env python3
"""A loopback HTTP/1.1 peer for the HTTP client's tests.

Prints its port on the first line of standard output, then serves until standard input closes.
Routes:
  /bytes/N            N bytes of body with Content-Length; ?length=none ends the body by closing
  /slow/MS            waits MS milliseconds, then answers "ok"
  /stall              never answers
  /status/N           answers with status N and the body "status N"
  /redirect/N         N redirects (302), then "ok"
  /to?url=U           one redirect to U
  /echo               answers "ok" (the request is logged like every other)
  /together/N/...     holds each request until N such requests have arrived (at most a minute), then
                      answers ?body= (default "ok") with Content-Type ?type= (default text/css)
  /text               answers ?body= with Content-Type ?type=
  /feed/NAME/...      the release feed NAME of FEEDS (any file name under it); 404 for another NAME
  /_log               JSON: the logged requests (method, path, headers in order, body) and the peak of
                      requests in flight; /_reset clears both. Neither is logged.
"""
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

FEEDS = {
    "two": (b'<?xml version="1.0"?><rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">'
            b'<channel><item><sparkle:shortVersionString>\n  0.1.13 \n</sparkle:shortVersionString></item>'
            b'<item><sparkle:shortVersionString>0.9</sparkle:shortVersionString></item></channel></rss>'),
    "same": b"<item><sparkle:shortVersionString>0.1.12</sparkle:shortVersionString></item>",
    "none": b"<rss><channel><item><title>0.2</title></item></channel></rss>",
}

lock = threading.Lock()
log = []
state = {"in_flight": 0, "peak": 0}
# Requests that arrived at each /together/N, and the condition they wait on.
together = {}
arrived = threading.Condition(lock)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        parts = urlsplit(self.path)
        path, query = parts.path, parse_qs(parts.query)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if path == "/_log":
            with lock:
                payload = json.dumps({"requests": log, "peak": state["peak"]}).encode()
            return self.answer(200, payload, [("Content-Type", "application/json")])
        if path == "/_reset":
            with lock:
                log.clear()
                state["peak"] = 0
                together.clear()
            return self.answer(200, b"ok")
        with lock:
            log.append({"method": self.command, "path": self.path,
                        "headers": [[k, v] for k, v in self.headers.items()],
                        "body": body.decode("latin-1")})
            state["in_flight"] += 1
            state["peak"] = max(state["peak"], state["in_flight"])
        try:
            self.route(path, query)
        finally:
            with lock:
                state["in_flight"] -= 1

    def route(self, path, query):
        segments = path.strip("/").split("/")
        head = segments[0]
        if head == "bytes":
            count = int(segments[1])
            chunk = b"x" * min(count, 1 << 20)
            self.send_response(200)
            if query.get("length") == ["none"]:
                self.send_header("Connection", "close")
                self.close_connection = True
            else:
                self.send_header("Content-Length", str(count))
            self.end_headers()
            left = count
            while left > 0:
                piece = chunk[:min(left, len(chunk))]
                self.wfile.write(piece)
                left -= len(piece)
        elif head == "slow":
            time.sleep(int(segments[1]) / 1000)
            self.answer(200, b"ok")
        elif head == "together":
            count = int(segments[1])
            with arrived:
                together[count] = together.get(count, 0) + 1
                arrived.notify_all()
                arrived.wait_for(lambda: together[count] >= count, timeout=60)
            self.answer(200, query.get("body", ["ok"])[0].encode(),
                        [("Content-Type", query.get("type", ["text/css"])[0])])
        elif head == "text":
            self.answer(200, query.get("body", [""])[0].encode(),
                        [("Content-Type", query.get("type", ["text/plain"])[0])])
        elif head == "stall":
            time.sleep(3600)
        elif head == "status":
            code = int(segments[1])
            self.answer(code, b"" if code in (204, 304) else b"status %d" % code)
        elif head == "redirect":
            left = int(segments[1])
            if left == 0:
                self.answer(200, b"ok")
            else:
                self.answer(302, b"", [("Location", "/redirect/%d" % (left - 1))])
        elif head == "feed":
            feed = FEEDS.get(segments[1])
            self.answer(200 if feed is not None else 404, feed or b"not found")
        elif head == "to":
            self.answer(302, b"", [("Location", query["url"][0])])
        else:
            self.answer(200, b"ok")

    do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = handle_any


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
