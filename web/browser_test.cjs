// SPDX-License-Identifier: MIT
// Drives the playground page in headless Chromium as an author would: opens
// it from a file URL with a link holding a file with a known mistake, waits
// for the finding at its line, types a fix and sees it go, picks a death and
// sees it rendered with its highlighted text, and reads a screenshot back.
// Then the page must find what grindle-check finds in its fixtures, and it
// times a keystroke's check and re-render in the example and a file of
// 10 000 lines.
// Arguments: the page's folder, grindle-check, check/testdata, a folder
// for the screenshot and the timings, the browser.
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { execFileSync } = require("child_process");
const puppeteer = require("puppeteer-core");

const [pageDir, checkProgram, testdata, outDir, browserPath] = process.argv.slice(2);
const examples = path.join(__dirname, "..", "examples");
let failures = 0;

function fail(message) {
  console.log("FAIL: " + message);
  failures += 1;
}

// The page's own link format (src/share.js): deflate-raw JSON in base64url.
function linkFor(files) {
  const packed = zlib.deflateRawSync(Buffer.from(JSON.stringify(files)));
  return "file://" + path.join(pageDir, "index.html") + "#f=" + packed.toString("base64url");
}

// Findings as grindle-check writes them, one line each.
const gnuLine = (f) =>
  f.file + (f.line > 0 ? ":" + f.line + ":" + f.column : "") + ": " + f.level + ": " +
  f.message + " [" + f.kind + "]";

async function findings(page) {
  return page.evaluate(() => globalThis.playground.findings);
}

// Replaces a file's text in the page, as opening a file does, and waits
// for the check that follows.
async function setText(page, file, text) {
  await page.evaluate((file, text) => {
    const p = globalThis.playground;
    p.runsBefore = p.runs;
    const view = p.editors[file];
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
  }, file, text);
  await page.waitForFunction(() => globalThis.playground.runs > globalThis.playground.runsBefore);
}

// ---- An author's session -----------------------------------------------------

const kMistake = [
  ":Connect", "$N joined the game", ":Bogus", ": Enemy rocket * * * *",
  "$V ate $K's rocket, <b>hard</b>", "",
].join("\n");

