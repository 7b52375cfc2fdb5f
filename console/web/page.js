// The page around the program: draws the PC's 80 x 25 cells in rows of the
// page's own font, turns the browser's keys, clicks and taps into what the
// program's front end (web_console.cpp) reads, keeps the screen's text for
// screen readers, sounds the speaker as a Web Audio square wave, and says
// when the program ends. The program (pay.js) finds all of it on Module.
"use strict";

const COLS = 80, ROWS = 25;
const $ = (id) => document.getElementById(id);
const screenBox = $("screen"), rowsBox = $("rows"), cursorBox = $("cursor"), typing = $("typing");
const pad = $("pad"), padToggle = $("pad-toggle"), bar = $("bar"), side = $("side");

// ---- The input queue: four numbers an event, as web_console.cpp reads them.

const KEY_DOWN = 1, KEY_UP = 2, TEXT = 3, BREAK = 4, POINTER = 5;
// The control-key state bits and the virtual keys of a Windows key record,
// which the front end turns into the PC keyboard BIOS's entries.
const ALT = 0x02, CTRL = 0x08, SHIFT = 0x10, NUMLOCK = 0x20, ENHANCED = 0x100;
const VK = {
  Backspace: 0x08, Tab: 0x09, Clear: 0x0c, Enter: 0x0d, Shift: 0x10, Control: 0x11, Alt: 0x12, CapsLock: 0x14,
  Escape: 0x1b, Space: 0x20, PageUp: 0x21, PageDown: 0x22, End: 0x23, Home: 0x24, ArrowLeft: 0x25,
  ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, Insert: 0x2d, Delete: 0x2e, NumpadMultiply: 0x6a,
  NumpadAdd: 0x6b, NumpadSubtract: 0x6d, NumpadDecimal: 0x6e, NumpadDivide: 0x6f, NumLock: 0x90,
  ScrollLock: 0x91, Equal: 0xbb, Minus: 0xbd, Period: 0xbe,
};
// The keys of the cursor block and the gray keys, which the PC tells from
// the keypad's (the keypad's without NumLock come with e.key naming them).
const GRAY = new Set(["ArrowLeft", "ArrowUp", "ArrowRight", "ArrowDown", "Home", "End", "PageUp", "PageDown",
  "Insert", "Delete", "NumpadEnter", "NumpadDivide"]);

let wake = null;
function queue(...events) {
  if (window.payExit !== undefined) return;
  Module.payInput.push(...events);
  if (wake) wake();
}

// The virtual key of a key event, by where the key is (e.code), the keypad
// by what it types now (NumLock); 0 for a key the PC has no virtual key for.
function virtualKey(e) {
  const code = e.code;
  let m;
  if ((m = /^Key([A-Z])$/.exec(code))) return m[1].charCodeAt(0);
  if ((m = /^Digit([0-9])$/.exec(code))) return m[1].charCodeAt(0);
  if ((m = /^F([0-9]+)$/.exec(code)) && +m[1] >= 1 && +m[1] <= 12) return 0x6f + +m[1];
  if ((m = /^Numpad([0-9])$/.exec(code))) return /^[0-9]$/.test(e.key) ? 0x60 + +m[1] : VK[e.key] || 0;
  if (code === "NumpadDecimal") return e.key === "." ? VK.NumpadDecimal : e.key === "Delete" ? VK.Delete : 0;
  if (code === "NumpadEnter") return VK.Enter;
  if (/^(Shift|Control|Alt)(Left|Right)$/.test(code)) return VK[code.replace(/(Left|Right)$/, "")];
  if (VK[code]) return VK[code];
  if (VK[e.key]) return VK[e.key];
  return e.keyCode || 0;
}

// The UTF-16 unit a key types (its control character for the named keys
// that type one), or 0.
function typedUnit(e) {
  if (e.key.length === 1) return e.key.charCodeAt(0);
  return { Enter: 13, Tab: 9, Escape: 27, Backspace: 8 }[e.key] || 0;
}

function stateOf(e) {
  let state = 0;
  if (e.shiftKey) state |= SHIFT;
  if (e.ctrlKey) state |= CTRL;
  if (e.altKey) state |= ALT;
  if (e.getModifierState && e.getModifierState("NumLock")) state |= NUMLOCK;
  if (GRAY.has(e.code)) state |= ENHANCED;
  return state;
}

const selectedText = () => {
  const selection = getSelection();
  return selection && !selection.isCollapsed ? selection.toString() : "";
};

// A control of the page's own that a key event is for: on one, Enter and
// Space press it (and Tab moves on); any other key goes to the program.
const controlOf = (e) => e.target !== typing && e.target.closest && e.target.closest("button, a, input, select");

