#!/usr/bin/env python3
"""The reference operator server: serves the operator's files to the launcher on 127.0.0.1 only.

Besides static files below --root it offers, for tests and benchmarks:
  /gen/<size>[/<name>]  <size> deterministic bytes: byte i is i % 251
  /text?body=<text>     the percent-decoded text as the body (zero bytes included)
  /__log                the request log as JSON: method, raw path, headers, body (latin-1)
  /__gate?open=<name>   opens the gate <name>: requests held at it go on, later ones pass at once
  /__nginx?start=<name>[&rate=<bytes per second>]
                        starts nginx <name> serving the same root on a free loopback port (the answer)
  /__nginx?stop=<name>  stops it (fast: answers in flight are cut), ?log=<name> its answers as JSON, in
                        the request log's shape (path, headers Range and If-Range) with status and sent
  /login/init_token_v3  the token service: answers a pay URL as text
  /controller/istat.controller.php, /ps.gif
                        the statistics service's counting page and pixel: "ok" and a 1x1 GIF
and faults chosen per request by the query parameter "fault", or by a path "/f/<fault>/<path>", which
is served as "/<path>?fault=<fault>":
  status-<code>         answer with that status and a short body
  redirect              301 to the path given by the parameter "to"
  length0               200 with Content-Length 0
  chunked               the body with chunked transfer encoding (no Content-Length)
  cut                   announce the whole length, send half of the body, close the connection
  cutwhole-<percent>    (static files) a request for the whole file gets <percent>% of it and a closed
                        connection; a Range request is served in full, after the gate named by the
                        parameter "gate" opens when there is one
  claim-<n>             announce Content-Length n, send at most the real body, close the connection
  reset                 reset the connection before any header is sent
  slow                  trickle the body, 4 KiB every 100 ms
  hold                  send the headers and the first half of the body, then wait until the gate named by
                        the parameter "gate" opens, then send the rest (tests order events this way)
Static files carry ETag and Last-Modified (from the file's size and modification time) and answer a
"Range: bytes=<first>-[<last>]" request with 206, or with 200 and the whole file when an If-Range
names another version; a first byte past the end gets 416.
A static file "X" with a file "X.fault" beside it is served with the fault and parameters that file holds
as a query ("fault=hold&gate=big"), so that a test can slow down one file of a published tree.

It also serves the operator's web pages (templates in pages/, rendered by web_pages.py) where no static
file answers, as text/html in UTF-8:
  /zu2/launcher[/]                 the login page (sign-in, social-account links, repair link)
  /zu2/launcher/?do=server_list    the portal's server list
  /zu2/gamelogin                   where a game-login URL lands while the launcher updates
  /zu2/wd_thirdlogin               the social-account login page (hands its result to the launcher)
  /zu2/game                        the game page of the launcher's game window (a way back to the login)
Their URLs name this server as the request's Host says (127.0.0.1:<port> when the Host is not a plain
host name) and carry the published version: --miniver when given, else the newest
"miniver_v<version>.ini" in --root by modification time, else "ver" naming the newest file below
"js/", else an empty "ver". It is looked up at each request, so a new publication counts at once.
"""
import argparse
import email.utils
import json
import os
import signal
import socket
import struct
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.dont_write_bytecode = True  # keep the source folder clean of caches
import web_pages  # noqa: E402
from nginx_fixture import NginxPool  # noqa: E402

CHUNK = 64 * 1024
PIXEL = bytes.fromhex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b")


