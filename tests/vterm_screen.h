// libvterm, an independent terminal emulator, wrapped for the tests: the
// bytes the program sends go in, and the screen comes back cell by cell
// (glyph, colours, rendition), with the cursor, the bells, the mouse mode
// and every sequence the emulator did not recognise.
//
//   vterm_screen::TERMINAL T(80, 25);
//   FEED(T, BYTES);                 // any pieces: a cut sequence waits for its rest
//   AT(T, ROW, COL).GLYPH, ROW_TEXT(T, ROW), GET_CURSOR(T).ROW, UNRECOGNISED(T) ...
//
// Rows and columns count from 0. The terminal starts with the default
// colours, the cursor visible, a blinking block, at the top left.
#pragma once
#include <vterm.h>

#include <cstdint>
#include <memory>
#include <string>

namespace vterm_screen {

// An RGB colour (SGR 38;2 / 48;2) reads back as RGB_BASE + 0xRRGGBB, which
// no palette index (0-255) and no default (-1) can be mistaken for.
constexpr int RGB_BASE = 1 << 24;
constexpr int RGB(int R, int G, int B) { return RGB_BASE + (R << 16) + (G << 8) + B; }

struct CELL {
  std::string GLYPH = " ";   // UTF-8; " " for an empty cell, "" for the right half of a wide glyph
  int FG = -1, BG = -1;      // palette index 0-255, -1 for the terminal's default, or RGB(...)
  bool BOLD = false, BLINK = false, UL = false, REV = false;
};

// libvterm's VTERM_PROP_CURSORSHAPE values.
enum SHAPE {
  BLOCK = VTERM_PROP_CURSORSHAPE_BLOCK,
  UNDERLINE = VTERM_PROP_CURSORSHAPE_UNDERLINE,
  BAR = VTERM_PROP_CURSORSHAPE_BAR_LEFT
};

// libvterm's VTERM_PROP_MOUSE values: what the terminal reports.
enum MOUSE {
  MOUSE_NONE = VTERM_PROP_MOUSE_NONE,
  MOUSE_CLICK = VTERM_PROP_MOUSE_CLICK,
  MOUSE_DRAG = VTERM_PROP_MOUSE_DRAG,
  MOUSE_MOVE = VTERM_PROP_MOUSE_MOVE
};

struct CURSOR {
  int ROW = 0, COL = 0;
  bool VISIBLE = true;
  int SHAPE = BLOCK;
  bool BLINK = true;
};

namespace detail {

// What the callbacks keep; on the heap so that a TERMINAL can move.
struct STATE {
  VTerm* VT = nullptr;
  VTermScreen* SCREEN = nullptr;
  VTermState* VSTATE = nullptr;
  int W = 0, H = 0;
  CURSOR CUR;
  int MOUSE_MODE = MOUSE_NONE;
  int BELLS = 0;
  int UNRECOGNISED = 0;
  std::string UNRECOGNISED_TEXT;           // the first few, each followed by a space
  int MODE_SAVES = 0, MODE_RESTORES = 0;   // CSI ? n s, CSI ? n r
  int NAME_QUERIES = 0;                    // CSI > q
  int KEYBOARD_MODES = 0;                  // CSI ? u, CSI > n u, CSI < u, CSI > 4;n m, CSI ? 4 m
  std::string REPLIES;                     // what the terminal sent back (answers to queries, mouse reports)
  std::string CUT_CHARACTER;               // the start of a UTF-8 character whose rest has not come
  bool REPEATS = true;                     // CSI n b repeats the last glyph (see NO_REPEAT)
  std::string CUT_SEQUENCE;                // without the repeat: the start of a CSI whose end has not come
};

// BYTES without the repeat sequences in them (CSI with digits and ";" only,
// ending in b); a CSI cut short at the end is kept for the next piece, so
// that a repeat cut in two is taken whole.
inline std::string WITHOUT_REPEATS(STATE& S, const std::string& BYTES) {
  const std::string IN = S.CUT_SEQUENCE + BYTES;
  S.CUT_SEQUENCE.clear();
  std::string OUT;
  size_t I = 0;
  while (I < IN.size()) {
    if (IN[I] != '\x1b') {
      OUT += IN[I++];
      continue;
    }
    if (I + 1 == IN.size()) {
      S.CUT_SEQUENCE = IN.substr(I);
      break;
    }
    if (IN[I + 1] != '[') {
      OUT += IN[I++];
      continue;
    }
    size_t J = I + 2;
    bool PLAIN = true;                                             // digits and separators only
    for (; J < IN.size() && IN[J] >= 0x30 && IN[J] <= 0x3F; ++J)   // parameters
      if (IN[J] > '9' && IN[J] != ';') PLAIN = false;
    for (; J < IN.size() && IN[J] >= 0x20 && IN[J] <= 0x2F; ++J) PLAIN = false;   // intermediates
    if (J == IN.size()) {
      S.CUT_SEQUENCE = IN.substr(I);
      break;
    }
    if (IN[J] < 0x40 || IN[J] > 0x7E) {   // not a final byte: libvterm makes of it what it does
      OUT.append(IN, I, J - I);
      I = J;
      continue;
    }
    if (!(PLAIN && IN[J] == 'b')) OUT.append(IN, I, J + 1 - I);
    I = J + 1;
  }
  return OUT;
}

inline void NOTE(STATE& S, const std::string& WHAT) {
  ++S.UNRECOGNISED;
  if (S.UNRECOGNISED_TEXT.size() < 400) S.UNRECOGNISED_TEXT += WHAT + " ";
}

inline int SETTERMPROP(VTermProp PROP, VTermValue* V, void* USER) {
  STATE& S = *static_cast<STATE*>(USER);
  switch (PROP) {
    case VTERM_PROP_CURSORVISIBLE: S.CUR.VISIBLE = V->boolean; break;
    case VTERM_PROP_CURSORBLINK: S.CUR.BLINK = V->boolean; break;
    case VTERM_PROP_CURSORSHAPE: S.CUR.SHAPE = V->number; break;
    case VTERM_PROP_MOUSE: S.MOUSE_MODE = V->number; break;
    default: break;
  }
  return 1;
}

inline int BELL(void* USER) {
  ++static_cast<STATE*>(USER)->BELLS;
  return 1;
}

// libvterm turns ESC and a byte from @ to _ into the C1 control 0x80 more:
// such a one is told as the escape it came as.
inline int CONTROL(unsigned char C, void* USER) {
  NOTE(*static_cast<STATE*>(USER),
       C >= 0x80 && C < 0xA0 ? "ESC " + std::string(1, char(C - 0x40)) : "control " + std::to_string(int(C)));
  return 1;
}

inline int ESCAPE(const char* BYTES, size_t LEN, void* USER) {
  NOTE(*static_cast<STATE*>(USER), "ESC " + std::string(BYTES, LEN));
  return 1;
}

inline int CSI(const char* LEADER, const long ARGS[], int ARGCOUNT, const char* INTERMED, char COMMAND,
               void* USER) {
  STATE& S = *static_cast<STATE*>(USER);
  // xterm's save and restore of DEC private modes, CSI ? n s and CSI ? n r,
  // which libvterm lacks: kept apart, since a terminal of xterm's kind
  // knows them and any other ignores them.
  if (LEADER && std::string(LEADER) == "?" && !INTERMED && (COMMAND == 's' || COMMAND == 'r')) {
    ++(COMMAND == 's' ? S.MODE_SAVES : S.MODE_RESTORES);
    return 1;
  }
  // xterm's query of the terminal's name and version, which libvterm does
  // not answer: kept apart too, since terminals that do not answer it
  // ignore it.
  if (LEADER && std::string(LEADER) == ">" && !INTERMED && COMMAND == 'q' && ARGCOUNT <= 1) {
    ++S.NAME_QUERIES;
    return 1;
  }
  // The keyboard modes that tell keys apart, their queries and settings
  // (the kitty protocol's CSI ? u, CSI > n u, CSI = n u and CSI < u, xterm's
  // modifyOtherKeys CSI > 4;n m and CSI ? 4 m), which libvterm lacks: kept
  // apart too, since terminals without them ignore them.
  const std::string L = LEADER ? LEADER : "";
  if (!INTERMED && ((COMMAND == 'u' && (L == "?" || L == ">" || L == "<" || L == "=")) ||
                    (COMMAND == 'm' && (L == ">" || L == "?") && ARGCOUNT >= 1 && CSI_ARG(ARGS[0]) == 4))) {
    ++S.KEYBOARD_MODES;
    return 1;
  }
  std::string T = "CSI ";
  if (LEADER) T += LEADER;
  for (int I = 0; I < ARGCOUNT; ++I) {
    if (!CSI_ARG_IS_MISSING(ARGS[I])) T += std::to_string(CSI_ARG(ARGS[I]));
    if (I + 1 < ARGCOUNT) T += CSI_ARG_HAS_MORE(ARGS[I]) ? ":" : ";";
  }
  if (INTERMED) T += INTERMED;
  T += COMMAND;
  NOTE(S, T);
  return 1;
}

inline int OSC(const char* COMMAND, size_t LEN, void* USER) {
  NOTE(*static_cast<STATE*>(USER), "OSC " + std::string(COMMAND, LEN));
  return 1;
}

inline int DCS(const char* COMMAND, size_t LEN, void* USER) {
  NOTE(*static_cast<STATE*>(USER), "DCS " + std::string(COMMAND, LEN));
  return 1;
}

inline void OUTPUT(const char* S, size_t LEN, void* USER) {
  static_cast<STATE*>(USER)->REPLIES.append(S, LEN);
}

inline const VTermScreenCallbacks SCREEN_CALLBACKS = {
    nullptr, nullptr, nullptr, SETTERMPROP, BELL, nullptr, nullptr, nullptr,
};

inline const VTermParserCallbacks FALLBACKS = {
    nullptr, CONTROL, ESCAPE, CSI, OSC, DCS, nullptr,
};

inline std::string UTF8(uint32_t C) {
  std::string S;
  if (C < 0x80) {
    S += char(C);
  } else if (C < 0x800) {
    S += char(0xC0 | (C >> 6));
    S += char(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    S += char(0xE0 | (C >> 12));
    S += char(0x80 | ((C >> 6) & 0x3F));
    S += char(0x80 | (C & 0x3F));
  } else {
    S += char(0xF0 | (C >> 18));
    S += char(0x80 | ((C >> 12) & 0x3F));
    S += char(0x80 | ((C >> 6) & 0x3F));
    S += char(0x80 | (C & 0x3F));
  }
  return S;
}

inline int COLOUR(const VTermColor& C, bool FOREGROUND) {
  if (FOREGROUND ? VTERM_COLOR_IS_DEFAULT_FG(&C) : VTERM_COLOR_IS_DEFAULT_BG(&C)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&C)) return C.indexed.idx;
  return RGB(C.rgb.red, C.rgb.green, C.rgb.blue);
}

}   // namespace detail

struct TERMINAL {
  std::unique_ptr<detail::STATE> S = std::make_unique<detail::STATE>();

