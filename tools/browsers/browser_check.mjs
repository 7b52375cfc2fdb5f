// The web page in the browsers and keyboard layouts that the browser test
// (tests/web/web_test.mjs, headless Chromium) does not reach. A check by
// hand, not a test: it needs Firefox, WebKitGTK, Xvfb and xdotool.
//
//   firefox, webkit: the test's whole session played in Firefox ESR (over
//     WebDriver BiDi) and in WebKitGTK's MiniBrowser (WebKitWebDriver, plain
//     W3C WebDriver, on Xvfb), each screen compared cell for cell with the
//     scripted console's; then focus on load, the editing keys in a number
//     field, Esc, Alt-D, Ctrl-C's exit code, the beep's Web Audio calls and
//     what the page says at the end.
//   layouts: Chromium, Firefox and MiniBrowser in windows on Xvfb under the
//     XKB layouts us, de, fr and us(intl) (dead keys), with the keys a
//     person presses there typed by xdotool; what reaches the program (the
//     keyboard buffer's entries the page gives it) against what it needs.
//
// Usage, from the top of the tree after make web and make web-test (or
// make browser-check, which does all of it):
//   node tools/browsers/browser_check.mjs [firefox] [webkit] [layouts]
// PAY_WEB_BUILD and PAY_WEB_SCREENS name the page and the web_screens
// program (build-web and build/web_screens by default). Exits 1 when
// anything differs.
import { execFileSync, spawn } from "node:child_process";
import net from "node:net";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { chromiumPath, keysOf, loadRuns, screenInPage, serve, waitForScreen } from "../../tests/web/page_session.mjs";

const BUILD = path.resolve(process.env.PAY_WEB_BUILD || "build-web");
const SITE = path.join(BUILD, "site");
const RUNS = loadRuns(path.resolve(process.env.PAY_WEB_SCREENS || "build/web_screens"));
const FIREFOX = process.env.PAY_FIREFOX || "/usr/bin/firefox-esr";
const MINIBROWSER = process.env.PAY_MINIBROWSER || "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const CHROMIUM_ARGS = ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--disable-quic", "--password-store=basic"];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
let failures = 0;
function report(ok, text) {
  if (!ok) failures++;
  console.log(`  ${ok ? "ok  " : "FAIL"} ${text}`);
}

// ---- Drivers: each opens a page and offers evaluate (a function run in
// the page, its arguments, a promise of its result), press (a key of
// keysOf), click (viewport pixels) and close.

async function puppeteerDriver(kind, display) {
  const options = kind === "firefox"
    ? { browser: "firefox", executablePath: FIREFOX }
    : { executablePath: chromiumPath(), args: CHROMIUM_ARGS };
  options.headless = !display;
  if (display) options.env = { ...process.env, DISPLAY: display };
  const browser = await puppeteer.launch(options);
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 640 });
  return {
    name: `${kind} ${(await browser.version()).replace(/^\D*/, "")}`,
    goto: (url) => page.goto(url),
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    async press({ key, modifiers }) {
      for (const m of modifiers) await page.keyboard.down(m);
      await page.keyboard.press(key === "Space" ? " " : key);
      for (const m of [...modifiers].reverse()) await page.keyboard.up(m);
    },
    click: (x, y) => page.mouse.click(x, y),
    close: () => browser.close(),
  };
}

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// WebDriver's codes for the keys that have no character.
const WEBDRIVER_KEYS = {
  Enter: "\uE007", Backspace: "\uE003", Space: " ", Escape: "\uE00C", Delete: "\uE017", Insert: "\uE016",
  Home: "\uE011", End: "\uE010", ArrowLeft: "\uE012", ArrowUp: "\uE013", ArrowRight: "\uE014",
  ArrowDown: "\uE015", Alt: "\uE00A", Control: "\uE009", Shift: "\uE008",
};

