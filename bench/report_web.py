"""The report's section on the web page: the table of bench/WEB.md, which make web-bench writes."""
import os


def web_section(f, w):
    # bench/web_budget.mjs writes WEB.md (make web-bench, which make bench
    # runs first when the web page is built); its table is copied here.
    try:
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "WEB.md")) as page:
            rows = [line for line in page.read().splitlines() if line.startswith("|")]
    except OSError:
        rows = []
    w("## The web page")
    w("")
    if not rows:
        w("Not measured: build the page with `make web`, then `make web-bench` writes [WEB.md](WEB.md).")
        w("")
        return
    w("The program as a web page (`make web`) in headless Chromium, by bench/web_budget.mjs (`make web-bench`). "
      "[WEB.md](WEB.md) says how each figure was taken, on which machine and on which day.")
    w("")
    for row in rows:
        w(row)
    w("")
