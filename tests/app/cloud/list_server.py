#!/usr/bin/env python3
"""Serves generated file-list answers of any size, for the reading of large lists (tests and bench).
Python's standard library only; it shares no code with the program.

list_server.py --port-file F             serve on 127.0.0.1, the port written to F once listening
list_server.py --write N [MODE K] F      write the answer to F instead (for a peer's parse of the same text)

GET /MODE/N/K/files answers 200 with a JSON array of N records, one to a line, written as it is made and
ended by closing the connection. MODE "good": every record well formed; "overflow": record K's revision is
1e400; "cut": the answer stops after record K, as if the service died mid-answer.
"""
import argparse
import http.server
import socketserver
import sys

STAMP = "2026-01-01T00:00:00Z"


def record(i, mode, k):
    revision = "1e400" if mode == "overflow" and i == k else str(i % 1000 + 1)
    return ('{"id": "f%d", "name": "Design %d", "sha256": "%064x", "revision": %s, "updated_at": "%s"}'
            % (i, i, i * 2654435761, revision, STAMP))


def pieces(count, mode, k):
    """The answer's text in pieces of about a thousand records."""
    yield "[\n"
    batch = []
    for i in range(count):
        if mode == "cut" and i > k:
            if batch:
                yield ",\n".join(batch)
            return
        batch.append(record(i, mode, k))
        if len(batch) == 1000:
            yield ",\n".join(batch) + (",\n" if i + 1 < count else "")
            batch = []
    if batch:
        yield ",\n".join(batch)
    yield "\n]\n"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        if len(parts) != 4 or parts[3] != "files":
            self.send_error(404)
            return
        mode, count, k = parts[0], int(parts[1]), int(parts[2])
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.end_headers()
        try:
            for piece in pieces(count, mode, k):
                self.wfile.write(piece.encode("utf-8"))
        except (BrokenPipeError, ConnectionResetError):
            pass  # the reader stopped at a fault


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file")
    parser.add_argument("--write", nargs="+")
    args = parser.parse_args()
    if args.write:
        count = int(args.write[0])
        mode, k = (args.write[1], int(args.write[2])) if len(args.write) > 2 else ("good", 0)
        with open(args.write[-1], "w", encoding="utf-8") as out:
            for piece in pieces(count, mode, k):
                out.write(piece)
        return
    server = Server(("127.0.0.1", 0), Handler)
    with open(args.port_file + ".part", "w") as out:
        out.write(str(server.server_address[1]))
    import os
    os.replace(args.port_file + ".part", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
