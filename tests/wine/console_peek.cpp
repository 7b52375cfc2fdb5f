// A test helper for the Windows build: runs a program in its own console
// and, while it runs, writes what the console holds to a file, over and
// over, so that a test outside can read the window cell by cell: the
// window's size, the cursor (place, size, visibility), the screen buffer's
// size now and as it was before the program started, and each cell of the
// window as its UTF-16 character and attribute in hex; then, in the same
// form, the buffer's last row, where this helper writes a mark of its own
// before the program starts (a row out of the window: whether the program
// leaves it as it was). When the program ends, its exit code goes to the
// file's name with ".exit" added.
//
//   console_peek.exe OUT_FILE PROGRAM
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include <windows.h>

namespace {

void WRITE_ATOMICALLY(const std::wstring& PATH, const std::string& TEXT) {
  const std::wstring PART = PATH + L".part";
  FILE* F = _wfopen(PART.c_str(), L"wb");
  if (!F) return;
  std::fwrite(TEXT.data(), 1, TEXT.size(), F);
  std::fclose(F);
  MoveFileExW(PART.c_str(), PATH.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// The mark written into the buffer's last row.
const wchar_t MARK[] = L"console_peek's mark in the buffer's last row";

// The cells of the area FROM, a line of hex to a row; "" when they cannot
// be read.
std::string CELL_LINES(HANDLE CONSOLE, SMALL_RECT FROM) {
  const int W = FROM.Right - FROM.Left + 1, H = FROM.Bottom - FROM.Top + 1;
  std::vector<CHAR_INFO> CELLS(size_t(W) * size_t(H));
  if (!ReadConsoleOutputW(CONSOLE, CELLS.data(), COORD{SHORT(W), SHORT(H)}, COORD{0, 0}, &FROM)) return "";
  std::string T;
  char CELL[16];
  for (int R = 0; R < H; ++R) {
    for (int K = 0; K < W; ++K) {
      const CHAR_INFO& X = CELLS[size_t(R) * size_t(W) + size_t(K)];
      std::snprintf(CELL, sizeof CELL, "%04x%02x", unsigned(X.Char.UnicodeChar),
                    unsigned(X.Attributes & 0xFF));
      T += CELL;
    }
    T += '\n';
  }
  return T;
}

std::string SNAPSHOT(HANDLE CONSOLE, COORD FOUND) {
  CONSOLE_SCREEN_BUFFER_INFO I;
  CONSOLE_CURSOR_INFO C;
  if (!GetConsoleScreenBufferInfo(CONSOLE, &I) || !GetConsoleCursorInfo(CONSOLE, &C)) return "";
  const int W = I.srWindow.Right - I.srWindow.Left + 1, H = I.srWindow.Bottom - I.srWindow.Top + 1;
  const std::string WINDOW = CELL_LINES(CONSOLE, I.srWindow);
  const std::string LAST_ROW =
      CELL_LINES(CONSOLE, SMALL_RECT{0, SHORT(I.dwSize.Y - 1), SHORT(I.dwSize.X - 1), SHORT(I.dwSize.Y - 1)});
  if (WINDOW.empty() || LAST_ROW.empty()) return "";
  char LINE[200];
  std::snprintf(LINE, sizeof LINE, "window %d %d cursor %d %d size %lu visible %d buffer %d %d found %d %d\n",
                W, H, I.dwCursorPosition.X - I.srWindow.Left, I.dwCursorPosition.Y - I.srWindow.Top,
                static_cast<unsigned long>(C.dwSize), C.bVisible ? 1 : 0, I.dwSize.X, I.dwSize.Y, FOUND.X,
                FOUND.Y);
  return LINE + WINDOW + LAST_ROW;
}

// Ctrl-C and Ctrl-Break are the program's: this helper outlives them to
// tell its exit code.
BOOL WINAPI OUTLIVE(DWORD TYPE) { return TYPE == CTRL_C_EVENT || TYPE == CTRL_BREAK_EVENT; }

}   // namespace

int wmain(int ARGC, wchar_t** ARGV) {
  if (ARGC != 3) {
    std::fprintf(stderr, "usage: console_peek OUT_FILE PROGRAM\n");
    return 2;
  }
  SetConsoleCtrlHandler(OUTLIVE, TRUE);
  const std::wstring OUT_FILE = ARGV[1];
  std::wstring COMMAND = L"\"" + std::wstring(ARGV[2]) + L"\"";
  // The program's standard handles are the console's, whatever this
  // helper's own were started with.
  SECURITY_ATTRIBUTES INHERITED{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE KEYBOARD =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &INHERITED,
                  OPEN_EXISTING, 0, nullptr);
  const HANDLE SHOWN = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, &INHERITED, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO FOUND{};
  GetConsoleScreenBufferInfo(SHOWN, &FOUND);
  DWORD WRITTEN;
  WriteConsoleOutputCharacterW(SHOWN, MARK, DWORD(wcslen(MARK)), COORD{0, SHORT(FOUND.dwSize.Y - 1)},
                               &WRITTEN);
  STARTUPINFOW SI{};
  SI.cb = sizeof SI;
  SI.dwFlags = STARTF_USESTDHANDLES;
  SI.hStdInput = KEYBOARD;
  SI.hStdOutput = SHOWN;
  SI.hStdError = SHOWN;
  PROCESS_INFORMATION PI{};
  if (!CreateProcessW(nullptr, COMMAND.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &SI, &PI)) {
    WRITE_ATOMICALLY(OUT_FILE + L".exit", "cannot start\n");
    return 3;
  }
  const HANDLE CONSOLE = SHOWN;
  std::string LAST;
  for (;;) {
    const bool ENDED = WaitForSingleObject(PI.hProcess, 30) == WAIT_OBJECT_0;
    const std::string S = SNAPSHOT(CONSOLE, FOUND.dwSize);
    if (!S.empty() && S != LAST) {
      WRITE_ATOMICALLY(OUT_FILE, S);
      LAST = S;
    }
    if (ENDED) break;
  }
  DWORD CODE = 0;
  GetExitCodeProcess(PI.hProcess, &CODE);
  WRITE_ATOMICALLY(OUT_FILE + L".exit", std::to_string(CODE) + "\n");
  return 0;
}
