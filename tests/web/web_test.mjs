// The web page in the system's headless Chromium: plays the sessions that
// tools/web_screens prints (the scripted console's screens of the same
// keys, clicks and Ctrl-C) and compares the page's cells with each screen,
// cell for cell (glyph, foreground, background) and the cursor; checks the
// exit code the page reports, the beeps, and that "Start again" starts the
// program anew. Then the page as visitors meet it: on a phone by its
// on-screen keys alone, read by a screen reader, as one file opened from
// disk, reloaded without a network, under a strict content security
// policy, copying with Ctrl+C, the keyboard given back by a click. And
// runs the library's test programs of the web build in the browser.
// Usage: node --test web_test.mjs, with PAY_WEB_BUILD (the build: the page
// in its site/) and PAY_WEB_SCREENS (the web_screens program) set.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";
import { chromiumPath, keysOf, loadRuns, screenHasText, screenInPage, serve, waitForScreen } from "./page_session.mjs";

const BUILD = process.env.PAY_WEB_BUILD;
const SITE = path.join(BUILD, "site");
const RUNS = loadRuns(process.env.PAY_WEB_SCREENS);

// A page that runs one of the library's test programs built for the web
// (BUILD/tests/NAME.js): its output goes to the console, and its exit code
// to window.testExit (or the abort's reason to window.testAbort). Served at
// /test/NAME beside the page.
const testPage = (name) => `<!doctype html><meta charset="utf-8"><title>${name}</title><script>
var Module = { arguments: ["--gtest_color=no"], onExit: (code) => { window.testExit = code; },
  onAbort: (why) => { window.testAbort = String(why); } };
</script><script src="/tests/${name}.js"></script>`;
const serveTests = () => serve(BUILD, (url) => {
  const named = /^\/test\/(\w+)$/.exec(url);
  return named ? testPage(named[1]) : null;
});
const servePage = (headers = {}, requests = []) => serve(SITE, () => null, headers, requests);
const urlOf = (server) => `http://127.0.0.1:${server.address().port}/`;

// Waits until the page shows WANT, failing with the last difference.
async function expectScreen(page, want, limitMs, what) {
  assert.equal(await waitForScreen(() => page.evaluate(screenInPage), want, limitMs), "", what);
}

