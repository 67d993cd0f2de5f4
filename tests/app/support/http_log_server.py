#!/usr/bin/python3
"""A loopback HTTP server for tests: serves the files under ROOT by their paths (the query left out),
404 for anything else, and appends each request's path and User-Agent, tab-separated, to LOG.
A path with no file of its own but a file of its name plus ".302" is redirected (302) to the address
that file holds. A file with a sibling of its name plus ".type" is sent with that file's text as its
Content-Type. Prints its port on the first line of standard output.

  http_log_server.py ROOT LOG
"""
import http.server
import os
import sys
import urllib.parse

root, log = sys.argv[1], sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log, "a") as f:
            f.write("%s\t%s\n" % (self.path, self.headers.get("User-Agent", "")))
        local = os.path.join(root, urllib.parse.unquote(urllib.parse.urlsplit(self.path).path).lstrip("/"))
        inside = os.path.realpath(local).startswith(os.path.realpath(root))
        if inside and not os.path.isfile(local) and os.path.isfile(local + ".302"):
            self.send_response(302)
            self.send_header("Location", open(local + ".302").read().strip())
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if not inside or not os.path.isfile(local):
            self.send_response(404)
            self.end_headers()
            return
        body = open(local, "rb").read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        if os.path.isfile(local + ".type"):
            self.send_header("Content-Type", open(local + ".type").read().strip())
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
