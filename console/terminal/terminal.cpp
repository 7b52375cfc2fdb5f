// The terminal front end: the terminal's abilities from its description,
// display updates at every poll and wait, input read without spinning, the
// bell for the speaker, and the terminal put back on the way out.
#include "console/terminal/terminal.h"

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <curses.h>
#include <term.h>

#include "console/pc.h"
#include "console/sequences/term_input.h"
#include "console/sequences/term_output.h"
#include "console/terminal/term_signals.h"

namespace terminal {

namespace {

// The running program's name as it was started (argv[0] without its
// folder), so that each program built on the library speaks for itself in
// its messages.
const char* PROGRAM_NAME() {
  return program_invocation_short_name[0] ? program_invocation_short_name : "program";
}

uint64_t NOW_MS();

term_output::CAPS CAPS;
term_output::SHOWN SHOWN;
term_input::DECODER DECODER;
std::vector<term_input::EVENT> EVENTS;

bool MOUSE_REPORTING = false;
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
// The kitty protocol's "disambiguate" level is pushed on the terminal's
// stack of flags and popped on the way out. xterm's modifyOtherKeys is set
// to 2, the level at which every modified key comes as a sequence of its
// own (level 1 leaves Ctrl with a letter as its control character, so
// Ctrl-H, Ctrl-I and Ctrl-M still share bytes); on the way out it gets the
// level xterm reported before, or its own initial one.
const char KITTY_KEYS_ON[] = "\x1b[>1u";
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

// What is sent as the session begins (the session's modes, each after the
// save of the terminal's own setting where it has one), the same modes
// without the saves, sent again after a continue, and what undoes them on
// every way out. A save is never sent twice: after a stop it would keep
// the session's modes (when nothing put them back meanwhile) in place of
// the user's.
std::string START_BYTES, ENTER_BYTES, LEAVE_BYTES;

// A mode for the session: SAVE (or "") keeps the terminal's own setting,
// ON sets the session's.
void ENTER_MODE(const char* SAVE, const std::string& ON) {
  START_BYTES += SAVE;
  START_BYTES += ON;
  ENTER_BYTES += ON;
}

// Bytes read from the terminal and not yet decoded (from UNREAD_FROM on),
// when the key buffer has no room for them, and when each read's bytes came
// (the offset just past them in UNREAD, the time): they are decoded with
// the time they came, however long they waited, so that nothing that came
// whole looks stalled. The terminal is read ahead of the keys taken, as
// far as UNREAD_MAX, so that a Ctrl-C behind a paste is seen as it comes;
// beyond that, the rest waits in the terminal's own queue. The bytes taken
// are let go in halves, so that a long paste costs no copying per key.
std::string UNREAD;
size_t UNREAD_FROM = 0;
struct READ_AT {
  size_t END;
  uint64_t MS;
};
std::vector<READ_AT> READS;
constexpr size_t UNREAD_MAX = size_t(16) << 20;
// Read at most this much at a time before the keys are handed over.
constexpr size_t READ_STEP = size_t(64) << 10;

size_t UNREAD_WAITING() { return UNREAD.size() - UNREAD_FROM; }

// Bytes waiting for the next update (the bell), sent with it in one write.
std::string PENDING;
bool TOO_SMALL_SHOWN = false;
uint64_t LAST_BELL_MS = 0;
bool RANG = false;
// A bell has rung since the program last found no key waiting: the refused
// keys of one burst (a paste) ring it once, however many there are.
bool BURST_RANG = false;

// The real pointer's last cell, -1 before the first report.
int POINTER_COL = -1, POINTER_ROW = -1;
// Mouse reports not yet applied to the driver, and whether a press was
// applied that the program has not read yet (as of which button read).
std::vector<term_input::EVENT> MOUSE_QUEUE;
constexpr size_t MOUSE_QUEUE_MAX = 256;
bool PRESS_UNSEEN = false;
uint32_t PRESS_READS_AT = 0;

// Tones closer together than this ring one bell.
constexpr uint64_t BELL_GAP_MS = 100;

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

void READ_SIZE() {
  winsize W{};
  if (ioctl(1, TIOCGWINSZ, &W) == 0 && W.ws_col > 0 && W.ws_row > 0) {
    CAPS.WIDTH = W.ws_col;
    CAPS.HEIGHT = W.ws_row;
  }
}

bool STARTS(const std::string& S, const char* PREFIX) { return S.rfind(PREFIX, 0) == 0; }

// The keyboard modes a terminal may offer to tell keys apart.
enum class KEYBOARD : uint8_t { PLAIN, KITTY, XTERM };

// Where the program runs, as far as it changes what works. TERM names a
// description, but users often set TERM=xterm-256color inside tmux and GNU
// screen, and over ssh neither multiplexer's variable comes through; so
// the multiplexers are told by their variables, by TERM and by what
// answered the queries at start-up. The repeat is used only where the
// answers name a terminal known to repeat one-byte glyphs right, never
// through a multiplexer.
struct HOST {
  bool SCREEN;    // GNU screen: no repeat, no back-colour erase, and it holds
                  // a lone Esc while mouse reporting is on
  bool TMUX;
  bool MOSH;      // mosh: no repeat, and xterm's meta setting does not reach
                  // the user's terminal
  bool LINUX;     // the Linux console: no mouse reports, its own cursor shapes
  bool REPEATS;   // answered as xterm, kitty or VTE, which repeat right
  KEYBOARD KEYS;  // the keyboard mode that tells keys apart, if any
  bool RXVT;      // rxvt: its keypad's application forms are its editing keys
};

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
  const term_input::ANSWERED WHO = term_input::WHO_ANSWERED(HEARD);
  if (WHO == term_input::ANSWERED::TMUX) {
    H.TMUX = true;
    H.SCREEN = false;
  } else if (WHO == term_input::ANSWERED::SCREEN) {
    H.SCREEN = true;
    H.TMUX = false;
  }
  H.MOSH = WHO == term_input::ANSWERED::MOSH;
  H.REPEATS = WHO == term_input::ANSWERED::XTERM || WHO == term_input::ANSWERED::KITTY ||
              WHO == term_input::ANSWERED::VTE;
  // A keyboard mode only where the terminal itself said it has one (the
  // kitty protocol by answering its query, xterm by its name); never
  // through a multiplexer, which reads the keys itself and passes on what
  // it knows, nor through mosh.
  const bool BETWEEN = H.TMUX || H.SCREEN || H.MOSH;
  if (!BETWEEN && HEARD.KEYBOARD_FLAGS_HEARD)
    H.KEYS = KEYBOARD::KITTY;
  else if (!BETWEEN && WHO == term_input::ANSWERED::XTERM)
    H.KEYS = KEYBOARD::XTERM;
  // rxvt by its secondary answer where one came, else by its variables.
  const char* COLORTERM = std::getenv("COLORTERM");
  const bool RXVT_NAMED = STARTS(TERM, "rxvt") || (COLORTERM && STARTS(COLORTERM, "rxvt"));
  H.RXVT = !BETWEEN && !H.LINUX && (HEARD.SECONDARY ? HEARD.SECONDARY_PARAMS[0] == 85 : RXVT_NAMED);
  return H;
}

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
  for (const char* SYSTEM : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) PLACES.push_back(SYSTEM);
  char HEX[3];
  std::snprintf(HEX, sizeof HEX, "%02x", unsigned(uint8_t(TERM[0])));
  struct LOOKED_AT {
    std::string PATH;
    bool DIRECTORY;   // may be a directory
  };
  std::vector<LOOKED_AT> CHECKS;
  if (const char* CAP_FILE = std::getenv("TERMCAP"); CAP_FILE && CAP_FILE[0] == '/') CHECKS.push_back({CAP_FILE, false});
  for (const std::string& PLACE : PLACES) {
    CHECKS.push_back({PLACE, true});
    CHECKS.push_back({PLACE + "/" + TERM[0] + "/" + TERM, false});
    CHECKS.push_back({PLACE + "/" + HEX + "/" + TERM, false});
  }
  for (const LOOKED_AT& C : CHECKS)
    if (!PLAIN(C.PATH, C.DIRECTORY)) {
      std::fprintf(stderr, "%s: %s is neither a directory nor a regular file: no terminal description is read\n",
                   PROGRAM_NAME(), C.PATH.c_str());
      return false;
    }
  return true;
}