async function act(page, step) {
  if (step.do === "click") {
    const box = await page.locator("#screen").boundingBox();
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
  const server = await serveTests();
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

// The page's own font: once loaded the screen draws with it and nothing
// else, and it has a glyph for every code point a cell can show (the
// build's list from the glyph table, and every glyph on the screens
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
  const server = await servePage();
  const browser = await chromium.launch({ executablePath: chromiumPath(), args: ARGS });
  try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 640 } });
    await page.goto(urlOf(server));
    await page.waitForFunction(() => document.fonts.status === "loaded" && [...document.fonts].some((f) =>
      f.family === "PayFont" && f.status === "loaded"), null, { timeout: 10000 });
    const faces = await page.evaluate(() => [...document.fonts].map((f) => [f.family, f.status]));
    assert.deepEqual(faces, [["PayFont", "loaded"]]);
    await page.waitForFunction(() => document.getElementById("rows").textContent.trim() !== "");
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const screen = await renderedFonts(page, "#rows > div");
    assert.ok(screen.length > 0, "no text on the screen");
    assert.deepEqual(screen.filter((f) => !f.isCustomFont), [], "the screen drew with installed fonts");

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
  const server = await servePage();
  const browser = await chromium.launch({ executablePath: chromiumPath(), args: ARGS });
  try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 640 } });
    const errors = [];
    page.on("pageerror", (e) => { if (!/ExitStatus|unwind/.test(e.message)) errors.push(e.message); });
    await page.goto(urlOf(server));
    for (const [r, run] of RUNS.entries()) {
      if (r > 0) {
        await page.getByRole("button", { name: "Start again" }).click();
        await page.waitForFunction(() => window.payCursor && window.payExit === undefined);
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
          // Waiting for a key, nothing animates: the cursor blinks by a
          // timer, and stops a while after the last key.
          const moving = await page.evaluate(() => document.getAnimations().map((a) => a.animationName));
          assert.deepEqual(moving, [], "animations while waiting");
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

// ---- The page as visitors meet it.

const POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";
const PERIOD = "How often do you get paid?";
const RATE = "What is your Hourly Pay Rate?";

const screenHas = (page, text, timeout = 10000) =>
  page.waitForFunction(screenHasText, text, { timeout, polling: 50 });
const hasText = (page, text) => page.evaluate(screenHasText, text);

// Presses (by PRESS) a key that the splash and title take and the period
// field refuses, until the period question shows.
async function toPeriod(page, press) {
  await page.waitForFunction(() => document.getElementById("rows").textContent.trim() !== "", null,
    { timeout: 10000 });
  for (let i = 0; i < 8 && !(await hasText(page, PERIOD)); i++) {
    await press();
    await screenHas(page, PERIOD, 1500).catch(() => {});
  }
  assert.ok(await hasText(page, PERIOD), "the period question shows");
}

// Everything a page says is wrong: errors and warnings on its console, its
// uncaught errors, requests that failed or were refused, and (once
// noticeViolations has run in it) content security policy violations.
function watch(page) {
  const seen = [];
  page.on("console", (m) => { if (m.type() === "error" || m.type() === "warning") seen.push(`console: ${m.text()}`); });
  page.on("pageerror", (e) => { if (!/ExitStatus|unwind/.test(e.message)) seen.push(`error: ${e.message}`); });
  page.on("requestfailed", (r) => seen.push(`failed: ${r.url()} ${r.failure() && r.failure().errorText}`));
  page.on("response", (r) => { if (r.status() >= 400) seen.push(`${r.status()}: ${r.url()}`); });
  return seen;
}
function noticeViolations() {
  window.violations = [];
  addEventListener("securitypolicyviolation", (e) =>
    window.violations.push(`${e.violatedDirective} ${e.blockedURI} ${e.sourceFile}:${e.lineNumber}`));
}

async function withBrowser(fn) {
  const browser = await chromium.launch({ executablePath: chromiumPath(), args: ARGS });
  try {
    await fn(browser);
  } finally {
    await browser.close();
  }
}

test("on a phone the screen fits the width (the height sideways) without seams, and its on-screen keys alone reach the rate question", async () => {
  const server = await servePage();
  await withBrowser(async (browser) => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
      isMobile: true, hasTouch: true });
    const page = await context.newPage();
    const seen = watch(page);
    await page.goto(urlOf(server));
    const tap = (name) => page.getByRole("button", { name, exact: true }).tap();
    await toPeriod(page, () => tap("Space"));
    await tap("1");
    await tap("Enter");
    await screenHas(page, RATE, 5000);
    await tap("1");
    await tap("2");
    await tap(".");
    await tap("5");
    await page.waitForFunction(() => document.getElementById("rows").textContent.includes("12.5"));
    // The phone's own keyboard types into the field a tap beside the
    // screen gives the focus to (a tap on it would be the PC mouse's
    // click), as text with no key event of its own.
    await page.touchscreen.tap(195, 20);
    assert.equal(await page.evaluate(() => document.activeElement.id), "typing");
    await page.keyboard.insertText("0");
    await page.waitForFunction(() => document.getElementById("rows").textContent.includes("12.50"));

    const layout = await page.evaluate(() => {
      const rows = [...document.querySelectorAll("#rows > div")].map((r) => r.getBoundingClientRect());
      const box = document.getElementById("screen").getBoundingClientRect();
      return { width: document.documentElement.clientWidth, box: [box.left, box.width, box.bottom],
        dpr: devicePixelRatio, rows: rows.map((r) => [r.top, r.bottom]) };
    });
    assert.equal(layout.width, 390, "laid out at the phone's width (the viewport meta)");
    assert.ok(layout.box[0] >= 0 && layout.box[1] <= 390 && layout.box[1] >= 370, `screen ${layout.box}`);
    for (const [i, [top, bottom]] of layout.rows.entries()) {
      const high = (bottom - top) * layout.dpr;
      assert.ok(Math.abs(high - Math.round(high)) < 0.01, `row ${i} is ${high} device pixels high`);
      if (i > 0) assert.ok(Math.abs(top - layout.rows[i - 1][1]) < 0.01, `row ${i} meets the one above`);
    }
    const keys = await page.getByRole("group", { name: "On-screen keys" }).getByRole("button").allTextContents();
    for (const name of ["0", "9", ".", "-", "BackSpace", "Del", "Ins", "Home", "End", "Left", "Right", "Esc",
      "Enter", "Space", "Alt-D"]) assert.ok(keys.includes(name), `on-screen key ${name}`);
    await page.screenshot({ path: path.join(BUILD, "phone.png") });
    // Turned sideways, the screen takes the height, the keys beside it.
    await page.setViewportSize({ width: 844, height: 390 });
    await page.waitForTimeout(300);
    const sideways = await page.evaluate(() => {
      const screen = document.getElementById("screen").getBoundingClientRect();
      const pad = document.getElementById("pad").getBoundingClientRect();
      return { height: screen.height, right: screen.right, padLeft: pad.left, padBottom: pad.bottom };
    });
    assert.ok(sideways.height >= 370 && sideways.height <= 390, `sideways the screen is ${sideways.height} high`);
    assert.ok(sideways.padLeft >= sideways.right && sideways.padBottom <= 390, `keys beside it: ${JSON.stringify(sideways)}`);
    assert.deepEqual(seen, []);
    await context.close();
  });
  server.close();
});

