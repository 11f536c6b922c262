"""The page of `quorlex serve --http` in headless Chromium, driven by Selenium.

Run with Debian's Python (/usr/bin/python3: its python3-selenium and python3-pytest):

    QUORLEX_CLI=build/bin/quorlex QUORLEX_ENGLISH=build/share/quorlex/th_en_US_wordnet \
      /usr/bin/python3 -m pytest tests/browser

Settings, from the environment:
  QUORLEX_CLI          the quorlex command (required)
  QUORLEX_ENGLISH      the prefix of the English thesaurus pair (required)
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
import sys
import tempfile

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.support.ui import WebDriverWait

# The servers' tests start the server the same way.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "server"))
from quorlex_server import Server, cli, english  # noqa: E402

# Both databases are the same pair: the page only has to offer the choice and pass it on.
DATABASES = ("en", "wordnet")
WAIT_SECONDS = 20


def _program(variable, name, package):
    found = os.environ.get(variable) or shutil.which(name)
    if not found:
        pytest.fail(f"{name} is not on PATH and {variable} is not set (Debian: apt-get install {package})")
    return found


def _file_name(text):
    """`text` with nothing but ASCII letters, digits, '_' and '-'."""
    return re.sub(r"[^A-Za-z0-9_-]+", "-", text).strip("-")


def _screenshot_folder():
    return pathlib.Path(os.environ.get("QUORLEX_SCREENSHOTS") or
                        pathlib.Path(cli()).resolve().parent.parent / "browser-screenshots")


def pytest_report_header():
    return f"screenshots: {_screenshot_folder()}"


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
    args = []
    for name in DATABASES:
        args += ["-t", f"{name}={english()}", "--describe", f"{name}=English (WordNet 3.0)"]
    with Server(args, protocols=("http",)) as running:
        try:
            yield f"http://127.0.0.1:{running.ports['http']}"
        finally:
            status = running.stop()
            (screenshots / "server.log").write_text("".join(running.log))
        assert status == 0, f"the server exited with {status} after SIGTERM"


@pytest.fixture(scope="session")
def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = _program("CHROMIUM", "chromium", "chromium")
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
    driver = webdriver.Chrome(service=Service(_program("CHROMEDRIVER", "chromedriver", "chromium-driver")), options=options)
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
        # An element read while the page redraws is stale; the next poll reads the new one.
        return WebDriverWait(self.driver, WAIT_SECONDS,
                             ignored_exceptions=(StaleElementReferenceException,)).until(
            condition, f"waited for {what}")

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def shot(self, what):
        self.step += 1
        self.driver.save_screenshot(str(self.screenshots / f"{self.name}-{self.step:02d}-{_file_name(what)}.png"))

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
    p = Page(browser, server, screenshots, _file_name(request.node.name.removeprefix("test_")))
    yield p
    p.assert_only_local()
