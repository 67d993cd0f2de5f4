#!/usr/bin/env python3
"""A stand-in for the Olvik Cloud service, for the account's and the mirror's tests. Python's standard
library only; it shares no code with the program.

fake_cloud.py --port-file F [--log F] [--max-seconds N] [--max-requests N]

Listens on 127.0.0.1 on a port of its own, written to the port file once it listens. Every request is
logged as one JSON line: method, path, the bearer as a token id (the first 12 hex digits of its SHA-256,
never the token), the content type and the body's SHA-256.

  GET  /me            200 with the token's profile; 401 for an unknown or revoked token
  POST /auth/logout   revokes the token; 204
  GET  /auth/login?port=P&challenge=C
                      the browser's sign-in page, signed in at once: a one-time code bound to the
                      challenge, and 302 to http://127.0.0.1:P/callback?code=CODE (or ?error=E when
                      /_admin/sign_in set an error)
  POST /auth/token    {"code", "verifier"}: 200 {"token", "user", "organization"} only for a code not used
                      before whose challenge is the SHA-256 (hex) of the verifier; else 401 {"message"}
  POST /_admin/sign_in {"profile": {...}, "token": T, "error": E}: what the next sign-ins give (not logged)
  POST /_admin/code   {"challenge": C}: answers {"code"}, a code issued for that challenge (not logged)
  POST /_admin/token  {"token": T, "profile": {...}}: a live session (not logged)
  POST /_admin/fault  {"path": P, "status": N, "body": TEXT, "delay": SECONDS, "drop": true, "times": N}:
                      the next request (or N requests) to P answers so (not logged)
"""
import argparse
import hashlib
import json
import secrets
import socket
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit


def token_id(token):
    return hashlib.sha256(token.encode("utf-8")).hexdigest()[:12] if token is not None else None


class State:
    def __init__(self, log_path):
        self.lock = threading.Lock()
        self.tokens = {}
        self.faults = {}
        self.codes = {}  # one-time code -> its challenge; removed once exchanged
        self.sign_in = {"profile": {"user": {"email": "ada@example.com"},
                                    "organization": {"id": "org-1", "name": "Analytical Engines"}}}
        self.log_path = log_path
        self.requests = 0

    def log(self, entry):
        if not self.log_path:
            return
        with self.lock, open(self.log_path, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry) + "\n")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def bearer(self):
        value = self.headers.get("Authorization", "")
        return value[len("Bearer "):] if value.startswith("Bearer ") else None

    def answer(self, status, body=b"", content_type="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self, method):
        state = self.server.state
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        path = self.path.split("?")[0]
        if path.startswith("/_admin/"):
            request = json.loads(body or b"{}")
            with state.lock:
                if path == "/_admin/token":
                    state.tokens[request["token"]] = request.get("profile")
                elif path == "/_admin/fault":
                    state.faults[request["path"]] = request
                elif path == "/_admin/sign_in":
                    state.sign_in = {**state.sign_in, **request}
                elif path == "/_admin/code":
                    code = secrets.token_hex(16)
                    state.codes[code] = request["challenge"]
                    return self.answer(200, json.dumps({"code": code}).encode("utf-8"))
            return self.answer(204)
        token = self.bearer()
        state.log({"method": method, "path": path, "token": token_id(token),
                   "content_type": self.headers.get("Content-Type"),
                   "body_sha256": hashlib.sha256(body).hexdigest(), "body_size": len(body)})
        with state.lock:
            state.requests += 1
            fault = state.faults.get(path)
            if fault:
                fault["times"] = int(fault.get("times", 1)) - 1
                if fault["times"] <= 0:
                    del state.faults[path]
            live = token is not None and token in state.tokens
            profile = state.tokens.get(token) if live else None
        if fault:
            if fault.get("delay"):
                time.sleep(float(fault["delay"]))
            if fault.get("drop"):
                self.connection.shutdown(socket.SHUT_RDWR)
                self.close_connection = True
                return
            if "status" in fault:
                return self.answer(int(fault["status"]), fault.get("body", "").encode("utf-8"))
        if method == "GET" and path == "/me":
            if not live:
                return self.answer(401, b'{"error":"unauthorized"}')
            return self.answer(200, json.dumps(profile).encode("utf-8"))
        if method == "GET" and path == "/auth/login":
            query = parse_qs(urlsplit(self.path).query)
            port, challenge = query.get("port", [""])[0], query.get("challenge", [""])[0]
            with state.lock:
                error = state.sign_in.get("error")
                code = secrets.token_hex(16)
                state.codes[code] = challenge
            back = f"http://127.0.0.1:{port}/callback?" + (f"error={error}" if error else f"code={code}")
            self.send_response(302)
            self.send_header("Location", back)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if method == "POST" and path == "/auth/token":
            try:
                request = json.loads(body)
                code, verifier = request["code"], request["verifier"]
            except (ValueError, KeyError, TypeError):
                return self.answer(400, b'{"message":"Bad request."}')
            with state.lock:
                challenge = state.codes.get(code)
                good = challenge is not None and hashlib.sha256(verifier.encode("utf-8")).hexdigest() == challenge
                if challenge is not None:
                    del state.codes[code]  # one use, right or wrong
                if good:
                    token = state.sign_in.get("token") or "tok-" + secrets.token_hex(16)
                    profile = state.sign_in["profile"]
                    state.tokens[token] = profile
            if not good:
                return self.answer(401, b'{"message":"This sign-in has expired or belongs to another attempt."}')
            return self.answer(200, json.dumps({"token": token, **profile}).encode("utf-8"))
        if method == "POST" and path == "/auth/logout":
            with state.lock:
                state.tokens.pop(token, None)
            return self.answer(204)
        return self.answer(404, b'{"error":"not found"}')

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def do_PUT(self):
        self.handle_any("PUT")

    def do_DELETE(self):
        self.handle_any("DELETE")

    def do_PATCH(self):
        self.handle_any("PATCH")


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that went away before its answer (a test that ended, a dropped check) is no fault here.
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log")
    parser.add_argument("--max-seconds", type=float, default=120)
    parser.add_argument("--max-requests", type=int, default=10000)
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    server.state = State(args.log)
    with open(args.port_file + ".part", "w") as out:
        out.write(str(server.server_address[1]))
    import os
    os.replace(args.port_file + ".part", args.port_file)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    end = time.monotonic() + args.max_seconds
    while time.monotonic() < end and server.state.requests < args.max_requests:
        time.sleep(0.05)
    server.shutdown()


main()
