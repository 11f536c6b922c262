"""The page of `quorlex serve --http` in headless Chromium, driven by Selenium.

Run with Debian's Python (/usr/bin/python3: its python3-selenium and python3-pytest):

    QUORLEX_BIN=build/bin/quorlex /usr/bin/python3 -m pytest tests/browser

Settings, from the environment:
  QUORLEX_BIN          the quorlex command (required)
  QUORLEX_THESAURUS    the prefix of the English thesaurus pair; default: the one beside
                       the command, ../share/quorlex/th_en_US_wordnet
  QUORLEX_SCREENSHOTS  where each step's screenshot goes; default: browser-screenshots in
                       the build folder (the command's folder's parent)
  CHROMIUM, CHROMEDRIVER  the browser and its driver; default: chromium and chromedriver
                       found on PATH
"""

import json
import os
import pathlib
import re
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

# Both databases are the same pair: the page only has to offer the choice and pass it on.
DATABASES = ("en", "wordnet")
WAIT_SECONDS = 20


def _setting_path(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: the browser test needs it")
    path = pathlib.Path(value)
    if not path.exists():
        pytest.fail(f"{name}: {path} does not exist")
    return path


def _program(variable, name):
    found = os.environ.get(variable) or shutil.which(name)
    if not found:
        pytest.fail(f"{name} is not on PATH and {variable} is not set (Debian: apt-get install {name.replace('chromedriver', 'chromium-driver')})")
    return found


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _screenshot_folder():
    binary = _setting_path("QUORLEX_BIN")
    return pathlib.Path(os.environ.get("QUORLEX_SCREENSHOTS") or binary.resolve().parent.parent / "browser-screenshots")


def pytest_report_header():
    return f"screenshots: {_screenshot_folder()}" if os.environ.get("QUORLEX_BIN") else None


@pytest.fixture(scope="session")
def screenshots():
    folder = _screenshot_folder()
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    return folder


@pytest.fixture(scope="session")
def server(screenshots):
    """The real server on a free loopback port; yields its origin, "http://127.0.0.1:PORT"."""
    binary = _setting_path("QUORLEX_BIN")
    prefix = os.environ.get("QUORLEX_THESAURUS") or str(binary.resolve().parent.parent / "share/quorlex/th_en_US_wordnet")
    if not pathlib.Path(prefix + ".idx").exists():
        pytest.fail(f"no thesaurus {prefix}.idx (QUORLEX_THESAURUS names the prefix)")
    port = _free_port()
    command = [str(binary), "serve", "--http", f"127.0.0.1:{port}"]
    for name in DATABASES:
        command += ["-t", f"{name}={prefix}", "--describe", f"{name}=English (WordNet 3.0)"]
    log = open(screenshots / "server.log", "wb")
    process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)
    origin = f"http://127.0.0.1:{port}"
    try:
        deadline = time.monotonic() + 30
        while True:
            if process.poll() is not None:
                pytest.fail(f"the server exited with {process.returncode}: {(screenshots / 'server.log').read_text()}")
            try:
                with urllib.request.urlopen(origin + "/", timeout=2) as response:
                    if response.status == 200:
                        break
            except (urllib.error.URLError, ConnectionError):
                pass
            if time.monotonic() > deadline:
                pytest.fail(f"the server did not answer on {origin} within 30 s")
            time.sleep(0.1)
        yield origin
    finally:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        log.close()


@pytest.fixture(scope="session")
def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = _program("CHROMIUM", "chromium")
    profile = tempfile.mkdtemp(prefix="quorlex-chromium-")
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             f"--user-data-dir={profile}", "--window-size=1200,900", "--hide-scrollbars"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to start as root with its sandbox
    for flag in flags:
        options.add_argument(flag)
    # The DevTools network events: every URL the page asks for.
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    driver = webdriver.Chrome(service=Service(_program("CHROMEDRIVER", "chromedriver")), options=options)
    try:
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


class Page:
    """One test's view of the page: the browser, the server's origin, and its steps."""

    def __init__(self, driver, origin, screenshots, name):
        self.driver = driver
        self.origin = origin
        self.screenshots = screenshots
        self.name = name
        self.step = 0
        self.requested = []
        driver.get_log("performance")  # what earlier tests asked for is theirs

    def open(self, query=""):
        self.driver.get(f"{self.origin}/{query}")
        self.wait(lambda d: d.execute_script("return document.readyState") == "complete", "the page to load")

    def wait(self, condition, what):
        return WebDriverWait(self.driver, WAIT_SECONDS).until(condition, f"waited for {what}")

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def shot(self, what):
        self.step += 1
        self.driver.save_screenshot(str(self.screenshots / f"{self.name}-{self.step:02d}-{what}.png"))

    def urls(self):
        """Every URL the page has asked for so far."""
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                self.requested.append(message["params"]["request"]["url"])
        return self.requested

    def assert_only_local(self):
        elsewhere = [u for u in self.urls() if not (u.startswith(self.origin + "/") or u.startswith("data:"))]
        assert not elsewhere, f"the page asked other hosts: {elsewhere}"
        assert any("/api/v1/" in u for u in self.requested), "the network log saw no API request"


@pytest.fixture
def page(request, browser, server, screenshots):
    browser.set_window_size(1200, 900)
    browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    p = Page(browser, server, screenshots, re.sub(r"[^\w-]+", "-", request.node.name.removeprefix("test_")).strip("-"))
    yield p
    p.assert_only_local()
