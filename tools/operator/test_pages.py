#!/usr/bin/env python3
"""The operator's web pages as the launcher reads them: the URLs they offer carry what the launcher's
URL rules and update look for, and they stay within what the embedded browser engine runs."""
import http.client
import os
import re
import sys
import tempfile
import unittest
import urllib.parse
from html.parser import HTMLParser

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import web_pages  # noqa: E402
from operator_fixture import OperatorServer  # noqa: E402

PAGE_PATHS = ["/zu2/launcher?showlogintype=100&cid=102&scid=zu2_wdzc&refer=r&uid=u&version=3000",
              "/zu2/launcher/?do=server_list&cid=102&scid=zu2_wdzc",
              "/zu2/gamelogin?loginType=100&f_ip=h&miniver=v&server_id=1",
              "/zu2/wd_thirdlogin?otype=qq&server_id=2",
              "/zu2/game"]


class Page(HTMLParser):
    """Elements as (tag, attributes) in document order, and the text of the inline scripts."""

    def __init__(self, text):
        super().__init__()
        self.elements, self.scripts, self._in_script = [], [], False
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        self.elements.append((tag, dict(attrs)))
        self._in_script = tag == "script"
        if self._in_script:
            self.scripts.append("")

    def handle_endtag(self, tag):
        if tag == "script":
            self._in_script = False

    def handle_data(self, data):
        if self._in_script:
            self.scripts[-1] += data

    def having(self, attribute):
        return [attrs for _, attrs in self.elements if attribute in attrs]


def query_of(url):
    return urllib.parse.parse_qs(urllib.parse.urlsplit(url).query, keep_blank_values=True)


