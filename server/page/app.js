// The thesaurus page: a search box with completions, the meanings of a word as a list or
// as a picture, and the address kept in step with the word shown (/?w=happy).
"use strict";

// ## The server's API
// Everything the page asks the server goes through here; paths are relative so that the
// page also works when the server is reached under a path of a proxy.
const api = {
  async get(path, params) {
    const query = new URLSearchParams();
    for (const [name, value] of Object.entries(params)) {
      if (value !== undefined && value !== "") query.set(name, value);
    }
    const response = await fetch(`api/v1/${path}?${query}`, {headers: {Accept: "application/json"}});
    let body = null;
    try {
      body = await response.json();
    } catch (_) {
      // A body that is not JSON (a proxy's error page) leaves only the status to report.
    }
    return {status: response.status, body: body || {}};
  },
  // {status, body}: 200 with body.entries, 404 when nothing is found, else an error.
  lookup(word, db) {
    return api.get("lookup", {word, db});
  },
  // The entries that match `word` by one of the server's strategies ("prefix", the
  // default, puts the most used words first; "lev" is one edit away).
  async match(word, {strategy, limit, db}) {
    const {status, body} = await api.get("match", {prefix: word, strategy, limit, db});
    return status === 200 && Array.isArray(body.matches) ? body.matches : [];
  },
  async databases() {
    const {status, body} = await api.get("databases", {});
    return status === 200 && Array.isArray(body.databases) ? body.databases : [];
  },
};

// ## Small DOM helpers

// el("a", {href: "x", class: "y"}, child...): children are nodes or strings (as text,
// never markup: every word comes from a data file).
function el(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value !== undefined && value !== null && value !== false) node.setAttribute(name, value);
  }
  node.append(...children.filter((c) => c !== null && c !== undefined));
  return node;
}

const svgNamespace = "http://www.w3.org/2000/svg";
function svgEl(tag, attributes = {}, ...children) {
  const node = document.createElementNS(svgNamespace, tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  node.append(...children);
  return node;
}

const $ = (id) => document.getElementById(id);

// The page's address for a word; data-word lets one click handler serve every such link.
function wordLink(word, attributes = {}) {
  return el("a", {href: addressFor({word, db: state.db, view: state.view}), "data-word": word,
    ...attributes}, word);
}

// ## What is shown, and the address that shows it

const state = {
  word: "",
  db: "",            // "" is the server's default database
  view: "list",      // "list" or "picture"
  result: null,      // the last answer: {word, entries} or null
  // The picture shows a page of meanings at a time, of every part of speech (null) or
  // of the one label chosen.
  pictureLabel: null,
  picturePage: 0,
};

function addressFor({word, db, view}) {
  const query = new URLSearchParams();
  if (word) query.set("w", word);
  if (db) query.set("db", db);
  if (view === "picture") query.set("view", "picture");
  const text = query.toString();
  return text ? `?${text}` : "./";
}

function readAddress() {
  const query = new URLSearchParams(location.search);
  return {
    word: (query.get("w") || "").trim(),
    db: query.get("db") || "",
    view: query.get("view") === "picture" ? "picture" : "list",
  };
}

// ## Names shown for the data's labels and kinds

const partNames = {adj: "adjective", adv: "adverb", noun: "noun", verb: "verb"};

// "(adj)" -> "adjective"; a label the data gives some other way is shown as it is.
function partName(label) {
  const bare = label.replace(/^\((.*)\)$/, "$1").trim();
  return partNames[bare] || bare || "meanings";
}

// The groups a meaning's terms are shown in, in this order; any other kind gets a group
// of its own named as the data names it.
const kindGroups = [
  {kind: "synonym", name: "synonyms"},
  {kind: "similar term", name: "similar"},
  {kind: "related term", name: "related"},
  {kind: "generic term", name: "broader"},
  {kind: "antonym", name: "opposite"},
];

function groupTerms(synonyms) {
  const groups = new Map(kindGroups.map((g) => [g.kind, {...g, terms: []}]));
  for (const synonym of synonyms) {
    if (!groups.has(synonym.kind)) groups.set(synonym.kind, {kind: synonym.kind, name: synonym.kind, terms: []});
    groups.get(synonym.kind).terms.push(synonym.text);
  }
  return [...groups.values()].filter((g) => g.terms.length > 0);
}

function kindClass(kind) {
  return "kind-" + kind.toLowerCase().replace(/[^a-z0-9]+/g, "-");
}

// Meanings grouped by label, in the order the labels first appear.
function byPart(meanings) {
  const parts = new Map();
  for (const meaning of meanings) {
    if (!parts.has(meaning.label)) parts.set(meaning.label, []);
    parts.get(meaning.label).push(meaning);
  }
  return parts;
}

// The first words of `text` that fit in `max` characters, cut at a space when one is
// not too far back.
function firstWords(text, max) {
  const chars = [...text];
  if (chars.length <= max) return text;
  // The words before the last space of the first `max` characters, and "…", fit in `max`.
  const cut = chars.slice(0, max).join("");
  const space = cut.lastIndexOf(" ");
  return (space >= max / 3 ? cut.slice(0, space) : [...cut].slice(0, max - 1).join("")).replace(/[\s,;:]+$/, "") + "…";
}

// What a meaning is called where there is room for a few words: the start of its
// definition, past a leading note of its field ("(American football) a play ..."), or
// its part of speech when it has none. (A term would not do: the first synonym of a
// sense is often the word itself or a broader term.)
function meaningName(meaning, max) {
  const definition = (meaning.definition || "").replace(/^\([^)]*\)\s*/, "") || meaning.definition;
  return definition ? firstWords(definition, max) : partName(meaning.label);
}

