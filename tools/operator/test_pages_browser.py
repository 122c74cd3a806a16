#!/usr/bin/env python3
"""The operator's pages in a real browser (headless Chromium), at the sizes the launcher's views give
them: what they navigate to is what the launcher's URL rules react to, and what they hand the script
bridge is what it reads. A page's window.external is a stand-in that records its calls, as the
social-account window's bridge would take them.

    test_pages_browser.py [--shots DIR] [unittest options]

--shots saves screenshots of the pages into DIR (docs/page-*.png are these).
"""
import json
import os
import re
import sys
import tempfile
import unittest
import urllib.parse

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Browser, Tab  # noqa: E402
from operator_fixture import OperatorServer, publish_sample  # noqa: E402

# The views' client sizes: the login window's page, the social-account window's (800 x 600 less its
# borders and title bar) and the game window's on a 1280 x 1024 display (less its 27-pixel strip).
LOGIN_VIEW, SOCIAL_VIEW, GAME_VIEW = (625, 384), (796, 568), (1280, 997)
LOGIN_PATH = "/zu2/launcher?showlogintype=100&cid=102&scid=zu2_wdzc&refer=r&uid=u&version=3000"
SERVER_LIST_PATH = "/zu2/launcher/?do=server_list&cid=102&scid=zu2_wdzc"
SOCIAL_PATH = "/zu2/wd_thirdlogin?otype=qq&server_id=2"

STAND_IN = """
Object.defineProperty(window, "external", {configurable: true, value: {
  DoSuperCall: function (command, text) {
    kfRecord(JSON.stringify({argc: arguments.length, command: command, commandType: typeof command,
                             text: text, textType: typeof text}));
  }
}});
"""

# Resolves with the clock's text before and after its next change; a script error rejects it.
CLOCK_CHANGE = """
new Promise(function (resolve, reject) {
  var clock = document.getElementById("clock"), before = clock.textContent;
  window.addEventListener("error", function (e) { reject(e.message); });
  new MutationObserver(function () {
    if (clock.textContent != before) resolve([before, clock.textContent]);
  }).observe(clock, {childList: true, characterData: true, subtree: true});
})
"""

# Whatever an element of the page is, it lies inside the view: the view shows no scroll bars.
OUTSIDE_VIEW = """
(function () {
  var out = [], all = document.body.getElementsByTagName("*");
  for (var i = 0; i < all.length; i++) {
    var r = all[i].getBoundingClientRect();
    if (r.width && r.height && (r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight))
      out.push(all[i].tagName + "." + all[i].className + " " + [r.left, r.top, r.right, r.bottom]);
  }
  return out;
})()
"""


def query_value(url, key):
    """A query value as the launcher reads it: after the first "key=" anywhere, up to the next "&"."""
    at = url.find(key + "=")
    return "" if at < 0 else url[at + len(key) + 1:].split("&", 1)[0]


def launcher_reaction(url):
    """What the launcher's view makes of a navigation of the operator's top-level page."""
    if "loginType" in url and "f_ip" in url:
        number = re.match(r"\s*([+-]?\d+)", query_value(url, "loginType"))
        login_type = int(number.group(1)) if number else 0
        debug = query_value(url, "debugmode") == "1"
        return {4: "repair", 100: "game login (debug)" if debug else "game login"}.get(login_type, "nothing")
    return "system browser" if ".exe" in url else "page"


def styled(members):
    """The text the launcher hands WebSuperCall: its JSON writer's styled form, non-ASCII escaped."""
    lines = ["   %s : %s" % (json.dumps(key), json.dumps(value)) for key, value in sorted(members.items())]
    return "{\n" + ",\n".join(lines) + "\n}\n"


