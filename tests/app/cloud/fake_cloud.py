#!/usr/bin/env python3
"""A stand-in for the Olvik Cloud service, for the account's and the mirror's tests. Python's standard
library only; it shares no code with the program.

fake_cloud.py --port-file F [--log F] [--max-seconds N] [--max-requests N] [--port P] [--state F]

Listens on 127.0.0.1 on a port of its own (or on P), written to the port file once it listens. With
--state, the live tokens and the files are read from F at start when it exists and written to it when the
service ends (its time is up, or SIGTERM): stopped and started again, it holds what it held. A request whose body
ends before its Content-Length is dropped unanswered and unlogged. Every other request is logged as one
JSON line: method, path, the bearer as a token id (the first 12 hex digits of its SHA-256,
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
  POST /_admin/fault  {"path": P, "status": N, "body": TEXT, "delay": SECONDS, "drop": true, "times": N,
                       "content_type": T, "speed": BYTES_PER_SECOND, "stall": SECONDS}:
                      the next request (or N requests) to P answers so (not logged); "speed" sends the
                      answer (the fault's body, or the ordinary one) at that rate, "stall" sends the headers
                      and then nothing for that long

The design files of the session's organisation (every request needs a live token, else 401):

  GET    /files          200 with the records, oldest first
  GET    /files/ID       200 with the file's bytes; 404 unknown
  POST   /files?name=T   201 with the new record (revision 1)
  PUT    /files/ID       If-Match "\"N\"": 404 unknown, 428 without If-Match, 409 {"message"} when N is not
                         the revision, else the bytes replace the content and 200 with revision N + 1
  PATCH  /files/ID       {"name": T}: 200 with the record; 404 unknown
  DELETE /files/ID       204; 404 unknown

A record is {"id", "name", "sha256", "revision", "updated_at"}. The admin door changes files "elsewhere":

  POST /_admin/file      {"id": I, "name": T, "content": TEXT} (or "content_base64": BYTES): creates the
                         file or gives it new content and the next revision
  POST /_admin/delete    {"id": I}: the file is gone
  POST /_admin/slow_changes {"seconds": S}: every changing file request takes S seconds longer
  GET  /_admin/state     {"files": [records with "size", "content"], "overlaps": N, "cut_bytes": B}: N
                         changing file requests began while another was being answered; B bytes came
                         in bodies that ended early
"""
import argparse
import base64
import datetime
import hashlib
import json
import secrets
import socket
import threading
import time
import urllib.parse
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
        self.files = {}  # id -> {"name", "content", "revision", "updated_at"}, in creation order
        self.changing = 0
        self.change_delay = 0.0  # changing file requests being answered now
        self.overlaps = 0  # changing file requests that began while another was being answered
        self.cut_bytes = 0  # bytes of the bodies that ended before their Content-Length
        self.next_id = 1

    def record(self, file_id):
        f = self.files[file_id]
        return {"id": file_id, "name": f["name"], "sha256": hashlib.sha256(f["content"]).hexdigest(),
                "revision": f["revision"], "updated_at": f["updated_at"]}

    def put_file(self, file_id, name, content):
        now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%fZ")
        old = self.files.get(file_id)
        self.files[file_id] = {"name": name if name is not None else old["name"], "content": content,
                               "revision": old["revision"] + 1 if old else 1, "updated_at": now}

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
        fault = getattr(self, "fault", None) or {}
        self.send_response(status)
        self.send_header("Content-Type", fault.get("content_type", content_type))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if fault.get("stall"):
            self.wfile.flush()
            time.sleep(float(fault["stall"]))
        speed = fault.get("speed")
        if not speed:
            self.wfile.write(body)
            return
        # Paced in tenths of a second.
        chunk = max(1, int(speed) // 10)
        for at in range(0, len(body), chunk):
            start = time.monotonic()
            self.wfile.write(body[at:at + chunk])
            self.wfile.flush()
            time.sleep(max(0.0, 0.1 - (time.monotonic() - start)))

    def json_answer(self, status, value):
        return self.answer(status, json.dumps(value).encode("utf-8"))

    def files(self, method, path, query, token, live, body):
        state = self.server.state
        if method == "GET":
            return self.file_request(method, path, query, token, live, body)
        # Changing requests count, so that a test sees any two of them answered at once.
        with state.lock:
            state.changing += 1
            if state.changing > 1:
                state.overlaps += 1
        try:
            time.sleep(state.change_delay)
            return self.file_request(method, path, query, token, live, body)
        finally:
            with state.lock:
                state.changing -= 1

    def file_request(self, method, path, query, token, live, body):
        state = self.server.state
        if not live:
            return self.answer(401, b'{"message":"Sign in again."}')
        parts = path.split("/")
        file_id = urllib.parse.unquote(parts[2]) if len(parts) == 3 else None
        with state.lock:
            if file_id is None and method == "GET":
                return self.json_answer(200, [state.record(i) for i in state.files])
            if file_id is None and method == "POST":
                name = urllib.parse.parse_qs(query).get("name", [""])[0]
                new_id = "f%d" % state.next_id
                state.next_id += 1
                state.put_file(new_id, name, body)
                return self.json_answer(201, state.record(new_id))
            if file_id is None or file_id not in state.files:
                return self.answer(404, b'{"message":"No such file."}')
            if method == "GET":
                return self.answer(200, state.files[file_id]["content"], "application/octet-stream")
            if method == "PUT":
                expected = self.headers.get("If-Match")
                if expected is None:
                    return self.answer(428, b'{"message":"If-Match is required."}')
                if expected != '"%d"' % state.files[file_id]["revision"]:
                    return self.json_answer(409, {"message": "The file has changed since revision %s." % expected})
                state.put_file(file_id, None, body)
                return self.json_answer(200, state.record(file_id))
            if method == "PATCH":
                state.files[file_id]["name"] = json.loads(body)["name"]
                return self.json_answer(200, state.record(file_id))
            if method == "DELETE":
                del state.files[file_id]
                return self.answer(204)
        return self.answer(405, b'{"message":"Method not allowed."}')

    def handle_any(self, method):
        state = self.server.state
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if len(body) < length:
            # The client stopped before its body was complete: no request, as for any HTTP server.
            with state.lock:
                state.cut_bytes += len(body)
            self.close_connection = True
            return
        path, _, query = self.path.partition("?")
        self.fault = None
        if path.startswith("/_admin/"):
            request = json.loads(body or b"{}")
            with state.lock:
                if path == "/_admin/token":
                    state.tokens[request["token"]] = request.get("profile")
                elif path == "/_admin/fault":
                    state.faults[request["path"]] = request
                elif path == "/_admin/file":
                    content = (base64.b64decode(request["content_base64"]) if "content_base64" in request
                               else request.get("content", "").encode("utf-8"))
                    state.put_file(request["id"], request.get("name"), content)
                elif path == "/_admin/slow_changes":
                    state.change_delay = float(request.get("seconds", 0))
                elif path == "/_admin/delete":
                    state.files.pop(request["id"], None)
                elif path == "/_admin/state":
                    files = []
                    for i in state.files:
                        files.append(dict(state.record(i), size=len(state.files[i]["content"]),
                                          content=state.files[i]["content"].decode("utf-8", "replace")))
                    return self.json_answer(200, {"files": files, "overlaps": state.overlaps,
                                                  "cut_bytes": state.cut_bytes})
                elif path == "/_admin/sign_in":
                    state.sign_in = {**state.sign_in, **request}
                elif path == "/_admin/code":
                    code = secrets.token_hex(16)
                    state.codes[code] = request["challenge"]
                    return self.answer(200, json.dumps({"code": code}).encode("utf-8"))
            return self.answer(204)
        token = self.bearer()
        entry = {"method": method, "path": path, "token": token_id(token),
                 "content_type": self.headers.get("Content-Type"),
                 "body_sha256": hashlib.sha256(body).hexdigest(), "body_size": len(body)}
        if query:
            entry["query"] = query
        if self.headers.get("If-Match") is not None:
            entry["if_match"] = self.headers.get("If-Match")
        if method == "PATCH":
            entry["body"] = body.decode("utf-8", "replace")
        state.log(entry)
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
            self.fault = fault
            if fault.get("delay"):
                time.sleep(float(fault["delay"]))
            if fault.get("drop"):
                self.connection.shutdown(socket.SHUT_RDWR)
                self.close_connection = True
                return
            if "status" in fault:
                return self.answer(int(fault["status"]), fault.get("body", "").encode("utf-8"))
        if path == "/files" or path.startswith("/files/"):
            return self.files(method, path, query, token, live, body)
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


def load_state(state, path):
    try:
        with open(path, encoding="utf-8") as source:
            kept = json.load(source)
    except FileNotFoundError:
        return
    state.tokens = kept["tokens"]
    state.next_id = kept["next_id"]
    state.files = {file_id: dict(f, content=base64.b64decode(f["content"])) for file_id, f in kept["files"]}


def save_state(state, path):
    files = [[file_id, dict(f, content=base64.b64encode(f["content"]).decode("ascii"))]
             for file_id, f in state.files.items()]
    with open(path + ".part", "w", encoding="utf-8") as out:
        json.dump({"tokens": state.tokens, "next_id": state.next_id, "files": files}, out)
    import os
    os.replace(path + ".part", path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log")
    parser.add_argument("--max-seconds", type=float, default=120)
    parser.add_argument("--max-requests", type=int, default=10000)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--state")
    args = parser.parse_args()
    stopping = threading.Event()
    import signal
    signal.signal(signal.SIGTERM, lambda *_: stopping.set())
    server = Server(("127.0.0.1", args.port), Handler)
    server.state = State(args.log)
    if args.state:
        load_state(server.state, args.state)
    with open(args.port_file + ".part", "w") as out:
        out.write(str(server.server_address[1]))
    import os
    os.replace(args.port_file + ".part", args.port_file)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    end = time.monotonic() + args.max_seconds
    while time.monotonic() < end and server.state.requests < args.max_requests and not stopping.is_set():
        time.sleep(0.05)
    server.shutdown()
    server.server_close()
    if args.state:
        with server.state.lock:
            save_state(server.state, args.state)


main()