class OperatorPages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        root = os.path.join(cls.tmp.name, "www")
        os.makedirs(os.path.join(root, "zuRelease"))
        # An older publication whose name sorts after the newer one: the time decides, not the name.
        for name, mtime in (("miniver_vzzz999.ini", 1_000_000), ("miniver_vabc123.ini", 2_000_000)):
            with open(os.path.join(root, name), "w") as f:
                f.write("[res]\nresinfover=1.0.0.1\n")
            os.utime(os.path.join(root, name), (mtime, mtime))
        with open(os.path.join(root, "zuRelease", "zu.manifestabcd1234"), "wb") as f:
            f.write(b"\x00\x01static")
        cls.server = OperatorServer(root, cls.tmp.name)
        cls.port, cls.address = cls.server.port, cls.server.address

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.tmp.cleanup()

    def fetch(self, path, host=None):
        """(status, content type, body) of a GET; host None sends the usual Host, "" sends none."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            connection.putrequest("GET", path, skip_host=host is not None)
            if host:
                connection.putheader("Host", host)
            connection.endheaders()
            response = connection.getresponse()
            return response.status, response.getheader("Content-Type"), response.read()
        finally:
            connection.close()

    def page(self, path, host=None):
        status, content_type, body = self.fetch(path, host)
        self.assertEqual(status, 200, path)
        self.assertEqual(content_type, "text/html; charset=utf-8", path)
        return Page(body.decode("utf-8"))

    def assertGameLogin(self, url, server_id, address=None):
        address = address or self.address
        self.assertTrue(url.startswith("http://%s/" % address), url)
        q = query_of(url)
        self.assertEqual(q["loginType"], ["100"], url)
        self.assertEqual(q["f_ip"], [address], url)
        self.assertEqual(q["miniver"], ["abc123"], url)
        self.assertEqual(q["server_id"], [server_id], url)
        # The launcher reads "f_ip" and the version without decoding them.
        self.assertIn("f_ip=%s&" % address, url)

    def test_login_page_signs_in_with_a_game_login_url_per_server(self):
        page = self.page(PAGE_PATHS[0])
        options = [attrs for tag, attrs in page.elements if tag == "option"]
        self.assertGreaterEqual(len(options), 2)
        self.assertEqual(len({o["value"] for o in options}), len(options))
        for option in options:
            self.assertGameLogin(option["data-game-login"], option["value"])
        script = "".join(page.scripts)
        self.assertRegex(script, r'top\.location\.href\s*=\s*selectedServer\(\)\.getAttribute\("data-game-login"\)')
        self.assertIn('"&account=" + encodeURIComponent(account)', script)

    def test_login_page_social_and_repair_links(self):
        page = self.page(PAGE_PATHS[0])
        first_server = [attrs for tag, attrs in page.elements if tag == "option"][0]["value"]
        social = [attrs for attrs in page.having("href") if "wd_thirdlogin" in attrs["href"]]
        self.assertEqual({query_of(a["href"])["otype"][0] for a in social}, {"qq", "weibo", "wechat"})
        for link in social:
            self.assertEqual(link.get("target"), "_blank")
            self.assertEqual(query_of(link["href"])["server_id"], [first_server])
            # Both keys together would make the launcher take the link for a game login.
            self.assertFalse("loginType" in link["href"] and "f_ip" in link["href"], link["href"])
        repair = [attrs["href"] for attrs in page.having("href") if "loginType=4" in attrs["href"]]
        self.assertEqual(len(repair), 1)
        self.assertEqual(query_of(repair[0])["f_ip"], [self.address])

    def test_web_super_call_is_a_global_function(self):
        script = "".join(self.page(PAGE_PATHS[0]).scripts)
        found = re.search(r"^function WebSuperCall\(code, text\) \{", script, re.M)
        self.assertIsNotNone(found)
        before = script[:found.start()]
        self.assertEqual(before.count("{"), before.count("}"), "WebSuperCall is nested in another function")

    def test_server_list_offers_the_login_page_servers(self):
        page = self.page(PAGE_PATHS[1])
        links = page.having("data-server-id")
        login_servers = [a["value"] for t, a in self.page(PAGE_PATHS[0]).elements if t == "option"]
        self.assertEqual([a["data-server-id"] for a in links], login_servers)
        for link in links:
            self.assertGameLogin(link["href"], link["data-server-id"])

    def test_social_login_page_hands_over_a_game_login_url(self):
        page = self.page(PAGE_PATHS[3])
        body = page.having("data-game-login")[0]
        self.assertEqual(body["data-otype"], "qq")
        self.assertGameLogin(body["data-game-login"], "2")
        self.assertIn("window.external.DoSuperCall(101, text)", "".join(page.scripts))

    def test_game_page_leads_back_to_the_login_in_the_same_window(self):
        page = self.page(PAGE_PATHS[4])
        back = [attrs for attrs in page.having("href") if "wd_returnlogin=1" in attrs["href"]]
        self.assertEqual(len(back), 1)
        href = back[0]["href"]
        self.assertEqual(href, "http://%s/zu2/launcher?wd_returnlogin=1" % self.address)
        # In a new window it would open in the system browser instead of closing the game window.
        self.assertNotIn("target", back[0])
        self.assertIn("Duskreach · 一区 · 晨曦", self.fetch(PAGE_PATHS[4])[2].decode("utf-8"))
        titled = self.fetch(PAGE_PATHS[4] + "?server_id=3")[2].decode("utf-8")
        self.assertIn("<title>Duskreach · 三区 · 星河</title>", titled)
        hostile = self.fetch(PAGE_PATHS[4] + "?server_id=%3C/title%3E%3Cscript%3E")[2]
        self.assertEqual(hostile.count(b"<script"), 1, "only the page's own script")

    def test_pages_stay_within_the_embedded_engine(self):
        es6 = re.compile(r"=>|`|\b(let|const|class)\s|\bfetch\s*\(")
        for path in PAGE_PATHS:
            page = self.page(path)
            metas = [a for t, a in page.elements if t == "meta" and a.get("http-equiv") == "X-UA-Compatible"]
            self.assertEqual([m.get("content") for m in metas], ["IE=edge"], path)
            self.assertEqual(page.having("src"), [], path)
            self.assertNotIn("link", [t for t, _ in page.elements], path)
            for script in page.scripts:
                self.assertIsNone(es6.search(script), path)

    def test_address_comes_from_a_plain_host_header_only(self):
        fallback = self.address
        cases = [("operator.test:8080", "operator.test:8080"), ('x"><script>alert(1)</script>', fallback),
                 ("", fallback), ("a b", fallback)]
        for host, expected in cases:
            with self.subTest(host=host):
                page = self.page(PAGE_PATHS[1], host=host)
                for link in page.having("data-server-id"):
                    self.assertGameLogin(link["href"], link["data-server-id"], expected)

    def test_hostile_query_is_escaped_and_the_server_keeps_answering(self):
        status, _, body = self.fetch("/zu2/wd_thirdlogin?otype=%3Cscript%3Ex%3C/script%3E&server_id=%22%3E%26%ff")
        self.assertEqual(status, 200)
        self.assertNotIn(b"<script>x", body)
        self.assertGameLogin(Page(body.decode("utf-8")).having("data-game-login")[0]["data-game-login"],
                             '">&\ufffd')
        self.assertEqual(self.fetch(PAGE_PATHS[0])[0], 200)

    def test_static_files_and_unknown_paths_are_unchanged(self):
        self.assertEqual(self.fetch("/zuRelease/zu.manifestabcd1234"),
                         (200, "application/octet-stream", b"\x00\x01static"))
        self.assertEqual(self.fetch("/zu2/other")[0], 404)
        self.assertEqual(self.fetch("/zu2/launcher?fault=status-503")[0], 503)


class PublishedVersion(unittest.TestCase):
    def test_choice(self):
        # (files with modification times, pinned miniver, expected pair)
        cases = [
            ({"miniver_vb.ini": 2, "miniver_va.ini": 1}, "", ("miniver", "b")),
            ({"miniver_vb.ini": 1, "miniver_va.ini": 2}, "", ("miniver", "a")),
            ({"miniver_va.ini": 1}, "pin7", ("miniver", "pin7")),
            ({"miniver_v.ini": 3, "miniver.ini": 3, "js/20240101": 1, "js/20240202": 2}, "", ("ver", "20240202")),
            ({"miniver_va.ini/": 1, "readme.txt": 1}, "", ("ver", "")),
        ]
        for files, pinned, expected in cases:
            with self.subTest(files=files, pinned=pinned), tempfile.TemporaryDirectory() as root:
                for name, mtime in files.items():
                    path = os.path.join(root, name)
                    os.makedirs(os.path.dirname(path) if not name.endswith("/") else path, exist_ok=True)
                    if not name.endswith("/"):
                        open(path, "w").close()
                    os.utime(path, (mtime * 1000, mtime * 1000))
                self.assertEqual(web_pages.published_version(root, pinned), expected)

    def test_missing_root(self):
        with tempfile.TemporaryDirectory() as parent:
            self.assertEqual(web_pages.published_version(os.path.join(parent, "gone")), ("ver", ""))


if __name__ == "__main__":
    unittest.main()