// WebKitGTK's MiniBrowser through WebKitWebDriver, in plain W3C WebDriver
// over HTTP.
async function webkitDriver(display) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: { ...process.env, DISPLAY: display }, stdio: "ignore",
  });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, url, body) => {
    const res = await fetch(base + url, {
      method, headers: { "Content-Type": "application/json" }, body: body && JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`${method} ${url}: ${JSON.stringify(json.value)}`);
    return json.value;
  };
  for (let i = 0; ; i++) {
    try {
      await call("GET", "/status");
      break;
    } catch (e) {
      if (i > 100) throw e;
      await sleep(100);
    }
  }
  const session = await call("POST", "/session", { capabilities: { alwaysMatch: {
    "webkitgtk:browserOptions": { binary: MINIBROWSER, args: ["--automation"] },
  } } });
  const s = `/session/${session.sessionId}`;
  await call("POST", `${s}/window/rect`, { width: 1000, height: 720 });
  const code = (key) => WEBDRIVER_KEYS[key] || key;
  return {
    name: `webkit ${session.capabilities.browserVersion}`,
    goto: (url) => call("POST", `${s}/url`, { url }),
    evaluate: (fn, ...args) => call("POST", `${s}/execute/sync`, { script: `return (${fn}).apply(null, arguments);`, args }),
    press: ({ key, modifiers }) => call("POST", `${s}/actions`, { actions: [{ type: "key", id: "keyboard", actions: [
      ...modifiers.map((m) => ({ type: "keyDown", value: code(m) })),
      { type: "keyDown", value: code(key) }, { type: "keyUp", value: code(key) },
      ...[...modifiers].reverse().map((m) => ({ type: "keyUp", value: code(m) })),
    ] }] }),
    click: (x, y) => call("POST", `${s}/actions`, { actions: [{
      type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
        { type: "pointerMove", x: Math.round(x), y: Math.round(y), origin: "viewport" },
        { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }],
    }] }),
    async close() {
      await call("DELETE", s).catch(() => {});
      driver.kill();
    },
  };
}

// ---- In the page.

// Logs the keyboard buffer's entries the page gives the program
// (window.checkBytes: a character as itself, an extended key as {scan
// code}) and every tone
// the speaker starts as Web Audio (window.checkOscillators), and collects
// the page's errors; page.js's own state stays as it is.
function hookPage() {
  window.checkBytes = [];
  window.checkOscillators = 0;
  window.checkErrors = [];
  window.checkKeys = [];
  Module.payKeyGiven = (ch, scan) => window.checkBytes.push(ch ? String.fromCharCode(ch) : `{${scan}}`);
  addEventListener("keydown", (e) => window.checkKeys.push(`${e.key}/${e.code}/${e.keyCode}`), true);
  const start = OscillatorNode.prototype.start;
  OscillatorNode.prototype.start = function (...args) {
    window.checkOscillators++;
    return start.apply(this, args);
  };
  addEventListener("error", (e) => { if (!/ExitStatus|unwind/.test(e.message)) window.checkErrors.push(e.message); });
  addEventListener("unhandledrejection", (e) => {
    const why = e.reason && e.reason.name ? `${e.reason.name}: ${e.reason.message}` : String(e.reason);
    if (!/ExitStatus|unwind/.test(why)) window.checkErrors.push(why);
  });
}

function focusInPage() {
  const a = document.activeElement;
  return { focused: document.hasFocus() && !!a && a.id === "typing",
    element: `${a ? a.tagName + "." + a.className : "none"}, document focused ${document.hasFocus()}` };
}

function rectOf(selector) {
  const r = document.querySelector(selector).getBoundingClientRect();
  return [r.x, r.y, r.width, r.height];
}

const bytesSeen = () => window.checkBytes.splice(0).join("");

// FN's value once it is true (or at the end of LIMIT_MS); a page on its
// way to the next (Start again) counts as false.
async function waitFor(driver, fn, limitMs) {
  const end = Date.now() + limitMs;
  for (;;) {
    const value = await driver.evaluate(fn).catch(() => undefined);
    if (value || Date.now() > end) return value;
    await sleep(50);
  }
}

