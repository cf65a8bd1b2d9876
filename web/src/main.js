// SPDX-License-Identifier: MIT
// The playground page: edit Obits.txt and Varnook.ini, see grindle-check's
// findings as you type, its coverage grid, and grindle's own report for a
// selection of deaths. Everything runs in this page; nothing is sent.
import exampleObits from "../../examples/Obits.txt";
import exampleVarnook from "../../examples/Varnook.ini";
import { startEngine } from "./engine.js";
import { makeEditor, findingRange, showFindings } from "./editor.js";
import { reportHtml } from "./report.js";
import { encodeFiles, decodeFiles } from "./share.js";

const kFiles = ["Obits.txt", "Varnook.ini"];
const kStorageKey = "grindle-playground";
const kShownNotes = 100;
const kDefaultWords = "weapon=rocket kgen=m vgen=f power=n bstate=n";

const $ = (id) => document.getElementById(id);
const page = { engine: null, editors: {}, tab: "Obits.txt", view: "preview", timings: [],
               pendingSince: 0, scheduled: false };
// For the page's test and the curious: what the page did and how fast.
globalThis.playground = page;

function texts() {
  return { obits: page.editors["Obits.txt"].state.doc.toString(),
           varnook: page.editors["Varnook.ini"].state.doc.toString(),
           words: $("words").value };
}

// ---- Findings ------------------------------------------------------------

function findingItem(f) {
  const item = document.createElement("li");
  item.className = f.level;
  const where = f.line > 0 ? f.file + ":" + f.line + ":" + f.column : f.file;
  item.textContent = where + ": " + f.level + ": " + f.message + " [" + f.kind + "]";
  item.title = f.message;
  item.dataset.file = f.file;
  item.dataset.line = f.line;
  item.addEventListener("click", () => {
    selectTab(f.file);
    const view = page.editors[f.file];
    if (!view) return;
    const { from, to } = findingRange(view.state.doc, f);
    view.dispatch({ selection: { anchor: from, head: to }, scrollIntoView: true });
    view.focus();
  });
  return item;
}

function showCheck(result) {
  page.findings = result.diagnostics;
  for (const file of kFiles)
    showFindings(page.editors[file], result.diagnostics.filter((f) => f.file === file));
  $("summary").textContent = result.summary;
  const list = $("findings");
  list.replaceChildren(...result.diagnostics.map(findingItem));
}

// ---- Coverage --------------------------------------------------------------

// grindle-check's --html page itself, in a shadow root so that its style
// stays its own; a cell's line number leads to its selector. The engine
// hands "" when the grids stay as they are.
function showGrid() {
  const html = page.engine.grid();
  if (html === "") return;
  const parsed = new DOMParser().parseFromString(html, "text/html");
  const root = $("grid").shadowRoot || $("grid").attachShadow({ mode: "open" });
  const style = parsed.querySelector("style");
  parsed.querySelector("h1")?.remove();
  // Its list of problems is the page's own list, beside the editor.
  const problems = parsed.getElementById("problems");
  while (problems?.nextSibling) problems.nextSibling.remove();
  problems?.remove();
  root.replaceChildren(style, ...parsed.body.childNodes);
  if (!root.gridClicks) {
    root.gridClicks = true;
    root.addEventListener("click", (event) => {
      const cell = event.target.closest("td.line");
      if (cell) goToLine("Obits.txt", Number(cell.textContent));
    });
  }
}

function goToLine(file, number) {
  selectTab(file);
  const view = page.editors[file];
  const line = view.state.doc.line(Math.min(Math.max(number, 1), view.state.doc.lines));
  view.dispatch({ selection: { anchor: line.from, head: line.to }, scrollIntoView: true });
  view.focus();
}

// ---- Preview ---------------------------------------------------------------

function showPreview({ obits, varnook, words }) {
  const explained = page.engine.explain(words);
  const answers = $("answers");
  // A selection of every death explains thousands: the first are enough to
  // read, and the grid shows the rest.
  const shownNotes = explained.notes.slice(0, kShownNotes);
  answers.replaceChildren(...shownNotes.map((n) => {
    const item = document.createElement("li");
    item.textContent = (n.line > 0 ? "line " + n.line + ": " : "") + n.message;
    if (n.line > 0) item.addEventListener("click", () => goToLine("Obits.txt", n.line));
    return item;
  }));
  if (explained.notes.length > kShownNotes) {
    const more = document.createElement("li");
    more.textContent = "... and " + (explained.notes.length - kShownNotes) + " more";
    answers.append(more);
  }
  const run = page.engine.run(obits, varnook, words);
  $("printed").textContent = run.printed;
  $("report").innerHTML = reportHtml(run.report);
}

// ---- Running ---------------------------------------------------------------

