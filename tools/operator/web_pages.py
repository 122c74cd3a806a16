"""The operator's web pages, rendered from the templates in pages/.

A template holds placeholders "{{NAME}}"; render() fills them with text that is already safe for HTML,
in one pass, so nothing inserted is scanned again. Every URL a page offers is built here, once, and
handed to the page as an attribute, so the page's script only appends the account typed in.

The launcher does not decode the query values it reads, so "f_ip" carries the host:port as it is.
"""
import html
import os
import re
import urllib.parse

PAGES_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")

LOGIN_PATHS = ("/zu2/launcher", "/zu2/launcher/")
GAME_LOGIN_PATH = "/zu2/gamelogin"
THIRD_LOGIN_PATH = "/zu2/wd_thirdlogin"
GAME_PATH = "/zu2/game"

SERVERS = [("1", "一区 · 晨曦"), ("2", "二区 · 暮光"), ("3", "三区 · 星河")]
PLATFORMS = [("qq", "QQ"), ("weibo", "微博"), ("wechat", "微信")]

_HOST = re.compile(r"[A-Za-z0-9.-]{1,253}(:[0-9]{1,5})?\Z")
_PLACEHOLDER = re.compile(r"\{\{([A-Z_]+)\}\}")


def operator_address(host_header, port):
    """host:port the pages name for this server: the request's Host when it is a plain host name."""
    if host_header and _HOST.match(host_header):
        return host_header
    return "127.0.0.1:%d" % port


def _newest(folder, prefix, suffix):
    """The middle part of the newest file name "<prefix><middle><suffix>" in folder, or None."""
    best = None
    try:
        with os.scandir(folder) as entries:
            for entry in entries:
                name = entry.name
                if not (name.startswith(prefix) and name.endswith(suffix)):
                    continue
                middle = name[len(prefix):len(name) - len(suffix)]
                if not middle or not entry.is_file():
                    continue
                key = (entry.stat().st_mtime, name)
                if best is None or key > best[0]:
                    best = (key, middle)
    except OSError:
        return None
    return best[1] if best else None


def published_version(root, pinned=""):
    """The version pair a game-login URL carries, looked up at each request so a new publication counts.

    A pinned miniver wins; then the newest "miniver_v<version>.ini" in the root (by modification
    time); then "ver" naming the newest script version file below "js/". With nothing published the
    URL carries an empty "ver", and the launcher reports that it found no version information.
    """
    if pinned:
        return "miniver", pinned
    miniver = _newest(root, "miniver_v", ".ini")
    if miniver is not None:
        return "miniver", miniver
    return "ver", _newest(os.path.join(root, "js"), "", "") or ""


def _q(value, safe=""):
    return urllib.parse.quote(value, safe=safe)


def game_login_url(address, version, server_id, login_type="100"):
    key, value = version
    query = "loginType=%s&f_ip=%s&%s=%s" % (login_type, _q(address, ":"), key, _q(value))
    return "http://%s%s?%s&server_id=%s" % (address, GAME_LOGIN_PATH, query, _q(server_id))


def repair_url(address):
    # Back to the login page: the launcher repairs on the way and the player can sign in again.
    return "http://%s%s?loginType=4&f_ip=%s" % (address, LOGIN_PATHS[0], _q(address, ":"))


def return_login_url(address):
    # The launcher closes its game window on any navigation carrying this pair and shows its login again.
    return "http://%s%s?wd_returnlogin=1" % (address, LOGIN_PATHS[0])


def third_login_url(address, otype, server_id):
    return "http://%s%s?otype=%s&server_id=%s" % (address, THIRD_LOGIN_PATH, _q(otype), _q(server_id))


def _attr(text):
    return html.escape(text, quote=True)


def render(name, values):
    with open(os.path.join(PAGES_DIR, name), encoding="utf-8") as f:
        template = f.read()
    values = dict(values, STYLE=_style())
    return _PLACEHOLDER.sub(lambda m: values[m.group(1)], template).encode("utf-8")


def _style():
    with open(os.path.join(PAGES_DIR, "style.css"), encoding="utf-8") as f:
        return f.read()


def _login_page(address, version):
    first = SERVERS[0][0]
    options = "".join('<option value="%s" data-game-login="%s">%s</option>' % (
        _attr(sid), _attr(game_login_url(address, version, sid)), _attr(name)) for sid, name in SERVERS)
    links = "".join('<a href="%s" target="_blank" data-otype="%s">%s</a>' % (
        _attr(third_login_url(address, otype, first)), _attr(otype), _attr(label)) for otype, label in PLATFORMS)
    return render("login.html", {"SERVER_OPTIONS": options, "SOCIAL_LINKS": links,
                                 "REPAIR_URL": _attr(repair_url(address))})


def _server_list_page(address, version):
    items = "".join('<li><a href="%s" data-server-id="%s">%s</a></li>' % (
        _attr(game_login_url(address, version, sid)), _attr(sid), _attr(name)) for sid, name in SERVERS)
    return render("server_list.html", {"SERVER_LINKS": items, "LOGIN_URL": _attr("http://%s%s" % (
        address, LOGIN_PATHS[0]))})


def _third_login_page(address, version, query):
    otype = query.get("otype", [""])[0]
    server_id = query.get("server_id", [""])[0] or SERVERS[0][0]
    platform = dict(PLATFORMS).get(otype, otype or "其它账号")
    return render("third_login.html", {"OTYPE": _attr(otype), "PLATFORM": _attr(platform),
                                       "GAME_LOGIN": _attr(game_login_url(address, version, server_id))})


def _server_name(query):
    server_id = query.get("server_id", [""])[0] or SERVERS[0][0]
    return dict(SERVERS).get(server_id, server_id)


def _game_page(address, query):
    return render("game.html", {"SERVER": _attr(_server_name(query)), "RETURN_URL": _attr(return_login_url(address))})


def serves(path):
    return path in LOGIN_PATHS or path in (GAME_LOGIN_PATH, THIRD_LOGIN_PATH, GAME_PATH)


def page(path, query, address, version):
    """The page body for a path that serves() accepts; query as parse_qs gives it."""
    if path in LOGIN_PATHS:
        if query.get("do", [""])[0] == "server_list":
            return _server_list_page(address, version)
        return _login_page(address, version)
    if path == THIRD_LOGIN_PATH:
        return _third_login_page(address, version, query)
    if path == GAME_PATH:
        return _game_page(address, query)
    return render("game_login.html", {})