def generated(size, start=0):
    """Bytes start..start+size of the /gen pattern."""
    pattern = bytes(range(251))
    offset = start % 251
    reps = (offset + size) // 251 + 1
    return (pattern * reps)[offset:offset + size]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KivoOperator/1.0"

    def log_message(self, fmt, *args):  # keep test output quiet
        pass

    # -- request log ---------------------------------------------------------------------------
    def record(self, body=b""):
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": {k: v for k, v in self.headers.items()},
            "body": body.decode("latin-1"),
        }
        with self.server.log_lock:
            self.server.log.append(entry)

    # -- helpers -------------------------------------------------------------------------------
    def query(self):
        parsed = urllib.parse.urlsplit(self.path)
        path, query = parsed.path, urllib.parse.parse_qs(parsed.query, keep_blank_values=True)
        if path.startswith("/f/"):
            _, _, fault, rest = path.split("/", 3)
            path, query["fault"] = "/" + rest, [fault]
        return path, query

    def send_body(self, status, body, content_type="application/octet-stream", fault=""):
        if fault == "reset":
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close_connection = True
            return
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Connection", "close")
        self.close_connection = True
        if fault == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for at in range(0, len(body), CHUNK):
                piece = body[at:at + CHUNK]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
            return
        if fault == "length0":
            body = b""
        claimed = fault[6:] if fault.startswith("claim-") else str(len(body))
        self.send_header("Content-Length", claimed)
        self.end_headers()
        if fault == "cut" or fault.startswith("claim-"):
            self.wfile.write(body[: len(body) // 2] if fault == "cut" else body)
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if fault == "hold":
            half = len(body) // 2
            self.wfile.write(body[:half])
            self.wfile.flush()
            # A gate that never opens is a broken test; the ceiling keeps the server from waiting forever.
            self.server.gate(self.params.get("gate", [""])[0]).wait(600)
            self.write_all(body[half:])
            return
        if fault == "slow":
            for at in range(0, len(body), 4096):
                self.wfile.write(body[at:at + 4096])
                self.wfile.flush()
                time.sleep(0.1)
            return
        self.write_all(body)

    def write_all(self, body):
        view = memoryview(body)
        for at in range(0, len(view), CHUNK):
            self.wfile.write(view[at:at + CHUNK])

    def static_file(self, path):
        """A file below the root, or None. Never a path outside it."""
        # A resource path joins folder and name with a backslash; clients send it as "/", "\\" or "%5C".
        # Names outside ASCII come as the client's code page 936 bytes (the launcher's WinINet sends them
        # so), or percent-encoded UTF-8; the request line arrives here as latin-1.
        raw = urllib.parse.unquote_to_bytes(path.encode("latin-1", "replace"))
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError:
            text = raw.decode("gb18030", "replace")
        relative = text.replace("\\", "/").lstrip("/")
        full = os.path.realpath(os.path.join(self.server.root, relative))
        if not full.startswith(self.server.root + os.sep) or not os.path.isfile(full):
            return None
        return full

    # -- verbs ---------------------------------------------------------------------------------
    def sidecar(self, full, query):
        """The query of the file's ".fault" sidecar merged over the request's, or the request's."""
        try:
            with open(full + ".fault") as f:
                return {**query, **urllib.parse.parse_qs(f.read().strip(), keep_blank_values=True)}
        except OSError:
            return query

    def do_GET(self):
        self.record()
        path, query = self.query()
        full = self.static_file(path)
        if full is not None:
            query = self.sidecar(full, query)
        self.params = query
        fault = query.get("fault", [""])[0]
        if path == "/__log":
            with self.server.log_lock:
                body = json.dumps(self.server.log).encode("utf-8")
            return self.send_body(200, body, "application/json")
        if path == "/__gate":
            self.server.gate(query.get("open", [""])[0]).set()
            return self.send_body(200, b"open", "text/plain")
        if path == "/__nginx":
            return self.nginx(query)
        if fault.startswith("status-"):
            return self.send_body(int(fault[7:]), b"error body", "text/plain")
        if fault == "redirect":
            self.send_response(301)
            self.send_header("Location", query.get("to", ["/"])[0])
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.close_connection = True
            self.end_headers()
            return
        if path.startswith("/gen/"):
            try:
                size = int(path.split("/")[2])
            except ValueError:
                return self.send_body(400, b"bad size", "text/plain")
            return self.send_body(200, generated(size), fault=fault)
        if path == "/controller/istat.controller.php":
            return self.send_body(200, b"ok", "text/plain", fault=fault)
        if path == "/ps.gif":
            return self.send_body(200, PIXEL, "image/gif", fault=fault)
        if path == "/login/init_token_v3":
            token = "%d" % len(self.server.log)
            body = ("http://127.0.0.1:%d/pay?token=%s" % (self.server.server_address[1], token)).encode()
            return self.send_body(200, body, "text/plain", fault=fault)
        if path == "/text":
            body = urllib.parse.unquote_to_bytes(query.get("body", [""])[0])
            return self.send_body(200, body, "text/plain", fault=fault)
        if full is None and web_pages.serves(path):
            return self.send_body(200, self.page(path, query), "text/html; charset=utf-8", fault=fault)
        if full is None:
            return self.send_body(404, b"not found", "text/plain", fault=fault if fault == "reset" else "")
        if fault and not fault.startswith("cutwhole-"):
            with open(full, "rb") as f:
                return self.send_body(200, f.read(), fault=fault)
        self.send_file(full, fault)

    def nginx(self, query):
        pool = self.server.nginx
        try:
            if "start" in query:
                port = pool.start(query["start"][0], int(query.get("rate", ["0"])[0]))
                return self.send_body(200, b"%d" % port, "text/plain")
            if "stop" in query:
                pool.stop(query["stop"][0])
                return self.send_body(200, b"stopped", "text/plain")
            body = json.dumps(pool.requests(query.get("log", [""])[0])).encode("utf-8")
            return self.send_body(200, body, "application/json")
        except (RuntimeError, ValueError) as error:
            return self.send_body(500, str(error).encode("utf-8", "replace"), "text/plain")

    def page(self, path, query):
        address = web_pages.operator_address(self.headers.get("Host"), self.server.server_address[1])
        version = web_pages.published_version(self.server.root, self.server.pinned_miniver)
        return web_pages.page(path, query, address, version)

    def validators(self, full):
        stat = os.stat(full)
        etag = '"%x-%x"' % (int(stat.st_mtime), stat.st_size)
        return etag, email.utils.formatdate(stat.st_mtime, usegmt=True)

    def wanted_range(self, size, etag, modified):
        """(first, last) of a Range request this file can answer as asked, None for the whole file,
        or "unsatisfiable"."""
        asked = self.headers.get("Range", "")
        if_range = self.headers.get("If-Range")
        if not asked.startswith("bytes=") or "," in asked or (if_range and if_range not in (etag, modified)):
            return None
        first, _, last = asked[6:].partition("-")
        if not first.isdigit() or (last and not last.isdigit()):
            return None
        first, last = int(first), min(int(last) if last else size - 1, size - 1)
        return "unsatisfiable" if first >= size or last < first else (first, last)

    def send_file(self, full, fault=""):
        size = os.path.getsize(full)
        etag, modified = self.validators(full)
        span = self.wanted_range(size, etag, modified)
        if span == "unsatisfiable":
            self.send_response(416)
            self.send_header("Content-Range", "bytes */%d" % size)
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.close_connection = True
            return self.end_headers()
        first, last = span or (0, size - 1)
        if fault.startswith("cutwhole-") and span and "gate" in self.params:
            self.server.gate(self.params["gate"][0]).wait(600)
        self.send_response(206 if span else 200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(last + 1 - first))
        if span:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", modified)
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        self.wfile.flush()
        count = last + 1 - first
        if fault.startswith("cutwhole-") and not span:
            count = size * int(fault[9:] or 0) // 100
        if count > 0:  # sendfile refuses a count of 0
            with open(full, "rb") as f:
                self.connection.sendfile(f, first, count)
        if count < last + 1 - first:
            self.connection.shutdown(socket.SHUT_RDWR)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        self.record(body)
        _, query = self.query()
        self.params = query
        self.send_body(200, b"posted:%d" % len(body), "text/plain", fault=query.get("fault", [""])[0])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: any free one)")
    parser.add_argument("--port-file", help="write the port in use to this file once listening")
    parser.add_argument("--root", default=".", help="folder of the operator's files")
    parser.add_argument("--nginx-work", default="",
                        help="folder for the nginx servers tests start (default: a temporary one)")
    parser.add_argument("--miniver", default="",
                        help="the miniver version the pages announce (default: the newest published)")
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.root = os.path.realpath(args.root)
    server.pinned_miniver = args.miniver
    server.log = []
    server.log_lock = threading.Lock()
    gates = {}

    def gate(name):
        with server.log_lock:
            return gates.setdefault(name, threading.Event())

    server.gate = gate
    server.nginx = NginxPool(server.root, args.nginx_work or tempfile.mkdtemp(prefix="kf-nginx-"))
    # The nginx servers end with this one: ctest's stop sends SIGTERM.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    port = server.server_address[1]
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % port)
        os.replace(tmp, args.port_file)
    print("serving %s on http://127.0.0.1:%d/" % (server.root, port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.nginx.stop_all()
    return 0


if __name__ == "__main__":
    sys.exit(main())
