"""Headless Chromium driven through its DevTools protocol over a pipe (no port, no extra library).

Chromium reads commands from its descriptor 3 and writes answers and events to its descriptor 4, one
JSON message each, ended by a zero byte. Every wait here is for a message, with one ceiling that only
a hang reaches.
"""
import base64
import fcntl
import json
import os
import shutil
import subprocess
import threading

HANG_S = 120

FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--no-proxy-server", "--remote-debugging-pipe"]


class DevToolsError(RuntimeError):
    pass


def _high(fd):
    """fd moved to 10 or above, so that placing copies at 3 and 4 in the child clobbers nothing."""
    high = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return high


class Browser:
    """One Chromium with a profile of its own; messages are read by a thread and kept in order."""

    def __init__(self, profile, log_path):
        binary = shutil.which("chromium")
        if not binary:
            raise DevToolsError("chromium is not installed (tools/setup.sh installs it)")
        commands_r, self._commands_w = (_high(fd) for fd in os.pipe())
        self._events_r, events_w = (_high(fd) for fd in os.pipe())
        shell = 'exec "$@" 3<&%d 4>&%d %d<&- %d>&-' % (commands_r, events_w, commands_r, events_w)
        self.log_path = log_path
        with open(log_path, "ab") as log:
            self.process = subprocess.Popen(
                ["/bin/bash", "-c", shell, "bash", binary, *FLAGS, "--user-data-dir=" + profile, "about:blank"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(commands_r, events_w))
        os.close(commands_r)
        os.close(events_w)
        self._cond = threading.Condition()
        self._answers, self._events, self._next_id, self._ended = {}, [], 0, False
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pending = b""
        with os.fdopen(self._events_r, "rb", buffering=0) as stream:
            for chunk in iter(lambda: stream.read(1 << 16), b""):
                *messages, pending = (pending + chunk).split(b"\0")
                with self._cond:
                    for message in map(json.loads, messages):
                        if "id" in message:
                            self._answers[message["id"]] = message
                        else:
                            self._events.append(message)
                    self._cond.notify_all()
        with self._cond:
            self._ended = True
            self._cond.notify_all()

    def _wait(self, find, what):
        with self._cond:
            found = self._cond.wait_for(lambda: find() or self._ended, HANG_S)
            if not found or found is True:
                raise DevToolsError("no %s from the browser (%s)" % (what, self._why()))
            return found

    def _why(self):
        if not self._ended:
            return "hang"
        with open(self.log_path, errors="replace") as log:
            return "it ended; its output ends with:\n" + log.read()[-2000:]

    def call(self, method, session=None, **params):
        with self._cond:
            self._next_id += 1
            number = self._next_id
        message = {"id": number, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        data = memoryview(json.dumps(message).encode() + b"\0")
        while data:
            data = data[os.write(self._commands_w, data):]
        answer = self._wait(lambda: self._answers.pop(number, None), "answer to " + method)
        if "error" in answer:
            raise DevToolsError("%s: %s" % (method, answer["error"]))
        return answer["result"]

    def take_event(self, methods, session=None, match=lambda params: True):
        """The next event of one of those methods (and that session) whose parameters match, as (method,
        parameters); the ones of these methods before it are passed over for good, as a reader would."""
        def find():
            mine = [e for e in self._events if e["method"] in methods and e.get("sessionId") == session]
            for event in mine:
                self._events.remove(event)
                if match(event["params"]):
                    return event["method"], event["params"]
            return None
        return self._wait(find, " or ".join(methods))

    def events(self, method, session=None):
        """Parameters of every event of that method seen so far (none taken)."""
        with self._cond:
            return [e["params"] for e in self._events if e["method"] == method and e.get("sessionId") == session]

    def close(self):
        try:
            self.call("Browser.close")
        except (DevToolsError, OSError):
            pass  # already gone
        try:
            self.process.wait(HANG_S)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._commands_w)


class Tab:
    """A page target sized like a launcher view; window.external is the stand-in given, if any."""

    def __init__(self, browser, width, height, before_scripts=""):
        self.browser = browser
        self.target = browser.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = browser.call("Target.attachToTarget", targetId=self.target, flatten=True)["sessionId"]
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                  mobile=False)
        self.call("Emulation.setFocusEmulationEnabled", enabled=True)
        self.call("Page.enable")
        self.call("Page.setLifecycleEventsEnabled", enabled=True)
        self.call("Runtime.enable")
        self.call("Runtime.addBinding", name="kfRecord")
        if before_scripts:
            self.call("Page.addScriptToEvaluateOnNewDocument", source=before_scripts)

    def call(self, method, **params):
        return self.browser.call(method, self.session, **params)

    def take_event(self, method, match=lambda params: True):
        return self.browser.take_event((method,), self.session, match)[1]

    def open(self, url):
        loader = self.call("Page.navigate", url=url)["loaderId"]
        self.frame = self.take_event("Page.frameNavigated", lambda p: p["frame"]["loaderId"] == loader)["frame"]["id"]
        self.loaded(loader)

    def loaded(self, loader):
        """Waits until the document of that loader has fired its load event."""
        self.take_event("Page.lifecycleEvent", lambda p: p["name"] == "load" and p["loaderId"] == loader)

    def eval(self, expression, await_promise=False):
        answer = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=await_promise)
        if "exceptionDetails" in answer:
            raise DevToolsError("%s: %s" % (expression, answer["exceptionDetails"]))
        return answer["result"].get("value")

    def click(self, selector):
        """A real mouse click at the middle of the element, as the player would click it."""
        box = self.eval("(function (r) { return [r.left + r.width / 2, r.top + r.height / 2]; })"
                        "(document.querySelector(%s).getBoundingClientRect())" % json.dumps(selector))
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left", clickCount=1)

    def type(self, selector, text):
        self.click(selector)
        self.call("Input.insertText", text=text)

    def follow(self):
        """Where the page went after an action: ("new window", its URL), or ("this window", the URL of the
        next document) once that has loaded. A script error on the way ends the wait."""
        method, params = self.browser.take_event(
            ("Page.windowOpen", "Page.frameRequestedNavigation", "Runtime.exceptionThrown"), self.session,
            lambda p: p.get("frameId", self.frame) == self.frame)
        if method == "Runtime.exceptionThrown":
            raise DevToolsError("script error: %s" % params["exceptionDetails"])
        if method == "Page.windowOpen":
            return "new window", params["url"]
        frame = self.take_event("Page.frameNavigated", lambda p: p["frame"]["id"] == self.frame)["frame"]
        self.loaded(frame["loaderId"])
        return "this window", frame["url"]

    def script_errors(self):
        details = [e["exceptionDetails"] for e in self.browser.events("Runtime.exceptionThrown", self.session)]
        return [d.get("exception", {}).get("description", d["text"]) for d in details]

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

