// The web page in the system's headless Chromium: plays the sessions that
// tools/web_screens prints (the scripted console's screens of the same
// keys, clicks and Ctrl-C) and compares xterm.js's buffer with each screen,
// cell for cell (glyph, foreground, background) and the cursor; checks the
// exit code the page reports, the beeps, and that "Start again" starts the
// program anew. Usage: node --test web_test.mjs, with PAY_WEB_BUILD (the
// page) and PAY_WEB_SCREENS (the web_screens program) set.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { chromium } from "playwright-core";

const BUILD = process.env.PAY_WEB_BUILD;
const RUNS = JSON.parse(execFileSync(process.env.PAY_WEB_SCREENS, { maxBuffer: 1 << 26 }).toString());
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".css": "text/css" };

// The page, served from BUILD on a free port of the loopback address.
function serve() {
  const server = http.createServer((req, res) => {
    const file = path.join(BUILD, req.url === "/" ? "index.html" : path.normalize(req.url));
    if (!file.startsWith(BUILD) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" });
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The chromium on PATH (or PAY_CHROMIUM), headless and off the network.
function chromiumPath() {
  if (process.env.PAY_CHROMIUM) return process.env.PAY_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error("no chromium on PATH");
}

// What xterm.js shows: per cell the glyph and the PC colour numbers (the
// palette's ANSI order turned back into the PC's), and the cursor.
function readScreen(page) {
  return page.evaluate(() => {
    const PC_OF_ANSI = [0, 4, 2, 6, 1, 5, 3, 7];
    const colour = (palette, isDefault, value, fallback) =>
      isDefault ? fallback : palette ? PC_OF_ANSI[value & 7] | (value & 8) : -1;
    const term = window.payTerminal, buffer = term.buffer.active, cells = [];
    for (let y = 0; y < 25; y++) {
      const line = buffer.getLine(y);
      for (let x = 0; x < 80; x++) {
        const c = line.getCell(x);
        cells.push(c.getChars() || " ",
          colour(c.isFgPalette(), c.isFgDefault(), c.getFgColor(), 7),
          colour(c.isBgPalette(), c.isBgDefault(), c.getBgColor(), 0));
      }
    }
    const hidden = term._core.coreService.isCursorHidden;
    return { cursor: [buffer.cursorX, buffer.cursorY, !hidden], cells };
  });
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
function difference(want, got) {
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

// Waits until the page shows WANT (screens that follow by time may take a
// while), failing with the last difference.
async function expectScreen(page, want, limitMs, what) {
  const end = Date.now() + limitMs;
  let diff = "";
  for (;;) {
    diff = difference(want, await readScreen(page));
    if (!diff || Date.now() > end) break;
    await page.waitForTimeout(25);
  }
  assert.equal(diff, "", what);
}

async function act(page, step) {
  if (step.do === "keys") {
    for (const ch of step.keys) {
      await page.keyboard.press(ch === "\r" ? "Enter" : ch === "\b" ? "Backspace" : ch === " " ? "Space" : ch);
    }
  } else if (step.do === "alt") {
    await page.keyboard.press(`Alt+${step.keys}`);
  } else if (step.do === "break") {
    await page.keyboard.press("Control+c");
  } else if (step.do === "click") {
    const box = await page.locator(".xterm-screen").boundingBox();
    await page.mouse.click(box.x + (step.col + 0.5) * box.width / 80, box.y + (step.row + 0.5) * box.height / 25);
  }
}

test("the whole program in the browser, screen for screen as on the scripted console", async () => {
  const server = await serve();
  const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-quic"];
  const browser = await chromium.launch({ executablePath: chromiumPath(), args });
  try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 640 } });
    const errors = [];
    page.on("pageerror", (e) => { if (!/ExitStatus|unwind/.test(e.message)) errors.push(e.message); });
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    for (const [r, run] of RUNS.entries()) {
      if (r > 0) {
        await page.getByRole("button", { name: "Start again" }).click();
        await page.waitForFunction(() => window.payTerminal && window.payExit === undefined);
      }
      for (const [i, step] of run.steps.entries()) {
        const tonesBefore = await page.evaluate(() => window.payTones.length);
        await act(page, step);
        if (step.screen) await expectScreen(page, step.screen, step.after + 5000, `run ${r} step ${i} (${step.do} ${JSON.stringify(step.keys)})`);
        // The letter refused by the number field beeps.
        if (step.keys === "a") {
          await page.waitForFunction((n) => window.payTones.length > n, tonesBefore, { timeout: 2000 });
        }
        if (r === 0 && i === 3) await page.screenshot({ path: path.join(BUILD, "page.png") });
      }
      await page.waitForFunction(() => typeof window.payExit === "number", null, { timeout: 10000 });
      const code = await page.evaluate(() => window.payExit);
      assert.equal(code, run.exit, `run ${r}: exit code`);
      assert.match(await page.locator("#status").textContent(), new RegExp(`exit code ${run.exit}`));
      // The same tones as on the scripted console; a key typed while a beep
      // sounds may bring one more in real time (the scripted console hands
      // over a key only when the buffer is empty).
      const tones = await page.evaluate(() => window.payTones.map(([, hz]) => hz));
      assert.ok(tones.length >= run.tones.length, `run ${r}: tones ${tones} for ${JSON.stringify(run.tones)}`);
      assert.deepEqual([...new Set(tones)], [...new Set(run.tones.map(([, hz]) => hz))], `run ${r}: tones`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    server.close();
  }
});
