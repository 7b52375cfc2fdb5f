// The web page's budget, measured in the system's headless Chromium and
// written to bench/WEB.md with how each figure was taken, beside the
// figures the page had when it showed the program in xterm.js: the whole
// first visit (every file of the page, gzipped), the first screen after
// navigation, the CPU of the renderer and GPU processes while the program
// waits at a question, and the tab's private memory. Prints the figures;
// asserts nothing (machines are shared).
// Usage: node bench/web_budget.mjs BUILD REPORT, with playwright-core
// installed in tests/web (npm ci there).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const HERE = path.dirname(new URL(import.meta.url).pathname);
const { chromium } = createRequire(path.join(HERE, "../tests/web/package.json"))("playwright-core");
const { chromiumPath, screenHasText, serve } = await import(path.join(HERE, "../tests/web/page_session.mjs"));
const BUILD = path.resolve(process.argv[2] || "build-web");
const SITE = path.join(BUILD, "site");
const REPORT = path.resolve(process.argv[3] || path.join(HERE, "WEB.md"));
const LOADS = 5, IDLE_S = 10;
const BUDGET = { firstVisitKB: 100, firstMs: 100, idlePct: 0.2, privateMB: 30 };
// The page with xterm.js, as measured in Chromium 156 before it drew its
// own cells (renderer and GPU with the cursor blinking on the compositor).
const BEFORE = { firstVisitKB: "140", firstMs: "70", renderer: "0.8–1.2", gpu: "0.8", privateMB: "32.6" };
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Marks the first animation frame at which the screen holds anything of
// the program's (the frame that paints it), on the clock that starts at
// the navigation.
function markFirstScreen() {
  const look = () => {
    const rows = document.getElementById("rows");
    if (rows && rows.textContent.trim() !== "") {
      window.benchFirst = performance.now();
      return;
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

// The private memory of a process (what is its alone: its private pages,
// resident or swapped), in bytes.
function privateBytes(pid) {
  const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  let kb = 0;
  for (const field of ["Private_Clean", "Private_Dirty", "SwapPss"]) {
    const m = new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(rollup);
    if (m) kb += +m[1];
  }
  return kb * 1024;
}

async function main() {
  // Every file a first visit takes: the whole site but the licence, which
  // the page never asks for.
  const files = fs.readdirSync(SITE).filter((name) => name !== "dejavu-LICENSE");
  const sizes = files.map((name) => {
    const bytes = fs.readFileSync(path.join(SITE, name));
    return { name, raw: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length };
  }).sort((a, b) => b.gzip - a.gzip);
  const firstVisitKB = sizes.reduce((n, f) => n + f.gzip, 0) / 1024;

  const requests = [];
  const server = await serve(SITE, () => null, {}, requests);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-quic"];
  const browser = await chromium.launch({ executablePath: chromiumPath(), args });
  const firsts = [];
  let idle, blinkingIdle, privateMB, asked;
  try {
    // Each load in a fresh context: nothing cached from the load before.
    for (let i = 0; i < LOADS; i++) {
      const context = await browser.newContext({ viewport: { width: 1000, height: 640 } });
      const page = await context.newPage();
      await page.addInitScript(markFirstScreen);
      requests.length = 0;
      await page.goto(url);
      await page.waitForFunction(() => window.benchFirst !== undefined, null, { timeout: 20000 });
      firsts.push(await page.evaluate(() => window.benchFirst));
      asked = [...new Set(requests)].sort();
      await context.close();
    }

    // At the first question, keys ending the splash and the title; the CPU
    // time of each process over IDLE_S seconds of waiting. The page's
    // renderer is the one that worked the most while it loaded and played
    // to the question (the window's own pages, such as the address bar's
    // popup, have renderers of their own).
    const system = await browser.newBrowserCDPSession();
    const processes = async () => (await system.send("SystemInfo.getProcessInfo")).processInfo;
    const context = await browser.newContext({ viewport: { width: 1000, height: 640 } });
    const page = await context.newPage();
    await page.waitForTimeout(500);
    const cpuOf = (list) => new Map(list.map((p) => [p.id, p.cpuTime]));
    const earlier = cpuOf(await processes());
    await page.goto(url);
    await page.waitForFunction(screenHasText, "\u2550", { timeout: 20000 });
    for (let i = 0; i < 8; i++) {
      if (await page.evaluate(screenHasText, "How often do you get paid?")) break;
      await page.keyboard.press("x");
      await page.waitForTimeout(400);
    }
    await page.waitForFunction(screenHasText, "How often do you get paid?", { timeout: 5000 });
    await page.waitForTimeout(1000);
    const cpdPage = await context.newCDPSession(page);
    await cpdPage.send("Performance.enable");
    const metrics = async () =>
      Object.fromEntries((await cpdPage.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
    const worked = (p) => p.cpuTime - (earlier.get(p.id) || 0);
    const tab = (await processes()).filter((p) => p.type === "renderer").sort((a, b) => worked(b) - worked(a))[0].id;
    // Each process's CPU over IDLE_S seconds, as a share of the wall time;
    // the page's restyles and layouts meanwhile.
    const measure = async () => {
      const before = await processes(), m0 = await metrics(), t0 = Date.now();
      await new Promise((r) => setTimeout(r, IDLE_S * 1000));
      const after = await processes(), m1 = await metrics(), wall = (Date.now() - t0) / 1000;
      const shares = {};
      for (const p of after) {
        const was = before.find((q) => q.id === p.id);
        if (!was || (p.type === "renderer" && p.id !== tab)) continue;
        shares[p.type] = Math.max(shares[p.type] || 0, (100 * (p.cpuTime - was.cpuTime)) / wall);
      }
      return { shares, restyles: m1.RecalcStyleCount - m0.RecalcStyleCount, layouts: m1.LayoutCount - m0.LayoutCount };
    };
    // From 1 s after the last key (the cursor blinks for the first 4 s of
    // it: the page's BLINK_FOR_MS), then once it has stopped.
    blinkingIdle = await measure();
    await page.waitForTimeout(1500);
    idle = await measure();
    privateMB = privateBytes(tab) / (1024 * 1024);
    await context.close();
  } finally {
    await browser.close();
    server.close();
  }

  const first = median(firsts);
  const version = execFileSync(chromiumPath(), ["--version"], { stdio: ["ignore", "pipe", "ignore"] }).toString().trim();
  const judged = (ok) => (ok ? "within" : "**over**");
  const kb = (n) => (n / 1024).toFixed(1);
  const pct = (n) => (n === undefined ? "–" : `${n.toFixed(2)} %`);
  const lines = [
    "# The web page's budget",
    "",
    "What the program costs as a web page (`make web`, build-web/site), measured in headless Chromium by " +
      "bench/web_budget.mjs (`make web-bench`; `make bench` runs it too when build-web/ has the page). " +
      "Written by that script; do not edit by hand, run it again. The column *with xterm.js* is the page as it " +
      "was when it showed the program in xterm.js (Chromium 156, the cursor blinking on the compositor).",
    "",
    `Measured ${new Date().toISOString().slice(0, 10)} on ${os.cpus()[0].model}, ${os.cpus().length} cores, ` +
      `${version}, headless, GPU off. Figures vary from machine to machine.`,
    "",
    "| Figure | Measured | Budget | | With xterm.js |",
    "|---|---|---|---|---|",
    `| whole first visit, every file gzipped | ${firstVisitKB.toFixed(1)} KB | ${BUDGET.firstVisitKB} KB | ` +
      `${judged(firstVisitKB <= BUDGET.firstVisitKB)} | ${BEFORE.firstVisitKB} KB |`,
    `| first screen after navigation, median of ${LOADS} | ${first.toFixed(0)} ms | ${BUDGET.firstMs} ms | ` +
      `${judged(first <= BUDGET.firstMs)} | ${BEFORE.firstMs} ms |`,
    `| renderer process idle at a question, over ${IDLE_S} s from 1 s after the last key | ` +
      `${pct(blinkingIdle.shares.renderer)} (${pct(idle.shares.renderer)} once the cursor stays on) | ` +
      `${BUDGET.idlePct} % | ${judged(blinkingIdle.shares.renderer <= BUDGET.idlePct)} | ${BEFORE.renderer} % |`,
    `| GPU process idle at a question, over ${IDLE_S} s from 1 s after the last key | ` +
      `${pct(blinkingIdle.shares.GPU)} (${pct(idle.shares.GPU)} once the cursor stays on) | ` +
      `${BUDGET.idlePct} % | ${judged(!(blinkingIdle.shares.GPU > BUDGET.idlePct))} | ${BEFORE.gpu} % |`,
    `| tab private memory at a question | ${privateMB.toFixed(1)} MB | ${BUDGET.privateMB} MB | ` +
      `${judged(privateMB <= BUDGET.privateMB)} | ${BEFORE.privateMB} MB |`,
    "",
    "How each was measured:",
    "",
    `- **First visit**: every file of build-web/site a first visit asks for (${asked.join(", ")}; the font's ` +
      "licence beside them is never asked for), each counted once and compressed by node's zlib at level 9, " +
      "as a server compressing its answers sends them (the service worker's install asks for them again, " +
      "which the browser's cache answers where the host sends the usual validators): " +
      sizes.map((f) => `${f.name} ${kb(f.raw)} KB (${kb(f.gzip)})`).join(", ") + ".",
    `- **First screen**: ${LOADS} loads, each in a fresh browser context (nothing cached), served from the ` +
      "loopback address; from the start of the navigation to the first animation frame at which the screen " +
      `holds any of the program's output (the splash's first piece). Each load: ${firsts.map((x) => x.toFixed(0)).join(", ")} ms.`,
    `- **Idle**: at the pay-period question (a key ends the splash and one the title); the CPU time of ` +
      `each of the browser's processes (Chrome DevTools Protocol, SystemInfo.getProcessInfo, in steps of ` +
      `10 ms) over ${IDLE_S} s of wall time, as a share of it, the renderer the page's own (the one that ` +
      "worked the most to get there). The program sleeps in a promise until input comes; the cursor blinks " +
      "by a timer (a class turned on and off: an opacity change of its own layer) for 5 s after the last " +
      "key, then stays on, and the typing field's caret does not blink at all (caret-animation: manual). " +
      `The figure is taken from 1 s after the last key, the cursor blinking for the first 4 s of it, in ` +
      `which time the page was restyled ${blinkingIdle.restyles} times and laid out ` +
      `${blinkingIdle.layouts} times; the one in brackets from 12.5 s after it, once the cursor stays on ` +
      `(${idle.restyles} restyles, ${idle.layouts} layouts). Other processes, once it has stopped: ` +
      Object.entries(idle.shares).filter(([type]) => type !== "renderer" && type !== "GPU")
        .map(([type, share]) => `${type} ${share.toFixed(2)} %`).join(", ") + ".",
    "- **Memory**: the page's renderer process's private pages (Private_Clean + Private_Dirty + SwapPss of " +
      "/proc/PID/smaps_rollup) at the end of the idle time.",
    "",
  ];
  fs.writeFileSync(REPORT, lines.join("\n"));
  console.log(`first visit, gzipped: ${firstVisitKB.toFixed(1)} KB (budget ${BUDGET.firstVisitKB} KB)`);
  console.log(`first screen after navigation: median ${first.toFixed(0)} ms of ${firsts.map((x) => x.toFixed(0))} (budget ${BUDGET.firstMs} ms)`);
  for (const [what, m] of [["cursor blinking", blinkingIdle], ["cursor steady", idle]]) {
    console.log(`idle at a question over ${IDLE_S} s, ${what}: ` +
      `${Object.entries(m.shares).map(([t, s]) => `${t} ${s.toFixed(2)} %`).join(", ")} ` +
      `(budget ${BUDGET.idlePct} %), ${m.restyles} restyles, ${m.layouts} layouts`);
  }
  console.log(`tab private memory: ${privateMB.toFixed(1)} MB (budget ${BUDGET.privateMB} MB)`);
  console.log(`written to ${REPORT}`);
}

await main();