async function authorSession(page) {
  await page.goto(linkFor({ obits: kMistake, varnook: "MaxObitMessages=20\n", words: "" }));
  await page.waitForSelector("body[data-ready]");
  // The mistake at line 3, in the list and underlined in the editor.
  const item = 'li[data-line="3"][data-file="Obits.txt"]';
  await page.waitForSelector(item);
  const text = await page.$eval(item, (li) => li.textContent);
  if (!text.includes("[unknown-command]")) fail("finding at line 3: " + text);
  const underlined = await page.$$eval(".cm-lintRange-error", (marks) => marks.map((m) => m.textContent));
  if (!underlined.includes(":Bogus")) fail("underlined: " + JSON.stringify(underlined));

  // Hovering the underline shows the message.
  await page.hover(".cm-lintRange-error");
  await page.waitForSelector(".cm-tooltip-lint", { timeout: 5000 }).catch(() => fail("no hover"));
  const hover = await page.$eval(".cm-tooltip-lint", (t) => t.textContent).catch(() => "");
  if (!hover.includes("Couldn't understand command")) fail("hover: " + hover);

  // Clicking the finding selects the text; typing replaces it.
  await page.click(item);
  await page.keyboard.type("# was Bogus");
  await page.waitForFunction((sel) => !document.querySelector(sel), { timeout: 5000 }, item)
    .catch(() => fail("the finding stayed after the fix"));

  // A death: rocket, male killer, female victim, normal power and body.
  await page.click("#words", { clickCount: 3 });
  await page.keyboard.type("weapon=rocket kgen=m vgen=f power=n bstate=n repeats=1");
  await page.waitForFunction(() => document.querySelector("#report mark")?.textContent === "hard",
                             { timeout: 5000 }).catch(() => fail("no highlighted sample"));
  const report = await page.$eval("#report", (r) => r.textContent);
  if (!report.includes("Victim ate Killer's rocket, hard")) fail("no rendered sample");
  if (!report.includes("Player joined the game")) fail("no join sample");
  if (/[\u0080-\u00ff]/.test(report)) fail("top-bit bytes shown as characters");
  const answer = await page.$eval("#answers", (a) => a.textContent);
  if (!answer.includes("answered by ': Enemy rocket * * * *'")) fail("answer: " + answer);

  // The screenshot, read back: a PNG of the window holding the highlight's colour.
  const shot = path.join(outDir, "playground.png");
  await page.screenshot({ path: shot });
  const png = fs.readFileSync(shot);
  if (png.readUInt32BE(0) !== 0x89504e47 || png.readUInt32BE(16) !== 1280) fail("not a 1280-wide PNG");
  const marked = await page.evaluate(async (data) => {
    const image = new Image();
    image.src = "data:image/png;base64," + data;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    let count = 0;
    for (let i = 0; i < pixels.length; i += 4)
      if (pixels[i] === 0xff && pixels[i + 1] === 0xdd && pixels[i + 2] === 0x66) count += 1;
    return count;
  }, png.toString("base64"));
  if (marked < 50) fail("the screenshot shows no highlighted text (" + marked + " pixels)");

  // Download both files, open one back.
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "playground-downloads-"));
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  for (const file of ["Obits.txt", "Varnook.ini"]) {
    await page.click("#download-" + file.replace(".", "\\."));
    const saved = path.join(downloads, file);
    for (let i = 0; i < 50 && !fs.existsSync(saved); ++i) await new Promise((r) => setTimeout(r, 100));
    if (!fs.existsSync(saved)) fail("no download of " + file);
  }
  const downloaded = fs.readFileSync(path.join(downloads, "Obits.txt"), "utf8");
  if (!downloaded.includes("# was Bogus")) fail("downloaded Obits.txt: " + downloaded);
  const opened = path.join(downloads, "Varnook.ini");
  fs.writeFileSync(opened, "MaxObitMessages=3\n");
  const input = await page.$("#open");
  await input.uploadFile(opened);
  await page.waitForSelector('li[data-file="Varnook.ini"]', { timeout: 5000 })
    .catch(() => fail("no finding for the opened Varnook.ini"));
  fs.rmSync(downloads, { recursive: true });

  // The share link reproduces the page.
  await page.click("#share");
  await page.waitForFunction(() => !document.querySelector("#link").hidden);
  const link = await page.$eval("#link", (l) => l.value);
  await page.goto("about:blank");
  await page.goto(link);
  await page.waitForSelector("body[data-ready]");
  const again = await page.evaluate(() => [globalThis.playground.editors["Obits.txt"].state.doc.toString(),
                                           document.querySelector("#words").value]);
  if (!again[0].includes("# was Bogus") || !again[1].includes("weapon=rocket")) fail("share link");
  console.log("author session: screenshot " + shot + ", " + marked + " highlighted pixels");
}

// ---- The same findings as grindle-check ---------------------------------------

// Each fixture as Obits.txt with its Varnook.ini: a .txt with the shared one,
// a folder with its own.
function fixtures() {
  const list = [];
  for (const name of fs.readdirSync(testdata).sort()) {
    const full = path.join(testdata, name);
    if (name.endsWith(".txt"))
      list.push({ name, obits: full, varnook: path.join(testdata, "Varnook.ini") });
    else if (fs.statSync(full).isDirectory())
      list.push({ name, obits: path.join(full, "Obits.txt"), varnook: path.join(full, "Varnook.ini") });
  }
  return list;
}

function checkNatively(fixture) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "playground-"));
  fs.copyFileSync(fixture.obits, path.join(work, "Obits.txt"));
  fs.copyFileSync(fixture.varnook, path.join(work, "Varnook.ini"));
  let out;
  try {
    out = execFileSync(checkProgram, [], { cwd: work, stdio: ["ignore", "pipe", "ignore"] });
  } catch (e) {
    out = e.stdout;  // status 1: something found
  }
  fs.rmSync(work, { recursive: true });
  return out.toString("utf8");
}

async function sameFindings(page) {
  let compared = 0;
  for (const fixture of fixtures()) {
    await setText(page, "Varnook.ini", fs.readFileSync(fixture.varnook, "utf8"));
    await setText(page, "Obits.txt", fs.readFileSync(fixture.obits, "utf8"));
    const inPage = (await findings(page)).map((f) => gnuLine(f) + "\n").join("");
    const native = checkNatively(fixture);
    if (inPage !== native) fail(fixture.name + ":\npage:\n" + inPage + "grindle-check:\n" + native);
    compared += native.split("\n").length - 1;
  }
  console.log("fixtures: " + fixtures().length + " files, " + compared + " findings, the same");
}