// Checks and renders everything for the texts as they are now; since is
// when the edit that asked for it happened.
function refresh(since) {
  const start = performance.now();
  const current = texts();
  showCheck(page.engine.check(current.obits, current.varnook));
  const checked = performance.now();
  if (page.view === "coverage") showGrid();
  else showPreview(current);
  const done = performance.now();
  page.timings.push({ check: checked - start, render: done - checked, sinceEdit: done - since,
                      sinceKey: done - page.lastKey,
                      lines: page.editors["Obits.txt"].state.doc.lines, view: page.view });
  page.runs = (page.runs || 0) + 1;
  saveSoon();
}

// The refresh runs as soon as the editor has taken the edit, before the
// browser draws it: several edits of one event (a paste, an undo) share it.
function edited() {
  if (page.scheduled) return;
  page.scheduled = true;
  page.pendingSince = performance.now();
  queueMicrotask(() => {
    page.scheduled = false;
    refresh(page.pendingSince);
  });
}

// Storing a big file takes a while: once the author pauses, not per key.
function saveSoon() {
  clearTimeout(page.saveTimer);
  page.saveTimer = setTimeout(save, 1000);
}

function save() {
  try {
    localStorage.setItem(kStorageKey, JSON.stringify(texts()));
  } catch (e) {
    // Storage may be off (a private window): the page still works.
  }
}

function stored() {
  try {
    return JSON.parse(localStorage.getItem(kStorageKey));
  } catch (e) {
    return null;
  }
}

// ---- Files -----------------------------------------------------------------

function setText(file, text) {
  const view = page.editors[file];
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
}

// A file's bytes as text: UTF-8 when they are, else one character per byte.
function decode(bytes) {
  try {
    return new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch (e) {
    return Array.from(bytes, (b) => String.fromCharCode(b)).join("");
  }
}

async function openFiles(files) {
  for (const file of files) {
    const target = /\.ini$/i.test(file.name) ? "Varnook.ini" : "Obits.txt";
    setText(target, decode(new Uint8Array(await file.arrayBuffer())));
    selectTab(target);
  }
}

function download(file) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([page.editors[file].state.doc.toString()],
                                           { type: "text/plain" }));
  link.download = file;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

async function share() {
  const fragment = await encodeFiles(texts());
  history.replaceState(null, "", fragment);
  $("link").value = location.href;
  $("link").hidden = false;
  $("link").select();
  try {
    await navigator.clipboard.writeText(location.href);
    $("link-note").textContent = "Link copied.";
  } catch (e) {
    $("link-note").textContent = "Copy the link above.";
  }
}

// ---- Tabs ------------------------------------------------------------------

function selectTab(file) {
  if (!page.editors[file]) return;
  page.tab = file;
  for (const f of kFiles) {
    page.editors[f].dom.parentElement.hidden = f !== file;
    $("tab-" + f).setAttribute("aria-selected", String(f === file));
  }
}

function selectView(name) {
  page.view = name;
  $("preview").hidden = name !== "preview";
  $("coverage").hidden = name !== "coverage";
  $("view-preview").setAttribute("aria-selected", String(name === "preview"));
  $("view-coverage").setAttribute("aria-selected", String(name === "coverage"));
  refresh(performance.now());
}

// ---- Start -----------------------------------------------------------------

async function start() {
  const [engine, shared] = await Promise.all([startEngine(), decodeFiles(location.hash)]);
  page.engine = engine;
  const first = shared || stored() || { obits: exampleObits, varnook: exampleVarnook };
  $("words").value = first.words ?? kDefaultWords;
  // Each editor in a box of its own, which hides it: the editor's own style
  // shows it whatever its hidden attribute says.
  for (const [file, text] of [["Obits.txt", first.obits], ["Varnook.ini", first.varnook]]) {
    const box = document.createElement("div");
    $("editors").append(box);
    page.editors[file] = makeEditor(box, text ?? "", edited);
  }
  for (const f of kFiles) {
    $("tab-" + f).addEventListener("click", () => selectTab(f));
    $("download-" + f).addEventListener("click", () => download(f));
  }
  $("view-preview").addEventListener("click", () => selectView("preview"));
  $("view-coverage").addEventListener("click", () => selectView("coverage"));
  $("words").addEventListener("input", edited);
  // When the last typed text was about to go in, for the page's figures of
  // speed (a key's down event may come earlier when a test sends it apart).
  document.addEventListener("beforeinput", (event) => { page.lastKey = event.timeStamp; }, true);
  $("open").addEventListener("change", async (e) => {
    await openFiles(e.target.files);
    e.target.value = "";  // the same file chosen again is read again
  });
  $("share").addEventListener("click", share);
  $("example").addEventListener("click", () => {
    setText("Obits.txt", exampleObits);
    setText("Varnook.ini", exampleVarnook);
  });
  selectTab("Obits.txt");
  refresh(performance.now());
  document.body.dataset.ready = "true";
}

start().catch((error) => {
  $("summary").textContent = "The page could not start: " + error;
  throw error;
});
