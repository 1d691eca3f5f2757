#!/usr/bin/env python3
"""Builds src/data/hoi4_data_v2.json from the game's script documentation.

Facts (names, scopes, targets, modifier types and categories) come from
game-docs/script_documentation.json; every text comes from
tools/game_data_texts.json or is composed here from the facts.
The output is deterministic: re-running reproduces it byte for byte.
"""

import argparse
import json
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FORMAT_VERSION = 3

# Game scope name -> our scope name.
SCOPE_MAP = {
    "COUNTRY": "Country",
    "STATE": "State",
    "CHARACTER": "Character",
    "STRATEGIC_REGION": "StrategicRegion",
    "ACE": "Ace",
    "COMBATANT": "Unit",
    "DIVISION": "Unit",
}

# Game scopes we cannot represent, with the words used in restriction texts.
UNREPRESENTABLE = {
    "INDUSTRIAL_ORG": "military-industrial organisation",
    "SPECIAL_PROJECT": "special project",
    "RAID_INSTANCE": "raid",
    "OPERATION": "operation",
    "PURCHASE_CONTRACT": "purchase contract",
}

# Every scope kind the documentation knows; an entry listing all is valid anywhere.
ALL_GAME_SCOPES = set(SCOPE_MAP) - {"DIVISION"} | set(UNREPRESENTABLE)

SCOPE_NOUN = {
    "Global": "any",
    "Country": "country",
    "State": "state",
    "Character": "character",
    "StrategicRegion": "strategic region",
    "Ace": "ace",
    "Unit": "unit",
}

# Modifier category -> scopes in which such a modifier takes effect.
CATEGORY_SCOPES = {
    "country": ["Country"],
    "politics": ["Country"],
    "autonomy": ["Country"],
    "government_in_exile": ["Country"],
    "peace": ["Country"],
    "ai": ["Country"],
    "intelligence_agency": ["Country"],
    "war_production": ["Country"],
    "military_advancements": ["Country"],
    "state": ["State"],
    "character": ["Character"],
    "unit_leader": ["Character"],
    "scientist": ["Character"],
    "army": ["Country", "Unit"],
    "naval": ["Country", "Unit"],
    "air": ["Country", "Unit"],
    "aggressive": ["Country", "Unit"],
    "defensive": ["Country", "Unit"],
}

# Keys whose blocks keep the scope of the block around them, in this order.
TRANSPARENT_BLOCK_TYPES = [
    "AND", "NOT", "OR", "allowed", "chance", "count_triggers",
    "custom_override_tooltip", "custom_trigger_tooltip", "effect_tooltip",
    "for_each_loop", "for_each_scope_loop", "for_loop_effect", "hidden_effect",
    "hidden_trigger", "if", "limit", "option", "random", "random_list",
    "trigger", "while_loop_effect",
]

# Triggers that only combine or hide other triggers.
FLOW_CONTROL_TRIGGERS = {"and", "not", "or", "hidden_trigger", "if", "meta_trigger"}

# Scope links between scopes (the keys that lead from one scope to another).
SCOPE_INFO = {
    "Character": {
        "description": "Character scope",
        "chain_targets": {
            "owner": {"scope": "Country",
                      "restriction": "Within state, character, or combatant scope only"},
        },
    },
    "Country": {
        "description": "Country scope",
        "chain_targets": {
            "capital_scope": {"scope": "State", "restriction": "Within country scope only"},
            "faction_leader": {"scope": "Country", "restriction": "Within country scope only"},
            "overlord": {"scope": "Country", "restriction": "Within country scope only"},
        },
    },
    "Global": {"description": "Global scope", "chain_targets": {}},
    "State": {
        "description": "State scope",
        "chain_targets": {
            "controller": {"scope": "Country", "restriction": "Within state scope only"},
            "owner": {"scope": "Country",
                      "restriction": "Within state, character, or combatant scope only"},
        },
    },
    "Unit": {
        "description": "Unit scope",
        "chain_targets": {
            "owner": {"scope": "Country",
                      "restriction": "Within state, character, or combatant scope only"},
        },
    },
}