// A key for the program, unless it is the page's: Tab and Shift+Tab move
// between the page's controls, Enter and Space press the one that has the
// focus, Ctrl+C with text selected copies it, Ctrl+V pastes, and the
// browser keeps F11, F12, Meta and its reload.
function keyDown(e) {
  if (controlOf(e) && (e.key === "Enter" || e.key === " " || e.key === "Tab")) return;
  if (e.isComposing || e.key === "Dead" || e.key === "Process" || e.key === "Unidentified") return;
  if (e.metaKey || e.code === "F11" || e.code === "F12") return;
  if (e.key === "Tab" && !e.ctrlKey && !e.altKey) return;
  const ctrl = e.ctrlKey && !e.altKey;
  if (ctrl && (e.code === "KeyC" || e.key === "c" || e.key === "C" || e.key === "Cancel")) {
    if (selectedText()) return;   // copied by the browser; the program sees nothing
    e.preventDefault();
    startAudio();
    queue(BREAK, 0, 0, 0);
    return;
  }
  if (ctrl && (e.code === "KeyV" || e.code === "KeyR" || e.code === "F5")) return;
  const vk = virtualKey(e);
  if (!vk) return;
  e.preventDefault();
  startAudio();
  let unit = typedUnit(e);
  // Alt alone with a letter types the letter's own Alt code on the PC; a
  // character some layouts type with Option or Alt stands aside for it.
  if (e.altKey && !e.ctrlKey && unit > 126) unit = 0;
  queue(KEY_DOWN, vk, unit, stateOf(e));
  giveFocus();
}

// Alt's release ends a number typed with Alt on the keypad.
function keyUp(e) {
  if (e.key !== "Alt") return;
  e.preventDefault();
  queue(KEY_UP, VK.Alt, 0, stateOf(e));
}

// A character typed as text, with what it comes to without its accents
// and superscripts (a dead key's ^ then 1 composes ¹), which the front end
// takes where the PC's code page lacks the character itself.
function typeText(ch) {
  const plain = ch.normalize("NFKD").replace(/[\u0300-\u036f]/g, "");
  queue(TEXT, ch.codePointAt(0), plain.trim() && plain !== ch ? plain.codePointAt(0) : 0, 0);
}

// What a phone's own keyboard, an input method or a paste types into the
// field: each character, then the field is empty again.
function typed(e) {
  // What an input method composes comes whole when the composition ends.
  if (e.isComposing || e.inputType === "insertCompositionText") return;
  if (e.inputType === "insertLineBreak" || e.inputType === "insertParagraph") queue(TEXT, 13, 0, 0);
  else if (e.inputType === "deleteContentBackward") queue(KEY_DOWN, VK.Backspace, 8, 0);
  else if (e.data) for (const ch of e.data) typeText(ch);
  typing.value = "";
}

function pasted(e) {
  const text = e.clipboardData ? e.clipboardData.getData("text/plain") : "";
  e.preventDefault();
  for (const ch of text.replace(/\r\n?/g, "\n")) {
    if (ch === "\n") queue(TEXT, 13, 0, 0);
    else typeText(ch);
  }
}

addEventListener("keydown", keyDown, true);
addEventListener("keyup", keyUp, true);
typing.addEventListener("input", typed);
typing.addEventListener("compositionend", (e) => {
  for (const ch of e.data || "") typeText(ch);
  typing.value = "";
});
addEventListener("paste", pasted);

// ---- The keyboard's focus: the field, after a click or tap anywhere that
// selected nothing; the screen's frame shows while keys go to the program.

function giveFocus() {
  if (document.activeElement !== typing && !selectedText()) typing.focus({ preventScroll: true });
}
function showFocus() {
  const a = document.activeElement;
  const toProgram = document.hasFocus() && (a === typing || a === document.body || !a);
  screenBox.classList.toggle("focused", toProgram && window.payExit === undefined);
}
addEventListener("focusin", showFocus);
addEventListener("focusout", () => setTimeout(showFocus, 0));
addEventListener("blur", showFocus);
addEventListener("focus", showFocus);

