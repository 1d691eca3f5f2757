#!/usr/bin/env python3
"""Builds assets/modifier_mappings.json and assets/modifier_formats.json.

Both are JSON objects keyed by modifier name:
- modifier_mappings.json: the localisation key that names the modifier, found
  in the game's English localisation;
- modifier_formats.json: the format text used to show a value: "%" when the
  value is a factor shown as a percentage, "%%" when it is a percentage
  already, then the number of decimal places as its last digit.
Modifier facts come from game-docs/script_documentation.json. The output is
deterministic: re-running reproduces it byte for byte.
"""

import argparse
import json
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

LOC_LINE = re.compile(r'^\s*([A-Za-z0-9_.\-]+):\d*\s*"(.*)"')
TOOLTIP_NAME = re.compile(r"\$([A-Za-z0-9_.\-]+)\$\s*:")
TOOLTIP_FORMAT = re.compile(r"\$RIGHT\|([^$]*)\$")
PLACEHOLDER = re.compile(r"<[A-Za-z]+>")


def read_localisation(folder):
    """Key -> text of every English localisation file; the first file in name order wins."""
    keys = {}
    for path in sorted(folder.rglob("*.yml")):
        text = path.read_text(encoding="utf-8-sig", errors="replace")
        for line in text.splitlines():
            m = LOC_LINE.match(line)
            if m and m.group(1) not in keys:
                keys[m.group(1)] = m.group(2)
    return keys


def modifier_names(facts):
    """(name, fact) for every modifier, templated groups expanded to their members."""
    out = []
    for mod in facts["modifiers"]:
        if "name" in mod:
            out.append((mod["name"], mod))
            continue
        template = mod["groupname"]
        if len(PLACEHOLDER.findall(template)) != 1:
            raise SystemExit(f"cannot expand modifier group {template!r}")
        for member in mod["modifiers"]:
            out.append((PLACEHOLDER.sub(member, template), mod))
    return out


def localisation_key(name, loc):
    """The key the game names a modifier with, or None."""
    tooltip = loc.get(name + "_tt")
    if tooltip:
        m = TOOLTIP_NAME.search(tooltip)
        if m and m.group(1) in loc:
            return m.group(1)
    for key in ("MODIFIER_" + name.upper(), "MODIFIERS_" + name.upper(), "modifier_" + name, name):
        if key in loc:
            return key
    return None


def format_text(name, fact, loc):
    """Format text of a numeric modifier; None for a yes/no modifier."""
    if fact.get("type") != "number":
        return None
    places = int(fact.get("decimal_places", 0))
    tooltip = loc.get(name + "_tt", "")
    shown = TOOLTIP_FORMAT.search(tooltip)
    if shown:
        shown_format = shown.group(1)
        percent = "%%" if "%%" in shown_format else ("%" if "%" in shown_format else "")
    else:
        percent = "%" if name.endswith("_factor") else ""
    return f"{percent}{places}"


def build(facts, loc):
    mappings = {}
    formats = {}
    for name, fact in modifier_names(facts):
        if name in formats or name in mappings:
            continue  # a named modifier wins over a group member of the same name
        key = localisation_key(name, loc)
        if key is not None:
            mappings[name] = key
        fmt = format_text(name, fact, loc)
        if fmt is not None:
            formats[name] = fmt
    return mappings, formats


def render(table):
    return json.dumps(table, sort_keys=True, indent=1, ensure_ascii=False) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--reference", type=Path, default=ROOT.parent / "shared" / "reference",
                        help="folder holding game-docs/ and game/")
    parser.add_argument("--out-dir", type=Path, default=ROOT / "assets",
                        help="folder that receives the two tables")
    args = parser.parse_args(argv)

    facts = json.loads((args.reference / "game-docs" / "script_documentation.json")
                       .read_text(encoding="utf-8"))
    loc = read_localisation(args.reference / "game" / "localisation" / "english")
    mappings, formats = build(facts, loc)
    if len(mappings) < 500 or len(formats) < 600:
        print(f"gen_modifier_assets: only {len(mappings)} mappings and {len(formats)} formats",
              file=sys.stderr)
        return 1
    args.out_dir.mkdir(parents=True, exist_ok=True)
    (args.out_dir / "modifier_mappings.json").write_bytes(render(mappings).encode("utf-8"))
    (args.out_dir / "modifier_formats.json").write_bytes(render(formats).encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