ITERATOR_PREFIXES = ("global_every_", "every_", "random_", "any_", "all_")
# Names with an iterator prefix that do not run over scopes.
NOT_ITERATORS = {"any_of", "all_of", "any_claim", "any_province_building_level",
                 "any_war_score", "random_list"}
# Entries that push a scope without carrying an iterator prefix.
EXTRA_PUSHES = {"party_leader": "Character"}


def iterated_scope(rest):
    """Scope run over by an iterator, from the part of its name after the prefix."""
    if rest in ("of_scopes", "scope_in_array"):
        return "Unknown"
    if re.search(r"(country|countries)(_with_original_tag|_with_core)?$", rest):
        return "Country"
    if re.search(r"state(_in)?$", rest):
        return "State"
    if rest.endswith("division"):
        return "Unit"
    if re.search(r"(leader|character|operative|scientists?)$", rest):
        return "Character"
    if re.search(r"(organization|contracts?)$", rest):
        return "Unknown"
    return None


def pushed_scope(name):
    if name in EXTRA_PUSHES:
        return EXTRA_PUSHES[name]
    if name in NOT_ITERATORS:
        return None
    for prefix in ITERATOR_PREFIXES:
        if name.startswith(prefix):
            return iterated_scope(name[len(prefix):])
    return None


def map_scopes(game_scopes):
    """Returns (usage list, restriction text) for the game's supported scopes."""
    if "any" in game_scopes or ALL_GAME_SCOPES <= set(game_scopes):
        return ["Global"], ""
    if not game_scopes:
        return ["Global"], "The game names no scope for it."
    usage = []
    others = []
    for s in game_scopes:
        if s in SCOPE_MAP:
            if SCOPE_MAP[s] not in usage:
                usage.append(SCOPE_MAP[s])
        elif s in UNREPRESENTABLE:
            others.append(UNREPRESENTABLE[s])
        else:
            raise SystemExit(f"unknown game scope {s!r}")
    restriction = ""
    if others:
        words = " and ".join(others)
        if usage:
            restriction = f"The game also accepts it in {words} scope."
        else:
            restriction = f"The game accepts it only in {words} scope."
            usage = ["Global"]
    return usage, restriction


def join_words(words):
    words = list(words)
    if len(words) <= 1:
        return "".join(words)
    return ", ".join(words[:-1]) + " and " + words[-1]


def scope_phrase(usage):
    if usage == ["Global"]:
        return "Valid in any scope."
    return "Valid in " + join_words(SCOPE_NOUN[s] for s in usage) + " scope."


def humanize(text):
    return text.replace("_", " ").strip()


def target_note(targets):
    named = [t for t in targets if t not in ("none", "any")]
    if "any" in targets:
        return "Its target may be any scope, written as a tag, an id or a keyword such as ROOT or FROM."
    if named:
        return "Its target may be given as " + join_words(named) + "."
    return ""


VERBS = [
    ("add_", "Adds"), ("remove_", "Removes"), ("set_", "Sets"), ("clr_", "Clears"),
    ("modify_", "Changes"), ("create_", "Creates"), ("clear_", "Clears"), ("give_", "Gives"),
    ("complete_", "Completes"), ("activate_", "Activates"), ("unlock_", "Unlocks"),
]


def object_noun(usage):
    if usage == ["Global"]:
        return "the current scope"
    return "the " + " or ".join(SCOPE_NOUN[s] for s in usage) + " in scope"


def capitalised(text):
    return text[:1].upper() + text[1:]


def compose_effect(name, usage, pushes):
    if pushes is not None:
        rest = re.sub(r"^(global_every|every|random)_", "", name)
        what = humanize(rest)
        if name.startswith("random_"):
            text = f"Runs the effects inside its block once, for one {what} picked at random among those that pass its `limit`."
        else:
            text = f"Runs the effects inside its block for each {what} that passes its `limit`."
        return text + " " + scope_phrase(usage)
    for prefix, verb in VERBS:
        if name.startswith(prefix) and len(name) > len(prefix):
            obj = humanize(name[len(prefix):])
            return f"{verb} {obj}, acting on {object_noun(usage)}. " + scope_phrase(usage)
    return f"{capitalised(humanize(name))}: an effect that acts on {object_noun(usage)}. " + scope_phrase(usage)