  TERMINAL(int W, int H) {
    S->W = W;
    S->H = H;
    S->VT = vterm_new(H, W);
    vterm_set_utf8(S->VT, 1);
    vterm_output_set_callback(S->VT, detail::OUTPUT, S.get());
    S->SCREEN = vterm_obtain_screen(S->VT);
    S->VSTATE = vterm_obtain_state(S->VT);
    vterm_screen_set_callbacks(S->SCREEN, &detail::SCREEN_CALLBACKS, S.get());
    vterm_screen_set_unrecognised_fallbacks(S->SCREEN, &detail::FALLBACKS, S.get());
    // Cells are read straight from the screen's buffer; damage only matters
    // to a renderer, so it is merged the cheapest way and flushed after
    // each feed.
    vterm_screen_set_damage_merge(S->SCREEN, VTERM_DAMAGE_SCROLL);
    vterm_screen_reset(S->SCREEN, 1);   // default colours, the cursor's properties told
  }
  ~TERMINAL() {
    if (S && S->VT) vterm_free(S->VT);
  }
  TERMINAL(const TERMINAL&) = delete;
  TERMINAL& operator=(const TERMINAL&) = delete;
  TERMINAL(TERMINAL&&) = default;
  TERMINAL& operator=(TERMINAL&& O) noexcept {
    if (this != &O) {
      if (S && S->VT) vterm_free(S->VT);
      S = std::move(O.S);
    }
    return *this;
  }
};

// Takes BYTES, which may end in the middle of a sequence or of a UTF-8
// character. libvterm keeps the start of a sequence until the rest comes,
// but not the start of a character cut after other text in the same piece
// (it shows U+FFFD for it, and loses the rest), so the start of a character
// cut short is held here and goes in with the next piece.
inline void FEED(TERMINAL& T, const std::string& BYTES) {
  std::string ALL = T.S->CUT_CHARACTER + (T.S->REPEATS ? BYTES : detail::WITHOUT_REPEATS(*T.S, BYTES));
  T.S->CUT_CHARACTER.clear();
  size_t LEAD = ALL.size();   // the last character's first byte: back over up to three continuation bytes
  while (LEAD > 0 && ALL.size() - LEAD < 3 && (uint8_t(ALL[LEAD - 1]) & 0xC0) == 0x80) --LEAD;
  if (LEAD > 0) {
    const uint8_t B = uint8_t(ALL[--LEAD]);
    const size_t NEEDS = B >= 0xF0 ? 4 : B >= 0xE0 ? 3 : 2;
    if (B >= 0xC2 && B <= 0xF4 && ALL.size() - LEAD < NEEDS) {
      T.S->CUT_CHARACTER = ALL.substr(LEAD);
      ALL.resize(LEAD);
    }
  }
  vterm_input_write(T.S->VT, ALL.data(), ALL.size());
  vterm_screen_flush_damage(T.S->SCREEN);
}

// From now on the terminal does not know the repeat sequence (CSI n b): it
// takes it and does nothing, as terminals without it do. libvterm repeats,
// so the sequence is taken out before it gets there.
inline void NO_REPEAT(TERMINAL& T) { T.S->REPEATS = false; }

// A new size, as the terminal's window takes it.
inline void RESIZE(TERMINAL& T, int W, int H) {
  T.S->W = W;
  T.S->H = H;
  vterm_set_size(T.S->VT, H, W);
  vterm_screen_flush_damage(T.S->SCREEN);
}

inline int WIDTH(const TERMINAL& T) { return T.S->W; }
inline int HEIGHT(const TERMINAL& T) { return T.S->H; }

inline CELL AT(const TERMINAL& T, int ROW, int COL) {
  CELL C;
  VTermScreenCell V{};
  if (ROW < 0 || ROW >= T.S->H || COL < 0 || COL >= T.S->W) return C;
  if (!vterm_screen_get_cell(T.S->SCREEN, VTermPos{ROW, COL}, &V)) return C;
  if (V.chars[0] == uint32_t(-1)) {
    C.GLYPH.clear();
  } else if (V.chars[0] != 0) {
    C.GLYPH.clear();
    for (int I = 0; I < VTERM_MAX_CHARS_PER_CELL && V.chars[I] != 0; ++I) C.GLYPH += detail::UTF8(V.chars[I]);
  }
  C.FG = detail::COLOUR(V.fg, true);
  C.BG = detail::COLOUR(V.bg, false);
  C.BOLD = V.attrs.bold;
  C.BLINK = V.attrs.blink;
  C.UL = V.attrs.underline != 0;
  C.REV = V.attrs.reverse;
  return C;
}

inline std::string ROW_TEXT(const TERMINAL& T, int ROW) {
  std::string S;
  for (int C = 0; C < T.S->W; ++C) S += AT(T, ROW, C).GLYPH;
  return S;
}

// The first row on which TEXT shows, or -1.
inline int FIND_ROW(const TERMINAL& T, const std::string& TEXT) {
  for (int R = 0; R < T.S->H; ++R)
    if (ROW_TEXT(T, R).find(TEXT) != std::string::npos) return R;
  return -1;
}

// Every row, each ended by a newline.
inline std::string ALL_TEXT(const TERMINAL& T) {
  std::string S;
  for (int R = 0; R < T.S->H; ++R) S += ROW_TEXT(T, R) + "\n";
  return S;
}

inline CURSOR GET_CURSOR(const TERMINAL& T) {
  CURSOR C = T.S->CUR;
  VTermPos P{};
  vterm_state_get_cursorpos(T.S->VSTATE, &P);
  C.ROW = P.row;
  C.COL = P.col;
  return C;
}

inline int BELLS(const TERMINAL& T) { return T.S->BELLS; }

// The mouse reporting asked for (?1000, ?1002, ?1003), as libvterm tells it.
inline int MOUSE_MODE(const TERMINAL& T) { return T.S->MOUSE_MODE; }

// Sequences and control characters libvterm did not recognise: how many,
// and the first few as text ("CSI ?1036s ", "ESC P ", "control 1 " ...).
// libvterm takes a DEC private mode it does not know (CSI ? n h/l) without
// a word, so those are not counted; nor are xterm's saves and restores of
// such modes and its version query, counted on their own below.
inline int UNRECOGNISED(const TERMINAL& T) { return T.S->UNRECOGNISED; }
// CSI > q seen: the terminal asked for its name and version, unanswered.
inline int NAME_QUERIES(const TERMINAL& T) { return T.S->NAME_QUERIES; }
inline int KEYBOARD_MODES(const TERMINAL& T) { return T.S->KEYBOARD_MODES; }
inline const std::string& UNRECOGNISED_TEXT(const TERMINAL& T) { return T.S->UNRECOGNISED_TEXT; }

// CSI ? n s and CSI ? n r seen: xterm saving and restoring DEC private modes.
inline int MODE_SAVES(const TERMINAL& T) { return T.S->MODE_SAVES; }
inline int MODE_RESTORES(const TERMINAL& T) { return T.S->MODE_RESTORES; }

// What the terminal sent back so far: answers to queries, mouse reports.
inline const std::string& REPLIES(const TERMINAL& T) { return T.S->REPLIES; }

// What the terminal sends for a click of the left button at ROW, COL: the
// press and the release in the form the program asked for (X10, or SGR
// after CSI ? 1006 h ...), after a motion report where every motion is
// reported and the pointer was elsewhere; nothing while mouse reporting is
// off (libvterm leaves that check to the program around it).
inline std::string CLICK(TERMINAL& T, int ROW, int COL) {
  if (T.S->MOUSE_MODE == MOUSE_NONE) return "";
  const size_t FROM = T.S->REPLIES.size();
  vterm_mouse_move(T.S->VT, ROW, COL, VTERM_MOD_NONE);
  vterm_mouse_button(T.S->VT, 1, true, VTERM_MOD_NONE);
  vterm_mouse_button(T.S->VT, 1, false, VTERM_MOD_NONE);
  return T.S->REPLIES.substr(FROM);
}

// The rendition new text gets (and, for its colours, what an erase fills
// with), as a cell without a glyph.
inline CELL PEN(const TERMINAL& T) {
  CELL C;
  C.GLYPH.clear();
  VTermValue V{};
  vterm_state_get_penattr(T.S->VSTATE, VTERM_ATTR_BOLD, &V);
  C.BOLD = V.boolean;
  vterm_state_get_penattr(T.S->VSTATE, VTERM_ATTR_BLINK, &V);
  C.BLINK = V.boolean;
  vterm_state_get_penattr(T.S->VSTATE, VTERM_ATTR_REVERSE, &V);
  C.REV = V.boolean;
  vterm_state_get_penattr(T.S->VSTATE, VTERM_ATTR_UNDERLINE, &V);
  C.UL = V.number != 0;
  vterm_state_get_penattr(T.S->VSTATE, VTERM_ATTR_FOREGROUND, &V);
  C.FG = detail::COLOUR(V.color, true);
  vterm_state_get_penattr(T.S->VSTATE, VTERM_ATTR_BACKGROUND, &V);
  C.BG = detail::COLOUR(V.color, false);
  return C;
}

// What the terminal sends for KEY (keypad and cursor keys follow the modes
// the program set: ESC [ A for Up normally, ESC O A in application mode).
inline std::string KEY(TERMINAL& T, VTermKey KEY) {
  const size_t FROM = T.S->REPLIES.size();
  vterm_keyboard_key(T.S->VT, KEY, VTERM_MOD_NONE);
  return T.S->REPLIES.substr(FROM);
}

// The rendition new text gets is the terminal's default: no attribute, the
// default colours.
inline bool PEN_PLAIN(const TERMINAL& T) {
  VTermValue V{};
  for (VTermAttr A :
       {VTERM_ATTR_BOLD, VTERM_ATTR_ITALIC, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE, VTERM_ATTR_STRIKE}) {
    vterm_state_get_penattr(T.S->VSTATE, A, &V);
    if (V.boolean) return false;
  }
  for (VTermAttr A : {VTERM_ATTR_UNDERLINE, VTERM_ATTR_FONT}) {
    vterm_state_get_penattr(T.S->VSTATE, A, &V);
    if (V.number) return false;
  }
  vterm_state_get_penattr(T.S->VSTATE, VTERM_ATTR_FOREGROUND, &V);
  if (detail::COLOUR(V.color, true) != -1) return false;
  vterm_state_get_penattr(T.S->VSTATE, VTERM_ATTR_BACKGROUND, &V);
  return detail::COLOUR(V.color, false) == -1;
}

// Whether a printed "q" would come out as a line-drawing glyph (SO or
// ESC ( 0 in force). libvterm keeps its character sets to itself, so this
// asks by printing one at the cursor and putting the cursor back: it
// changes that one cell, which suits a check at the end of a run.
inline bool LINE_DRAWING(TERMINAL& T) {
  const CURSOR C = GET_CURSOR(T);
  FEED(T,
       "\x1b"
       "7\x1b[" +
           std::to_string(C.ROW + 1) + ";" + std::to_string(C.COL + 1) +
           "Hq\x1b"
           "8");
  return AT(T, C.ROW, C.COL).GLYPH != "q";
}

}   // namespace vterm_screen
