#!/usr/bin/env python3
"""Measures the layout cases in cases.json with headless Chromium and writes expected.json.

Each case becomes a page whose boxes all use box-sizing: border-box, display: flex and
position: relative, as our engine assumes. A text leaf becomes a block of inline-blocks, one per
word, each 0.5 em wide per character with a word spacing of 0.5 em, so the browser measures text
exactly like the deterministic test text system; "\n" becomes a line break. The leaf is given what
our engine gives a text leaf: it grows to fill a row when its text is centred or right-aligned, and
it can shrink to nothing (overflow: hidden) when its line ends in an ellipsis. Besides the boxes,
the browser's lines of each text leaf without an ellipsis are written down (left, top, right of
the words on each line), so that wrapping and alignment are checked too. Run it again only when
cases.json changes:

    tests/gui/layout/measure_with_chromium.py
"""
import html
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHROMIUM = os.environ.get("CHROMIUM", "/usr/bin/chromium")
INHERITED = ("font-size", "line-height", "white-space", "text-align", "text-overflow")


def px(value):
    m = re.fullmatch(r"(-?[0-9.]+)px", value)
    if not m:
        raise SystemExit(f"text styles must be in px, not {value!r}")
    return float(m.group(1))


def css_of(style):
    out = []
    for key, value in style.items():
        if key in INHERITED:
            continue
        if key == "border-width":
            out.append(f"border-style: solid; border-width: {value}")
        elif key.startswith("border-") and key.endswith("-width"):
            side = key.split("-")[1]
            out.append(f"border-{side}-style: solid; {key}: {value}")
        else:
            out.append(f"{key}: {value}")
    return "; ".join(out)


def render(node, inherited, counter, parent_is_row=True):
    index = counter[0]
    counter[0] += 1
    if "text" in node:
        size = px(inherited.get("font-size", "16px"))
        line = px(inherited.get("line-height", f"{round(size * 1.25)}px"))
        nowrap = inherited.get("white-space") == "nowrap"
        align = inherited.get("text-align", "left")
        ellipsis = inherited.get("text-overflow") == "ellipsis"

        def words(paragraph):
            return " ".join(
                f'<span class="w" style="display:inline-block; vertical-align:top; width:{len(w) * size / 2}px; height:{line}px"></span>'
                for w in paragraph.split(" "))

        spans = "<br>".join(words(p) for p in node["text"].split("\n"))
        style = f"display:block; font-size:0; line-height:0; word-spacing:{size / 2}px; text-align:{align}"
        if nowrap:
            style += "; white-space:nowrap"
        if ellipsis:
            style += "; overflow:hidden; text-overflow:ellipsis"
        if align != "left" and parent_is_row:
            style += "; flex-grow:1"
        lines = "" if ellipsis else " data-lines"
        return f'<div data-i="{index}"{lines} style="{style}">{spans}</div>'
    style = dict(node.get("style", {}))
    mine = dict(inherited)
    for key in INHERITED:
        if key in style:
            mine[key] = style[key]
    row = style.get("flex-direction", "row") == "row"
    children = "".join(render(c, mine, counter, row) for c in node.get("children", []))
    return f'<div data-i="{index}" style="{html.escape(css_of(style))}">{children}</div>'


PAGE = """<!DOCTYPE html><html><head><style>
html {{ font-size: 16px; }} body {{ margin: 0; }}
div {{ display: flex; box-sizing: border-box; position: relative; }}
div[style*="display:block"] {{ display: block; }}
</style></head><body>{body}<pre id="out"></pre><script>
const root = document.querySelector('[data-i="0"]').getBoundingClientRect();
const boxes = [];
const lines = {{}};
for (const el of document.querySelectorAll('[data-i]')) {{
  const r = el.getBoundingClientRect();
  boxes[Number(el.dataset.i)] = [r.left - root.left, r.top - root.top, r.width, r.height];
  if (!el.hasAttribute('data-lines')) continue;
  const rows = [];
  for (const w of el.querySelectorAll('.w')) {{
    const b = w.getBoundingClientRect();
    const top = b.top - root.top;
    const last = rows[rows.length - 1];
    if (last && last[1] === top) last[2] = b.right - root.left;
    else rows.push([b.left - root.left, top, b.right - root.left]);
  }}
  lines[el.dataset.i] = rows;
}}
document.getElementById('out').textContent = JSON.stringify({{boxes, lines}});
</script></body></html>"""


def measure(case, workdir):
    page = os.path.join(workdir, "case.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write(PAGE.format(body=render(case["root"], {}, [0])))
    profile = tempfile.mkdtemp(dir=workdir)
    dom = subprocess.run(
        [CHROMIUM, "--headless", "--disable-gpu", "--no-sandbox", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run", f"--user-data-dir={profile}",
         "--dump-dom", "file://" + page],
        check=True, capture_output=True, text=True, timeout=60).stdout
    m = re.search(r'<pre id="out">(.*?)</pre>', dom, re.S)
    if not m:
        raise SystemExit(f"no boxes for {case['name']!r}")
    return json.loads(html.unescape(m.group(1)))


def main():
    with open(os.path.join(HERE, "cases.json"), encoding="utf-8") as f:
        cases = json.load(f)
    expected = {}
    with tempfile.TemporaryDirectory() as workdir:
        for case in cases:
            expected[case["name"]] = measure(case, workdir)
            print(f"measured {case['name']}", file=sys.stderr)
    with open(os.path.join(HERE, "expected.json"), "w", encoding="utf-8") as f:
        # One line per box keeps the file readable and its diffs small.
        f.write("{\n")
        f.write(",\n".join(
            f" {json.dumps(name)}: {{\n  \"boxes\": [\n" + ",\n".join(f"   {json.dumps(box)}" for box in m["boxes"]) +
            f"\n  ],\n  \"lines\": {json.dumps(m['lines'])}\n }}"
            for name, m in expected.items()))
        f.write("\n}\n")


if __name__ == "__main__":
    main()