// Examples are shown when they are short enough to read at a glance, two at most.
function shownExamples(meaning) {
  return (meaning.examples || []).filter((e) => [...e].length <= 90).slice(0, 2);
}

function plural(count, one, many) {
  return `${count} ${count === 1 ? one : many}`;
}

// ## The list view
// The meanings in the server's order, the sense most used first. Grouped by part of
// speech, a common sense of one part would come after every rarer sense of another.

function renderList(entry) {
  return el("div", {class: "list"},
    el("ol", {class: "meanings", "aria-label": `meanings of ${entry.found}`},
      ...entry.meanings.map((m) => renderMeaning(m, entry.found))));
}

function renderMeaning(meaning, found) {
  const sense = el("p", {class: "sense"},
    el("span", {class: "part-name"}, partName(meaning.label)),
    meaning.definition ? el("span", {class: "definition"}, meaning.definition) : null,
    ...(meaning.usage || []).map((label) => el("span", {class: "usage", title: "usage"}, label)));
  const examples = shownExamples(meaning);
  const rows = groupTerms(meaning.synonyms).map((group) => {
    const terms = group.terms.map((text) => el("li", {},
      text === found ? el("span", {class: "term self", title: "the word itself"}, text)
        : wordLink(text, {class: `term ${kindClass(group.kind)}`,
          "aria-label": group.kind === "antonym" ? `${text}, opposite` : null})));
    return el("div", {class: `row ${kindClass(group.kind)}`},
      el("span", {class: "row-name"}, group.name),
      el("ul", {class: "terms", "aria-label": group.name}, ...terms));
  });
  return el("li", {class: "meaning"}, sense,
    examples.length ? el("p", {class: "examples"}, ...examples.map((e) => el("q", {}, e))) : null,
    ...rows);
}

// ## The picture view
// The word in the middle, a ring of its meanings around it, and around each meaning a
// fan of its terms. Laid out in the page's own pixels (not a scaled drawing) so that the
// text keeps its size on a phone; fewer nodes fit there.

