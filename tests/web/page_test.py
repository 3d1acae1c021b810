"""The web page driven as a visitor drives it, in headless Chromium (Debian's
chromium) through its DevTools protocol on a pipe: the page is served by a
static file server this test starts (python3 -m http.server on the built
folder) and stops by its process id. With the demo signal and a setting made
on the sliders with the keyboard, "Render to WAV" must download the bytes
ferrowind-render --demo writes with that setting. A screenshot of the page is
saved and checked for the ten controls and the response curve. Then the
server is stopped, and the page, with no network, must still play, render
another setting and render files opened from disk (a mono 16-bit WAV at
48 kHz, which the page reads itself, and a stereo 24-bit FLAC, which the
browser decodes), each equal to the renderer's file, play each at its own
rate, and open again (from its service worker's copy) and
render. Every request the page made must have gone to its own server.

    /usr/bin/python3 page_test.py WEB_FOLDER FERROWIND_RENDER OUTPUT_FOLDER

Prints "SKIPPED: ..." and succeeds when chromium is not installed, unless
FERROWIND_REQUIRE_WEB is set.
"""
import base64
import json
import select
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import math

PARAMETER_NAMES = ["Hell", "Fizz", "Pick", "Satan", "Danger", "Crtical", "H Meat", "L Meat", "Swing", "Rarely"]


class Failure(Exception):
    pass


def skip_or_fail(reason):
    if os.environ.get("FERROWIND_REQUIRE_WEB"):
        raise Failure(reason + " (FERROWIND_REQUIRE_WEB is set)")
    print("SKIPPED: " + reason)
    sys.exit(0)


