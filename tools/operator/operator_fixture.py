"""The reference operator server on a free loopback port of its own, for the pages' tests."""
import json
import os
import subprocess
import sys
import time
import urllib.request

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "operator_server.py")
START_CEILING_S = 60  # a guard against a hung start, not a measurement


class OperatorServer:
    def __init__(self, root, work_dir):
        port_file, log = os.path.join(work_dir, "port"), os.path.join(work_dir, "server.log")
        with open(log, "w") as out:
            self.process = subprocess.Popen([sys.executable, SERVER, "--port-file", port_file, "--root", root],
                                            stdout=out, stderr=subprocess.STDOUT)
        # The server writes the file once it listens; nothing else announces that moment.
        deadline = time.monotonic() + START_CEILING_S
        while not os.path.exists(port_file):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.process.kill()
                with open(log) as f:
                    raise RuntimeError("the operator server did not start:\n" + f.read())
            time.sleep(0.05)
        with open(port_file) as f:
            self.port = int(f.read())
        self.address = "127.0.0.1:%d" % self.port

    def url(self, path):
        return "http://%s%s" % (self.address, path)

    def requested_paths(self):
        """The raw paths of every request so far but those for the log, in order."""
        with urllib.request.urlopen(self.url("/__log"), timeout=30) as answer:
            return [entry["path"] for entry in json.load(answer) if entry["path"] != "/__log"]

    def stop(self):
        self.process.terminate()
        self.process.wait()


def publish_sample(root):
    """A published version, "abc123", that the pages' game-login URLs name."""
    os.makedirs(root, exist_ok=True)
    with open(os.path.join(root, "miniver_vabc123.ini"), "w") as f:
        f.write("[res]\nresinfover=1.0.0.1\n")