const picture = {
  // The fonts style.css gives each kind of node, for measuring its text.
  fonts: {
    centre: "600 18px system-ui, sans-serif",
    meaning: "italic 600 14px system-ui, sans-serif",
    synonym: "600 14px system-ui, sans-serif",
    other: "14px system-ui, sans-serif",
    antonym: "14px system-ui, sans-serif",
  },
  measure: null,
  textWidth(text, font) {
    if (!picture.measure) picture.measure = document.createElement("canvas").getContext("2d");
    picture.measure.font = font;
    return picture.measure.measureText(text).width;
  },
};

function shorten(text, max) {
  const chars = [...text];
  return chars.length <= max ? text : chars.slice(0, max - 1).join("") + "…";
}

function renderPicture(entry, host) {
  const parts = [...byPart(entry.meanings)];
  if (!parts.some(([label]) => label === state.pictureLabel)) {
    state.pictureLabel = null;
  }
  const meanings = state.pictureLabel === null ? entry.meanings
    : parts.find(([label]) => label === state.pictureLabel)[1];
  const width = Math.max(300, Math.min(host.clientWidth || 900, 1100));
  const narrow = width < 600;
  const perPage = narrow ? 6 : 10;
  const pages = Math.ceil(meanings.length / perPage);
  state.picturePage = Math.min(state.picturePage, pages - 1);
  const shown = meanings.slice(state.picturePage * perPage, (state.picturePage + 1) * perPage);

  const controls = el("div", {class: "picture-controls"});
  if (parts.length > 1) {
    controls.append(el("div", {class: "segmented", role: "group", "aria-label": "Part of speech"},
      ...[[null, entry.meanings], ...parts].map(([label, list]) => {
        const button = el("button", {type: "button", "aria-pressed": String(label === state.pictureLabel)},
          `${label === null ? "all" : partName(label)} (${list.length})`);
        button.addEventListener("click", () => {
          state.pictureLabel = label;
          state.picturePage = 0;
          render();
        });
        return button;
      })));
  }
  if (pages > 1) {
    const first = state.picturePage * perPage + 1;
    const last = first + shown.length - 1;
    const turn = (by) => () => {
      state.picturePage += by;
      render();
      $("content").querySelector(`.pager button[data-by="${by}"]`)?.focus();
    };
    const previous = el("button", {type: "button", "data-by": "-1", disabled: state.picturePage === 0},
      "‹ Earlier");
    const next = el("button", {type: "button", "data-by": "1", disabled: state.picturePage === pages - 1},
      "Later ›");
    previous.addEventListener("click", turn(-1));
    next.addEventListener("click", turn(1));
    controls.append(el("div", {class: "pager"}, previous,
      el("span", {}, `meanings ${first}–${last} of ${meanings.length}`), next));
  }

  const svg = drawPicture(entry.found, shown, width, narrow);
  return el("div", {class: "picture"}, controls, svg,
    el("p", {class: "legend"},
      el("span", {class: "key key-meaning"}, "meaning"),
      el("span", {class: "key key-synonym"}, "synonym"),
      el("span", {class: "key key-other"}, "similar, related, broader"),
      el("span", {class: "key key-antonym"}, "opposite")));
}