class Browser:
    """Chromium with its DevTools protocol on file descriptors 3 and 4."""

    def __init__(self, profile):
        chromium = shutil.which("chromium")
        if chromium is None:
            skip_or_fail("chromium (Debian's package chromium) is not installed")
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()

        # Moved to 3 and 4 in the child through numbers above both, so that
        # neither move overwrites the other pipe's end.
        def descriptors():
            os.dup2(to_browser_read, 100)
            os.dup2(from_browser_write, 101)
            os.dup2(100, 3)
            os.dup2(101, 4)
            os.close(100)
            os.close(101)

        arguments = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + profile, "--remote-debugging-pipe",
                     "--autoplay-policy=no-user-gesture-required", "--window-size=1100,1000", "about:blank"]
        # The sandbox needs an unprivileged user; as root it cannot start.
        if os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(arguments, preexec_fn=descriptors, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 1
        self.events = []
        self.requests = []  # every URL the page asked for
        self.session = None

    def record(self, event):
        self.events.append(event)
        if event.get("method") == "Network.requestWillBeSent":
            self.requests.append(event["params"]["request"]["url"])

    def close(self):
        try:
            self.send("Browser.close", session=False, wait=False)
        except OSError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.kill(self.process.pid, 9)
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)

    def read_message(self, seconds=60):
        deadline = time.monotonic() + seconds
        while b"\0" not in self.buffer:
            if not select.select([self.from_browser], [], [], max(0.0, deadline - time.monotonic()))[0]:
                return None
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise Failure("chromium closed its DevTools pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=True, wait=True):
        message = {"id": self.next_id, "method": method, "params": params or {}}
        self.next_id += 1
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        if not wait:
            return None
        while True:
            reply = self.read_message()
            if reply is None:
                raise Failure(f"chromium did not answer {method} within a minute")
            if reply.get("id") == message["id"]:
                if "error" in reply:
                    raise Failure(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.record(reply)

    def attach_to_page(self):
        targets = self.send("Target.getTargets", session=False)["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.send("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True},
                                 session=False)["sessionId"]
        self.send("Page.enable")
        self.send("Runtime.enable")

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True})
        if "exceptionDetails" in result:
            raise Failure(f"the page threw on {expression[:60]}...: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, what, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.05)
        raise Failure(f"waited {seconds} s for {what}")

    def click(self, selector):
        box = self.evaluate(f"(() => {{ const e = document.querySelector({json.dumps(selector)}); "
                            "e.scrollIntoView({ block: 'center' }); const r = e.getBoundingClientRect(); "
                            "return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": box[0], "y": box[1], "button": "left",
                                                    "clickCount": 1})

    def key(self, key, code, key_code):
        for kind in ("rawKeyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                                  "windowsVirtualKeyCode": key_code})


def start_server(folder):
    """python3 -m http.server on a free port of 127.0.0.1; returns (process, url)."""
    server = subprocess.Popen(["/usr/bin/python3", "-u", "-m", "http.server", "--bind", "127.0.0.1",
                               "--directory", folder, "0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True)
    line = server.stdout.readline()
    # "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
    if "port" not in line:
        os.kill(server.pid, 15)
        raise Failure(f"the static server did not start: {line!r}")
    port = int(line.split("port", 1)[1].split()[0])
    return server, f"http://127.0.0.1:{port}/"


def stop_server(server):
    os.kill(server.pid, 15)
    server.wait(timeout=10)


def renderer_file(render, output_folder, name, settings, source=None):
    path = os.path.join(output_folder, name)
    command = [render, "--force"]
    for setting in settings:
        command += ["--set", setting]
    command += ["--demo", path] if source is None else [source, path]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(path, "rb") as f:
        return f.read()


def compare(expected, got, what):
    if expected == got:
        return
    header = 88 if len(expected) > 88 and expected[0x50:0x54] == b"data" else 80
    if len(expected) != len(got):
        raise Failure(f"{what}: the renderer wrote {len(expected)} bytes, the page {len(got)}")
    first = next(i for i in range(len(expected)) if expected[i] != got[i])
    if first < header:
        raise Failure(f"{what}: the headers differ at byte {first}: {expected[:header].hex()} against "
                      f"{got[:header].hex()}")
    channels = struct.unpack_from("<H", expected, 22)[0]
    sample = (first - header) // 4
    at = header + 4 * sample
    raise Failure(f"{what}: frame {sample // channels}, channel {sample % channels}: the renderer wrote "
                  f"{struct.unpack_from('<f', expected, at)[0]!r} (0x{expected[at:at + 4][::-1].hex()}), the page "
                  f"{struct.unpack_from('<f', got, at)[0]!r} (0x{got[at:at + 4][::-1].hex()})")


def download(browser, folder, name, seconds=60):
    """Clicks "Render to WAV" and returns the downloaded file's bytes."""
    path = os.path.join(folder, name)
    if os.path.exists(path):
        os.remove(path)
    browser.events = []
    browser.click("#render")
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for event in browser.events:
            if event.get("method") == "Browser.downloadProgress" and event["params"]["state"] == "completed":
                with open(path, "rb") as f:
                    return f.read()
            if event.get("method") == "Browser.downloadProgress" and event["params"]["state"] == "canceled":
                raise Failure(f"the download of {name} was cancelled")
        event = browser.read_message(max(0.0, deadline - time.monotonic()))
        if event is not None:
            browser.record(event)
    said = browser.evaluate("document.getElementById('render-state').textContent")
    raise Failure(f"no download of {name} in {seconds} s; the page says: {said}")


def set_slider(browser, index, key, code, key_code, presses):
    browser.evaluate(f"document.getElementById('p{index}').focus()")
    for _ in range(presses):
        browser.key(key, code, key_code)


def check_screenshot(browser, png_path):
    """The screenshot must show the ten controls and a curve across the plot."""
    shot = browser.send("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True})["data"]
    with open(png_path, "wb") as f:
        f.write(base64.b64decode(shot))
    # The page decodes its own screenshot and counts, in each region, the
    # pixels of the curve's colour (#c2410c, the sliders' and values' too).
    found = browser.evaluate("""(async () => {
        const image = new Image();
        image.src = 'data:image/png;base64,""" + shot + """';
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width; canvas.height = image.height;
        const g = canvas.getContext('2d');
        g.drawImage(image, 0, 0);
        const scale = image.width / document.documentElement.clientWidth;
        const accent = (r) => {
          const x0 = Math.round((r.x + scrollX) * scale), y0 = Math.round((r.y + scrollY) * scale);
          const w = Math.round(r.width * scale), h = Math.round(r.height * scale);
          const data = g.getImageData(x0, y0, w, h).data;
          let count = 0; const columns = new Set();
          for (let i = 0; i < data.length; i += 4)
            if (Math.abs(data[i] - 0xc2) < 40 && Math.abs(data[i + 1] - 0x41) < 40 && Math.abs(data[i + 2] - 0x0c) < 40) {
              count += 1; columns.add((i / 4) % w);
            }
          return { count, columns: columns.size, width: w };
        };
        const plot = accent(document.getElementById('response').getBoundingClientRect());
        const controls = [...document.querySelectorAll('.control')].map((c) => ({
          label: c.querySelector('.name span').textContent,
          centre: c.querySelector('.centre').textContent,
          accent: accent(c.getBoundingClientRect()).count,
        }));
        return { plot, controls };
    })()""")
    plot = found["plot"]
    if plot["columns"] < 0.85 * plot["width"] * 0.95:
        raise Failure(f"the screenshot's response plot has the curve's colour in {plot['columns']} of its "
                      f"{plot['width']} pixel columns: no curve across it")
    labels = [c["label"] for c in found["controls"]]
    expected = [f"{'ABCDEFGHIJ'[i]} · {name}" for i, name in enumerate(PARAMETER_NAMES)]
    if labels != expected:
        raise Failure(f"the controls are labelled {labels}, expected {expected}")
    for control in found["controls"]:
        if control["accent"] < 20 or not control["centre"].startswith("band centre "):
            raise Failure(f"the control {control['label']} shows no slider or no band centre in the screenshot: "
                          f"{control}")


def main():
    web, render, output = sys.argv[1:4]
    os.makedirs(output, exist_ok=True)
    downloads = os.path.join(output, "downloads")
    os.makedirs(downloads, exist_ok=True)
    profile = tempfile.mkdtemp(prefix="ferrowind-chromium-")
    server, url = start_server(web)
    browser = None
    try:
        browser = Browser(profile)
        browser.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads,
                                                     "eventsEnabled": True}, session=False)
        browser.attach_to_page()
        browser.send("Network.enable")
        browser.send("Emulation.setDeviceMetricsOverride", {"width": 1100, "height": 1000,
                                                            "deviceScaleFactor": 1, "mobile": False})
        browser.send("Page.navigate", {"url": url})
        if browser.wait_for("document.body && document.body.dataset.ready", "the page to load") != "true":
            raise Failure("the page failed to start: " +
                          browser.evaluate("document.getElementById('source-name').textContent"))

        # Hell all the way up (End), Satan down to 0.25 (250 steps of 0.001).
        set_slider(browser, 0, "End", "End", 35, 1)
        set_slider(browser, 3, "ArrowLeft", "ArrowLeft", 37, 250)
        values = browser.evaluate("[0, 3].map((i) => document.getElementById('p' + i).value)")
        if values != ["1", "0.25"]:
            raise Failure(f"the keys set Hell and Satan to {values}, expected 1 and 0.25")
        compare(renderer_file(render, output, "renderer-demo.wav", ["Hell=1", "Satan=0.25"]),
                download(browser, downloads, "demo-ferrowind.wav"), "the demo rendered with Hell 1, Satan 0.25")
        print("the demo with Hell 1 and Satan 0.25: the page's download equals ferrowind-render --demo, byte for byte")

        browser.send("Page.bringToFront")
        time.sleep(0.3)
        check_screenshot(browser, os.path.join(output, "page.png"))
        print(f"screenshot {os.path.join(output, 'page.png')}: ten labelled controls with their band centres "
              "and the curve")

        # No network from here on, once the page's service worker keeps its copy.
        browser.wait_for("document.body.dataset.offline", "the service worker to keep the page's files")
        stop_server(server)
        server = None

        browser.click("#play")
        # The worklet reports the levels it measures: the processed signal
        # must be there.
        playing = browser.wait_for("(() => { const t = document.getElementById('play-state').textContent; "
                                   "return /processed -?[0-9.]+ dBFS/.test(t) && t; })()",
                                   "the worklet to report the processed level with the server stopped", 10)
        time.sleep(0.5)
        browser.click("#dry")
        time.sleep(0.2)
        browser.click("#play")

        # Hell from 1 down to 0.7, L Meat from 0.5 up to 0.9.
        set_slider(browser, 0, "ArrowLeft", "ArrowLeft", 37, 300)
        set_slider(browser, 7, "ArrowRight", "ArrowRight", 39, 400)
        values = browser.evaluate("[0, 3, 7].map((i) => document.getElementById('p' + i).value)")
        if values != ["0.7", "0.25", "0.9"]:
            raise Failure(f"the keys set Hell, Satan and L Meat to {values}, expected 0.7, 0.25 and 0.9")
        compare(renderer_file(render, output, "renderer-offline.wav", ["Hell=0.7", "Satan=0.25", "L Meat=0.9"]),
                download(browser, downloads, "demo-ferrowind.wav"), "the demo rendered offline")
        print(f"offline: {playing}")
        print("offline: the demo with Hell 0.7, Satan 0.25, L Meat 0.9 equals the renderer's")

        # A mono 16-bit file at 48 kHz, opened from disk.
        source = os.path.join(output, "tone.wav")
        frames = 30000
        with open(source, "wb") as f:
            data = b"".join(struct.pack("<h", int(12000 * math.sin(i * 0.031) + 3000 * math.sin(i * 0.0021)))
                            for i in range(frames))
            f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
                    struct.pack("<IHHIIHH", 16, 1, 1, 48000, 96000, 2, 16) + b"data" + struct.pack("<I", len(data)) + data)
        document = browser.send("DOM.getDocument")["root"]["nodeId"]
        node = browser.send("DOM.querySelector", {"nodeId": document, "selector": "#file"})["nodeId"]
        browser.send("DOM.setFileInputFiles", {"files": [source], "nodeId": node})
        browser.wait_for("document.getElementById('source-name').textContent.startsWith('tone.wav: mono, 48000 Hz')",
                         "the file to be read")
        compare(renderer_file(render, output, "renderer-tone.wav", ["Hell=0.7", "Satan=0.25", "L Meat=0.9"], source),
                download(browser, downloads, "tone-ferrowind.wav"), "a mono 48 kHz file rendered offline")
        print("offline: a mono 16-bit WAV at 48 kHz opened from disk renders as the renderer renders it")
        # It plays at its own rate: a new audio context, its worklet from
        # the service worker's copy.
        browser.click("#play")
        try:
            playing = browser.wait_for("(() => { const t = document.getElementById('play-state').textContent; "
                                       "return /at 48000 Hz .*processed -?[0-9.]+ dBFS/.test(t) && t; })()",
                                       "the file to play at 48000 Hz with the server stopped", 10)
        except Failure as failure:
            said = browser.evaluate("document.getElementById('play-state').textContent")
            raise Failure(f"{failure}; the page says: {said}") from None
        browser.click("#play")
        print(f"offline: {playing}")

        # A stereo 24-bit FLAC (the renderer's own processed demo), which the
        # browser decodes.
        flac = os.path.join(output, "sweep.flac")
        subprocess.run([render, "--force", "--set", "Pick=0.8", "--demo", flac], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        browser.send("DOM.setFileInputFiles", {"files": [flac], "nodeId": node})
        browser.wait_for("document.getElementById('source-name').textContent.startsWith('sweep.flac: stereo, 44100 Hz')",
                         "the FLAC file to be read")
        compare(renderer_file(render, output, "renderer-sweep.wav", ["Hell=0.7", "Satan=0.25", "L Meat=0.9"], flac),
                download(browser, downloads, "sweep-ferrowind.wav"), "a stereo 24-bit FLAC rendered offline")
        print("offline: a stereo 24-bit FLAC opened from disk renders as the renderer renders it")

        # Opened again with no network: from the service worker's copy.
        browser.send("Page.reload")
        if browser.wait_for("document.body && document.body.dataset.ready", "the page to load again offline") != "true":
            raise Failure("the page failed to start again offline: " +
                          browser.evaluate("document.getElementById('source-name').textContent"))
        controlled = browser.evaluate("navigator.serviceWorker.controller !== null && "
                                      "!document.getElementById('play').disabled")
        if not controlled:
            raise Failure("the page opened again offline is not served by its service worker, or cannot play: " +
                          browser.evaluate("document.getElementById('play-state').textContent"))
        compare(renderer_file(render, output, "renderer-neutral.wav", []),
                download(browser, downloads, "demo-ferrowind.wav"), "the demo rendered after reloading offline")
        print("offline: the page opens again from its service worker's copy and renders the demo as the renderer does")

        requested = sorted(set(browser.requests))
        elsewhere = [u for u in requested if not u.startswith(url) and not u.startswith(("data:", "blob:"))]
        if elsewhere:
            raise Failure(f"the page asked for what its own site does not serve: {elsewhere}")
        print(f"requests, all to the page's own server: {', '.join(u[len(url):] or '/' for u in requested if u.startswith(url))}")
    finally:
        if browser is not None:
            browser.close()
        if server is not None:
            stop_server(server)
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