// The terminal's description was found and can place the cursor.
bool DESCRIBED = false;

// False for a terminal whose description says it cannot place its cursor
// (a "dumb" one): the display cannot be drawn there. What depends on where
// the program runs is chosen once the terminal has answered (FIT_TO_HOST).
bool READ_CAPS() {
  int STATUS = 0;
  const bool KNOWN = DESCRIPTIONS_ARE_FILES() && setupterm(nullptr, 1, &STATUS) == OK;
  setlocale(LC_CTYPE, "");
  CAPS.UTF8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!KNOWN) {   // an unknown terminal: plain ANSI without colour
    CAPS.COLOURS = 0;
    CAPS.BCE = CAPS.REP = false;
    CAPS.ECH = CAPS.INSERT_LINES = false;
    CAPS.DECSCUSR = false;
    CAPS.CVVIS.clear();
    READ_SIZE();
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
  READ_SIZE();
  return true;
}

// Whether to ask the terminal what it is: not where its description is
// unknown, nor on the Linux console, whose TERM tells all that the answers
// would (it answers only the primary attributes).
bool WORTH_ASKING() {
  const char* TERM = std::getenv("TERM");
  return DESCRIBED && !(TERM && STARTS(TERM, "linux"));
}

// The keyboard mode for the session and how the decoder reads the keys
// there. In xterm's mode Ctrl-H comes as a sequence, so the one of 8 and
// 127 that BackSpace does not send (as xterm reported it) is Ctrl-BackSpace.
void FIT_KEYS(const HOST& H) {
  DECODER.KEYPAD_EDITING = H.RXVT;
  const term_input::ANSWERS& A = DECODER.HEARD;
  if (H.KEYS == KEYBOARD::KITTY) {
    ENTER_MODE("", KITTY_KEYS_ON);
    LEAVE_BYTES = KITTY_KEYS_BACK + LEAVE_BYTES;
  } else if (H.KEYS == KEYBOARD::XTERM) {
    ENTER_MODE("", XTERM_KEYS_ON);
    ENTER_MODE(XTERM_KEYPAD_SAVE, XTERM_KEYPAD_ON);
    LEAVE_BYTES = (A.MODIFY_KEYS_HEARD && A.MODIFY_KEYS >= 0 && A.MODIFY_KEYS <= 3
                       ? "\x1b[>4;" + std::to_string(A.MODIFY_KEYS) + "m"
                       : std::string(XTERM_KEYS_INITIAL)) +
                  XTERM_KEYPAD_BACK + LEAVE_BYTES;
    DECODER.CTRL_BACKSPACE = A.BACKARROW == 2 ? 8 : A.BACKARROW == 1 ? 127 : 0;
  }
}

