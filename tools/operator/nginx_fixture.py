"""nginx serving a published tree on a free loopback port, for tests and benchmarks.

Each server lives in a folder of its own (configuration, pid, logs, temporary files): no root, no
system service, nothing outside that folder is written. Its access log has one JSON object a line
(path, status, sent, range, if_range), written when an answer ends.
"""
import json
import os
import shutil
import socket
import subprocess
import threading
import time

TEMPLATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "nginx.conf.in")
START_CEILING_S = 60  # a guard against a hung start, not a measurement
PORT_TRIES = 5  # a free port can be taken by someone else between our look and nginx's bind


def nginx_program():
    """The nginx binary, or None when it is not installed (it lives in sbin, often off a user's PATH)."""
    return shutil.which("nginx") or next((p for p in ("/usr/sbin/nginx",) if os.access(p, os.X_OK)), None)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def render(root, work, port, rate=0):
    with open(TEMPLATE) as f:
        text = f.read()
    for name, value in (("WORK", work), ("ROOT", root), ("PORT", port), ("RATE", rate)):
        text = text.replace("@%s@" % name, str(value))
    return text


class NginxServer:
    def __init__(self, root, work, rate=0):
        """Starts nginx serving `root` from a folder `work` of its own; `rate` limits each answer to that
        many bytes a second (0: no limit)."""
        self.root, self.work, self.rate = os.path.realpath(root), os.path.realpath(work), rate
        self.process = None
        program = nginx_program()
        if not program:
            raise RuntimeError("nginx is not installed (tools/setup.sh installs it)")
        os.makedirs(os.path.join(self.work, "tmp"), exist_ok=True)
        for _ in range(PORT_TRIES):
            if self._start(program, free_port()):
                return
        raise RuntimeError("nginx did not start:\n" + self.error_log())

    def _start(self, program, port):
        config = os.path.join(self.work, "nginx.conf")
        with open(config, "w") as f:
            f.write(render(self.root, self.work, port, self.rate))
        open(self.access_log_path(), "w").close()
        command = [program, "-p", self.work, "-c", config, "-e", self.work + "/error.log"]
        if os.geteuid() == 0:
            # Started as root, nginx's workers would become "nobody", who may not reach a tree below a private
            # home; they keep the caller's rights instead, which are no more than the caller has anyway.
            command += ["-g", "user root;"]
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.STDOUT)
        # nginx announces nothing when it listens: a connection that succeeds is the event.
        deadline = time.monotonic() + START_CEILING_S
        while self.process.poll() is None and time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                self.port = port
                return True
            except OSError:
                time.sleep(0.02)
        self.stop()
        return False

    @property
    def address(self):
        return "127.0.0.1:%d" % self.port

    def url(self, path):
        return "http://%s%s" % (self.address, path)

    def access_log_path(self):
        return os.path.join(self.work, "access.log")

    def error_log(self):
        try:
            with open(os.path.join(self.work, "error.log")) as f:
                return f.read()
        except OSError:
            return ""

    def requests(self):
        """Every answer logged so far, oldest first: dicts with path, status, sent, range, if_range."""
        with open(self.access_log_path()) as f:
            return [json.loads(line) for line in f if line.endswith("\n")]

    def stop(self):
        """Fast shutdown: answers in flight are cut, as when a mirror goes down."""
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait()


class NginxPool:
    """Named nginx servers of one root, each in a folder of its own below `work`, for a test server that
    starts and stops them on request."""

    def __init__(self, root, work):
        self.root, self.work = root, work
        self.servers = {}
        self.lock = threading.Lock()

    def start(self, name, rate=0):
        """Starts (or starts again) the server `name`; its port."""
        if not name or not all(c.isalnum() or c in "-_" for c in name):
            raise ValueError("a server name is letters, digits, '-' and '_'")
        self.stop(name)
        server = NginxServer(self.root, os.path.join(self.work, name), rate)
        with self.lock:
            self.servers[name] = server
        return server.port

    def stop(self, name):
        """Stops the server `name`; its log stays readable."""
        with self.lock:
            server = self.servers.get(name)
        if server:
            server.stop()

    def requests(self, name):
        """The server's answers in the reference operator's log shape: path, headers (Range, If-Range),
        plus status and sent."""
        with self.lock:
            server = self.servers.get(name)
        entries = server.requests() if server else []
        return [{"path": e["path"], "status": e["status"], "sent": e["sent"],
                 "headers": {k: v for k, v in (("Range", e["range"]), ("If-Range", e["if_range"])) if v}}
                for e in entries]

    def stop_all(self):
        with self.lock:
            servers = list(self.servers.values())
        for server in servers:
            server.stop()