class BrowserPages(unittest.TestCase):
    shots = None

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        root = os.path.join(cls.tmp.name, "www")
        publish_sample(root)
        cls.server = OperatorServer(root, cls.tmp.name)
        try:
            cls.browser = Browser(os.path.join(cls.tmp.name, "profile"), os.path.join(cls.tmp.name, "chromium.log"))
        except Exception:
            cls.server.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.stop()
        cls.tmp.cleanup()

    def open(self, path, view, shot=None, stand_in=True):
        """A new tab of the view's size showing the page; its script errors fail the test."""
        tab = Tab(self.browser, *view, before_scripts=STAND_IN if stand_in else "")
        self.addCleanup(self.browser.call, "Target.closeTarget", targetId=tab.target)
        self.addCleanup(lambda: self.assertEqual(tab.script_errors(), [], path))
        tab.open(self.server.url(path))
        self.assertEqual(tab.script_errors(), [], path)
        self.assertEqual(tab.eval(OUTSIDE_VIEW), [], path)
        if shot and self.shots:
            tab.screenshot(os.path.join(self.shots, shot))
        return tab

    def assertGameLogin(self, url, server_id, account):
        self.assertEqual(launcher_reaction(url), "game login", url)
        self.assertTrue(url.startswith(self.server.url("/zu2/gamelogin?")), url)
        self.assertEqual(query_value(url, "f_ip"), self.server.address, url)
        self.assertEqual(query_value(url, "miniver"), "abc123", url)
        self.assertEqual(query_value(url, "server_id"), server_id, url)
        self.assertEqual(urllib.parse.unquote(query_value(url, "account")), account, url)

    def assertRequested(self, url):
        split = urllib.parse.urlsplit(url)
        self.assertIn(split.path + "?" + split.query, self.server.requested_paths())

    def went(self, tab, where):
        how, url = tab.follow()
        self.assertEqual(how, where, url)
        return url

    def game_logins(self):
        return [p for p in self.server.requested_paths() if p.startswith("/zu2/gamelogin")]

    def test_sign_in_goes_to_the_game_login_of_the_chosen_server(self):
        tab = self.open(LOGIN_PATH, LOGIN_VIEW, "page-login.png")
        before = self.game_logins()
        # Missing fields are told on the page and lead nowhere: the next navigation is the real sign-in.
        for typed, note in (({}, "请输入账号"), ({"#account": " 玩家 a&b=1#"}, "请输入密码")):
            for field, text in typed.items():
                tab.type(field, text)
            tab.click("button")
            self.assertEqual(tab.eval('document.getElementById("note").textContent'), note)
        tab.eval('var s = document.getElementById("server"); s.selectedIndex = 1; '
                 's.dispatchEvent(new Event("change"))')
        tab.type("#password", "secret")
        tab.click("button")
        url = self.went(tab, "this window")
        self.assertGameLogin(url, "2", "玩家 a&b=1#")
        self.assertRequested(url)
        self.assertEqual(len(self.game_logins()), len(before) + 1)
        self.assertIn("正在进入游戏", tab.eval("document.body.textContent"))
        if self.shots:
            tab.screenshot(os.path.join(self.shots, "page-game-login.png"))

    def test_social_links_open_the_social_window_for_the_chosen_server(self):
        tab = self.open(LOGIN_PATH, LOGIN_VIEW)
        tab.eval('var s = document.getElementById("server"); s.selectedIndex = 2; '
                 's.dispatchEvent(new Event("change"))')
        # A new window on a "wd_thirdlogin" URL is what makes the launcher open its social-account window.
        for otype in ("qq", "weibo", "wechat"):
            with self.subTest(otype=otype):
                tab.click('#social a[data-otype="%s"]' % otype)
                url = self.went(tab, "new window")
                self.assertIn("wd_thirdlogin", url)
                self.assertTrue(url.startswith(self.server.url("/")), url)
                self.assertEqual(launcher_reaction(url), "page", url)
                self.assertEqual((query_value(url, "otype"), query_value(url, "server_id")), (otype, "3"), url)

    def test_repair_link_leads_to_a_repair_url(self):
        tab = self.open(LOGIN_PATH, LOGIN_VIEW)
        tab.click("#repair")
        url = self.went(tab, "this window")
        self.assertEqual(launcher_reaction(url), "repair", url)
        self.assertEqual(query_value(url, "f_ip"), self.server.address, url)
        self.assertRequested(url)
        # The launcher lets it through: the player is back on the login page.
        self.assertEqual(tab.eval("document.title"), "Duskreach 登录")

    def test_server_list_entries_lead_to_game_logins(self):
        for index, server_id in enumerate(("1", "2", "3")):
            with self.subTest(server_id=server_id):
                tab = self.open(SERVER_LIST_PATH, LOGIN_VIEW, "page-server-list.png" if index == 0 else None)
                tab.click("ul.servers li:nth-child(%d) a" % (index + 1))
                url = self.went(tab, "this window")
                self.assertGameLogin(url, server_id, "")
                self.assertRequested(url)
        tab = self.open(SERVER_LIST_PATH, LOGIN_VIEW)
        tab.click(".head a")
        self.assertEqual(launcher_reaction(self.went(tab, "this window")), "page")
        self.assertEqual(tab.eval("document.title"), "Duskreach 登录")

    def test_web_super_call_shows_the_social_result(self):
        address = self.server.address
        game_url = "http://%s/zu2/gamelogin?loginType=100&f_ip=%s&miniver=abc123&server_id=2" \
                   "&account=%%E7%%8E%%A9%%E5%%AE%%B6" % (address, address)
        secure = "https://%s/zu2/gamelogin?loginType=100&f_ip=%s" % (address, address)

        def result(gameurl, account="b", otype="weibo"):
            return styled({"gameurl": gameurl, "loginaccount": account, "thirdlogin": otype})
        # (code, text, what the message box shows first, the way into the game it offers); only the
        # operator's own host is offered.
        weibo = "微博 账号已登录：b"
        cases = [(201, result("http://elsewhere.test/zu2/gamelogin?loginType=100&f_ip=x"), weibo, None),
                 (201, result("http://%s@elsewhere.test/" % address), weibo, None),
                 (201, result("javascript:top.x=1//http://%s/" % address), weibo, None),
                 (201, result("", "<b>x</b>", ""), "其它 账号已登录：<b>x</b>", None),
                 (201, result(secure, "b", "wechat"), "微信 账号已登录：b", secure),
                 (201, '{"loginaccount": 5}', 'code 201\n{"loginaccount": 5}', None),
                 (7, "abc", "code 7\nabc", None),
                 (201, result(game_url, "玩家", "qq"), "QQ 账号已登录：玩家", game_url)]
        for code, text, shown, offered in cases:
            with self.subTest(text=text):
                tab = self.open(LOGIN_PATH, LOGIN_VIEW)
                tab.eval("WebSuperCall(%d, %s)" % (code, json.dumps(text)))
                self.assertEqual(tab.eval('document.getElementById("calls").firstChild.textContent'), shown)
                links = tab.eval('[].map.call(document.querySelectorAll("#calls a"), function (a) { return a.href; })')
                self.assertEqual(links, [offered] if offered else [])
                self.assertEqual(tab.eval(OUTSIDE_VIEW), [])
        if self.shots:
            tab.screenshot(os.path.join(self.shots, "page-login-social-result.png"))
        tab.click("#calls a")
        self.assertGameLogin(self.went(tab, "this window"), "2", "玩家")

    def test_social_page_hands_its_result_to_the_bridge(self):
        account = 'a"b\\c 玩家'
        tab = self.open(SOCIAL_PATH, SOCIAL_VIEW, "page-social.png")
        tab.type("#account", account)
        tab.click("button")
        self.assertEqual(tab.eval('document.getElementById("note").textContent'), "请输入账号和密码")
        tab.type("#password", "secret")
        tab.click("button")
        # The first call the stand-in saw is this one: the click without a password made none.
        call = json.loads(tab.take_event("Runtime.bindingCalled")["payload"])
        self.assertEqual((call["argc"], call["command"], call["commandType"], call["textType"]),
                         (2, 101, "number", "string"))
        result = json.loads(call["text"])
        self.assertEqual(sorted(result), ["gameurl", "loginaccount", "thirdlogin"])
        self.assertEqual((result["thirdlogin"], result["loginaccount"]), ("qq", account))
        self.assertGameLogin(result["gameurl"], "2", account)

    def test_social_page_outside_the_launcher_says_so(self):
        tab = self.open(SOCIAL_PATH, SOCIAL_VIEW, stand_in=False)
        tab.type("#account", "player")
        tab.type("#password", "secret")
        tab.click("button")
        self.assertEqual(tab.eval('document.getElementById("note").textContent'), "请在启动器中打开此页面")

    def test_game_page_names_its_server_keeps_time_and_leads_back_to_the_login(self):
        tab = self.open("/zu2/game?server_id=2", GAME_VIEW, "page-game.png")
        self.assertEqual(tab.eval("document.title"), "Duskreach · 二区 · 暮光")
        before, after = tab.eval(CLOCK_CHANGE, await_promise=True)
        self.assertRegex(before, r"^在线 00:\d\d$")
        self.assertRegex(after, r"^在线 00:\d\d$")
        tab.click(".bar .back")
        # In the same window: the launcher closes its game window on this navigation.
        url = self.went(tab, "this window")
        self.assertEqual(url, self.server.url("/zu2/launcher?wd_returnlogin=1"))
        self.assertEqual(launcher_reaction(url), "page")


def main():
    args = sys.argv[1:]
    if args[:1] == ["--shots"]:
        BrowserPages.shots = args[1]
        os.makedirs(args[1], exist_ok=True)
        args = args[2:]
    unittest.main(argv=[sys.argv[0]] + args)


if __name__ == "__main__":
    main()