// A click or tap on a cell is the PC mouse's, press and release there; a
// drag selects text, for Ctrl+C to copy.
let pressed = null;
screenBox.addEventListener("pointerdown", (e) => {
  pressed = { x: e.clientX, y: e.clientY, button: e.button, at: e.timeStamp, touch: e.pointerType !== "mouse" };
});
screenBox.addEventListener("contextmenu", (e) => e.preventDefault());
addEventListener("pointerup", (e) => {
  const down = pressed;
  pressed = null;
  if (e.target.closest && e.target.closest("button, a, input, select")) return;
  // A touch held long is a phone's way to select, not a tap.
  const tap = down && Math.hypot(e.clientX - down.x, e.clientY - down.y) < 6 && !(down.touch && e.timeStamp - down.at > 500);
  if (tap && !selectedText()) {
    const r = screenBox.getBoundingClientRect();
    const col = Math.floor(((e.clientX - r.left) / r.width) * COLS), row = Math.floor(((e.clientY - r.top) / r.height) * ROWS);
    const bits = down.button === 0 ? 1 : down.button === 2 ? 2 : 0;
    if (bits && col >= 0 && col < COLS && row >= 0 && row < ROWS) {
      startAudio();
      queue(POINTER, col, row, bits, POINTER, col, row, 0);
    }
  }
});
// The focus once the click is over: the press before it moved it away.
addEventListener("click", (e) => {
  if (!(e.target.closest && e.target.closest("button, a, input, select"))) giveFocus();
});

// ---- The on-screen keys: buttons named by their key, each sending the key
// record the key itself would.

const PAD_KEYS = [
  ["7", 0x37, 55], ["8", 0x38, 56], ["9", 0x39, 57], ["Home", VK.Home, 0, ENHANCED], ["End", VK.End, 0, ENHANCED],
  ["BackSpace", VK.Backspace, 8, 0, "long"],
  ["4", 0x34, 52], ["5", 0x35, 53], ["6", 0x36, 54], ["Left", VK.ArrowLeft, 0, ENHANCED],
  ["Right", VK.ArrowRight, 0, ENHANCED], ["Del", VK.Delete, 0, ENHANCED],
  ["1", 0x31, 49], ["2", 0x32, 50], ["3", 0x33, 51], ["Ins", VK.Insert, 0, ENHANCED], ["Y", 0x59, 121],
  ["N", 0x4e, 110],
  ["0", 0x30, 48], [".", VK.Period, 46], ["-", VK.Minus, 45], ["Esc", VK.Escape, 27], ["Alt-D", 0x44, 100, ALT],
  ["Space", VK.Space, 32],
  ["Enter", VK.Enter, 13, 0, "wide"],
];
for (const [name, vk, unit, state = 0, shape] of PAD_KEYS) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = name;
  if (shape) button.className = shape;
  button.addEventListener("click", () => {
    startAudio();
    queue(KEY_DOWN, vk, unit, state);
    if (state & ALT) queue(KEY_UP, VK.Alt, 0, 0);
  });
  // A tap on a key leaves the focus where it was (a phone's keyboard stays
  // as it is); the key's own click does the rest.
  button.addEventListener("pointerdown", (e) => { if (e.pointerType !== "mouse") e.preventDefault(); });
  pad.appendChild(button);
}
// The keys in rows of six below the screen, of three beside it (a phone
// held sideways, where the screen takes the height): each row by its
// names, the digits kept in a block.
const PAD_ROWS = {
  6: ["7 8 9 Home End BackSpace", "4 5 6 Left Right Del", "1 2 3 Ins Y N", "0 . - Esc Alt-D Space", "Enter"],
  3: ["7 8 9", "4 5 6", "1 2 3", "0 . -", "BackSpace Del Ins", "Home End Esc", "Left Right Space", "Y N Alt-D",
    "Enter"],
};
let padColumns = 6;
function arrangePad(columns) {
  if (columns === padColumns) return;
  padColumns = columns;
  const byName = new Map([...pad.children].map((button) => [button.textContent, button]));
  for (const name of PAD_ROWS[columns].join(" ").split(" ")) pad.appendChild(byName.get(name));
}
function showPad(shown) {
  pad.classList.toggle("shown", shown);
  padToggle.setAttribute("aria-pressed", String(shown));
  fit();
}
padToggle.addEventListener("click", () => showPad(!pad.classList.contains("shown")));

// ---- The screen: 25 rows of spans, one a run of cells of one attribute;
// each draw brings the rows written since the last (bit y for row y), and
// of those only the ones that differ from what shows are drawn anew.

const shown = new Uint32Array(COLS * ROWS * 2);
let drawnOnce = false, cursor = [0, 0, 0];
for (let y = 0; y < ROWS; y++) rowsBox.appendChild(document.createElement("div"));

function classOf(attr) {
  let name = `f${attr & 15} b${(attr >> 4) & 7}`;
  if (attr & 0x8000) name += " u";
  if (attr & 0x4000) name += " k";
  return name;
}