def compose_trigger(name, usage, pushes):
    if pushes is not None:
        rest = re.sub(r"^(any|all)_", "", name)
        what = humanize(rest)
        if name.startswith("all_") and what.endswith("s"):
            text = f"True when all {what} pass the triggers inside its block."
        elif name.startswith("all_"):
            text = f"True when every {what} passes the triggers inside its block."
        else:
            text = f"True when at least one {what} passes the triggers inside its block."
        return text + " " + scope_phrase(usage)
    if name.startswith(("has_", "is_", "can_")):
        return f"Checks whether {object_noun(usage)} {humanize(name)}. " + scope_phrase(usage)
    if name.startswith("num_"):
        return f"Compares the number of {humanize(name[4:])} of {object_noun(usage)} with a value. " + scope_phrase(usage)
    return f"{capitalised(humanize(name))}: a trigger tested on {object_noun(usage)}. " + scope_phrase(usage)


def compose_modifier(mod):
    cats = mod.get("categories", [])
    kind = "category" if len(cats) == 1 else "categories"
    text = f"A modifier of the {join_words(humanize(c) for c in cats)} {kind} that changes {humanize(mod['name'])}."
    if mod["type"] == "bool":
        text += " Takes `yes` or `no`."
    else:
        places = mod.get("decimal_places", 0)
        text += f" Takes a number, shown with {places} decimal place{'s' if places != 1 else ''}."
    return text


def with_example(description, examples):
    """Appends the first example as a fenced block, as modifier texts carry it."""
    if not examples:
        return description
    return description + "\n\n**Example:**\n```\n" + examples[0] + "\n```"


def parameters_of(texts):
    params = {}
    for pname, p in sorted(texts.get("parameters", {}).items()):
        out = {"type": p["type"], "value_type": p.get("value_type", p["type"].split()[0])}
        for key in ("description",):
            if p.get(key):
                out[key] = p[key]
        for key in ("optional", "repeated"):
            if p.get(key):
                out[key] = True
        params[pname] = out
    return params


def build_entry(name, kind, fact, texts):
    """kind is 'effect' or 'trigger'."""
    usage, restriction = map_scopes(fact["supported_scope"])
    pushes = pushed_scope(name)
    if kind == "trigger":
        flow = name in FLOW_CONTROL_TRIGGERS
        block_type = "flow_control" if flow else "value_trigger"
        stack = "transparent" if flow else ("push" if pushes else "passthrough")
        composed = compose_trigger(name, usage, pushes)
    else:
        block_type = "effect_scope" if pushes else "value_effect"
        stack = "push" if pushes else "passthrough"
        composed = compose_effect(name, usage, pushes)
    own = texts.get(name, {})
    entry = {
        "name": name,
        "description": own.get("description") or composed,
        "scopes": {"usage": usage, "usage_restriction": restriction},
        "block_type": block_type,
        "stack_behaviour": stack,
    }
    if pushes:
        entry["pushes_scope"] = pushes
    notes = " ".join(t for t in (own.get("notes", ""), target_note(fact["supported_target"])) if t)
    if notes:
        entry["notes"] = notes
    if own.get("examples"):
        entry["examples"] = list(own["examples"])
    params = parameters_of(own)
    if params:
        entry["parameters"] = params
    return entry


def build_modifier(mod, texts):
    usage = []
    for c in mod.get("categories", []):
        for s in CATEGORY_SCOPES.get(c, []):
            if s not in usage:
                usage.append(s)
    if not usage:
        usage = ["Global"]
    own = texts.get(mod["name"], {})
    description = with_example(own.get("description") or compose_modifier(mod), own.get("examples"))
    return {
        "name": mod["name"],
        "description": description,
        "scopes": {"usage": usage, "usage_restriction": ""},
    }


def build_extra(name, given, default_block_type="value_effect"):
    """Entries the documentation does not list (block containers and scope switches of the game's files)."""
    entry = {
        "name": name,
        "description": given["description"],
        "scopes": {"usage": given["usage"], "usage_restriction": ""},
        "block_type": given.get("block_type", default_block_type),
        "stack_behaviour": given.get("stack_behaviour", "passthrough"),
    }
    if given.get("param_container"):
        entry["param_container"] = True
    if given.get("examples"):
        entry["examples"] = list(given["examples"])
    params = parameters_of(given)
    if params:
        entry["parameters"] = params
    return entry