// What the display and the keys use where the program runs.
void FIT_TO_HOST(const HOST& H) {
  if (!DESCRIBED) return;
  CAPS.BCE = tigetflag(const_cast<char*>("bce")) == 1 && !H.SCREEN;
  CAPS.REP = H.REPEATS && !H.SCREEN && !H.TMUX && !H.MOSH;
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
  FIT_KEYS(H);
}

// Keys the terminal's description names, for terminals whose strings the
// decoder's own forms do not cover. Only unmodified keys: what a description
// means by its numbered function keys above 12 differs from one to another.
void READ_KEYS() {
  struct NAMED_KEY {
    const char* CAP;
    uint8_t SCAN;
  };
  static const NAMED_KEY KEYS[] = {
      {"kf1", 59},   {"kf2", 60},   {"kf3", 61},   {"kf4", 62},   {"kf5", 63},   {"kf6", 64},
      {"kf7", 65},   {"kf8", 66},   {"kf9", 67},   {"kf10", 68},  {"kf11", 133}, {"kf12", 134},
      {"khome", 71}, {"kend", 79},  {"kpp", 73},   {"knp", 81},   {"kich1", 82}, {"kdch1", 83},
      {"kcuu1", 72}, {"kcud1", 80}, {"kcub1", 75}, {"kcuf1", 77}, {"kcbt", 15}};
  for (const NAMED_KEY& K : KEYS) {
    const std::string S = CAP(K.CAP);
    if (S.size() >= 2 && S[0] == 27) DECODER.EXTRA.push_back({S, 0, K.SCAN});
  }
  term_input::TERMINAL_KEYS(DECODER, std::getenv("TERM"));
  DECODER.ESC_LIMIT_MS = term_input::ESC_LIMIT_OF(std::getenv("ESCDELAY"));
}