// ---- Speed -----------------------------------------------------------------------

// A definition file of lines lines: selectors of ten messages each, with
// names, pronouns, Substitutions and highlighting, under the example's
// Substitutions.
function bigFile(lines) {
  const weapons = ["blaster", "shotgun", "super", "machinegun", "chaingun", "grenade", "rocket",
                   "hyper", "railgun", "bfg_laser"];
  const genders = ["*", "m", "f", "n"];
  const out = [":Substitutions", "[splat]", "splattered", "smeared", "", ":Connect",
               "$N joined", ":Disconnect", "$N left"];
  for (let i = 0; out.length < lines - 11; ++i) {
    out.push(": Enemy " + weapons[i % weapons.length] + " * " + genders[(i >> 4) % 4] + " " +
             genders[(i >> 2) % 4] + " *");
    for (let m = 0; m < 10; ++m)
      out.push("$V was %splat% by $K's <b>weapon " + i + "</b>, message " + m + " ($HISV end)");
  }
  while (out.length < lines) out.push("# filler");
  return out.join("\n") + "\n";
}

// Types keys at the end of the first message line and reads the page's own
// figures: from the typed text's input event to the end of the check and the
// re-render.
async function timeKeystrokes(page, label, keys) {
  await page.evaluate(() => {
    const view = globalThis.playground.editors["Obits.txt"];
    const doc = view.state.doc;
    let n = 1;
    while (n < doc.lines && !doc.line(n).text.startsWith("$V")) ++n;
    view.dispatch({ selection: { anchor: doc.line(n).to } });
    view.focus();
    globalThis.playground.timings = [];
  });
  for (let k = 0; k < keys; ++k) {
    const before = await page.evaluate(() => globalThis.playground.runs);
    await page.keyboard.type(k % 2 ? "!" : "x");
    await page.waitForFunction((b) => globalThis.playground.runs > b, {}, before);
  }
  const t = await page.evaluate(() => globalThis.playground.timings);
  const sorted = (key) => t.map((x) => x[key]).sort((a, b) => a - b);
  const median = (a) => a[Math.floor(a.length / 2)];
  const line = label + ": " + t[0].lines + " lines, " + t.length + " keystrokes; check median " +
    median(sorted("check")).toFixed(1) + " ms, re-render median " + median(sorted("render")).toFixed(1) +
    " ms; input to done median " + median(sorted("sinceKey")).toFixed(1) + " ms, max " +
    sorted("sinceKey").at(-1).toFixed(1) + " ms";
  console.log(line);
  if (sorted("sinceKey").at(-1) > 100) console.log("NOTE: above 100 ms: " + label);
  return line;
}

async function speed(page) {
  const figures = [];
  await setText(page, "Varnook.ini", fs.readFileSync(path.join(examples, "Varnook.ini"), "utf8"));
  await setText(page, "Obits.txt", fs.readFileSync(path.join(examples, "Obits.txt"), "utf8"));
  await page.$eval("#words", (w) => { w.value = "weapon=rocket"; });
  figures.push(await timeKeystrokes(page, "example, preview", 20));
  await page.click("#view-coverage");
  figures.push(await timeKeystrokes(page, "example, coverage", 20));
  await page.click("#view-preview");
  await setText(page, "Obits.txt", bigFile(10000));
  figures.push(await timeKeystrokes(page, "10 000 lines, preview", 20));
  await page.click("#view-coverage");
  figures.push(await timeKeystrokes(page, "10 000 lines, coverage", 20));
  fs.writeFileSync(path.join(outDir, "timings.txt"), figures.join("\n") + "\n");
}

(async () => {
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + fs.mkdtempSync(path.join(os.tmpdir(), "playground-profile-"))];
  // Chromium's sandbox refuses to run as root; users are not root.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: browserPath, headless: true, args,
                                           defaultViewport: { width: 1280, height: 900 } });
  try {
    const page = await browser.newPage();
    page.on("pageerror", (e) => fail("page error: " + e.message));
    await authorSession(page);
    await sameFindings(page);
    await speed(page);
  } finally {
    await browser.close();
  }
  if (failures) process.exit(1);
  console.log("playground ok");
})().catch((e) => {
  console.log("FAIL: " + (e.stack || e));
  process.exit(1);
});
