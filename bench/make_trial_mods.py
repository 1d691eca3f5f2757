#!/usr/bin/env python3
"""Builds trial mods from the reference game, for `game_findings --mod DIR`.

  make_trial_mods.py [OUT]   (OUT defaults to /tmp/qmk_trial_mods)

  same_path/   a few hundred game files copied to the same relative path
               (common, events, history, interface, localisation, map)
  crlf_bom/    the same files with CR LF line ends and one UTF-8 byte-order
               mark (none added where the file has one already)
  new_names/   files copied under new names ("zz_" before the file name)
  odd_names/   the same-path copies below a root whose path has spaces and
               non-ASCII letters, a few files with such names, and
               interface/ as a link to a copied folder beside the mod
  odd_link     a link to odd_names' mod root (a workspace opened through it)

Nothing is written into the game folder; a mod of the same name is rebuilt.
"""
import os
import shutil
import sys

GAME = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "reference", "game")
GAME = os.environ.get("QMK_GAME", os.path.normpath(GAME))
BOM = b"\xef\xbb\xbf"

# Folder -> every how-manieth file is taken (sorted order), plus named files.
SAMPLES = {
    "common": 12,
    "events": 4,
    "history/countries": 8,
    "history/states": 20,
    "history/units": 20,
    "interface": 6,
    "localisation": 4,
    "map": 6,
}
NAMED = [
    "events/Germany.txt", "common/national_focus/germany.txt", "common/ideas/germany.txt",
    "history/countries/GER - Germany.txt", "map/adjacencies.csv", "map/definition.csv", "map/default.map",
    "map/buildings.txt", "map/supply_nodes.txt", "map/railways.txt", "common/country_tags/00_countries.txt",
]
EXTENSIONS = (".txt", ".yml", ".gfx", ".gui", ".csv", ".map", ".asset", ".lua")
# Folders whose files the new-names trial copies.
RENAMED = ["common/ideas", "common/national_focus", "common/scripted_effects", "common/scripted_triggers",
           "common/decisions", "events", "interface", "localisation/english", "common/characters",
           "common/opinion_modifiers", "common/on_actions"]


def game_files(folder):
    out = []
    for base, dirs, files in os.walk(os.path.join(GAME, folder)):
        dirs.sort()
        for f in sorted(files):
            if f.lower().endswith(EXTENSIONS):
                out.append(os.path.relpath(os.path.join(base, f), GAME).replace(os.sep, "/"))
    return out


def sample():
    chosen = set(n for n in NAMED if os.path.isfile(os.path.join(GAME, n)))
    for folder, step in SAMPLES.items():
        files = game_files(folder)
        if folder == "common":
            files = [f for f in files if not f.startswith("common/defines/")]
        chosen.update(files[::step])
    return sorted(chosen)


def descriptor(root, name):
    with open(os.path.join(root, "descriptor.mod"), "w", encoding="utf-8") as f:
        f.write('version="1.0"\ntags={\n\t"Gameplay"\n}\nname="%s"\nsupported_version="1.*"\n' % name)


def copy(rel, root, target_rel=None, crlf_bom=False):
    data = open(os.path.join(GAME, rel), "rb").read()
    if crlf_bom:
        data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        if not data.startswith(BOM):
            data = BOM + data
    target = os.path.join(root, target_rel or rel)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as f:
        f.write(data)


def fresh(path):
    if os.path.islink(path):
        os.unlink(path)
    elif os.path.exists(path):
        shutil.rmtree(path)
    os.makedirs(path)
    return path


def renamed(rel):
    head, name = rel.rsplit("/", 1)
    return head + "/zz_" + name


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/qmk_trial_mods"
    if not os.path.isdir(GAME):
        sys.exit("no game folder at " + GAME)
    files = sample()

    root = fresh(os.path.join(out, "same_path"))
    descriptor(root, "Same path trial")
    for rel in files:
        copy(rel, root)

    root = fresh(os.path.join(out, "crlf_bom"))
    descriptor(root, "Line ends trial")
    for rel in files:
        copy(rel, root, crlf_bom=True)

    root = fresh(os.path.join(out, "new_names"))
    descriptor(root, "New names trial")
    for folder in RENAMED:
        for rel in game_files(folder)[::5]:
            copy(rel, root, renamed(rel))

    odd = fresh(os.path.join(out, "odd names"))
    root = fresh(os.path.join(odd, "Mod tést ünï"))
    descriptor(root, "Odd names trial")
    store = fresh(os.path.join(odd, "store ä"))
    for rel in files:
        if rel.startswith("interface/"):
            copy(rel, store, rel)
        else:
            copy(rel, root)
    os.symlink(os.path.join(store, "interface"), os.path.join(root, "interface"))
    # Files of the mod's own whose names hold spaces and non-ASCII letters.
    os.makedirs(os.path.join(root, "common", "scripted_effects"), exist_ok=True)
    with open(os.path.join(root, "common", "scripted_effects", "my effects é.txt"), "w", encoding="utf-8") as f:
        f.write("trial_odd_effect = {\n\tadd_political_power = 1\n}\n")
    os.makedirs(os.path.join(root, "localisation", "english", "sub folder ü"), exist_ok=True)
    with open(os.path.join(root, "localisation", "english", "sub folder ü", "trial ö_l_english.yml"), "wb") as f:
        f.write(BOM + 'l_english:\n\ttrial_odd_key: "Trial"\n'.encode("utf-8"))
    link = os.path.join(out, "odd_link")
    if os.path.islink(link):
        os.unlink(link)
    os.symlink(root, link)
    print("%d files per trial in %s" % (len(files), out))


if __name__ == "__main__":
    main()
