// What every driver of the web page shares, whatever the browser and
// whatever drives it (playwright in the browser test, puppeteer and plain
// WebDriver in tools/browsers): the page served from the web build's
// site/, the sessions that tools/web_screens prints with the scripted
// console's screens, the keys each step presses, the screen read back from
// the page's cells and its comparison with the scripted console's, cell
// for cell.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".css": "text/css",
  ".woff2": "font/woff2", ".svg": "image/svg+xml", ".webmanifest": "application/manifest+json" };

// The runs the web_screens program prints: each its steps (what to do, and
// the screen that follows), its exit code and its tones.
export function loadRuns(screensProgram) {
  return JSON.parse(execFileSync(screensProgram, { maxBuffer: 1 << 26 }).toString());
}

// The page, served from the folder ROOT (a web build's site/) on a free
// port of the loopback address, each answer with the headers HEADERS; a
// request that PAGE_OF answers with a text (a page of its own) gets that.
// REQUESTS lists every path asked for.
export function serve(root, pageOf = () => null, headers = {}, requests = []) {
  const server = http.createServer((req, res) => {
    const url = req.url.replace(/[?#].*$/, "");
    requests.push(url);
    const own = pageOf(url);
    if (own !== null) {
      res.writeHead(200, { "Content-Type": "text/html", ...headers });
      res.end(own);
      return;
    }
    const file = path.join(root, url.endsWith("/") ? url + "index.html" : path.normalize(url));
    const inside = path.relative(root, file);
    if (inside.startsWith("..") || path.isAbsolute(inside) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream", ...headers });
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The chromium on PATH (or PAY_CHROMIUM).
export function chromiumPath() {
  if (process.env.PAY_CHROMIUM) return process.env.PAY_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error("no chromium on PATH");
}

// The keys a step presses, each a key (by its DOM key value, "Enter", "d")
// and the modifiers held with it; a click is not a key and has none.
export function keysOf(step) {
  if (step.do === "keys") {
    return [...step.keys].map((ch) => ({
      key: ch === "\r" ? "Enter" : ch === "\b" ? "Backspace" : ch === " " ? "Space" : ch, modifiers: [],
    }));
  }
  if (step.do === "alt") return [{ key: step.keys, modifiers: ["Alt"] }];
  if (step.do === "break") return [{ key: "c", modifiers: ["Control"] }];
  return [];
}

// Runs in the page: what its screen shows, read back from the rows of
// cells (each span a run of one attribute, its classes the PC colours),
// per cell the glyph and the PC colour numbers, and the cursor.
export function screenInPage() {
  const cells = [];
  for (const row of document.querySelectorAll("#rows > div")) {
    for (const span of row.children) {
      const fg = +/\bf(\d+)/.exec(span.className)[1], bg = +/\bb(\d+)/.exec(span.className)[1];
      for (const ch of span.textContent) cells.push(ch, fg, bg);
    }
  }
  const [col, row, size] = window.payCursor();
  return { cursor: [col, row, size > 0], cells };
}

// Runs in the page: whether the screen shows TEXT on any row.
export function screenHasText(text) {
  return [...document.querySelectorAll("#rows > div")].some((row) => row.textContent.includes(text));
}

// A cell as it looks: a full block is a blank in its colour, and a blank
// (or any glyph in its own background colour) has no foreground to see; the
// renderer may draw either form.
function look(cells, i) {
  let [glyph, fg, bg] = cells.slice(i, i + 3);
  if (glyph === "\u2588") [glyph, bg] = [" ", fg];
  if (glyph === " " || fg === bg) [glyph, fg] = [" ", -1];
  return [glyph, fg, bg];
}

// The first difference between the screens, or "" when there is none.
export function difference(want, got) {
  for (let i = 0; i < want.cells.length; i += 3) {
    const w = look(want.cells, i), g = look(got.cells, i);
    for (let k = 0; k < 3; k++) {
      if (w[k] !== g[k]) {
        const cell = i / 3;
        return `cell ${cell % 80},${Math.floor(cell / 80)}: want ${JSON.stringify(want.cells.slice(i, i + 3))}` +
          ` got ${JSON.stringify(got.cells.slice(i, i + 3))}`;
      }
    }
  }
  if (want.cursor[2] !== got.cursor[2]) return `cursor shown: want ${want.cursor[2]} got ${got.cursor[2]}`;
  if (want.cursor[2] && (want.cursor[0] !== got.cursor[0] || want.cursor[1] !== got.cursor[1]))
    return `cursor: want ${want.cursor} got ${got.cursor}`;
  return "";
}

// Reads the screen (READ: a promise of it) until it is WANT (screens that
// follow by time may take a while) or LIMIT_MS pass; the last difference,
// "" when it came.
export async function waitForScreen(read, want, limitMs) {
  const end = Date.now() + limitMs;
  for (;;) {
    const diff = difference(want, await read());
    if (!diff || Date.now() > end) return diff;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}
