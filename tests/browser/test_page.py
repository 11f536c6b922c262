"""What a person does with the page, step by step, each step saved as a screenshot.

The fixtures (conftest.py) start the real server and one headless Chromium; every test
ends by checking that the page asked no host but the server for anything."""

import re
from urllib.parse import urlencode

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select


def headings(page):
    # Read in one script: the page may replace the headings between two calls.
    return page.js("return [...document.querySelectorAll('#content h2')].map(h => h.innerText)")


def wait_for(page, words):
    """Waits until the page shows the entries `words` (a list) and no lookup is running."""
    page.wait(lambda d: headings(page) == words and not d.find_elements(By.CSS_SELECTOR, "#content[aria-busy]"),
              f"the entries {words} (shown: {headings(page)})")


def query(page):
    return page.js("return location.search")


def search(page, word):
    box = page.driver.find_element(By.ID, "word")
    box.clear()
    box.send_keys(word, Keys.ENTER)


def link(page, scope, word):
    return page.driver.find_element(By.CSS_SELECTOR, f'{scope} a[data-word="{word}"]')


def senses(page):
    """Each meaning of the list as (part of speech, definition, usage labels, examples)."""
    return [tuple(row) for row in page.js("""
        return [...document.querySelectorAll('.list .meaning')].map((m) => [
          m.querySelector('.part-name').textContent,
          m.querySelector('.definition')?.textContent ?? '',
          [...m.querySelectorAll('.usage')].map((u) => u.textContent),
          [...m.querySelectorAll('.examples q')].map((q) => q.textContent)]);
    """)]


def picture_meanings(page):
    """The meaning nodes of the picture, in the order drawn: (what they show, what they stand for)."""
    return [tuple(row) for row in page.js("""
        return [...document.querySelectorAll('svg.map .node-meaning')].map((n) =>
          [n.querySelector('text').textContent, n.querySelector('title').textContent]);
    """)]


def completions(page):
    return [o.text for o in page.driver.find_elements(By.CSS_SELECTOR, "#completions [role=option]")]


def test_look_up_follow_go_back_and_picture(page):
    page.open()
    assert page.js("return document.activeElement.id") == "word", "the search box has the focus at the start"
    page.shot("start")

    page.driver.find_element(By.ID, "word").send_keys("happy")
    page.wait(lambda d: "happy" in [o.text for o in d.find_elements(By.CSS_SELECTOR, "#completions [role=option]")],
              "completions that offer happy")
    assert page.driver.find_element(By.ID, "word").get_attribute("aria-expanded") == "true"
    page.shot("completions")
    page.driver.find_element(By.ID, "word").send_keys(Keys.ENTER)
    wait_for(page, ["happy"])
    assert query(page) == "?w=happy"
    assert page.driver.title.startswith("happy")
    shown = senses(page)
    assert len(shown) == 4 and all(part == "adjective" for part, *_ in shown)
    assert shown[0][1] == "enjoying or showing or marked by joy or pleasure"
    assert "a happy smile" in shown[0][3]
    # Synonyms, looser terms and opposites each in their own row.
    assert link(page, ".row.kind-synonym", "glad")
    assert link(page, ".row.kind-similar-term", "blissful")
    opposite = link(page, ".row.kind-antonym", "unhappy")
    assert "opposite" in opposite.get_attribute("aria-label")
    assert page.driver.find_element(By.ID, "status").text.startswith("happy: 4 meanings")
    page.shot("meanings")

    link(page, ".list", "glad").click()
    wait_for(page, ["glad"])
    assert query(page) == "?w=glad"
    assert page.driver.find_element(By.ID, "word").get_attribute("value") == "glad"
    page.shot("synonym-followed")

    page.driver.back()
    wait_for(page, ["happy"])
    assert query(page) == "?w=happy"
    assert page.driver.find_element(By.ID, "word").get_attribute("value") == "happy"
    page.shot("back")
    page.driver.forward()
    wait_for(page, ["glad"])
    page.driver.back()
    wait_for(page, ["happy"])

    page.driver.find_element(By.CSS_SELECTOR, '#views button[data-view="picture"]').click()
    page.wait(lambda d: d.find_elements(By.CSS_SELECTOR, "svg.map"), "the picture")
    assert page.driver.find_element(By.CSS_SELECTOR, "svg.map .node-centre").text == "happy"
    # Each meaning is named by the first words of its definition, its whole definition its title.
    names = picture_meanings(page)
    assert [title for _, title in names] == [definition for _, definition, _, _ in shown]
    assert names[0][0] == "enjoying or showing or…"
    assert all(title.startswith(name.rstrip("…")) for name, title in names)
    assert not page.driver.find_elements(By.CSS_SELECTOR, "svg.map a.node-meaning"), "a meaning is no word to look up"
    assert query(page) == "?w=happy&view=picture"
    assert link(page, "svg.map", "unhappy").get_attribute("class").split() == ["node", "node-antonym"]
    page.shot("picture")

    link(page, "svg.map", "fortunate").click()
    wait_for(page, ["fortunate"])
    page.wait(lambda d: d.find_element(By.CSS_SELECTOR, "svg.map .node-centre").text == "fortunate",
              "fortunate in the middle of the picture")
    assert query(page) == "?w=fortunate&view=picture"
    page.shot("picture-node-followed")

    page.driver.back()
    wait_for(page, ["happy"])
    assert page.driver.find_element(By.CSS_SELECTOR, "svg.map .node-centre").text == "happy"