void WRITE_ALL(const std::string& S);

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

// Sends QUESTIONS, which end with the primary device attributes, and reads
// until their answer, which terminals send after the others, or until the
// time limit. The decoder takes the answers; keys typed meanwhile are
// decoded in order around them and wait in EVENTS, handed over with the
// first input read (the machine, switched on after this, starts with an
// empty keyboard). Input beyond what the keyboard can take stays unread.
void ASK(const char* QUESTIONS) {
  DECODER.HEARD.PRIMARY = false;
  DECODER.AWAITING_ANSWERS = true;
  WRITE_ALL(QUESTIONS);
  const uint64_t END = NOW_MS() + ANSWER_LIMIT_MS();
  while (!DECODER.HEARD.PRIMARY) {
    const uint64_t NOW = NOW_MS();
    const int ROOM = pc::KEYS_ROOM() - int(EVENTS.size()) - term_input::MAX_SEQUENCE - 1;
    if (NOW >= END || ROOM <= 0) return;
    pollfd FD{0, POLLIN, 0};
    const int N = poll(&FD, 1, int(END - NOW));
    if (N < 0 && errno != EINTR) return;
    if (N <= 0) continue;
    uint8_t BUF[4096];
    const ssize_t R = read(0, BUF, size_t(ROOM) < sizeof BUF ? size_t(ROOM) : sizeof BUF);
    if (R == 0 || (R < 0 && errno != EINTR && errno != EAGAIN)) term_signals::END_BY(SIGHUP);   // hung up
    if (R > 0) term_input::FEED(DECODER, BUF, size_t(R), NOW_MS(), EVENTS);
  }
}

// Asks the terminal what it is: whether it offers the kitty keyboard
// protocol (its flags), its name and version, its secondary and primary
// device attributes, in one write.
void ASK_TERMINAL() { ASK("\x1b[?u\x1b[>q\x1b[>c\x1b[c"); }

// Asks xterm, before its keyboard mode is set, for the modifyOtherKeys
// level it has (to be put back) and what its BackSpace sends (mode 67).
void ASK_XTERM_KEYS() { ASK("\x1b[?4m\x1b[?67$p\x1b[c"); }

// The bytes that put the terminal back, ready for any way out.
// They depend only on where the cursor is and on the terminal's size (the
// cursor is kept on it), so they are made anew only when one has changed.
void PREPARE_RESTORE() {
  static int COL = -1, ROW = -1, WIDTH = -1, HEIGHT = -1;
  if (COL == pc::CURSOR_COL && ROW == pc::CURSOR_ROW && WIDTH == CAPS.WIDTH && HEIGHT == CAPS.HEIGHT) return;
  COL = pc::CURSOR_COL;
  ROW = pc::CURSOR_ROW;
  WIDTH = CAPS.WIDTH;
  HEIGHT = CAPS.HEIGHT;
  // A write cut short by the signal may have left line drawing on.
  const bool ACS_ON = !CAPS.RMACS.empty();
  const std::string R = LEAVE_BYTES + term_output::RESTORE_BYTES(CAPS, ACS_ON, COL, ROW);
  term_signals::SET_RESTORE_BYTES(R.data(), R.size());
}

[[noreturn]] void HUNG_UP() { term_signals::END_BY(SIGHUP); }

// All of S, however slowly the terminal takes it. A terminal opened
// non-blocking is waited on for room, not spun on.
void WRITE_ALL(const std::string& S) {
  const char* P = S.data();
  size_t N = S.size();
  while (N > 0) {
    const ssize_t W = write(1, P, N);
    if (W < 0 && errno == EINTR) continue;
    if (W < 0 && errno == EAGAIN) {
      pollfd FD{1, POLLOUT, 0};
      poll(&FD, 1, -1);
      continue;
    }
    if (W <= 0) HUNG_UP();
    P += W;
    N -= size_t(W);
  }
}

// The terminal is too small for the display, which a notice replaces.
bool DISPLAY_HIDDEN() { return CAPS.WIDTH < pc::COLUMNS || CAPS.HEIGHT < pc::ROWS; }