// Nodes are pills centred on their point; overlapping pills are pushed apart a few times,
// then kept inside the drawing.
function drawPicture(word, meanings, width, narrow) {
  // On a wide screen the whole picture fits in the window below the heading.
  const height = Math.round(narrow ? width * 1.45 : Math.max(440, Math.min(width * 0.68, window.innerHeight - 230)));
  const cx = width / 2;
  const cy = height / 2;
  const maxChars = narrow ? 13 : 20;
  const termBudget = narrow ? 20 : 44;
  const perMeaning = Math.max(2, Math.min(6, Math.floor(termBudget / Math.max(1, meanings.length))));
  const ring = {x: width * (narrow ? 0.25 : 0.24), y: height * (narrow ? 0.2 : 0.24)};
  // Fewer meanings leave more room for each one's fan.
  const room = Math.min(1.5, Math.max(1, 6 / Math.max(1, meanings.length)));
  const fan = {x: width * (narrow ? 0.17 : 0.15) * room, y: height * (narrow ? 0.15 : 0.17) * room};

  const nodes = [];
  const edges = [];
  // `text` is what the node stands for (a word, or a meaning's definition), `label` what it shows.
  const node = (text, kind, x, y, fixed, label = shorten(text, maxChars)) => {
    const padding = kind === "centre" ? 16 : 10;
    const n = {text, label, kind, x, y, fixed,
      w: picture.textWidth(label, picture.fonts[kind]) + 2 * padding, h: kind === "centre" ? 36 : 26};
    nodes.push(n);
    return n;
  };

  const centre = node(word, "centre", cx, cy, true);
  const count = meanings.length;
  meanings.forEach((meaning, i) => {
    const angle = -Math.PI / 2 + (i * 2 * Math.PI) / count;
    const about = [meaning.definition || partName(meaning.label), ...(meaning.usage || [])].join("; ");
    const m = node(about, "meaning", cx + ring.x * Math.cos(angle), cy + ring.y * Math.sin(angle), false,
      meaningName(meaning, maxChars + 4));
    edges.push({from: centre, to: m, kind: "meaning"});
    // Synonyms and opposites before the looser kinds when there is no room for all.
    const rank = (s) => (s.kind === "synonym" ? 0 : s.kind === "antonym" ? 1 : 2);
    const terms = meaning.synonyms.filter((s) => s.text !== word)
      .map((s, k) => ({...s, k})).sort((a, b) => rank(a) - rank(b) || a.k - b.k).slice(0, perMeaning);
    // The fan opens outwards from the meaning, wider when there are few neighbours.
    const spread = Math.min((2 * Math.PI) / count + 0.6, 2.2);
    terms.forEach((term, j) => {
      const offset = terms.length === 1 ? 0 : (j / (terms.length - 1) - 0.5) * spread;
      const a = angle + offset;
      const reach = j % 2 === 0 ? 1 : 0.8;
      const kind = term.kind === "synonym" ? "synonym" : term.kind === "antonym" ? "antonym" : "other";
      const t = node(term.text, kind, m.x + fan.x * reach * Math.cos(a), m.y + fan.y * reach * Math.sin(a), false);
      edges.push({from: m, to: t, kind});
    });
  });

  const margin = 4;
  // A fan may reach further one way than the others: centre the whole drawing, and
  // shrink it (distances, not pills) when it is larger than the room.
  const left = Math.min(...nodes.map((n) => n.x - n.w / 2));
  const right = Math.max(...nodes.map((n) => n.x + n.w / 2));
  const top = Math.min(...nodes.map((n) => n.y - n.h / 2));
  const bottom = Math.max(...nodes.map((n) => n.y + n.h / 2));
  const scale = Math.min(1, (width - 2 * margin) / (right - left), (height - 2 * margin) / (bottom - top));
  const shiftX = width / 2 - (left + right) / 2;
  const shiftY = height / 2 - (top + bottom) / 2;
  for (const n of nodes) {
    n.x = width / 2 + (n.x + shiftX - width / 2) * scale;
    n.y = height / 2 + (n.y + shiftY - height / 2) * scale;
  }
  const clamp = (n) => {
    n.x = Math.min(width - margin - n.w / 2, Math.max(margin + n.w / 2, n.x));
    n.y = Math.min(height - margin - n.h / 2, Math.max(margin + n.h / 2, n.y));
  };
  for (let round = 0; round < 60; ++round) {
    let moved = false;
    for (let i = 0; i < nodes.length; ++i) {
      for (let j = i + 1; j < nodes.length; ++j) {
        const a = nodes[i];
        const b = nodes[j];
        const overlapX = (a.w + b.w) / 2 + 6 - Math.abs(a.x - b.x);
        const overlapY = (a.h + b.h) / 2 + 4 - Math.abs(a.y - b.y);
        if (overlapX <= 0 || overlapY <= 0) continue;
        moved = true;
        // Push along the axis that needs the shorter move: pills are wide, so mostly up or down.
        const share = a.fixed || b.fixed ? 1 : 0.5;
        if (overlapY < overlapX) {
          const d = (a.y <= b.y ? -1 : 1) * overlapY * share;
          if (!a.fixed) a.y += d;
          if (!b.fixed) b.y -= d;
        } else {
          const d = (a.x <= b.x ? -1 : 1) * overlapX * share;
          if (!a.fixed) a.x += d;
          if (!b.fixed) b.x -= d;
        }
      }
    }
    nodes.forEach(clamp);
    if (!moved) break;
  }

  const svg = svgEl("svg", {class: "map", width, height, viewBox: `0 0 ${width} ${height}`,
    role: "group", "aria-label": `${word}: ${plural(meanings.length, "meaning", "meanings")} and their terms`});
  const lines = svgEl("g", {class: "edges", "aria-hidden": "true"});
  for (const e of edges) {
    lines.append(svgEl("line", {class: `edge edge-${e.kind}`, x1: e.from.x, y1: e.from.y, x2: e.to.x, y2: e.to.y}));
  }
  svg.append(lines);
  for (const n of nodes) {
    const shape = [
      svgEl("rect", {x: n.x - n.w / 2, y: n.y - n.h / 2, width: n.w, height: n.h, rx: n.h / 2}),
      svgEl("text", {x: n.x, y: n.y, "text-anchor": "middle", "dominant-baseline": "central"}, n.label),
    ];
    const description = n.kind === "antonym" ? `${n.text}, opposite` : n.kind === "meaning" ? `a meaning: ${n.text}` : n.text;
    if (n.kind === "centre") {
      svg.append(svgEl("g", {class: "node node-centre", "aria-label": n.text}, ...shape));
    } else if (n.kind === "meaning") {
      // A meaning is no word to look up: its whole definition shows on hover.
      svg.append(svgEl("g", {class: "node node-meaning", "aria-label": description},
        svgEl("title", {}, n.text), ...shape));
    } else {
      const link = svgEl("a", {class: `node node-${n.kind}`, href: addressFor({word: n.text, db: state.db, view: "picture"}),
        "data-word": n.text, "aria-label": description}, svgEl("title", {}, description), ...shape);
      svg.append(link);
    }
  }
  return svg;
}