# A shared address shows the word; a word found in another form says so.
@pytest.mark.parametrize("word, entries, note", [
    ("happy", ["happy"], None),
    ("ice cream", ["ice cream"], None),
    ("Happy", ["happy"], "Happy: showing happy"),
    ("ran", ["run"], "ran: showing run"),
    ("axes", ["ax", "axis"], "axes: showing ax and axis"),
], ids=["happy", "two-words", "capital", "ran", "axes"])
def test_address_shows_the_word(page, word, entries, note):
    page.open("?" + urlencode({"w": word}))
    wait_for(page, entries)
    notes = [n.text for n in page.driver.find_elements(By.CSS_SELECTOR, "#content .note")]
    assert notes == ([note] if note else [])
    assert page.driver.find_element(By.ID, "word").get_attribute("value") == word
    page.shot(word)


def test_opens_on_the_commonest_sense_with_its_definition(page):
    page.open("?w=ran")
    wait_for(page, ["run"])
    shown = senses(page)
    assert shown[0][0] == "verb"
    assert shown[0][1].startswith("move fast by using one's feet")
    assert shown[0][3], "its examples are shown"
    assert {part for part, *_ in shown} == {"verb", "noun"}
    assert page.driver.find_element(By.CSS_SELECTOR, ".summary").text == "57 meanings: 41 as verb, 16 as noun"
    page.shot("list")

    page.driver.find_element(By.CSS_SELECTOR, '#views button[data-view="picture"]').click()
    page.wait(lambda d: d.find_elements(By.CSS_SELECTOR, "svg.map"), "the picture")
    # The picture too starts on the meanings the list starts on, of every part of speech.
    pressed = page.driver.find_element(By.CSS_SELECTOR, '.segmented button[aria-pressed="true"]')
    assert pressed.text == "all (57)"
    names = picture_meanings(page)
    assert [title for _, title in names] == [definition for _, definition, _, _ in shown[:len(names)]]
    assert names[0][0].startswith("move fast by")
    page.shot("picture")

    page.driver.find_element(By.XPATH, '//div[@class="segmented"]/button[starts-with(., "noun")]').click()
    page.wait(lambda d: picture_meanings(page) and picture_meanings(page)[0][1] ==
              next(definition for part, definition, _, _ in shown if part == "noun"), "the noun meanings")
    page.shot("picture-nouns")