// What brings the terminal up to date with the display (the notice, when
// it is too small), with anything waiting before it.
std::string CHANGES() {
  std::string OUT;
  OUT.swap(PENDING);
  if (DISPLAY_HIDDEN()) {
    if (!TOO_SMALL_SHOWN) OUT += term_output::TOO_SMALL(CAPS, SHOWN, PROGRAM_NAME());
    TOO_SMALL_SHOWN = true;
  } else if (pc::DISPLAY_CHANGED || !SHOWN.VALID) {
    CAPS.MONO = pc::VIDEO_MODE == 7;
    OUT += term_output::RENDER(pc::VISIBLE_PAGE(), pc::CURSOR_COL, pc::CURSOR_ROW, pc::CURSOR_START,
                               pc::CURSOR_END, CAPS, SHOWN);
    TOO_SMALL_SHOWN = false;
  }
  pc::DISPLAY_CHANGED = false;
  return OUT;
}

// A change of the terminal's size not drawn yet. It is drawn once the size
// settles, a frame after the last change: a single change within a frame,
// a storm of them (a window being dragged) once, not once a change (each
// redraw of a size in between is wasted, and a full one costs thousands of
// bytes where the display does not fill the terminal). While a storm lasts
// the display is drawn at least every STORM_MS. Meanwhile it waits.
constexpr uint64_t FRAME_MS = 16;
constexpr uint64_t STORM_MS = 250;
bool RESIZE_WAITING = false;
uint64_t RESIZE_FIRST_MS = 0, RESIZE_LAST_MS = 0;
// The size differed from the one drawn at some moment since: the terminal
// may have moved or cleared what it showed, even if the size is back.
bool RESIZE_CHANGED = false;

uint64_t RESIZE_DUE_MS() {
  const uint64_t SETTLED = RESIZE_LAST_MS + FRAME_MS, LONGEST = RESIZE_FIRST_MS + STORM_MS;
  return SETTLED < LONGEST ? SETTLED : LONGEST;
}

// Sends what changed on the display, and anything waiting, in one write.
void UPDATE() {
  if (RESIZE_WAITING) return;
  const std::string OUT = CHANGES();
  if (OUT.empty()) return;
  WRITE_ALL(OUT);
  PREPARE_RESTORE();
}

// Applies the mouse reports in order. A release waits while the program
// has not yet read the buttons with the press held: terminals send a quick
// click as press and release in one read, and the program, which samples
// the buttons, would otherwise never see it. A long wait (the program not
// reading the mouse at all) lets the reports through all the same.
void APPLY_MOUSE() {
  if (PRESS_UNSEEN && pc::MOUSE_BUTTON_READS != PRESS_READS_AT) PRESS_UNSEEN = false;
  size_t I = 0;
  for (; I < MOUSE_QUEUE.size(); ++I) {
    const term_input::EVENT& E = MOUSE_QUEUE[I];
    const bool RELEASES = (pc::MOUSE_BUTTONS & ~E.BUTTONS & 3) != 0;
    if (RELEASES && PRESS_UNSEEN && MOUSE_QUEUE.size() < MOUSE_QUEUE_MAX) break;
    if (POINTER_COL >= 0) pc::MOUSE_MOVED((E.COL - POINTER_COL) * 8, (E.ROW - POINTER_ROW) * 8);
    POINTER_COL = E.COL;
    POINTER_ROW = E.ROW;
    const bool PRESSES = (E.BUTTONS & ~pc::MOUSE_BUTTONS & 3) != 0;
    pc::MOUSE_SET_BUTTONS(E.BUTTONS);
    if (PRESSES) {
      PRESS_UNSEEN = true;
      PRESS_READS_AT = pc::MOUSE_BUTTON_READS;
    }
  }
  MOUSE_QUEUE.erase(MOUSE_QUEUE.begin(), MOUSE_QUEUE.begin() + long(I));
}

// Whether the terminal's size now differs from the one drawn.
bool SIZE_DIFFERS() {
  winsize W{};
  return ioctl(1, TIOCGWINSZ, &W) == 0 && W.ws_col > 0 && W.ws_row > 0 &&
         (W.ws_col != CAPS.WIDTH || W.ws_row != CAPS.HEIGHT);
}