def stale_texts(facts, texts):
    """Names with hand-written texts that the facts no longer list."""
    known = {
        "effects": set(facts["effects"]),
        "triggers": set(facts["triggers"]),
        "modifiers": {m["name"] for m in facts["modifiers"] if "name" in m},
    }
    return sorted(f"{kind[:-1]} {name}" for kind, names in known.items()
                  for name in texts.get(kind, {}) if name not in names)


def build(facts, texts):
    effects = {}
    triggers = {}
    modifiers = {}
    for name, fact in facts["effects"].items():
        effects[name] = build_entry(name, "effect", fact, texts.get("effects", {}))
    for name, fact in facts["triggers"].items():
        triggers[name] = build_entry(name, "trigger", fact, texts.get("triggers", {}))
    for name, given in texts.get("extra_effects", {}).items():
        if name not in effects:
            effects[name] = build_extra(name, given)
    for name, given in texts.get("extra_triggers", {}).items():
        if name not in triggers:
            triggers[name] = build_extra(name, given, "value_trigger")
    for mod in facts["modifiers"]:
        if "name" in mod:  # templated groups (a name with <Type>) are no script keys
            modifiers[mod["name"]] = build_modifier(mod, texts.get("modifiers", {}))
    return {
        "version": FORMAT_VERSION,
        "effects": effects,
        "triggers": triggers,
        "modifiers": modifiers,
        "scopes": SCOPE_INFO,
        "transparent_block_types": TRANSPARENT_BLOCK_TYPES,
    }


def dump(value):
    return json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False)


def render(doc):
    """One entry per line, keys sorted everywhere."""
    parts = ["{"]
    top = sorted(doc)
    for i, key in enumerate(top):
        value = doc[key]
        sep = "," if i + 1 < len(top) else ""
        if key in ("effects", "triggers", "modifiers"):
            parts.append(dump(key) + ":{")
            names = sorted(value)
            for j, name in enumerate(names):
                comma = "," if j + 1 < len(names) else ""
                parts.append(dump(name) + ":" + dump(value[name]) + comma)
            parts.append("}" + sep)
        else:
            parts.append(dump(key) + ":" + dump(value) + sep)
    parts.append("}")
    return "\n".join(parts) + "\n"


def check(doc):
    problems = []
    for kind, least in (("effects", 500), ("triggers", 500), ("modifiers", 650)):
        if len(doc[kind]) < least:
            problems.append(f"only {len(doc[kind])} {kind}, expected at least {least}")
        for name, entry in doc[kind].items():
            if not entry.get("description", "").strip():
                problems.append(f"{kind[:-1]} {name} has no description")
            if not entry["scopes"]["usage"]:
                problems.append(f"{kind[:-1]} {name} has no usage scope")
            if entry["name"] != name:
                problems.append(f"{kind[:-1]} {name} is stored as {entry['name']}")
    if len(doc["transparent_block_types"]) != 21:
        problems.append("transparent block types must be 21")
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--reference", type=Path, default=ROOT.parent / "shared" / "reference",
                        help="folder holding game-docs/")
    parser.add_argument("--texts", type=Path, default=ROOT / "tools" / "game_data_texts.json")
    parser.add_argument("--out-dir", type=Path, default=ROOT / "src" / "data",
                        help="folder that receives hoi4_data_v2.json")
    args = parser.parse_args(argv)

    facts_path = args.reference / "game-docs" / "script_documentation.json"
    facts = json.loads(facts_path.read_text(encoding="utf-8"))
    texts = json.loads(args.texts.read_text(encoding="utf-8"))
    for stale in stale_texts(facts, texts):
        print(f"gen_game_data: warning: text for unknown {stale}", file=sys.stderr)
    doc = build(facts, texts)
    problems = check(doc)
    if problems:
        for p in problems:
            print("gen_game_data: " + p, file=sys.stderr)
        return 1
    args.out_dir.mkdir(parents=True, exist_ok=True)
    out = args.out_dir / "hoi4_data_v2.json"
    out.write_bytes(render(doc).encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