// ## Results

function render() {
  const content = $("content");
  const result = state.result;
  $("views").hidden = !(result && result.entries.length);
  for (const button of $("views").querySelectorAll("button")) {
    button.setAttribute("aria-pressed", String(button.dataset.view === state.view));
  }
  content.replaceChildren();
  if (!result) return;
  if (result.entries.length === 0) {
    content.append(renderNotFound(result));
    return;
  }
  if (result.entries.some((e) => e.found !== result.word)) {
    content.append(el("p", {class: "note"}, el("strong", {}, result.word), ": showing ",
      ...joinWords(result.entries.map((e) => e.found))));
  }
  for (const entry of result.entries) {
    const article = el("article", {class: "entry"},
      el("h2", {tabindex: "-1"}, entry.found),
      el("p", {class: "summary"}, summary(entry)));
    content.append(article);
    article.append(state.view === "picture" ? renderPicture(entry, content) : renderList(entry));
  }
}

function joinWords(words) {
  const out = [];
  words.forEach((w, i) => {
    if (i > 0) out.push(i === words.length - 1 ? " and " : ", ");
    out.push(el("strong", {}, w));
  });
  return out;
}

// "57 meanings: 16 as noun, 41 as verb"
function summary(entry) {
  const parts = [...byPart(entry.meanings)].map(([label, list]) => `${list.length} as ${partName(label)}`);
  return `${plural(entry.meanings.length, "meaning", "meanings")}: ${parts.join(", ")}`;
}

