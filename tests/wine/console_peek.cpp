// A test helper for the Windows build: runs a program in its own console
// and, while it runs, writes what the console holds to a file, over and
// over, so that a test outside can read the window cell by cell: the
// window's size, the cursor (place, size, visibility), and each cell of
// the window as its UTF-16 character and attribute in hex. When the
// program ends, its exit code goes to the file's name with ".exit" added.
//
//   console_peek.exe OUT_FILE PROGRAM
#include <cstdio>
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

std::string SNAPSHOT(HANDLE CONSOLE) {
  CONSOLE_SCREEN_BUFFER_INFO I;
  CONSOLE_CURSOR_INFO C;
  if (!GetConsoleScreenBufferInfo(CONSOLE, &I) || !GetConsoleCursorInfo(CONSOLE, &C)) return "";
  const int W = I.srWindow.Right - I.srWindow.Left + 1, H = I.srWindow.Bottom - I.srWindow.Top + 1;
  std::vector<CHAR_INFO> CELLS(size_t(W) * size_t(H));
  SMALL_RECT FROM = I.srWindow;
  if (!ReadConsoleOutputW(CONSOLE, CELLS.data(), COORD{SHORT(W), SHORT(H)}, COORD{0, 0}, &FROM)) return "";
  char LINE[160];
  std::snprintf(LINE, sizeof LINE, "window %d %d cursor %d %d size %lu visible %d\n", W, H,
                I.dwCursorPosition.X - I.srWindow.Left, I.dwCursorPosition.Y - I.srWindow.Top,
                static_cast<unsigned long>(C.dwSize), C.bVisible ? 1 : 0);
  std::string T = LINE;
  for (int R = 0; R < H; ++R) {
    for (int K = 0; K < W; ++K) {
      const CHAR_INFO& X = CELLS[size_t(R) * size_t(W) + size_t(K)];
      std::snprintf(LINE, sizeof LINE, "%04x%02x", unsigned(X.Char.UnicodeChar),
                    unsigned(X.Attributes & 0xFF));
      T += LINE;
    }
    T += '\n';
  }
  return T;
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
    const std::string S = SNAPSHOT(CONSOLE);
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