async function clickCell(driver, col, row) {
  const [x, y, w, h] = await driver.evaluate(rectOf, "#screen");
  await driver.click(x + (col + 0.5) * w / 80, y + (row + 0.5) * h / 25);
}

async function started(driver) {
  await waitFor(driver, () => !!window.payCursor && window.payExit === undefined && !!window.Module, 10000);
  await sleep(300);
  await driver.evaluate(hookPage);
}

// ---- The session in a browser.

// A text with its control characters (DEL too) written out.
const show = (s) => JSON.stringify(s).replace(/\x7f/g, "\\u007f");

// The test's runs, screen by screen, "Start again" clicked between them.
async function playRuns(driver, url) {
  await driver.goto(url);
  await started(driver);
  const focus = await driver.evaluate(focusInPage);
  report(focus.focused, `focus on load: ${focus.element}`);
  for (const [r, run] of RUNS.entries()) {
    if (r > 0) {
      const [x, y, w, h] = await driver.evaluate(rectOf, "#status button");
      await driver.click(x + w / 2, y + h / 2);
      await started(driver);
      const again = await driver.evaluate(focusInPage);
      report(again.focused, `run ${r}: focus after "Start again": ${again.element}`);
    }
    const wrong = [];
    for (const [i, step] of run.steps.entries()) {
      if (step.do === "click") await clickCell(driver, step.col, step.row);
      for (const key of keysOf(step)) await driver.press(key);
      if (!step.screen) continue;
      const diff = await waitForScreen(() => driver.evaluate(screenInPage), step.screen, step.after + 5000);
      if (diff) wrong.push(`step ${i} (${step.do} ${show(step.keys)}): ${diff}`);
    }
    const screens = run.steps.filter((s) => s.screen).length;
    report(wrong.length === 0, `run ${r}: ${screens - wrong.length} of ${screens} screens match cell for cell`);
    for (const w of wrong) console.log(`       ${w}`);
    const code = await waitFor(driver, () => window.payExit, 10000);
    const status = await driver.evaluate(() => document.getElementById("status").textContent);
    report(code === run.exit && status.includes(`exit code ${run.exit}`), `run ${r}: exit code ${code}, page says "${status}"`);
    const [tones, oscillators, state, errors] = await driver.evaluate(
      () => [window.payTones.map(([, hz]) => hz), window.checkOscillators, audio && audio.state, window.checkErrors]);
    const wantHz = [...new Set(run.tones.map(([, hz]) => hz))];
    report(show([...new Set(tones)]) === show(wantHz) && oscillators >= run.tones.length,
      `run ${r}: tones ${show(tones)} (scripted ${show(run.tones.map(([, hz]) => hz))}), ` +
      `${oscillators} oscillators started, audio context ${state}`);
    report(errors.length === 0, `run ${r}: page errors ${show(errors)}`);
  }
}

// The rate field (after the period's 1) is a real field: what each key
// leaves in it, in order (the question above the field, and the field's
// text without its dots); Esc leaves it as it was, empty, and the next
// question comes.
const key = (k, ...modifiers) => ({ key: k, modifiers });
const RATE = "What is your Hourly Pay Rate?", HOURS = "How many hours did you work?";
const EDITING = [
  [[..."12.5"].map((c) => key(c)), `${RATE} 12.5`],
  [[key("Home"), key("9")], `${RATE} 92.5`],
  [[key("End"), key("7")], `${RATE} 92.57`],
  [[key("ArrowLeft"), key("ArrowLeft"), key("Delete")], `${RATE} 92.7`],
  [[key("Insert"), key("ArrowLeft"), key("3")], `${RATE} 923.7`],
  [[key("ArrowRight"), key("Backspace")], `${RATE} 9237`],
  [[key("d", "Alt")], `${RATE} `],
  [[key("4"), key("Escape")], `${HOURS} `],
];

// Runs in the page: the question on the screen and its field's text.
function questionInPage() {
  const rows = document.querySelectorAll("#rows > div");
  const row = (y) => rows[y].textContent.trim();
  let field = "";
  for (let y = 12; y < 20; y++) {
    const m = /^│([^│]*)│$/.exec(row(y));
    if (m) field = m[1].replace(/·/g, "").trim();
  }
  return `${row(11)} ${field}`;
}