test("the accessibility tree holds the screen's text, and the question is announced", async () => {
  const server = await servePage();
  await withBrowser(async (browser) => {
    const page = await browser.newPage({ viewport: { width: 1000, height: 640 } });
    await page.goto(urlOf(server));
    await toPeriod(page, () => page.keyboard.press("x"));
    await page.waitForFunction((q) => document.getElementById("news").textContent.includes(q), PERIOD,
      { timeout: 3000 });
    const cdp = await page.context().newCDPSession(page);
    const { nodes } = await cdp.send("Accessibility.getFullAXTree");
    const names = nodes.filter((n) => !n.ignored && n.name && n.name.value).map((n) => n.name.value);
    assert.ok(names.some((n) => n.includes(`${PERIOD} 1 Week or 2 Weeks?`)), `no question in ${names}`);
    assert.ok(!names.some((n) => /[\u2500-\u259f]/.test(n)), "frames and shades are left out");
    const live = nodes.find((n) => n.role && n.role.value === "log");
    assert.ok(live, "a live region announces changes");
    await page.close();
  });
  server.close();
});

test("pay.html, one file opened from disk, plays to the first question and asks for nothing", async () => {
  await withBrowser(async (browser) => {
    const page = await browser.newPage({ viewport: { width: 1000, height: 640 } });
    const seen = watch(page);
    const asked = [];
    page.on("request", (r) => { if (!/^(data|file):/.test(r.url()) || /\.(js|wasm|css|woff2)$/.test(r.url())) asked.push(r.url()); });
    await page.goto(`file://${path.join(BUILD, "pay.html")}`);
    await toPeriod(page, () => page.keyboard.press("x"));
    await page.keyboard.press("1");
    await page.keyboard.press("Enter");
    await screenHas(page, RATE, 5000);
    assert.deepEqual(asked, []);
    assert.deepEqual(seen, []);
    await page.close();
  });
});

test("after the first visit a reload, and Start again, bring the program back without a network", async () => {
  const server = await servePage();
  await withBrowser(async (browser) => {
    const context = await browser.newContext({ viewport: { width: 1000, height: 640 } });
    const page = await context.newPage();
    await page.goto(urlOf(server));
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => new Promise((resolve) => {
      if (navigator.serviceWorker.controller) resolve();
      else navigator.serviceWorker.addEventListener("controllerchange", resolve);
    })));
    await context.setOffline(true);
    server.close();
    await page.reload();
    await toPeriod(page, () => page.keyboard.press("x"));
    await page.keyboard.press("Control+c");
    await page.waitForFunction(() => window.payExit === 255, null, { timeout: 5000 });
    await page.getByRole("button", { name: "Start again" }).click();
    await page.waitForFunction(() => window.payExit === undefined && window.payCursor, null, { timeout: 10000 });
    await toPeriod(page, () => page.keyboard.press("x"));
    await context.close();
  });
});

test("under a strict content security policy the page plays with no violation, no console error", async () => {
  const requests = [];
  const server = await servePage({ "Content-Security-Policy": POLICY }, requests);
  await withBrowser(async (browser) => {
    const page = await browser.newPage({ viewport: { width: 1000, height: 640 } });
    const seen = watch(page);
    await page.addInitScript(noticeViolations);
    await page.goto(urlOf(server));
    await toPeriod(page, () => page.keyboard.press("x"));
    await page.keyboard.press("1");
    await page.keyboard.press("Enter");
    await screenHas(page, RATE, 5000);
    await page.waitForTimeout(500);
    assert.deepEqual(await page.evaluate(() => window.violations), []);
    assert.deepEqual(seen, []);
    assert.ok(requests.includes("/icon.svg"), `the icon: ${requests}`);
    assert.ok(!requests.includes("/favicon.ico"), "no request for /favicon.ico");
    await page.close();
  });
  server.close();
});

test("Ctrl+C copies a selection and the program sees nothing; without one it breaks; a click gives the keys back", async () => {
  const server = await servePage();
  await withBrowser(async (browser) => {
    const context = await browser.newContext({ viewport: { width: 1000, height: 640 } });
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    const page = await context.newPage();
    await page.goto(urlOf(server));
    await toPeriod(page, () => page.keyboard.press("x"));
    // A drag along the question's row selects it.
    const box = await page.locator("#screen").boundingBox();
    const y = box.y + 11.5 * box.height / 25;
    await page.mouse.move(box.x + 5, y);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2, y, { steps: 5 });
    await page.mouse.move(box.x + box.width - 5, y, { steps: 5 });
    await page.mouse.up();
    await page.keyboard.press("Control+c");
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(copied, /How often do you get paid\?/);
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.payExit), undefined, "the program ended");

    // A click on the margin gives the keys back to the program; Tab
    // reaches the page's own controls, and a click the program again.
    await page.mouse.click(3, 3);
    assert.equal(await page.evaluate(() => document.activeElement.id), "typing");
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "pad-toggle");
    await page.mouse.click(3, 3);
    assert.equal(await page.evaluate(() => document.activeElement.id), "typing");
    // A key other than Enter, Space or Tab on one of the page's buttons goes
    // to the program all the same, and the keyboard with it.
    await page.keyboard.press("Tab");
    await page.keyboard.press("2");
    assert.equal(await page.evaluate(() => document.activeElement.id), "typing");
    await page.keyboard.press("Enter");
    await screenHas(page, RATE, 5000);
    await page.keyboard.press("Control+c");
    await page.waitForFunction(() => window.payExit === 255, null, { timeout: 5000 });
    await context.close();
  });
  server.close();
});