function renderNotFound(result) {
  const box = el("div", {class: "not-found"},
    el("h2", {tabindex: "-1"}, result.error ? "No answer" : "Nothing found"),
    el("p", {}, result.error ? result.error : `The thesaurus has no entry for “${result.word}”.`));
  if (result.nearest && result.nearest.length) {
    box.append(el("p", {}, "The nearest words:"),
      el("ul", {class: "terms nearest", "aria-label": "The nearest words"},
        ...result.nearest.map((w) => el("li", {}, wordLink(w, {class: "term kind-synonym"})))));
  }
  return box;
}

let lookupCount = 0;

// Looks `word` up and shows it. `how`: "push" adds a history entry, "replace" changes the
// current one, "none" leaves the address (it already says this: back or forward).
async function show(word, {how = "push", focus = false} = {}) {
  word = word.trim();
  completions.close();
  $("word").value = word;
  state.word = word;
  const address = addressFor(state);
  if (how === "push" && address !== (location.search || "./")) history.pushState(null, "", address);
  if (how === "replace") history.replaceState(null, "", address);
  document.title = word ? `${word} · quorlex` : "quorlex";
  $("welcome").hidden = Boolean(word);
  if (!word) {
    state.result = null;
    $("status").textContent = "";
    render();
    return;
  }
  const mine = ++lookupCount;
  $("content").setAttribute("aria-busy", "true");
  $("status").textContent = `Looking up “${word}”…`;
  let result;
  try {
    const {status, body} = await api.lookup(word, state.db);
    if (status === 200 && Array.isArray(body.entries)) {
      result = {word, entries: body.entries.filter((e) => e.meanings && e.meanings.length)};
    } else if (status === 404) {
      result = {word, entries: []};
    } else {
      result = {word, entries: [], error: `The server could not answer (${status}${body.error ? `: ${body.error}` : ""}).`};
    }
    // For a word not found, the entries one edit away ("naïve": naive, nave; a slip,
    // "happx": happy), then the commonest that begin with it.
    if (!result.error && result.entries.length === 0) {
      const [near, begins] = await Promise.all([
        api.match(word, {strategy: "lev", limit: 12, db: state.db}),
        api.match(word, {limit: 12, db: state.db}),
      ]);
      result.nearest = [...new Set([...near, ...begins])];
    }
  } catch (error) {
    result = {word, entries: [], error: `The server could not be reached (${error.message}).`};
  }
  if (mine !== lookupCount) return;  // a later lookup has started: its answer wins
  state.result = result;
  state.pictureLabel = null;
  state.picturePage = 0;
  $("content").removeAttribute("aria-busy");
  $("status").textContent = result.entries.length
    ? `${result.entries.map((e) => `${e.found}: ${plural(e.meanings.length, "meaning", "meanings")}`).join("; ")}.`
    : result.error || `Nothing found for “${word}”.`;
  render();
  // After following a link the old one is gone: carry the focus to the new word, so that
  // Tab goes on through its synonyms.
  if (focus) $("content").querySelector("h2")?.focus();
}

// ## The search box's completions (an ARIA combobox with a list box)