async function editingKeys(driver, url) {
  await driver.goto(url);
  await started(driver);
  for (const k of [key("x"), key("x"), key("1"), key("Enter")]) await driver.press(k);
  await waitFor(driver, () => /rate/.test(document.querySelectorAll("#rows > div")[11].textContent), 3000);
  await driver.evaluate(bytesSeen);
  const got = [];
  for (const [keys, want] of EDITING) {
    for (const k of keys) await driver.press(k);
    await sleep(150);
    const field = await driver.evaluate(questionInPage);
    const bytes = await driver.evaluate(bytesSeen);
    got.push([keys.map((k) => [...k.modifiers, k.key].join("+")).join(" "), field, want, bytes]);
  }
  const wrong = got.filter(([, field, want]) => field !== want);
  report(wrong.length === 0, `editing keys in the rate field: ${got.length - wrong.length} of ${got.length} right`);
  for (const [keys, field, want, bytes] of got) {
    if (field !== want) console.log(`       ${keys}: ${show(field)}, want ${show(want)} (entries ${show(bytes)})`);
  }
  await driver.press(key("c", "Control"));
  const code = await waitFor(driver, () => window.payExit, 5000);
  report(code === 255, `Ctrl-C in a field: exit code ${code}`);
}

async function checkBrowser(kind, url, display) {
  const driver = kind === "webkit" ? await webkitDriver(display) : await puppeteerDriver(kind);
  console.log(`${driver.name}:`);
  try {
    await playRuns(driver, url);
    await editingKeys(driver, url);
  } finally {
    await driver.close();
  }
}

// ---- Keyboard layouts, typed by xdotool into a browser's window on Xvfb.

// The keys by their X key codes, the physical keys whatever the layout
// (xdotool given a key's name it has not would map it on a spare key).
const TOP_ROW = [10, 11, 12, 13, 14, 15, 16, 17, 18, 19];   // 1 to 0 on a US keyboard
const KEYPAD = [90, 87, 88, 89, 83, 84, 85, 79, 80, 81];    // keypad 0 to 9
const DIGITS = [..."1234567890"];
const COMMON = [
  ...["BackSpace", "Delete", "Insert", "Home", "End", "Left", "Right", "Return", "Escape", "alt+d", "space"]
    .map((k, i) => [k, k, ["\b", "{83}", "{82}", "{71}", "{79}", "{75}", "{77}", "\r", "\x1b", "{32}", " "][i]]),
  ...KEYPAD.map((code, d) => [`keypad ${d}`, `${code}`, `${d}`]), ["keypad -", "82", "-"],
];
// Per layout: the key as a person names it, what xdotool presses for it
// there (modifiers held as a person holds them), what the program needs;
// and, for keys whose text is the layout's own affair (dead keys, the
// layout's decimal comma), a note instead of a failure when it differs.
const LAYOUTS = {
  us: [...DIGITS.map((d, i) => [d, `${TOP_ROW[i]}`, d]), [".", "60", "."], ["-", "20", "-"],
    ["keypad .", "91", "."], ...COMMON],
  de: [...DIGITS.map((d, i) => [d, `${TOP_ROW[i]}`, d]), [".", "60", "."], ["-", "61", "-"],
    ["keypad .", "91", ".", "the layout's decimal key types its comma"], ...COMMON,
    ["^ (dead) then 1", "49 10", "^1", "dead key"], ["\u00b4 (dead) then space", "21 65", "\u00b4", "dead key"]],
  fr: [...DIGITS.map((d, i) => [d, `shift+${TOP_ROW[i]}`, d]),
    ["1 without Shift", "10", "&", "the key's own character, which a number field refuses"],
    [".", "shift+59", "."], ["-", "15", "-"], ["keypad .", "91", "."], ...COMMON,
    ["^ (dead) then 1", "34 shift+10", "^1", "dead key"]],
  "us(intl)": [...DIGITS.map((d, i) => [d, `${TOP_ROW[i]}`, d]), [".", "60", "."], ["-", "20", "-"],
    ["keypad .", "91", "."], ...COMMON,
    ["' (dead) then 1", "48 10", "'1", "dead key"], ["' (dead) then space", "48 65", "'", "dead key"]],
};