// The terminal's size as it is now; after a change (also one undone since)
// all is drawn afresh, the same size all along needs nothing.
void TAKE_SIZE() {
  if (SIZE_DIFFERS()) RESIZE_CHANGED = true;
  READ_SIZE();
  if (RESIZE_CHANGED) {
    term_output::FORGET(SHOWN);
    TOO_SMALL_SHOWN = false;
  }
  RESIZE_WAITING = RESIZE_CHANGED = false;
}

void DRAW_SIZE() {
  TAKE_SIZE();
  UPDATE();
}

void RESIZE_CAME(uint64_t NOW) {
  if (SIZE_DIFFERS()) RESIZE_CHANGED = true;
  if (!RESIZE_WAITING) RESIZE_FIRST_MS = NOW;
  RESIZE_WAITING = true;
  RESIZE_LAST_MS = NOW;
}

// Hands what the terminal sent to the machine. While the display is hidden
// behind the too-small notice, keys wait until it shows again, so that
// nothing typed goes into a screen nobody can see; the mouse is not heeded
// meanwhile, and Ctrl-C still ends the program.
void DELIVER() {
  std::vector<term_input::EVENT> HELD;
  for (const term_input::EVENT& E : EVENTS) {
    switch (E.KIND_OF) {
      case term_input::KIND::KEY:
        if (DISPLAY_HIDDEN())
          HELD.push_back(E);
        else
          pc::KEY_ARRIVED(E.CH, E.SCAN);
        break;
      case term_input::KIND::BREAK:
        pc::BREAK_ARRIVED();
        break;
      case term_input::KIND::MOUSE:
        if (DISPLAY_HIDDEN()) {
          POINTER_COL = E.COL;
          POINTER_ROW = E.ROW;
        } else {
          MOUSE_QUEUE.push_back(E);
        }
        break;
    }
  }
  EVENTS.swap(HELD);
  APPLY_MOUSE();
}

// Decodes as much of what was read as the key buffer has room for: each
// byte gives at most one key, and what the decoder holds at most one each.
void DECODE_WHAT_FITS() {
  const int ROOM = pc::KEYS_ROOM() - int(EVENTS.size()) - term_input::MAX_SEQUENCE - 1;
  const size_t WAITING = UNREAD.size() - UNREAD_FROM;
  if (ROOM <= 0 || WAITING == 0) return;
  const size_t UNTIL = UNREAD_FROM + (WAITING < size_t(ROOM) ? WAITING : size_t(ROOM));
  size_t DONE_READS = 0;
  while (UNREAD_FROM < UNTIL) {
    const READ_AT& R = READS[DONE_READS];
    const size_t END = R.END < UNTIL ? R.END : UNTIL;
    term_input::FEED(DECODER, reinterpret_cast<const uint8_t*>(UNREAD.data()) + UNREAD_FROM, END - UNREAD_FROM,
                     R.MS, EVENTS);
    UNREAD_FROM = END;
    if (END == R.END) ++DONE_READS;
  }
  READS.erase(READS.begin(), READS.begin() + long(DONE_READS));
  if (UNREAD_FROM == UNREAD.size()) {
    UNREAD.clear();
    UNREAD_FROM = 0;
    if (UNREAD.capacity() > READ_STEP) UNREAD.shrink_to_fit();   // a long paste is over
  } else if (UNREAD_FROM >= READ_STEP && UNREAD_FROM >= UNREAD.size() / 2) {
    UNREAD.erase(0, UNREAD_FROM);
    for (READ_AT& R : READS) R.END -= UNREAD_FROM;
    UNREAD_FROM = 0;
  }
}

// Reads what the terminal sent, as much as there is room for, up to
// READ_STEP: a terminal hands over a few kilobytes a read, and a paste
// comes far faster. Ctrl-C (in any keyboard mode's form) is taken out at
// once, ahead of anything still waiting to be decoded, so that it acts
// even behind a long paste; what comes after it is left unread until the
// machine has met it.
void READ_TERMINAL() {
  uint8_t BUF[4096];
  for (size_t TAKEN = 0; TAKEN < READ_STEP && !pc::BREAK_PENDING;) {
    size_t WANT = UNREAD_MAX - UNREAD_WAITING();
    if (WANT > sizeof BUF) WANT = sizeof BUF;
    if (WANT == 0) return;
    const ssize_t R = read(0, BUF, WANT);
    if (R == 0 || (R < 0 && errno != EINTR && errno != EAGAIN)) HUNG_UP();
    if (R <= 0) return;
    for (ssize_t I = 0; I < R; ++I) {
      const size_t BREAK = term_input::BREAK_AT(BUF + I, size_t(R - I));
      if (BREAK > 0) {
        pc::BREAK_ARRIVED();
        I += ssize_t(BREAK) - 1;
      } else {
        UNREAD += char(BUF[I]);
      }
    }
    if (READS.empty() || READS.back().END != UNREAD.size()) READS.push_back(READ_AT{UNREAD.size(), NOW_MS()});
    TAKEN += size_t(R);
    pollfd MORE{0, POLLIN, 0};
    if (poll(&MORE, 1, 0) <= 0 || !(MORE.revents & POLLIN)) return;
  }
}