function drawRow(y, cells) {
  const spans = [];
  let x = 0;
  while (x < COLS) {
    const attr = cells[(y * COLS + x) * 2 + 1];
    let text = "";
    while (x < COLS && cells[(y * COLS + x) * 2 + 1] === attr) text += String.fromCodePoint(cells[(y * COLS + x++) * 2]);
    const span = document.createElement("span");
    span.className = classOf(attr);
    span.textContent = text;
    spans.push(span);
  }
  rowsBox.children[y].replaceChildren(...spans);
}

let blinking = false;
function draw(cells, col, row, size, written) {
  for (let y = 0; y < ROWS; y++) {
    if (drawnOnce && !(written & (1 << y))) continue;
    const from = y * COLS * 2, to = from + COLS * 2;
    let same = drawnOnce;
    for (let i = from; same && i < to; i++) same = shown[i] === cells[i];
    if (!same) {
      shown.set(cells.subarray(from, to), from);
      drawRow(y, shown);
    }
  }
  drawnOnce = true;
  cursor = [col, row, size];
  placeCursor();
  blinking = shown.some((v, i) => i % 2 === 1 && (v & 0x4000) !== 0);
  blink();
  readLater();
}

let cell = { width: 9.6, height: 19 };
function placeCursor() {
  const [col, row, size] = cursor;
  cursorBox.className = `f${shown[(row * COLS + col) * 2 + 1] & 15}${size === 0 ? " hidden" : ""}${blinkOff ? " off" : ""}`;
  if (size === 0) return;
  const high = Math.max(1, Math.round((cell.height * size) / 100 * devicePixelRatio) / devicePixelRatio);
  cursorBox.style.width = `${cell.width}px`;
  cursorBox.style.height = `${high}px`;
  cursorBox.style.transform = `translate(${col * cell.width}px, ${(row + 1) * cell.height - high}px)`;
}

// The cursor (and any blinking cell) blinks about twice a second while the
// program is used, then, five seconds after the last key, stays on: a page
// left waiting costs nothing, and a few blinks cost less than the idle
// budget over the seconds that follow a key.
const BLINK_MS = 530, BLINK_FOR_MS = 5000;
let blinkTimer = null, blinkUntil = 0, blinkOff = false;
function blink() {
  if (blinkTimer !== null) return;
  const tick = () => {
    blinkTimer = null;
    const going = performance.now() < blinkUntil && !document.hidden && window.payExit === undefined;
    blinkOff = going && !blinkOff;
    cursorBox.classList.toggle("off", blinkOff);
    if (blinking || screenBox.classList.contains("blink-off")) screenBox.classList.toggle("blink-off", blinkOff);
    if (going || blinkOff || blinking) blinkTimer = setTimeout(tick, BLINK_MS);
  };
  blinkTimer = setTimeout(tick, BLINK_MS);
}
function lively() {
  blinkUntil = performance.now() + BLINK_FOR_MS;
  blink();
}
addEventListener("keydown", lively, true);
addEventListener("pointerdown", lively, true);
addEventListener("visibilitychange", lively);

// The font's cell: its advance and the height of its line (which its box
// glyphs fill), measured once the page's font has loaded.
const metrics = { advance: 0.6021, line: 1.1641 };
function measureFont() {
  const probe = document.createElement("span");
  probe.className = "probe";
  probe.textContent = "\u2588".repeat(40);
  probe.style.fontSize = "100px";
  probe.style.lineHeight = "normal";
  probe.style.position = "absolute";
  probe.style.visibility = "hidden";
  screenBox.appendChild(probe);
  const r = probe.getBoundingClientRect();
  probe.remove();
  if (r.width > 0 && r.height > 0) {
    metrics.advance = r.width / 4000;
    metrics.line = r.height / 100;
  }
}

// The largest screen that fits the window beside the controls, its rows a
// whole number of device pixels high so that they meet without seams: the
// width decides in portrait, the height in landscape.
function fit() {
  const sideways = getComputedStyle(document.body).flexDirection === "row";
  arrangePad(sideways ? 3 : 6);
  const width = document.documentElement.clientWidth - 8 - (sideways ? side.offsetWidth + 8 : 0);
  const height = innerHeight - 8 - (sideways ? 0 : side.offsetHeight + 8);
  const font = Math.min(width / (COLS * metrics.advance), height / (ROWS * metrics.line));
  const dpr = devicePixelRatio || 1;
  const rowPx = Math.max(1, Math.floor(font * metrics.line * dpr)) / dpr;
  const size = rowPx / metrics.line;
  cell = { width: size * metrics.advance, height: rowPx };
  screenBox.style.setProperty("--font", `${size}px`);
  screenBox.style.setProperty("--row", `${rowPx}px`);
  placeCursor();
}
addEventListener("resize", fit);
if (matchMedia("(pointer: coarse)").matches) pad.classList.add("shown");
padToggle.setAttribute("aria-pressed", String(pad.classList.contains("shown")));
document.fonts.load('1em "PayFont"').then(() => { measureFont(); fit(); }, fit);
fit();

