#include "tests/support/vterm_screen.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace vterm_screen {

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

namespace {

// BYTES without the repeat sequences in them (CSI with digits and ";" only,
// ending in b); a CSI cut short at the end is kept for the next piece, so
// that a repeat cut in two is taken whole.
std::string WITHOUT_REPEATS(STATE& S, const std::string& BYTES) {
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

void NOTE(STATE& S, const std::string& WHAT) {
  ++S.UNRECOGNISED;
  if (S.UNRECOGNISED_TEXT.size() < 400) S.UNRECOGNISED_TEXT += WHAT + " ";
}

int SETTERMPROP(VTermProp PROP, VTermValue* V, void* USER) {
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

int BELL(void* USER) {
  ++static_cast<STATE*>(USER)->BELLS;
  return 1;
}

// libvterm turns ESC and a byte from @ to _ into the C1 control 0x80 more:
// such a one is told as the escape it came as.
int CONTROL(unsigned char C, void* USER) {
  NOTE(*static_cast<STATE*>(USER),
       C >= 0x80 && C < 0xA0 ? "ESC " + std::string(1, char(C - 0x40)) : "control " + std::to_string(int(C)));
  return 1;
}

int ESCAPE(const char* BYTES, size_t LEN, void* USER) {
  NOTE(*static_cast<STATE*>(USER), "ESC " + std::string(BYTES, LEN));
  return 1;
}

int CSI(const char* LEADER, const long ARGS[], int ARGCOUNT, const char* INTERMED, char COMMAND, void* USER) {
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

int OSC(const char* COMMAND, size_t LEN, void* USER) {
  NOTE(*static_cast<STATE*>(USER), "OSC " + std::string(COMMAND, LEN));
  return 1;
}

int DCS(const char* COMMAND, size_t LEN, void* USER) {
  NOTE(*static_cast<STATE*>(USER), "DCS " + std::string(COMMAND, LEN));
  return 1;
}

void OUTPUT(const char* S, size_t LEN, void* USER) { static_cast<STATE*>(USER)->REPLIES.append(S, LEN); }

const VTermScreenCallbacks SCREEN_CALLBACKS = {
    nullptr, nullptr, nullptr, SETTERMPROP, BELL, nullptr, nullptr, nullptr,
};

const VTermParserCallbacks FALLBACKS = {
    nullptr, CONTROL, ESCAPE, CSI, OSC, DCS, nullptr,
};

std::string UTF8(uint32_t C) {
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

int COLOUR(const VTermColor& C, bool FOREGROUND) {
  if (FOREGROUND ? VTERM_COLOR_IS_DEFAULT_FG(&C) : VTERM_COLOR_IS_DEFAULT_BG(&C)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&C)) return C.indexed.idx;
  return RGB(C.rgb.red, C.rgb.green, C.rgb.blue);
}

}   // namespace

TERMINAL::TERMINAL(int W, int H) : S(std::make_unique<STATE>()) {
  S->W = W;
  S->H = H;
  S->VT = vterm_new(H, W);
  vterm_set_utf8(S->VT, 1);
  vterm_output_set_callback(S->VT, OUTPUT, S.get());
  S->SCREEN = vterm_obtain_screen(S->VT);
  S->VSTATE = vterm_obtain_state(S->VT);
  vterm_screen_set_callbacks(S->SCREEN, &SCREEN_CALLBACKS, S.get());
  vterm_screen_set_unrecognised_fallbacks(S->SCREEN, &FALLBACKS, S.get());
  // Cells are read straight from the screen's buffer; damage only matters
  // to a renderer, so it is merged the cheapest way and flushed after
  // each feed.
  vterm_screen_set_damage_merge(S->SCREEN, VTERM_DAMAGE_SCROLL);
  vterm_screen_reset(S->SCREEN, 1);   // default colours, the cursor's properties told
}

TERMINAL::~TERMINAL() {
  if (S && S->VT) vterm_free(S->VT);
}

TERMINAL::TERMINAL(TERMINAL&&) noexcept = default;

TERMINAL& TERMINAL::operator=(TERMINAL&& O) noexcept {
  if (this != &O) {
    if (S && S->VT) vterm_free(S->VT);
    S = std::move(O.S);
  }
  return *this;
}

void FEED(TERMINAL& T, const std::string& BYTES) {
  std::string ALL = T.S->CUT_CHARACTER + (T.S->REPEATS ? BYTES : WITHOUT_REPEATS(*T.S, BYTES));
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

void NO_REPEAT(TERMINAL& T) { T.S->REPEATS = false; }

void RESIZE(TERMINAL& T, int W, int H) {
  T.S->W = W;
  T.S->H = H;
  vterm_set_size(T.S->VT, H, W);
  vterm_screen_flush_damage(T.S->SCREEN);
}

int WIDTH(const TERMINAL& T) { return T.S->W; }
int HEIGHT(const TERMINAL& T) { return T.S->H; }

CELL AT(const TERMINAL& T, int ROW, int COL) {
  CELL C;
  VTermScreenCell V{};
  if (ROW < 0 || ROW >= T.S->H || COL < 0 || COL >= T.S->W) return C;
  if (!vterm_screen_get_cell(T.S->SCREEN, VTermPos{ROW, COL}, &V)) return C;
  if (V.chars[0] == uint32_t(-1)) {
    C.GLYPH.clear();
  } else if (V.chars[0] != 0) {
    C.GLYPH.clear();
    for (int I = 0; I < VTERM_MAX_CHARS_PER_CELL && V.chars[I] != 0; ++I) C.GLYPH += UTF8(V.chars[I]);
  }
  C.FG = COLOUR(V.fg, true);
  C.BG = COLOUR(V.bg, false);
  C.BOLD = V.attrs.bold;
  C.BLINK = V.attrs.blink;
  C.UL = V.attrs.underline != 0;
  C.REV = V.attrs.reverse;
  return C;
}

std::string ROW_TEXT(const TERMINAL& T, int ROW) {
  std::string S;
  for (int C = 0; C < T.S->W; ++C) S += AT(T, ROW, C).GLYPH;
  return S;
}

int FIND_ROW(const TERMINAL& T, const std::string& TEXT) {
  for (int R = 0; R < T.S->H; ++R)
    if (ROW_TEXT(T, R).find(TEXT) != std::string::npos) return R;
  return -1;
}

std::string ALL_TEXT(const TERMINAL& T) {
  std::string S;
  for (int R = 0; R < T.S->H; ++R) S += ROW_TEXT(T, R) + "\n";
  return S;
}

CURSOR GET_CURSOR(const TERMINAL& T) {
  CURSOR C = T.S->CUR;
  VTermPos P{};
  vterm_state_get_cursorpos(T.S->VSTATE, &P);
  C.ROW = P.row;
  C.COL = P.col;
  return C;
}

int BELLS(const TERMINAL& T) { return T.S->BELLS; }

int MOUSE_MODE(const TERMINAL& T) { return T.S->MOUSE_MODE; }

int UNRECOGNISED(const TERMINAL& T) { return T.S->UNRECOGNISED; }
int NAME_QUERIES(const TERMINAL& T) { return T.S->NAME_QUERIES; }
int KEYBOARD_MODES(const TERMINAL& T) { return T.S->KEYBOARD_MODES; }
const std::string& UNRECOGNISED_TEXT(const TERMINAL& T) { return T.S->UNRECOGNISED_TEXT; }

int MODE_SAVES(const TERMINAL& T) { return T.S->MODE_SAVES; }
int MODE_RESTORES(const TERMINAL& T) { return T.S->MODE_RESTORES; }

const std::string& REPLIES(const TERMINAL& T) { return T.S->REPLIES; }

std::string CLICK(TERMINAL& T, int ROW, int COL) {
  if (T.S->MOUSE_MODE == MOUSE_NONE) return "";
  const size_t FROM = T.S->REPLIES.size();
  vterm_mouse_move(T.S->VT, ROW, COL, VTERM_MOD_NONE);
  vterm_mouse_button(T.S->VT, 1, true, VTERM_MOD_NONE);
  vterm_mouse_button(T.S->VT, 1, false, VTERM_MOD_NONE);
  return T.S->REPLIES.substr(FROM);
}

CELL PEN(const TERMINAL& T) {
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
  C.FG = COLOUR(V.color, true);
  vterm_state_get_penattr(T.S->VSTATE, VTERM_ATTR_BACKGROUND, &V);
  C.BG = COLOUR(V.color, false);
  return C;
}

std::string KEY(TERMINAL& T, VTermKey KEY) {
  const size_t FROM = T.S->REPLIES.size();
  vterm_keyboard_key(T.S->VT, KEY, VTERM_MOD_NONE);
  return T.S->REPLIES.substr(FROM);
}

bool PEN_PLAIN(const TERMINAL& T) {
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
  if (COLOUR(V.color, true) != -1) return false;
  vterm_state_get_penattr(T.S->VSTATE, VTERM_ATTR_BACKGROUND, &V);
  return COLOUR(V.color, false) == -1;
}

bool LINE_DRAWING(TERMINAL& T) {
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
