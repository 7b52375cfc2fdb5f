"""The performance report written from its measurements: the plain data bench/report.py gathers
(the terminal sessions' runs, the start-up launches, the library's benchmarks, the renderer's bytes
for the program's pages, and the machine), turned into bench/README.md, a section at a time. Measures
nothing itself, so that a report can be written again from measurements kept with --save.
Each section is written by a module of its own (bench/report_*.py); this one puts them in order."""
from report_facts import Facts
from report_goals import goals
from report_head import head
from report_idle import idle_section
from report_keys import keys_section
from report_library import library_section, naive_section
from report_memory import memory_section
from report_screens import bytes_section, pages_section
from report_size_changes import storm_section
from report_startup import startup_section
from report_web import web_section

SECTIONS = (head, goals, web_section, idle_section, keys_section, bytes_section, pages_section, storm_section,
            memory_section, startup_section, library_section, naive_section)


def report(data):
    """The report's text from the measurements DATA (as bench/report.py gathers them)."""
    f, out = Facts(data), []
    for section in SECTIONS:
        section(f, out.append)
    return "\n".join(out)