// When the terminal was last looked at: a poll that must not wait looks
// again only in a later millisecond.
uint64_t LAST_QUICK_READ_MS = 0;

// Waits at most TIMEOUT_MS for input (or a resize), reads what came and
// hands it to the machine.
void READ_INPUT(int TIMEOUT_MS) {
  if (pc::KEYS_QUEUED() == 0 && UNREAD_WAITING() == 0) BURST_RANG = false;
  // Keys decoded from what waited are the program's at once: no wait for
  // more input before it has them (the terminal may not be read meanwhile).
  const size_t BEFORE = EVENTS.size();
  DECODE_WHAT_FITS();
  if (EVENTS.size() > BEFORE) TIMEOUT_MS = 0;
  const int DUE = term_input::MS_TO_TIMEOUT(DECODER, NOW_MS());
  if (DUE >= 0 && (TIMEOUT_MS < 0 || DUE < TIMEOUT_MS)) TIMEOUT_MS = DUE;
  if (RESIZE_WAITING) {
    const uint64_t NOW = NOW_MS(), AT = RESIZE_DUE_MS();
    const int DRAW_IN = AT > NOW ? int(AT - NOW) : 0;
    if (TIMEOUT_MS < 0 || DRAW_IN < TIMEOUT_MS) TIMEOUT_MS = DRAW_IN;
  }
  // While what was read waits for room, or a Ctrl-C for the machine, the
  // terminal is not read: the rest stays in its input queue.
  const bool ROOM = UNREAD_WAITING() < UNREAD_MAX && !pc::BREAK_PENDING;
  pollfd FDS[2] = {{ROOM ? 0 : -1, POLLIN, 0}, {term_signals::WAKE_FD(), POLLIN, 0}};
  const int N = poll(FDS, 2, TIMEOUT_MS);
  const term_signals::WOKEN WOKE =
      N > 0 && (FDS[1].revents & POLLIN) ? term_signals::TAKE_WAKE() : term_signals::WOKEN{false, false, 0};
  if (WOKE.CONTINUED) {
    // After a stop the terminal was given back: raw input and the modes
    // again, and all redrawn, at once.
    term_signals::RAW_AGAIN();
    term_output::FORGET(SHOWN);
    TOO_SMALL_SHOWN = false;
    PENDING += ENTER_BYTES;
    DRAW_SIZE();
  } else if (WOKE.RESIZED) {
    RESIZE_CAME(NOW_MS());
  }
  if (RESIZE_WAITING && NOW_MS() >= RESIZE_DUE_MS()) DRAW_SIZE();
  if (N > 0 && FDS[0].revents) READ_TERMINAL();
  DECODE_WHAT_FITS();
  // A sequence whose rest has been read is not stalled, however long it
  // waits for room.
  LAST_QUICK_READ_MS = NOW_MS();
  if (UNREAD_WAITING() == 0) term_input::TIME_PASSED(DECODER, LAST_QUICK_READ_MS, EVENTS);
  DELIVER();
  // An interrupt from outside is Ctrl-Break, as Ctrl-C typed is. The machine
  // acts on a break only at its next key read or console write; a second
  // interrupt before it has ends the program at once.
  for (int I = 0; I < WOKE.INTERRUPTS; ++I) {
    if (pc::BREAK_PENDING) term_signals::END_BY(SIGINT);
    pc::BREAK_ARRIVED();
  }
}