def test_usage_labels_beside_the_meaning(page):
    page.open("?w=cop")
    wait_for(page, ["cop"])
    shown = senses(page)
    assert ("noun", "uncomplimentary terms for a policeman", ["colloquialism"], []) in shown
    label = page.driver.find_element(By.CSS_SELECTOR, ".meaning .usage")
    definition = label.find_element(By.XPATH, "preceding-sibling::span[@class='definition']")
    assert abs(label.rect["y"] - definition.rect["y"]) < definition.rect["height"], "on the definition's line"
    page.shot("usage")


def test_completions_put_common_words_first(page):
    page.open()
    page.driver.find_element(By.ID, "word").send_keys("hap")
    page.wait(lambda d: len(completions(page)) == 8, "eight completions of hap")
    offered = completions(page)
    assert offered[:2] == ["happen", "happy"]
    assert "hapax legomenon" not in offered, "a rare word after the common ones"
    page.shot("completions")


def test_nothing_found_offers_the_nearest_words(page):
    page.open()
    search(page, "naïve")
    wait_for(page, ["Nothing found"])
    offered = [a.get_attribute("data-word") for a in page.driver.find_elements(By.CSS_SELECTOR, ".not-found a")]
    assert offered == ["naive", "nave"]
    page.shot("offered")
    link(page, ".not-found", "nave").click()
    wait_for(page, ["nave"])
    assert query(page) == "?w=nave"
    assert senses(page)[0][1].startswith("the central area of a church")
    page.shot("followed")


@pytest.mark.parametrize("word, suggested", [
    ("qzxjvw", None),
    ("żółw", None),  # UTF-8 all the way to the server and back
    ("happx", "happy"),  # a slip: one edit away
], ids=["nonsense", "not-ascii", "slip"])
def test_nothing_found(page, word, suggested):
    page.open()
    search(page, word)
    wait_for(page, ["Nothing found"])
    assert query(page) == "?" + urlencode({"w": word})
    assert word in page.driver.find_element(By.CSS_SELECTOR, ".not-found p").text
    assert page.driver.find_element(By.ID, "status").text == f"Nothing found for “{word}”."
    assert page.driver.find_element(By.ID, "views").get_attribute("hidden") is not None
    offered = [a.get_attribute("data-word") for a in page.driver.find_elements(By.CSS_SELECTOR, ".not-found a")]
    if suggested:
        assert suggested in offered
    else:
        assert offered == []
    page.shot(word)
    search(page, "glad")
    wait_for(page, ["glad"])


def tab_to(page, selector, limit):
    """Presses Tab until the focus is on an element that matches `selector`; returns it."""
    for _ in range(limit):
        page.driver.switch_to.active_element.send_keys(Keys.TAB)
        if page.js("return document.activeElement.matches(arguments[0])", selector):
            return page.driver.switch_to.active_element
    pytest.fail(f"nothing that matches {selector} within {limit} presses of Tab")


def test_keyboard_alone(page):
    page.open()
    box = page.driver.find_element(By.ID, "word")
    box.send_keys("happ")
    page.wait(lambda d: "happiness" in completions(page), "completions that offer happiness")
    options = completions(page)
    for _ in range(options.index("happiness") + 1):
        box.send_keys(Keys.ARROW_DOWN)
    active = box.get_attribute("aria-activedescendant")
    assert page.driver.find_element(By.ID, active).text == "happiness"
    page.shot("completion-chosen")
    box.send_keys(Keys.ENTER)
    wait_for(page, ["happiness"])

    # From the search box past the button and the view choice to the first synonym.
    first = tab_to(page, "a.term", 6)
    assert page.js("return getComputedStyle(document.activeElement).outlineStyle") != "none", "focus is visible"
    word = first.get_attribute("data-word")
    page.shot("synonym-focused")
    first.send_keys(Keys.ENTER)
    wait_for(page, [word])
    # The focus went to the new word, so that Tab goes on through its synonyms.
    assert page.js("return document.activeElement.tagName") == "H2"
    tab_to(page, "a.term", 1)
    page.shot("next-word-focused")

    # In the picture too: the nodes are links in the order of the drawing.
    page.driver.find_element(By.CSS_SELECTOR, '#views button[data-view="picture"]').click()
    node = tab_to(page, "svg.map a.node", 6)
    word = node.get_attribute("data-word")
    page.shot("picture-node-focused")
    node.send_keys(Keys.ENTER)
    wait_for(page, [word])


