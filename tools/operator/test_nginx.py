#!/usr/bin/env python3
"""The nginx configuration template against what the launcher and the operator's guide ask of a server:
a Content-Length on every object, the guide's cache headers, backslash paths, validators and ranges."""
import http.client
import os
import sys
import tempfile
import unittest
import urllib.parse

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nginx_fixture import NginxServer  # noqa: E402

PACKAGE = bytes(range(256)) * 400
TREE = {
    "miniver_vpack00000001.ini": b"[res]\nresinfover=1.0.0.7\n",
    "js/ver1": b"var v = 1;",
    "swf/config_as/betaVer.txt": b"beta-:2741",
    "Kivo/dusk/official/app.ini": b"[version]\n",
    "zuRelease/zu.manifestmain0001": b"manifest",
    "zuReleasePack/zu.zippack0001": PACKAGE,
    "data/sub/a.txtabcd1234": b"payload",
    "\u4e2d\u6587/\u56fe.pngabcd1234": b"png",
}
IMMUTABLE = "public, max-age=31536000, immutable"


class Template(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root, work = os.path.join(cls.folder.name, "tree"), os.path.join(cls.folder.name, "nginx")
        for name, body in TREE.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(body)
        cls.server = NginxServer(root, work)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.folder.cleanup()

    def get(self, path, headers=None):
        """(status, headers, body) of a GET sent with `path` exactly as given."""
        connection = http.client.HTTPConnection(self.server.address, timeout=60)
        connection.putrequest("GET", path, skip_accept_encoding=True)
        for name, value in (headers or {}).items():
            connection.putheader(name, value)
        connection.endheaders()
        answer = connection.getresponse()
        result = answer.status, answer.headers, answer.read()
        connection.close()
        return result

    def test_every_object_with_its_length_and_cache_header(self):
        no_cache = {"miniver_vpack00000001.ini", "js/ver1", "swf/config_as/betaVer.txt", "Kivo/dusk/official/app.ini"}
        for name, body in TREE.items():
            with self.subTest(name=name):
                status, headers, got = self.get("/" + urllib.parse.quote(name), {"Accept-Encoding": "gzip"})
                self.assertEqual((status, got), (200, body))
                self.assertEqual(headers["Content-Length"], str(len(body)))
                self.assertIsNone(headers["Content-Encoding"])
                self.assertIsNone(headers["Transfer-Encoding"])
                self.assertEqual(headers["Cache-Control"], "no-cache" if name in no_cache else IMMUTABLE)
        status, headers, _ = self.get("//js/ver1")
        self.assertEqual((status, headers["Cache-Control"]), (200, "no-cache"), "ver.js is asked with a double slash")

    def test_a_missing_object_is_never_cached_for_long(self):
        status, headers, _ = self.get("/zuReleasePack/zu.zippack0002")
        self.assertEqual(status, 404)
        self.assertIsNone(headers["Cache-Control"])

    def test_a_payload_path_with_backslashes_in_any_form_finds_the_file(self):
        for path in ("/data/sub\\a.txtabcd1234", "/data\\sub\\a.txtabcd1234", "/data%5Csub%5ca.txtabcd1234",
                     "/%E4%B8%AD%E6%96%87%5C%E5%9B%BE.pngabcd1234"):
            with self.subTest(path=path):
                status, _, body = self.get(path)
                self.assertEqual(status, 200)
                self.assertIn(body, (b"payload", b"png"))

    def test_ranges_go_on_only_for_the_same_object(self):
        path = "/zuReleasePack/zu.zippack0001"
        _, whole, _ = self.get(path)
        etag, modified = whole["ETag"], whole["Last-Modified"]
        self.assertFalse(etag.startswith("W/"), "a weak ETag names no object to resume")
        cases = [  # (If-Range, status, body)
            (etag, 206, PACKAGE[1000:]),
            (modified, 206, PACKAGE[1000:]),
            ('"another"', 200, PACKAGE),
        ]
        for if_range, status, body in cases:
            with self.subTest(if_range=if_range):
                got_status, headers, got = self.get(path, {"Range": "bytes=1000-", "If-Range": if_range})
                self.assertEqual((got_status, got), (status, body))
                if status == 206:
                    self.assertEqual(headers["Content-Range"], "bytes 1000-%d/%d" % (len(PACKAGE) - 1, len(PACKAGE)))
        status, _, _ = self.get(path, {"Range": "bytes=%d-" % len(PACKAGE)})
        self.assertEqual(status, 416)
        logged = [(r["path"], r["status"], r["range"]) for r in self.server.requests() if r["path"] == path]
        self.assertIn((path, 206, "bytes=1000-"), logged, "the access log shows each answer and its range")


if __name__ == "__main__":
    unittest.main()
