// Terminal kinds: what the terminal is and what it does, decided from TERM,
// the environment, the terminal's description (terminfo) and the answers to
// the start-up queries. Everything here that depends on a particular
// terminal or multiplexer is here and nowhere else in the front end.
#include "console/terminal/term_kinds.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <curses.h>
#include <term.h>

#include "console/terminal/terminal.h"

namespace term_kinds {

bool MOUSE_REPORTING = false;

// What is sent as the session begins (the session's modes, each after the
// save of the terminal's own setting where it has one), the same modes
// without the saves, sent again after a continue, and what undoes them on
// every way out. A save is never sent twice: after a stop it would keep
// the session's modes (when nothing put them back meanwhile) in place of
// the user's.
std::string START_BYTES, ENTER_BYTES, AGAIN_BYTES, LEAVE_BYTES;

namespace {

// Every report mode a terminal may honour, in the order that leaves the
// richest on: button presses (1000, all that some terminals take), drags
// (1002), all motion (1003), then the report forms, rxvt's decimal one
// (1015) and last the SGR one (1006), which wins where both are known.
const char MOUSE_ON[] = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1015h\x1b[?1006h";
const char MOUSE_OFF[] = "\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
// xterm's Meta (and Alt) key as an Esc prefix for the session, in place of
// setting the eighth bit (which turns Alt-D into a typed "a" with umlaut);
// the terminal's own setting is saved first and put back on the way out.
const char META_SAVE[] = "\x1b[?1036;1039s";
const char META_ON[] = "\x1b[?1036;1039h";
const char META_BACK[] = "\x1b[?1036;1039r";
// The keyboard modes that tell apart keys sharing bytes in the plain forms
// (Ctrl-H and BackSpace, Ctrl-I and Tab, Ctrl-M and Enter, Ctrl-Enter ...).
// The kitty protocol's flags are pushed on the terminal's stack of flags
// and popped on the way out: keys told apart (1), every key reported as an
// escape code (8), with the text it types (16); without 8 the keys that
// type text come as text, the keypad's as the main keyboard's. xterm's
// modifyOtherKeys is set to 2, the level at which every modified key comes
// as a sequence of its own (level 1 leaves Ctrl with a letter as its
// control character, so Ctrl-H, Ctrl-I and Ctrl-M still share bytes); on
// the way out it gets the level xterm reported before, or its own initial
// one.
const char KITTY_KEYS_ON[] = "\x1b[>25u";
const char KITTY_KEYS_SET[] = "\x1b[=25;1u";   // the same flags, set in place of those on top
const char KITTY_KEYS_BACK[] = "\x1b[<u";
const char XTERM_KEYS_ON[] = "\x1b[>4;2m";
const char XTERM_KEYS_INITIAL[] = "\x1b[>4m";
// xterm's NumLock handling (its mode 1035) makes the keypad send plain
// digits and operators with NumLock on, whatever the keypad mode: turned
// off for the session (saved first, put back on the way out), the keypad
// sends its own forms with NumLock on, and its editing keys' with it off.
const char XTERM_KEYPAD_SAVE[] = "\x1b[?1035s";
const char XTERM_KEYPAD_ON[] = "\x1b[?1035l";
const char XTERM_KEYPAD_BACK[] = "\x1b[?1035r";

// The keypad's application forms read as its editing keys (by their
// finals): all of its digits and point, or st's arrows alone.
const char ALL_KEYPAD_EDITING[] = "npqrstuvwxy";
const char ST_KEYPAD_EDITING[] = "rtvx";

// A mode for the session: SAVE (or "") keeps the terminal's own setting,
// ON sets the session's; AGAIN, where given, sets it while it is on
// already (ON pushes it on a stack).
void ENTER_MODE(const char* SAVE, const std::string& ON, const char* AGAIN = nullptr) {
  START_BYTES += SAVE;
  START_BYTES += ON;
  ENTER_BYTES += ON;
  AGAIN_BYTES += AGAIN ? std::string(AGAIN) : ON;
}

// A capability string without padding marks ($<...>), or "" when absent.
std::string CAP(const char* NAME) {
  char* S = tigetstr(const_cast<char*>(NAME));
  if (S == nullptr || S == reinterpret_cast<char*>(-1)) return "";
  std::string OUT;
  for (const char* P = S; *P; ++P) {
    if (P[0] == '$' && P[1] == '<') {
      const char* E = std::strchr(P, '>');
      if (E) {
        P = E;
        continue;
      }
    }
    OUT += *P;
  }
  return OUT;
}

bool STARTS(const std::string& S, const char* PREFIX) { return S.rfind(PREFIX, 0) == 0; }

// The terminal's description was found and can place the cursor.
bool DESCRIBED = false;

// Terminal descriptions are read only from directories and regular files:
// a FIFO or a device in their place (TERMINFO naming one, say) would hold
// the program at start-up in a read that may never end. Where one sits in a
// place a description is looked for, none is looked for at all: the
// terminal counts as one of unknown kind, and a line on standard error
// says why.
bool DESCRIPTIONS_ARE_FILES() {
  const char* TERM = std::getenv("TERM");
  if (!TERM || !*TERM || std::strchr(TERM, '/')) return true;   // no description is looked for
  // Absent, or of a kind that is read and ends.
  const auto PLAIN = [](const std::string& PATH, bool DIRECTORY) {
    struct stat ST {};
    if (stat(PATH.c_str(), &ST) != 0) return true;
    return S_ISREG(ST.st_mode) || (DIRECTORY && S_ISDIR(ST.st_mode));
  };
  // Where descriptions are looked for: the directories (or database files)
  // the environment names, then the system's own.
  std::vector<std::string> PLACES;
  if (const char* T = std::getenv("TERMINFO"); T && *T) PLACES.push_back(T);
  if (const char* H = std::getenv("HOME"); H && *H) PLACES.push_back(std::string(H) + "/.terminfo");
  if (const char* DIRS = std::getenv("TERMINFO_DIRS"))
    for (const char* P = DIRS; *P;) {
      const char* END = std::strchr(P, ':');
      const std::string ONE = END ? std::string(P, size_t(END - P)) : std::string(P);
      if (!ONE.empty()) PLACES.push_back(ONE);
      if (!END) break;
      P = END + 1;
    }
  for (const char* SYSTEM : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"})
    PLACES.push_back(SYSTEM);
  char HEX[3];
  std::snprintf(HEX, sizeof HEX, "%02x", unsigned(uint8_t(TERM[0])));
  struct LOOKED_AT {
    std::string PATH;
    bool DIRECTORY;   // may be a directory
  };
  std::vector<LOOKED_AT> CHECKS;
  if (const char* CAP_FILE = std::getenv("TERMCAP"); CAP_FILE && CAP_FILE[0] == '/')
    CHECKS.push_back({CAP_FILE, false});
  for (const std::string& PLACE : PLACES) {
    CHECKS.push_back({PLACE, true});
    CHECKS.push_back({PLACE + "/" + TERM[0] + "/" + TERM, false});
    CHECKS.push_back({PLACE + "/" + HEX + "/" + TERM, false});
  }
  for (const LOOKED_AT& C : CHECKS)
    if (!PLAIN(C.PATH, C.DIRECTORY)) {
      std::fprintf(stderr,
                   "%s: %s is neither a directory nor a regular file: no terminal description is read\n",
                   terminal::PROGRAM_NAME(), C.PATH.c_str());
      return false;
    }
  return true;
}

// The keyboard mode for the session and how the decoder reads the keys
// there. What BackSpace sends is the terminal's own answer where it gave
// one (of its mode 67, which every terminal is asked), else what its
// description says. In xterm's mode Ctrl-H comes as a sequence, so the one
// of 8 and 127 that BackSpace does not send (as the terminal reported it)
// is Ctrl-BackSpace. xterm's NumLock handling is xterm's alone: zutty and
// mlterm have none.
void FIT_KEYS(const HOST& H, term_input::DECODER& DECODER) {
  DECODER.KEYPAD_EDITING = H.KEYPAD_EDITING;
  const term_input::ANSWERS& A = DECODER.HEARD;
  const std::string KBS = CAP("kbs");
  DECODER.BACKSPACE = A.BACKARROW == 2   ? 127
                      : A.BACKARROW == 1 ? 8
                      : KBS == "\x7f"    ? 127
                      : KBS == "\b"      ? 8
                                         : 0;
  DECODER.CTRL_BACKSPACE = 0;
  // Konsole sends Shift-Enter as the keypad's Enter in application mode,
  // which its keypad's Enter never sends (that sends Enter's byte). Fitted
  // again once the answers came, the string is added once.
  const term_input::KEY_STRING SHIFT_ENTER{"\x1bOM", 13, 28};
  bool LISTED = false;
  for (const term_input::KEY_STRING& K : DECODER.EXTRA) LISTED = LISTED || K.BYTES == SHIFT_ENTER.BYTES;
  if (WHO_ANSWERED(A) == ANSWERED::KONSOLE && !LISTED) DECODER.EXTRA.push_back(SHIFT_ENTER);
  if (H.KEYS == KEYBOARD::KITTY) {
    ENTER_MODE("", KITTY_KEYS_ON, KITTY_KEYS_SET);
    LEAVE_BYTES = KITTY_KEYS_BACK + LEAVE_BYTES;
  } else if (H.KEYS == KEYBOARD::XTERM) {
    ENTER_MODE("", XTERM_KEYS_ON);
    const bool XTERM = WHO_ANSWERED(A) == ANSWERED::XTERM;
    if (XTERM) ENTER_MODE(XTERM_KEYPAD_SAVE, XTERM_KEYPAD_ON);
    LEAVE_BYTES = (A.MODIFY_KEYS_HEARD && A.MODIFY_KEYS >= 0 && A.MODIFY_KEYS <= 3
                       ? "\x1b[>4;" + std::to_string(A.MODIFY_KEYS) + "m"
                       : std::string(XTERM_KEYS_INITIAL)) +
                  (XTERM ? XTERM_KEYPAD_BACK : "") + LEAVE_BYTES;
    DECODER.CTRL_BACKSPACE = A.BACKARROW == 2 ? 8 : A.BACKARROW == 1 ? 127 : 0;
  }
}

}   // namespace

ANSWERED WHO_ANSWERED(const term_input::ANSWERS& A) {
  const char* NAME = A.NAME;
  if (*NAME) {
    // The name answer says who answered outright; each form as that
    // terminal sends it.
    if (std::strncmp(NAME, "XTerm(", 6) == 0) return ANSWERED::XTERM;
    if (std::strncmp(NAME, "kitty(", 6) == 0) return ANSWERED::KITTY;
    if (std::strncmp(NAME, "tmux ", 5) == 0) return ANSWERED::TMUX;
    if (std::strncmp(NAME, "Konsole ", 8) == 0) return ANSWERED::KONSOLE;
    return ANSWERED::OTHER;
  }
  if (A.SECONDARY) {
    const int* P = A.SECONDARY_PARAMS;
    if (P[0] == 83) return ANSWERED::SCREEN;   // 'S'
    if (P[0] == 84) return ANSWERED::TMUX;     // 'T', from tmux versions without the name answer
    if (P[0] == 1 && P[1] == 10 && P[2] == 0) return ANSWERED::MOSH;
    // VTE: its own kind, its version as 100 x minor + micro, and 1.
    if (P[0] == 65 && P[2] == 1) return ANSWERED::VTE;
    // zutty and mlterm send no name, and the same secondary answer whatever
    // their version: zutty 64;0;0, mlterm 24;279;0.
    if (P[0] == 64 && P[1] == 0 && P[2] == 0) return ANSWERED::ZUTTY;
    if (P[0] == 24 && P[1] == 279 && P[2] == 0) return ANSWERED::MLTERM;
    return ANSWERED::OTHER;
  }
  return A.PRIMARY ? ANSWERED::OTHER : ANSWERED::NOTHING;
}

void TERMINAL_KEYS(term_input::DECODER& D, const char* TERM) {
  const std::string NAME = TERM ? TERM : "";
  if (NAME == "st" || NAME.rfind("st-", 0) == 0) {
    D.EXTRA.push_back({"\x1b[P", 0, 83});    // Delete
    D.EXTRA.push_back({"\x1b[4h", 0, 82});   // Insert
  }
}

void READ_SIZE(term_output::CAPS& CAPS) {
  winsize W{};
  if (ioctl(1, TIOCGWINSZ, &W) == 0 && W.ws_col > 0 && W.ws_row > 0) {
    CAPS.WIDTH = W.ws_col;
    CAPS.HEIGHT = W.ws_row;
  }
}

HOST FIND_HOST(const std::string& TERM, const term_input::ANSWERS& HEARD) {
  const char* STY = std::getenv("STY");
  const char* TMUX = std::getenv("TMUX");
  HOST H{};
  H.TMUX = (TMUX && *TMUX) || STARTS(TERM, "tmux");
  H.SCREEN = (STY && *STY) ? !STARTS(TERM, "tmux") : STARTS(TERM, "screen") && !H.TMUX;
  if (H.SCREEN) H.TMUX = false;
  H.LINUX = STARTS(TERM, "linux");
  // The answers come from the terminal the program talks to, the innermost
  // multiplexer where there are several, whatever variables were passed on.
  const ANSWERED WHO = WHO_ANSWERED(HEARD);
  if (WHO == ANSWERED::TMUX) {
    H.TMUX = true;
    H.SCREEN = false;
  } else if (WHO == ANSWERED::SCREEN) {
    H.SCREEN = true;
    H.TMUX = false;
  }
  H.MOSH = WHO == ANSWERED::MOSH;
  // rxvt and mlterm by their secondary answers where one came, else by
  // their variables; zutty by its answer alone (its TERM is xterm's), st by
  // TERM alone (it gives no secondary answer).
  const bool BETWEEN = H.TMUX || H.SCREEN || H.MOSH;
  const char* COLORTERM = std::getenv("COLORTERM");
  const bool RXVT_NAMED = STARTS(TERM, "rxvt") || (COLORTERM && STARTS(COLORTERM, "rxvt"));
  const bool RXVT = HEARD.SECONDARY ? HEARD.SECONDARY_PARAMS[0] == 85 : RXVT_NAMED;
  const bool MLTERM = HEARD.SECONDARY ? WHO == ANSWERED::MLTERM : STARTS(TERM, "mlterm");
  const bool ZUTTY = WHO == ANSWERED::ZUTTY;
  const bool ST = TERM == "st" || STARTS(TERM, "st-");
  // A keyboard mode only where the terminal itself said it has one (the
  // kitty protocol by answering its query, xterm by its name, zutty and
  // mlterm, which do xterm's modifyOtherKeys, by their answers); never
  // through a multiplexer, which reads the keys itself and passes on what
  // it knows, nor through mosh.
  if (!BETWEEN && HEARD.KEYBOARD_FLAGS_HEARD)
    H.KEYS = KEYBOARD::KITTY;
  else if (!BETWEEN && (WHO == ANSWERED::XTERM || ZUTTY || MLTERM))
    H.KEYS = KEYBOARD::XTERM;
  // The keypad's application forms: its digits and point with NumLock on
  // in xterm and most others; its editing keys with NumLock off in rxvt,
  // zutty and mlterm, whose keypad sends plain digits with NumLock on. st
  // sends its arrows so (its Home, PgUp ... their own sequences), and its
  // digits 8, 4, 6 and 2 the same only once its own NumLock mode is
  // turned off (Shift-Ctrl-NumLock), when its other digits come so too.
  H.KEYPAD_EDITING = "";
  if (!BETWEEN && !H.LINUX) {
    if (RXVT || ZUTTY || MLTERM)
      H.KEYPAD_EDITING = ALL_KEYPAD_EDITING;
    else if (ST)
      H.KEYPAD_EDITING = ST_KEYPAD_EDITING;
  }
  return H;
}
// False for a terminal whose description says it cannot place its cursor
// (a "dumb" one): the display cannot be drawn there. What depends on where
// the program runs is chosen once the terminal has answered (FIT_TO_HOST).
bool READ_CAPS(term_output::CAPS& CAPS) {
  int STATUS = 0;
  const bool KNOWN = DESCRIPTIONS_ARE_FILES() && setupterm(nullptr, 1, &STATUS) == OK;
  setlocale(LC_CTYPE, "");
  CAPS.UTF8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!KNOWN) {   // an unknown terminal: plain ANSI without colour
    CAPS.COLOURS = 0;
    CAPS.BCE = false;
    CAPS.ECH = CAPS.INSERT_LINES = false;
    CAPS.DECSCUSR = false;
    CAPS.CVVIS.clear();
    READ_SIZE(CAPS);
    return true;
  }
  if (CAP("cup").empty()) return false;
  DESCRIBED = true;
  const int COLOURS = tigetnum(const_cast<char*>("colors"));
  CAPS.COLOURS = COLOURS >= 16 ? 16 : COLOURS >= 8 ? 8 : 0;
  CAPS.XENL = tigetflag(const_cast<char*>("xenl")) == 1;
  CAPS.ECH = !CAP("ech").empty();
  CAPS.INSERT_LINES = !CAP("il").empty() && !CAP("dl").empty();
  if (!CAP("civis").empty()) CAPS.CIVIS = CAP("civis");
  if (!CAP("cnorm").empty()) CAPS.CNORM = CAP("cnorm");
  CAPS.CVVIS = CAP("cvvis");
  CAPS.SMACS = CAP("smacs");
  CAPS.RMACS = CAP("rmacs");
  const std::string ACSC = CAP("acsc");
  for (size_t I = 0; I + 1 < ACSC.size(); I += 2)
    if (uint8_t(ACSC[I]) < 128) CAPS.ACS[int(ACSC[I])] = ACSC[I + 1];
  READ_SIZE(CAPS);
  return true;
}

// Whether to ask the terminal what it is: not where its description is
// unknown, nor on the Linux console, whose TERM tells all that the answers
// would (it answers only the primary attributes).
bool WORTH_ASKING() {
  const char* TERM = std::getenv("TERM");
  return DESCRIBED && !(TERM && STARTS(TERM, "linux"));
}

// What the display and the keys use where the program runs.
void FIT_TO_HOST(const HOST& H, term_output::CAPS& CAPS, term_input::DECODER& DECODER) {
  if (!DESCRIBED) return;
  CAPS.BCE = tigetflag(const_cast<char*>("bce")) == 1 && !H.SCREEN;
  // The cursor-shape sequence is understood far more widely than
  // descriptions announce it (tmux passes it on; screen passes it through
  // as a device control string). The Linux console has its own shapes,
  // in its cvvis.
  CAPS.DECSCUSR = !H.LINUX;
  CAPS.SHAPE_PASSTHROUGH = H.SCREEN;
  // Mouse reporting on terminals of the xterm family; the Linux console
  // names a mouse but has none of this, and GNU screen, while it reports,
  // holds back a lone Esc until the next key comes.
  MOUSE_REPORTING = !CAP("kmous").empty() && !H.LINUX && !H.SCREEN;
  // The keypad in application mode, where terminals send the strings
  // their descriptions name (st sends others for Delete and Insert
  // otherwise); the second character set as line drawing, where line
  // drawing is used.
  START_BYTES.clear();
  ENTER_BYTES.clear();
  AGAIN_BYTES.clear();
  ENTER_MODE("", CAP("smkx"));
  LEAVE_BYTES = CAP("rmkx");
  if (!CAPS.UTF8 && !CAPS.SMACS.empty()) ENTER_MODE("", CAP("enacs"));
  if (!H.SCREEN && !H.TMUX && !H.MOSH && !H.LINUX) {
    ENTER_MODE(META_SAVE, META_ON);
    LEAVE_BYTES += META_BACK;
  }
  if (MOUSE_REPORTING) {
    ENTER_MODE("", MOUSE_ON);
    LEAVE_BYTES = MOUSE_OFF + LEAVE_BYTES;
  }
  FIT_KEYS(H, DECODER);
}

// Keys the terminal's description names, for terminals whose strings the
// decoder's own forms do not cover. Only unmodified keys: what a description
// means by its numbered function keys above 12 differs from one to another.
void READ_KEYS(term_input::DECODER& DECODER) {
  struct NAMED_KEY {
    const char* CAP;
    uint8_t SCAN;
  };
  static const NAMED_KEY KEYS[] = {{"kf1", 59},   {"kf2", 60},   {"kf3", 61},   {"kf4", 62},   {"kf5", 63},
                                   {"kf6", 64},   {"kf7", 65},   {"kf8", 66},   {"kf9", 67},   {"kf10", 68},
                                   {"kf11", 133}, {"kf12", 134}, {"khome", 71}, {"kend", 79},  {"kpp", 73},
                                   {"knp", 81},   {"kich1", 82}, {"kdch1", 83}, {"kcuu1", 72}, {"kcud1", 80},
                                   {"kcub1", 75}, {"kcuf1", 77}, {"kcbt", 15}};
  for (const NAMED_KEY& K : KEYS) {
    const std::string S = CAP(K.CAP);
    if (S.size() >= 2 && S[0] == 27) DECODER.EXTRA.push_back({S, 0, K.SCAN});
  }
  TERMINAL_KEYS(DECODER, std::getenv("TERM"));
  DECODER.ESC_LIMIT_MS = term_input::ESC_LIMIT_OF(std::getenv("ESCDELAY"));
}

// How long the answers to a question are waited for: longer over a remote
// login, where they make the round trip.
uint32_t ANSWER_LIMIT_MS() {
  bool REMOTE = false;
  for (const char* NAME : {"SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY"}) {
    const char* V = std::getenv(NAME);
    REMOTE = REMOTE || (V && *V);
  }
  return REMOTE ? 1000 : 200;
}

const char QUESTIONS[] = "\x1b[?u\x1b[>q\x1b[>c\x1b[?4m\x1b[?67$p\x1b[c";

}   // namespace term_kinds