// ---- The screen's text for screen readers: the lines with text on them,
// frames and shades left out; each change tells what lines are new (the
// question, a message, the report).

const reader = $("reader"), news = $("news");
let readTimer = null, lastLines = [];
const NOT_TEXT = /[\u2500-\u259f\u25a0-\u25ff\u00a0]/g;
function screenLines() {
  const lines = [];
  for (let y = 0; y < ROWS; y++) {
    let text = "";
    for (let x = 0; x < COLS; x++) text += String.fromCodePoint(shown[(y * COLS + x) * 2]);
    text = text.replace(NOT_TEXT, " ").replace(/\s+/g, " ").trim();
    if (/[0-9A-Za-z]/.test(text)) lines.push(text);
  }
  return lines;
}
function readLater() {
  if (readTimer === null) readTimer = setTimeout(readScreen, 120);
}
function readScreen() {
  readTimer = null;
  const lines = screenLines();
  if (lines.join("\n") === lastLines.join("\n")) return;
  const before = new Set(lastLines);
  const fresh = lines.filter((line) => !before.has(line));
  lastLines = lines;
  reader.replaceChildren(...lines.map((line) => {
    const p = document.createElement("p");
    p.textContent = line;
    return p;
  }));
  if (fresh.length) {
    const p = document.createElement("p");
    p.textContent = fresh.join(". ");
    news.replaceChildren(p);
  }
}

// ---- Sleeps of the program: ended by input, or by their time.

const soon = new MessageChannel();
soon.port1.onmessage = () => { if (wake) wake(); };

// The speaker: one oscillator, in an audio context made on the first key
// (browsers let a page sound only after the person has done something in
// it) and suspended while the speaker is silent, so that a page waiting
// for a key keeps no audio running.
let audio = null, oscillator = null, sounding = 0, quietTimer = null;
const tones = [];   // every tone started, for the tests: [ms, hz]
function startAudio() {
  if (audio) return;
  try {
    audio = new AudioContext();
  } catch (e) {
    audio = null;
    return;
  }
  quietLater();
}
function quietLater() {
  if (quietTimer !== null) clearTimeout(quietTimer);
  quietTimer = setTimeout(() => {
    quietTimer = null;
    if (!sounding && audio && audio.state === "running") audio.suspend().catch(() => {});
  }, 1000);
}

function say(text, again) {
  const status = $("status");
  status.textContent = text;
  if (again) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = "Start again";
    button.onclick = () => location.reload();
    status.appendChild(button);
    button.focus();
  }
  showFocus();
}

// The page kept for use without a network (sw.js), where it is served.
if ("serviceWorker" in navigator && /^https?:$/.test(location.protocol)) {
  navigator.serviceWorker.register("sw.js").catch(() => {});
}

var Module = {
  payInput: [],
  payDraw: draw,
  paySleep(ms) {
    return new Promise((resolve) => {
      let timer = null;
      wake = () => {
        wake = null;
        if (timer !== null) clearTimeout(timer);
        resolve();
      };
      if (Module.payInput.length || ms === 0) soon.port2.postMessage(0);
      else if (ms > 0) timer = setTimeout(wake, ms);
    });
  },
  payTone(hz) {
    if (hz === sounding) return;
    sounding = hz;
    if (hz) tones.push([performance.now(), hz]);
    if (!audio) return;
    if (oscillator) { oscillator.stop(); oscillator = null; }
    if (!hz) {
      quietLater();
      return;
    }
    // A context suspended (while silent, or by the browser) is resumed.
    if (audio.state !== "running") audio.resume().catch(() => {});
    oscillator = audio.createOscillator();
    oscillator.type = "square";
    oscillator.frequency.value = hz;
    const gain = audio.createGain();
    gain.gain.value = 0.1;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
  },
  onExit(code) {
    window.payExit = code;
    say(`The program has ended (exit code ${code}).`, true);
  },
};
// One file with everything in it (pay.html) brings the module with it.
if (window.payWasm) Module.wasmBinary = Uint8Array.from(atob(window.payWasm), (c) => c.charCodeAt(0));
window.payTones = tones;
window.payCursor = () => cursor;
lively();
typing.focus({ preventScroll: true });
showFocus();
