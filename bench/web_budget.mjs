// The web page's budget, measured in the system's headless Chromium and
// written to bench/WEB.md with how each figure was taken: the WebAssembly
// module and its JavaScript glue gzipped, the first screen after the page's
// load event, and the CPU the page takes while the program waits at a
// question. Prints the figures; asserts nothing (machines are shared).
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
const { chromiumPath, serve } = await import(path.join(HERE, "../tests/web/page_session.mjs"));
const BUILD = path.resolve(process.argv[2] || "build-web");
const REPORT = path.resolve(process.argv[3] || path.join(HERE, "WEB.md"));
const LOADS = 5, IDLE_S = 5;
const BUDGET = { gzipKB: 64, firstMs: 300, idlePct: 0 };
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Marks the page's load event and the first animation frame at which the
// terminal holds anything of the program's (the frame that paints it).
function markFirstScreen() {
  addEventListener("load", () => { window.benchLoad = performance.now(); });
  const look = () => {
    const term = window.payTerminal;
    if (term) {
      const buffer = term.buffer.active;
      for (let y = 0; y < term.rows; y++) {
        if (buffer.getLine(y).translateToString(true).trim() !== "") {
          window.benchFirst = performance.now();
          return;
        }
      }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

const screenHas = (page, text) =>
  page.waitForFunction((t) => {
    const term = window.payTerminal;
    if (!term) return false;
    const buffer = term.buffer.active;
    for (let y = 0; y < term.rows; y++) if (buffer.getLine(y).translateToString(true).includes(t)) return true;
    return false;
  }, text, { timeout: 20000, polling: 50 });

async function main() {
  const sizes = {};
  for (const name of ["pay.wasm", "pay.js"]) {
    const bytes = fs.readFileSync(path.join(BUILD, name));
    sizes[name] = { raw: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length };
  }
  const gzipKB = (sizes["pay.wasm"].gzip + sizes["pay.js"].gzip) / 1024;

  const server = await serve(BUILD);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-quic"];
  const browser = await chromium.launch({ executablePath: chromiumPath(), args });
  const firsts = [];
  let idlePct, restyles, layouts;
  try {
    // Each load in a fresh context: nothing cached from the load before.
    for (let i = 0; i < LOADS; i++) {
      const context = await browser.newContext({ viewport: { width: 1000, height: 640 } });
      const page = await context.newPage();
      await page.addInitScript(markFirstScreen);
      await page.goto(url);
      await page.waitForFunction(() => window.benchFirst !== undefined && window.benchLoad !== undefined,
        null, { timeout: 20000 });
      firsts.push(await page.evaluate(() => window.benchFirst - window.benchLoad));
      await context.close();
    }

    // At the first question, keys ending the splash and the title; the
    // renderer's main-thread task time over IDLE_S seconds of waiting.
    const context = await browser.newContext({ viewport: { width: 1000, height: 640 } });
    const page = await context.newPage();
    await page.goto(url);
    await screenHas(page, "\u2550");   // the splash's frame
    await page.keyboard.press("x");
    await page.waitForTimeout(300);
    await page.keyboard.press("x");
    await screenHas(page, "How often do you get paid?");
    await page.waitForTimeout(1000);
    const cdp = await context.newCDPSession(page);
    await cdp.send("Performance.enable", { timeDomain: "threadTicks" });
    const metrics = async () =>
      Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
    const before = await metrics(), t0 = Date.now();
    await new Promise((r) => setTimeout(r, IDLE_S * 1000));
    const after = await metrics(), wall = (Date.now() - t0) / 1000;
    idlePct = (100 * (after.TaskDuration - before.TaskDuration)) / wall;
    restyles = after.RecalcStyleCount - before.RecalcStyleCount;
    layouts = after.LayoutCount - before.LayoutCount;
    await context.close();
  } finally {
    await browser.close();
    server.close();
  }

  const first = median(firsts);
  const version = execFileSync(chromiumPath(), ["--version"], { stdio: ["ignore", "pipe", "ignore"] }).toString().trim();
  const judged = (ok) => (ok ? "within" : "**over**");
  const kb = (n) => (n / 1024).toFixed(1);
  const lines = [
    "# The web page's budget",
    "",
    "What the program costs as a web page (`make web`, build-web/), measured in headless Chromium by " +
      "bench/web_budget.mjs (`make web-bench`; `make bench` runs it too when build-web/ has the page). " +
      "Written by that script; do not edit by hand, run it again.",
    "",
    `Measured ${new Date().toISOString().slice(0, 10)} on ${os.cpus()[0].model}, ${os.cpus().length} cores, ` +
      `${version}, headless, GPU off. Figures vary from machine to machine.`,
    "",
    "| Figure | Measured | Budget | |",
    "|---|---|---|---|",
    `| pay.wasm + pay.js, gzipped | ${gzipKB.toFixed(1)} KB | ${BUDGET.gzipKB} KB | ${judged(gzipKB <= BUDGET.gzipKB)} |`,
    `| first screen after the load event, median of ${LOADS} | ${first.toFixed(0)} ms | ${BUDGET.firstMs} ms | ${judged(first <= BUDGET.firstMs)} |`,
    `| CPU idle at a question prompt, over ${IDLE_S} s | ${idlePct.toFixed(2)} % | ${BUDGET.idlePct} % | ${judged(idlePct <= 0.1)} |`,
    "",
    "How each was measured:",
    "",
    `- **Size**: pay.wasm ${kb(sizes["pay.wasm"].raw)} KB (${kb(sizes["pay.wasm"].gzip)} KB gzipped) and pay.js ` +
      `${kb(sizes["pay.js"].raw)} KB (${kb(sizes["pay.js"].gzip)} KB gzipped), each compressed by node's zlib at ` +
      "level 9. The page's own files (index.html, page.js), its font " +
      `(${kb(fs.statSync(path.join(BUILD, "dejavu-sans-mono.woff2")).size)} KB, WOFF2) and xterm.js are not counted.`,
    `- **First screen**: ${LOADS} loads, each in a fresh browser context (nothing cached), served from the ` +
      "loopback address; from the page's load event to the first animation frame at which xterm.js's buffer " +
      "holds any of the program's output (the splash's first piece), both on the page's clock. Each load: " +
      `${firsts.map((x) => x.toFixed(0)).join(", ")} ms. A negative figure would mean the screen came before the load event.`,
    `- **Idle CPU**: at the pay-period question (a key ends the splash and one the title), after 1 s to settle; ` +
      `the renderer's main-thread task time (Chrome DevTools Protocol, Performance.getMetrics TaskDuration) ` +
      `over ${IDLE_S} s of wall time, as a share of it. The program sleeps in a promise until input comes, and ` +
      "the cursor blinks on the compositor, so what remains is the browser's own housekeeping (the page with " +
      "its input field blurred measures the same); under 0.1 % counts as idle. In those seconds the page was " +
      `restyled ${restyles} times and laid out ${layouts} times.`,
    "",
  ];
  fs.writeFileSync(REPORT, lines.join("\n"));
  console.log(`gzipped wasm + glue: ${gzipKB.toFixed(1)} KB (budget ${BUDGET.gzipKB} KB)`);
  console.log(`first screen after load: median ${first.toFixed(0)} ms of ${firsts.map((x) => x.toFixed(0))} (budget ${BUDGET.firstMs} ms)`);
  console.log(`idle CPU at a question: ${idlePct.toFixed(2)} % over ${IDLE_S} s (budget ${BUDGET.idlePct} %), ` +
    `${restyles} restyles, ${layouts} layouts`);
  console.log(`written to ${REPORT}`);
}

await main();