function startXvfb() {
  return new Promise((resolve, reject) => {
    const x = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
      { stdio: ["ignore", "ignore", "ignore", "pipe"] });
    x.on("error", reject);
    x.stdio[3].once("data", (d) => resolve({ display: `:${String(d).trim()}`, stop: () => x.kill() }));
  });
}

const xdo = (display, ...args) =>
  execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display } }).toString().trim();

async function checkLayouts(kind, url, display) {
  const driver = kind === "webkit" ? await webkitDriver(display) : await puppeteerDriver(kind, display);
  try {
    for (const [layout, keys] of Object.entries(LAYOUTS)) {
      const [name, variant] = layout.replace(")", "").split("(");
      execFileSync("setxkbmap", ["-display", display, name, ...(variant ? ["-variant", variant] : [])]);
      execFileSync("numlockx", ["on"], { env: { ...process.env, DISPLAY: display } });
      await driver.goto(url);
      await started(driver);
      const window = xdo(display, "search", "--onlyvisible", "--name", "^(\\[Automation\\] )?pay").split("\n").pop();
      xdo(display, "windowfocus", "--sync", window);
      // Whatever screen the keys take the program to, none of them ends
      // it but Ctrl-C, typed last; the program's exit code shows it read it.
      await driver.evaluate(bytesSeen);
      await driver.evaluate(() => window.checkKeys.splice(0));
      const wrong = [], notes = [];
      // Ctrl-C is the PC's Ctrl-Break, no entry of its own.
      for (const [name, chords, want, note] of [...keys, ["Ctrl-C", "ctrl+c", ""]]) {
        for (const chord of chords.split(" ")) xdo(display, "key", "--clearmodifiers", chord);
        await sleep(120);
        const got = await driver.evaluate(bytesSeen);
        const events = await driver.evaluate(() => window.checkKeys.splice(0).join(" "));
        const line = `${name} (xdotool ${chords}): got ${show(got)}, want ${show(want)} (keydown ${events})`;
        if (got !== want) (note ? notes : wrong).push(note ? `${line}: ${note}` : line);
      }
      const exit = await waitFor(driver, () => window.payExit, 3000);
      if (exit !== 255) wrong.push(`Ctrl-C: exit code ${exit}`);
      const count = keys.length + 1;
      report(wrong.length === 0, `${driver.name}, layout ${layout}: ${count - wrong.length - notes.length} of ${count} ` +
        `keys as the program needs them, ${notes.length} as the layout has them`);
      for (const w of wrong) console.log(`       ${w}`);
      for (const n of notes) console.log(`       note: ${n}`);
    }
  } finally {
    await driver.close();
    execFileSync("setxkbmap", ["-display", display, "us"]);
  }
}

// ---- Main.

const parts = process.argv.slice(2).length ? process.argv.slice(2) : ["firefox", "webkit", "layouts"];
const server = await serve(SITE);
const url = `http://127.0.0.1:${server.address().port}/`;
const xvfb = await startXvfb();
try {
  for (const part of parts) {
    try {
      if (part === "chromium" || part === "firefox" || part === "webkit") {
        await checkBrowser(part, url, xvfb.display);
      } else if (part === "layouts") {
        console.log("keyboard layouts (xdotool on Xvfb):");
        for (const kind of (process.env.KINDS || "chromium,firefox,webkit").split(",")) await checkLayouts(kind, url, xvfb.display);
      } else {
        throw new Error(`no such part: ${part}`);
      }
    } catch (e) {
      report(false, `${part}: ${e.stack || e}`);
    }
  }
} finally {
  xvfb.stop();
  server.close();
}
process.exit(failures ? 1 : 0);
