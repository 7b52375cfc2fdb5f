// The web page in the system's headless Chromium: plays the sessions that
// tools/web_screens prints (the scripted console's screens of the same
// keys, clicks and Ctrl-C) and compares xterm.js's buffer with each screen,
// cell for cell (glyph, foreground, background) and the cursor; checks the
// exit code the page reports, the beeps, and that "Start again" starts the
// program anew. And runs the library's test programs of the web build in
// the browser. Usage: node --test web_test.mjs, with PAY_WEB_BUILD (the
// page) and PAY_WEB_SCREENS (the web_screens program) set.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";
import { chromiumPath, keysOf, loadRuns, screenInPage, serve, waitForScreen } from "./page_session.mjs";

const BUILD = process.env.PAY_WEB_BUILD;
const RUNS = loadRuns(process.env.PAY_WEB_SCREENS);

// A page that runs one of the library's test programs built for the web
// (BUILD/tests/NAME.js): its output goes to the console, and its exit code
// to window.testExit (or the abort's reason to window.testAbort). Served at
// /test/NAME beside the page.
const testPage = (name) => `<!doctype html><meta charset="utf-8"><title>${name}</title><script>
var Module = { arguments: ["--gtest_color=no"], onExit: (code) => { window.testExit = code; },
  onAbort: (why) => { window.testAbort = String(why); } };
</script><script src="/tests/${name}.js"></script>`;
const servePages = () => serve(BUILD, (url) => {
  const named = /^\/test\/(\w+)$/.exec(url);
  return named ? testPage(named[1]) : null;
});

// Waits until the page shows WANT, failing with the last difference.
async function expectScreen(page, want, limitMs, what) {
  assert.equal(await waitForScreen(() => page.evaluate(screenInPage), want, limitMs), "", what);
}

async function act(page, step) {
  if (step.do === "click") {
    const box = await page.locator(".xterm-screen").boundingBox();
    await page.mouse.click(box.x + (step.col + 0.5) * box.width / 80, box.y + (step.row + 0.5) * box.height / 25);
  }
  for (const { key, modifiers } of keysOf(step)) await page.keyboard.press([...modifiers, key].join("+"));
}

// The fonts Chromium drew the text of the elements matching SELECTOR with
// (DevTools' rendered fonts): isCustomFont is a font the page brought.
async function renderedFonts(page, selector) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("DOM.enable");
  await cdp.send("CSS.enable");
  const { root } = await cdp.send("DOM.getDocument", { depth: -1 });
  const { nodeIds } = await cdp.send("DOM.querySelectorAll", { nodeId: root.nodeId, selector });
  const fonts = [];
  for (const nodeId of nodeIds) fonts.push(...(await cdp.send("CSS.getPlatformFontsForNode", { nodeId })).fonts);
  await cdp.detach();
  return fonts;
}

const ARGS = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--disable-quic"];

