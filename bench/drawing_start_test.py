"""Where the drawing begins in a program's output (measure_terminal.drawing_start), on the openings of
the programs the report launches and on the sequences that ask, set or draw.
Run: python3 -m unittest discover -s bench -p '*_test.py'"""
import os, sys, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure_terminal import drawing_start  # noqa: E402

QUESTIONS = b"\x1b[?u\x1b[>q\x1b[>c\x1b[c"
XTERM_QUESTIONS = b"\x1b[?4m\x1b[?67$p\x1b[c"
MODES = (b"\x1b[?1h\x1b=\x1b[?1036;1039s\x1b[?1036;1039h\x1b[?1000h\x1b[?1006h\x1b[>4;2m\x1b[?1035l"
         b"\x1b[0;37;40m\x1b[r")
CURSES = b"\x1b[22;0;0t\x1b[1;25r\x1b(B\x1b[m\x1b[4l\x1b[?7h"
SETTINGS = b"\r\n\x07\x0e\x0f\x1b[3 q\x1b[?1;1S\x1b[>1u\x1b[=1;1u\x1b7\x1b8\x1b[1 P"

# (output, the bytes before the drawing or None for no drawing yet, how many questions before it)
CASES = [
    (QUESTIONS, None, 4),
    (QUESTIONS + XTERM_QUESTIONS + MODES + b"\x1b[J\x1b[8;10H", QUESTIONS + XTERM_QUESTIONS + MODES, 7),
    (QUESTIONS + b"\x1b[?1049h\x1b[22;0;0t", QUESTIONS, 4),   # the alternate screen shows a new page
    (CURSES + b"\x1b[?1;1049h", CURSES, 0),
    (b"\x1b[?25l\x1b[?12l\x1b[8;11H\x1b[30m\xe2\x94\x8c", b"\x1b[?25l\x1b[?12l\x1b[8;11H\x1b[30m", 0),
    (b"\x1bP+q544e\x1b\\\x1b]11;?\x07\x1b[6n\x1b[?6n\x1b[=c\x1b[?2026$p\x1b[2$p\x1b[14t\x1b]0;pay 42\x07\x1b[2K",
     b"\x1bP+q544e\x1b\\\x1b]11;?\x07\x1b[6n\x1b[?6n\x1b[=c\x1b[?2026$p\x1b[2$p\x1b[14t\x1b]0;pay 42\x07", 8),
    (SETTINGS + b"\x1b[5X", SETTINGS, 0),   # ECH after settings (PPA among them moves to a page)
    (b"\x1b[?25l\x1b[5", None, 0),   # cut short: what it is comes with the next read
    (b"\x1b]0;title cut", None, 0),
    (b"\x1b[?1049l", b"", 0),
    (b"\x1b[2b", b"", 0),   # REP
    (b"\x1b[2 @", b"", 0),   # SL
    (b"\x1b[42;1;1;25;80$x", b"", 0),   # DECFRA
    (b"\x1b#8", b"", 0),   # DECALN
    (b"\x1bc", b"", 0),   # RIS
    (b"\x1b[mA", b"\x1b[m", 0),
]


class DrawingStart(unittest.TestCase):
    def test_cases(self):
        for data, before, asked in CASES:
            with self.subTest(data=data):
                at, questions = drawing_start(data)
                self.assertEqual(at, None if before is None else len(before))
                if before is not None:
                    self.assertTrue(data.startswith(before))
                self.assertEqual(len(questions), asked, questions)


if __name__ == "__main__":
    unittest.main()
