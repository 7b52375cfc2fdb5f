// Puts the page together from its sources and the build: SITE, a folder
// with the page's files and nothing else (for any static host), its
// service worker told the files to keep and a name for this build's cache;
// and PAGE, the same page as one file with everything inside it (styles,
// font, icon, scripts and the WebAssembly module), which plays opened from
// disk with no network. Run at build time:
// node assemble.mjs SOURCES BUILD SITE PAGE, where SOURCES holds the page's
// own files (console/web) and BUILD pay.js, pay.wasm, the font and its licence.
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";

const [SOURCES, BUILD, SITE, PAGE] = process.argv.slice(2);
if (!PAGE) {
  console.error("usage: node assemble.mjs SOURCES BUILD SITE PAGE");
  process.exit(2);
}

const FONT = "dejavu-sans-mono.woff2";
const OWN = ["index.html", "page.css", "page.js", "icon.svg", "pay.webmanifest"];
const BUILT = ["pay.js", "pay.wasm", FONT, "dejavu-LICENSE"];
const read = (name) => fs.readFileSync(path.join(OWN.includes(name) ? SOURCES : BUILD, name));

fs.rmSync(SITE, { recursive: true, force: true });
fs.mkdirSync(SITE, { recursive: true });
const hash = crypto.createHash("sha256");
for (const name of [...OWN, ...BUILT]) {
  const bytes = read(name);
  hash.update(name).update(bytes);
  fs.writeFileSync(path.join(SITE, name), bytes);
}
// The page is kept as its folder ("./", which the worker answers for
// index.html too); the licence is served, not kept: the page never asks
// for it.
const KEPT = ["./", ...[...OWN, ...BUILT].filter((name) => name !== "index.html" && name !== "dejavu-LICENSE")];
const worker = fs.readFileSync(path.join(SOURCES, "sw.js"), "utf8")
  .replace("@VERSION@", hash.digest("hex").slice(0, 16))
  .replace("@FILES@", JSON.stringify(KEPT));
fs.writeFileSync(path.join(SITE, "sw.js"), worker);

// ---- The one file.

const text = (name) => read(name).toString("utf8");
const base64 = (name) => read(name).toString("base64");
// A script's text inside <script>: nothing in it may close the element.
function script(source, name) {
  if (/<\/script|<!--/i.test(source)) throw new Error(`${name} holds "</script" or "<!--"`);
  return `<script>${source}</script>`;
}
const replaceOnce = (html, from, to) => {
  if (!html.includes(from)) throw new Error(`index.html has no ${from}`);
  return html.replace(from, () => to);
};

let html = text("index.html");
// Nothing may be fetched at all: everything is inside the file.
html = replaceOnce(html, `content="default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'"`,
  `content="default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; style-src 'unsafe-inline'; ` +
  `font-src data:; img-src data:"`);
html = replaceOnce(html, `<link rel="icon" href="icon.svg" type="image/svg+xml">`,
  `<link rel="icon" href="data:image/svg+xml;base64,${base64("icon.svg")}" type="image/svg+xml">`);
html = replaceOnce(html, `<link rel="manifest" href="pay.webmanifest">\n`, "");
html = replaceOnce(html, `<link rel="preload" href="${FONT}" as="font" type="font/woff2" crossorigin>\n`, "");
const css = text("page.css").replace(`url("${FONT}")`, `url("data:font/woff2;base64,${base64(FONT)}")`);
if (css.includes(FONT)) throw new Error("page.css names the font other than once");
html = replaceOnce(html, `<link rel="stylesheet" href="page.css">`, `<style>\n${css}</style>`);
html = replaceOnce(html, `<script src="page.js"></script>`,
  script(`window.payWasm = "${base64("pay.wasm")}";`, "pay.wasm") + "\n" + script(text("page.js"), "page.js"));
html = replaceOnce(html, `<script src="pay.js"></script>`, script(text("pay.js"), "pay.js"));
html = replaceOnce(html, "<!doctype html>\n",
  `<!doctype html>\n<!-- pay, one file. Its font is DejaVu Sans Mono, cut down; the font's licence:\n\n` +
  `${text("dejavu-LICENSE").replace(/--/g, "- -")}\n-->\n`);
fs.writeFileSync(PAGE, html);