// The library's string, number and field tests as the web build compiles
// them, each run to its end in the browser; any failed test fails here
// with GoogleTest's report.
test("the library's tests on the web build, in the browser", async () => {
  const names = fs.readdirSync(path.join(BUILD, "tests")).filter((f) => f.endsWith(".js")).map((f) => f.slice(0, -3));
  assert.ok(names.length > 0, `no test programs in ${BUILD}/tests`);
  const server = await servePages();
  const browser = await chromium.launch({ executablePath: chromiumPath(), args: ARGS });
  try {
    for (const name of names) {
      const page = await browser.newPage();
      const lines = [];
      page.on("console", (m) => lines.push(m.text()));
      page.on("pageerror", (e) => { if (!/ExitStatus|unwind/.test(e.message)) lines.push(`page error: ${e.message}`); });
      await page.goto(`http://127.0.0.1:${server.address().port}/test/${name}`);
      await page.waitForFunction(() => window.testExit !== undefined || window.testAbort !== undefined, null,
        { timeout: 600000, polling: 100 });
      const [code, abort] = await page.evaluate(() => [window.testExit, window.testAbort]);
      const output = lines.join("\n");
      assert.equal(abort, undefined, `${name} aborted:\n${output}`);
      assert.equal(code, 0, `${name} failed:\n${output}`);
      assert.match(output, /\[  PASSED  \] \d+ test/, `${name}:\n${output}`);
      assert.doesNotMatch(output, /\[  FAILED  \]/, `${name}:\n${output}`);
      console.log(`${name}: ${/\[  PASSED  \] (\d+) test/.exec(output)[1]} tests passed in the browser`);
      await page.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
});

// The page's own font: once loaded the terminal draws with it and nothing
// else, and it has a glyph for every code point the terminal can be sent
// (the build's list from the glyph table, and every glyph on the screens
// played): Chromium falls back to an installed font for any it lacks.
test("the page draws with its own font, which has every glyph the terminal shows", async () => {
  const codes = fs.readFileSync(path.join(BUILD, "font/codes.txt"), "utf8").trim().split("\n")
    .map((line) => parseInt(line.replace(/^U\+/, ""), 16));
  // At least printable ASCII and the code page's upper half.
  assert.ok(codes.length >= 95 + 128, `font/codes.txt has ${codes.length} code points`);
  const glyphs = new Set(codes.map((code) => String.fromCodePoint(code)));
  for (const run of RUNS) {
    for (const step of run.steps) {
      if (step.screen) for (let i = 0; i < step.screen.cells.length; i += 3) glyphs.add(step.screen.cells[i]);
    }
  }
  const server = await servePages();
  const browser = await chromium.launch({ executablePath: chromiumPath(), args: ARGS });
  try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 640 } });
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction(() => window.payTerminal.options.fontFamily.startsWith('"PayFont"'), null,
      { timeout: 10000 });
    const faces = await page.evaluate(() => [...document.fonts].map((f) => [f.family, f.status]));
    assert.deepEqual(faces, [["PayFont", "loaded"]]);
    await page.waitForFunction(() => {
      const buffer = window.payTerminal.buffer.active;
      for (let y = 0; y < 25; y++) if (buffer.getLine(y).translateToString(true).trim()) return true;
      return false;
    });
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const screen = await renderedFonts(page, ".xterm-rows > div");
    assert.ok(screen.length > 0, "no text on the screen");
    assert.deepEqual(screen.filter((f) => !f.isCustomFont), [], "the terminal drew with installed fonts");

    await page.evaluate((text) => {
      const probe = document.createElement("div");
      probe.id = "glyph-probe";
      probe.style.fontFamily = '"PayFont"';
      probe.textContent = text;
      document.body.appendChild(probe);
      // Laid out and drawn before the fonts are asked for.
      probe.getBoundingClientRect();
      return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    }, [...glyphs].join(""));
    const probe = await renderedFonts(page, "#glyph-probe");
    assert.deepEqual(probe.filter((f) => !f.isCustomFont), [], "glyphs missing from the page's font");
    const drawn = probe.reduce((n, f) => n + f.glyphCount, 0);
    assert.equal(drawn, [...glyphs].filter((g) => g !== " ").length, "glyphs drawn (all but the blank)");
    await page.close();
  } finally {
    await browser.close();
    server.close();
  }
});

test("the whole program in the browser, screen for screen as on the scripted console", async () => {
  const server = await servePages();
  const browser = await chromium.launch({ executablePath: chromiumPath(), args: ARGS });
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
        if (r === 0 && i === 3) {
          await page.screenshot({ path: path.join(BUILD, "page.png") });
          // Waiting for a key, the only thing that moves is the cursor's
          // blink, and that on the compositor (an opacity change): no
          // animation of xterm.js's own restyles the page every frame.
          const moving = await page.evaluate(() => document.getAnimations().map((a) => a.animationName));
          assert.deepEqual(moving, ["pay-cursor"], "animations while waiting");
        }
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