def test_database_choice(page):
    page.open()
    select = Select(page.driver.find_element(By.ID, "db"))
    page.wait(lambda d: d.find_element(By.ID, "db-choice").is_displayed(), "the choice of databases")
    assert [o.text.split(":")[0] for o in select.options] == ["en", "wordnet"]
    select.select_by_index(1)
    search(page, "happy")
    wait_for(page, ["happy"])
    assert query(page) == "?w=happy&db=wordnet"
    assert any(re.search(r"/api/v1/lookup\?.*db=wordnet", u) for u in page.urls())
    page.shot("second-database")


def contrast(page, element):
    """The contrast ratio of an element's text against the first background behind it."""
    fg, bg = page.js("""
        const opaque = (c) => c && c !== "transparent" && !/rgba\\(.*,\\s*0\\)$/.test(c);
        const node = arguments[0];
        const style = getComputedStyle(node);
        const fg = node instanceof SVGElement ? style.fill : style.color;
        let bg = null;
        if (node instanceof SVGTextElement) bg = getComputedStyle(node.previousElementSibling).fill;
        for (let n = node; !opaque(bg) && n; n = n.parentElement) bg = getComputedStyle(n).backgroundColor;
        return [fg, opaque(bg) ? bg : "rgb(255, 255, 255)"];
    """, element)

    def luminance(colour):
        channels = [int(c) / 255 for c in re.findall(r"\d+", colour)[:3]]
        linear = [c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
        return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]

    light, dark = sorted((luminance(fg), luminance(bg)), reverse=True)
    return (light + 0.05) / (dark + 0.05), fg, bg


def assert_contrast(page, selectors):
    for selector in selectors:
        ratio, fg, bg = contrast(page, page.driver.find_element(By.CSS_SELECTOR, selector))
        assert ratio >= 4.5, f"{selector}: {fg} on {bg} is {ratio:.2f}:1"


@pytest.mark.parametrize("scheme", ["light", "dark"])
def test_phone_width_and_colour_schemes(page, scheme):
    page.driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                {"width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True})
    page.open("?w=happy")
    wait_for(page, ["happy"])
    assert page.js("return matchMedia('(prefers-color-scheme: dark)').matches") == (scheme == "dark")
    body_dark = page.js("return getComputedStyle(document.body).backgroundColor")
    assert (sum(int(c) for c in re.findall(r"\d+", body_dark)[:3]) < 150) == (scheme == "dark")
    assert page.js("return document.documentElement.scrollWidth") <= 390, "nothing wider than the phone"
    overlapping = page.js("""
        const boxes = [...document.querySelectorAll("#search input, #search label, #search select, #search button")]
          .map((e) => [e.id || e.textContent, e.getBoundingClientRect()]).filter(([, r]) => r.width > 1);
        const cross = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        return boxes.flatMap(([n, a], i) => boxes.slice(i + 1).filter(([, b]) => cross(a, b)).map(([m]) => [n, m]));
    """)
    assert overlapping == [], "the search bar's controls overlap"
    assert_contrast(page, ["#content h2", ".summary", ".part-name", ".definition", ".examples", ".row-name",
                           ".term.kind-synonym",
                           ".term.kind-similar-term", ".term.kind-antonym"])
    page.shot("list")

    page.driver.find_element(By.CSS_SELECTOR, '#views button[data-view="picture"]').click()
    page.wait(lambda d: d.find_elements(By.CSS_SELECTOR, "svg.map"), "the picture")
    assert page.js("return document.documentElement.scrollWidth") <= 390, "the picture fits the phone"
    assert_contrast(page, [f"svg.map .node-{kind} text" for kind in ("centre", "meaning", "other", "antonym")])
    page.shot("picture")
