#!/usr/bin/env python3
"""Fails when a function defined under a source folder has a new name of more than one word in lower
case.

Lower case is kept for the design's given names (`loadfolder`, `processpayments`); our own helpers
are camelCase (`fillDefaultCharges`). The names allowed in lower case are listed in a baseline file:
the given names and the older helpers named before this check, one a line ('#' starts a comment).
A name of one word ("cell", "load") is camelCase already and passes: a lower-case name counts as one
word when the folder's own camelCase and PascalCase names use it as a word.

    lowercasenames.py --src <folder> --baseline <file>     check; exit 1 and the names on a new one
    lowercasenames.py --src <folder> --list                 every lower-case name of more than one word
"""

import argparse
import pathlib
import re
import sys

# A function definition: the return type, the (qualified) name, the parameters (a default of "{}"
# among them), then the body's brace on a line of its own at the same indent (the layout rule of
# every source) or, for a body of one line in a class or a header, on the same line.
DEFINITION = re.compile(
    r"^(?P<indent>[ ]*)(?P<head>(?:[\w:<>,*&~\[\]]+[ \t]+)+)[*&]?(?:\w+::)*(?P<name>\w+)[ \t]*"
    r"\((?P<params>(?:[^;{}]|\{\})*?)\)[ \t]*(?:const[ \t]*)?(?:noexcept[ \t]*)?(?:override[ \t]*)?(?:final[ \t]*)?"
    r"(?:->[ \t]*[\w:<>,*& ]+)?[ \t]*(?:\n(?P=indent))?\{",
    re.M,
)
# What stands before a call that is no definition: a statement's word, an operator continuing a
# condition, a script's function in a page's text.
NOT_A_TYPE = {"return", "else", "new", "delete", "case", "throw", "co_return", "goto", "using", "typedef", "if",
              "&&", "||", "function"}
NOT_A_NAME = {"operator", "if", "while", "for", "switch", "catch", "sizeof", "decltype", "alignof", "static_assert"}
LOWER = re.compile(r"[a-z][a-z0-9_]*")
IDENTIFIER = re.compile(r"\b[A-Za-z_]\w*\b")
WORD = re.compile(r"[A-Z]?[a-z]+")


def sources(root):
    return sorted(p for p in root.rglob("*") if p.suffix in (".cpp", ".h") and p.is_file())


def defined_names(path):
    text = path.read_text(encoding="utf-8", errors="replace")
    for match in DEFINITION.finditer(text):
        head = match.group("head").split()
        if head[0] in NOT_A_TYPE or match.group("name") in NOT_A_NAME:
            continue
        line = text.count("\n", 0, match.start()) + 1
        yield match.group("name"), line


def words_in_use(files):
    """The words the folder's camelCase and PascalCase names are made of, in lower case."""
    words = set()
    for path in files:
        for name in IDENTIFIER.findall(path.read_text(encoding="utf-8", errors="replace")):
            if name.islower() or name.isupper():
                continue
            words.update(w.lower() for w in WORD.findall(name))
    return words


def lower_names(root):
    """Every lower-case function name of more than one word, with where it is first defined."""
    files = sources(root)
    words = words_in_use(files)
    found = {}
    for path in files:
        for name, line in defined_names(path):
            if LOWER.fullmatch(name) and name not in words and name not in found:
                found[name] = (str(path.relative_to(root)), line)
    return found


def read_baseline(path):
    names = set()
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            names.add(line)
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--src", required=True, type=pathlib.Path)
    parser.add_argument("--baseline", type=pathlib.Path)
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    found = lower_names(args.src)
    if args.list:
        for name in sorted(found):
            print(name)
        return 0
    if not args.baseline:
        parser.error("--baseline or --list")
    allowed = read_baseline(args.baseline)
    new = sorted((where, name) for name, where in found.items() if name not in allowed)
    if not new:
        return 0
    print("New functions named in lower case, which is kept for the design's given names:")
    for (path, line), name in new:
        print(f"  {path}:{line}: {name}")
    print(
        "Name a helper of our own in camelCase, after what it does (readSearchedFolders, not\n"
        "readsearchedfolders). A name that is one of the design's given names is spelt as given: add it\n"
        f"to {args.baseline}."
    )
    return 1


if __name__ == "__main__":
    sys.exit(main())