const completions = {
  items: [],
  active: -1,
  asked: 0,   // sequence of match requests: only the latest one's answer is shown
  timer: 0,
  input: null,
  list: null,

  init() {
    this.input = $("word");
    this.list = $("completions");
    this.input.addEventListener("input", () => {
      clearTimeout(this.timer);
      this.timer = setTimeout(() => this.fetch(), 120);
    });
    this.input.addEventListener("keydown", (event) => this.key(event));
    this.input.addEventListener("blur", () => this.close());
    // Keep the focus in the box while an option is clicked.
    this.list.addEventListener("mousedown", (event) => event.preventDefault());
    this.list.addEventListener("click", (event) => {
      const option = event.target.closest("[role=option]");
      if (option) show(option.dataset.value);
    });
  },

  async fetch() {
    const prefix = this.input.value;
    const mine = ++this.asked;
    if (!prefix.trim()) {
      this.close();
      return;
    }
    let words = [];
    try {
      words = await api.match(prefix, {limit: 8, db: state.db});
    } catch (_) {
      // Completions are a help, not a need: without them the box still works.
    }
    if (mine !== this.asked || document.activeElement !== this.input) return;
    this.open(words);
  },

  open(words) {
    this.items = words;
    this.active = -1;
    this.list.replaceChildren(...words.map((word, i) =>
      el("li", {id: `completion-${i}`, role: "option", "aria-selected": "false", "data-value": word}, word)));
    const any = words.length > 0;
    this.list.hidden = !any;
    this.input.setAttribute("aria-expanded", String(any));
    this.input.removeAttribute("aria-activedescendant");
  },

  close() {
    ++this.asked;
    clearTimeout(this.timer);
    this.items = [];
    this.active = -1;
    this.list.hidden = true;
    this.list.replaceChildren();
    this.input.setAttribute("aria-expanded", "false");
    this.input.removeAttribute("aria-activedescendant");
  },

  move(to) {
    const options = this.list.querySelectorAll("[role=option]");
    options.forEach((o, i) => o.setAttribute("aria-selected", String(i === to)));
    this.active = to;
    if (to < 0) {
      this.input.removeAttribute("aria-activedescendant");
      return;
    }
    this.input.setAttribute("aria-activedescendant", options[to].id);
    options[to].scrollIntoView({block: "nearest"});
  },

  key(event) {
    const open = !this.list.hidden;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      if (!open) {
        this.fetch();
        return;
      }
      event.preventDefault();
      const n = this.items.length;
      const step = event.key === "ArrowDown" ? 1 : -1;
      this.move(this.active + step < -1 ? n - 1 : this.active + step >= n ? -1 : this.active + step);
    } else if (event.key === "Escape" && open) {
      event.preventDefault();
      this.close();
    } else if (event.key === "Enter" && open && this.active >= 0) {
      event.preventDefault();
      show(this.items[this.active]);
    }
  },
};

// ## Wiring

async function loadDatabases() {
  let databases = [];
  try {
    databases = await api.databases();
  } catch (_) {
    // Without the list there is no choice to offer; lookups go to the default database.
  }
  const select = $("db");
  select.replaceChildren(...databases.map((d, i) =>
    el("option", {value: i === 0 ? "" : d.name}, d.description ? `${d.name}: ${d.description}` : d.name)));
  select.value = databases.some((d, i) => i > 0 && d.name === state.db) ? state.db : "";
  $("db-choice").hidden = databases.length < 2;
}

function init() {
  Object.assign(state, readAddress());
  completions.init();

  $("search").addEventListener("submit", (event) => {
    event.preventDefault();
    show($("word").value);
  });

  $("db").addEventListener("change", (event) => {
    state.db = event.target.value;
    if (state.word) show(state.word, {how: "replace"});
  });

  $("views").addEventListener("click", (event) => {
    const button = event.target.closest("button[data-view]");
    if (!button || button.dataset.view === state.view) return;
    state.view = button.dataset.view;
    history.replaceState(null, "", addressFor(state));
    render();
  });

  // Every link to a word, in the list, the picture or a suggestion: looked up in place.
  // A click with a modifier key still opens the link as the browser would.
  document.addEventListener("click", (event) => {
    const link = event.target.closest("a[data-word]");
    if (!link || event.defaultPrevented || event.button !== 0 ||
        event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
    event.preventDefault();
    show(link.dataset.word, {focus: true});
  });

  window.addEventListener("popstate", () => {
    Object.assign(state, readAddress());
    $("db").value = state.db;
    show(state.word, {how: "none"});
  });

  // The picture is laid out for the page's width: draw it again when that changes.
  let width = window.innerWidth;
  window.addEventListener("resize", () => {
    if (window.innerWidth === width) return;
    width = window.innerWidth;
    if (state.view === "picture") render();
  });

  loadDatabases();
  if (state.word) show(state.word, {how: "none"});
  else $("word").focus();
}

init();