// With keys already waiting, the display is left as it is until they are
// taken: a burst of keys costs one update, and a single key still shows at
// once. A poll that must not wait reads the terminal at most once a
// millisecond, soon enough for Ctrl-C and the mouse, and spares the system
// calls of the program's polling loop; with nothing to do, the wait for
// input has no time limit. Keys already read go on into the key buffer
// before it runs dry, also between two reads, so that a long paste is not
// held up for want of them (a refused key with nothing behind it waits for
// its whole beep).
void POLL(bool, bool IDLE) {
  if (pc::KEYS_QUEUED() == 0) UPDATE();
  if (!IDLE || pc::KEYS_QUEUED() > 0) {
    if (NOW_MS() == LAST_QUICK_READ_MS) {
      if (pc::KEYS_QUEUED() < pc::KEYS_ROOM() && UNREAD_WAITING() > 0) {
        DECODE_WHAT_FITS();
        DELIVER();
      }
      return;
    }
    READ_INPUT(0);
  } else {
    READ_INPUT(-1);
  }
  if (pc::DISPLAY_CHANGED && pc::KEYS_QUEUED() == 0) UPDATE();
}

uint64_t NOW_MS() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return uint64_t(T.tv_sec) * 1000 + uint64_t(T.tv_nsec) / 1000000;
}

void WAIT(uint32_t MS) {
  UPDATE();
  const uint64_t END = NOW_MS() + MS;
  for (;;) {
    const uint64_t NOW = NOW_MS();
    if (NOW >= END) break;
    READ_INPUT(int(END - NOW));
  }
}

// The speaker as the terminal's bell: one ring as a tone starts, but none
// for the tones of a burst of keys that has rung already.
void TONE(uint32_t HZ) {
  static uint32_t SOUNDING = 0;
  const bool STARTED = HZ != 0 && SOUNDING == 0;
  SOUNDING = HZ;
  if (!STARTED || BURST_RANG) return;
  const uint64_t NOW = NOW_MS();
  if (RANG && NOW - LAST_BELL_MS < BELL_GAP_MS) return;
  RANG = BURST_RANG = true;
  LAST_BELL_MS = NOW;
  PENDING += '\a';
}

void NO_TEXT(const char*, size_t) {}

[[noreturn]] void CLOSE(int CODE) {
  // The last update and the restore go out together, in one write. Until
  // all of it is out, a way out by a signal still finds the restore bytes,
  // made for where the last update leaves the cursor.
  if (RESIZE_WAITING) TAKE_SIZE();
  std::string OUT = CHANGES();
  PREPARE_RESTORE();
  OUT += LEAVE_BYTES;
  OUT += term_output::RESTORE_BYTES(CAPS, SHOWN.ACS_ON, pc::CURSOR_COL, pc::CURSOR_ROW);
  WRITE_ALL(OUT);
  term_signals::SET_RESTORE_BYTES("", 0);
  term_signals::GIVE_BACK();
  std::exit(CODE);
}

}  // namespace

bool OPEN() {
  if (!isatty(0) || !isatty(1)) {
    std::fprintf(stderr, "%s: standard input and output must be a terminal\n", PROGRAM_NAME());
    return false;
  }
  if (!READ_CAPS()) {
    const char* TERM = std::getenv("TERM");
    std::fprintf(stderr, "%s: this terminal (TERM=%s) cannot place its cursor\n", PROGRAM_NAME(), TERM ? TERM : "");
    return false;
  }
  term_input::RESET(DECODER, CAPS.UTF8);
  READ_KEYS();
  pc::ADAPTER_KIND = CAPS.COLOURS == 0 ? pc::ADAPTER::MONO : pc::ADAPTER::VGA;
  if (!term_signals::TAKE()) {
    std::fprintf(stderr, "%s: cannot set up the terminal\n", PROGRAM_NAME());
    return false;
  }
  if (WORTH_ASKING()) ASK_TERMINAL();
  const char* TERM = std::getenv("TERM");
  const HOST H = FIND_HOST(TERM ? TERM : "", DECODER.HEARD);
  if (H.KEYS == KEYBOARD::XTERM) ASK_XTERM_KEYS();
  FIT_TO_HOST(H);
  pc::MOUSE_ATTACHED = MOUSE_REPORTING;
  PREPARE_RESTORE();
  PENDING += START_BYTES;
  pc::FRONT_END = pc::FRONT{POLL, WAIT, NOW_MS, TONE, NO_TEXT, CLOSE};
  return true;
}

}  // namespace terminal
