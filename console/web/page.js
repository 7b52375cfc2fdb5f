// The page around the program: an 80 x 25 xterm.js terminal in the PC's
// colours, the input queue and the wake-up the program's waits sleep on,
// the speaker as a Web Audio square wave, and what the page says when the
// program ends. The program (pay.js) finds all of it on Module.
"use strict";

const PC_COLOURS = {
  background: "#000000", foreground: "#aaaaaa", cursor: "#aaaaaa",
  black: "#000000", red: "#aa0000", green: "#00aa00", yellow: "#aa5500",
  blue: "#0000aa", magenta: "#aa00aa", cyan: "#00aaaa", white: "#aaaaaa",
  brightBlack: "#555555", brightRed: "#ff5555", brightGreen: "#55ff55", brightYellow: "#ffff55",
  brightBlue: "#5555ff", brightMagenta: "#ff55ff", brightCyan: "#55ffff", brightWhite: "#ffffff",
};

// The largest whole font size at which 80 x 25 cells fit the window (a
// monospace cell is about 0.6 of the size wide and 1.2 high).
function fittingFontSize() {
  return Math.max(8, Math.floor(Math.min((innerWidth - 16) / (80 * 0.6), (innerHeight - 64) / (25 * 1.2))));
}

// The page's own font (index.html), with every glyph the program shows,
// then the fonts a machine may have.
const INSTALLED_FONTS = '"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", monospace';
const PAGE_FONTS = `"PayFont", ${INSTALLED_FONTS}`;

const term = new Terminal({
  cols: 80, rows: 25, theme: PC_COLOURS, fontSize: fittingFontSize(),
  fontFamily: INSTALLED_FONTS,
  allowProposedApi: true, scrollback: 0, drawBoldTextInBrightColors: false,
  customGlyphs: true, macOptionIsMeta: true,
});
term.open(document.getElementById("screen"));

// xterm.js measures its cell when it opens and again when its font changes:
// it draws with the installed fonts until the page's own (preloaded beside
// the program) has loaded, then takes that and measures the cell anew. A
// font that never loads leaves the installed ones.
document.fonts.load('1em "PayFont"').then((faces) => {
  if (faces.length) term.options.fontFamily = PAGE_FONTS;
}, () => {});

// Under a blinking block cursor the cell keeps its own colours (index.html
// draws the cursor over it): one rule per colour class xterm.js gives cells,
// in its ANSI order.
const cellColours = document.createElement("style");
const ANSI = ["black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"];
[...ANSI, ...ANSI.map((name) => "bright" + name[0].toUpperCase() + name.slice(1))].forEach((name, n) => {
  const cell = "#screen .xterm-cursor-blink.xterm-cursor-block";
  cellColours.textContent += `${cell}.xterm-bg-${n} { background-color: ${PC_COLOURS[name]}; }\n`;
  cellColours.textContent += `${cell}.xterm-fg-${n} { color: ${PC_COLOURS[name]}; }\n`;
});
document.head.appendChild(cellColours);
term.focus();
addEventListener("resize", () => { term.options.fontSize = fittingFontSize(); });

// Sleeps of the program: ended by input, or by their time.
let wake = null;
const soon = new MessageChannel();
soon.port1.onmessage = () => { if (wake) wake(); };

// The speaker: one oscillator, made on the first key (browsers let a page
// sound only after the person has done something in it).
let audio = null, oscillator = null, sounding = 0;
const tones = [];   // every tone started, for the tests: [ms, hz]
function startAudio() {
  if (!audio) {
    try { audio = new AudioContext(); } catch (e) { audio = null; }
  }
  // A context the browser has suspended (started too early, or put to
  // sleep since) may be resumed while the person is typing.
  if (audio && audio.state === "suspended") audio.resume().catch(() => {});
}

const encoder = new TextEncoder();
term.onData((text) => {
  startAudio();
  for (const b of encoder.encode(text)) Module.payInput.push(b);
  if (wake) wake();
});

function say(text, again) {
  const status = document.getElementById("status");
  status.textContent = text;
  if (again) {
    const button = document.createElement("button");
    button.textContent = "Start again";
    button.onclick = () => location.reload();
    status.appendChild(button);
    button.focus();
  }
}

var Module = {
  payInput: [],
  payWrite(bytes) { term.write(bytes); },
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
    if (!hz) return;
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
window.payTerminal = term;
window.payTones = tones;
