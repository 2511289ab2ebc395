#!/usr/bin/python3
"""Writes the man page jumpgame.6 from the game's own --help text, so both always say the same.

The help text is: a "usage:" line, a one-line description, then sections, each a line
"Title:" followed by indented lines. In "Options:" and "Keys:" an entry is a term, two or more
spaces, and its meaning; a line indented deeper goes on with the meaning of the entry above.
Other sections are plain paragraphs (a line indented deeper than the section starts a
hanging paragraph there too).

Usage: make_manpage.py JUMPGAME_EXECUTABLE OUT_FILE VERSION
"""
import re
import subprocess
import sys

TERM_SECTIONS = {"Options", "Keys", "Files"}


def escape(text):
    text = text.replace("\\", "\\e")
    # A line starting with a dot or quote would be read as a request.
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text.replace("-", "\\-")


def bold_options(text):
    return re.sub(r"(--[a-z][a-z-]*)", lambda m: "\\fB" + m.group(1) + "\\fR", text)


def parse(help_text):
    lines = help_text.rstrip("\n").split("\n")
    if not lines or not lines[0].startswith("usage: "):
        raise SystemExit("make_manpage: the help text does not start with a usage line")
    usage = lines[0][len("usage: "):]
    summary = lines[1].strip() if len(lines) > 1 else ""
    sections = []
    for line in lines[2:]:
        if not line.strip():
            continue
        if not line.startswith(" ") and line.endswith(":"):
            sections.append((line[:-1], []))
        elif sections:
            sections[-1][1].append(line)
        else:
            raise SystemExit("make_manpage: text outside a section: " + line)
    return usage, summary, sections


def term_entries(body):
    """[(term, [meaning lines])] for a section of "term  meaning" lines."""
    entries = []
    base = min(len(l) - len(l.lstrip()) for l in body)
    for line in body:
        indent = len(line) - len(line.lstrip())
        text = line.strip()
        m = re.match(r"(\S.*?)\s{2,}(\S.*)$", text)
        if indent == base and m:
            entries.append((m.group(1), [m.group(2)]))
        elif indent == base:
            entries.append((text, []))
        elif entries:
            entries[-1][1].append(text)
    return entries


def render(usage, summary, sections, version):
    out = [
        '.TH JUMPGAME 6 "" "jumpgame %s" "Games"' % version,
        ".SH NAME",
        "jumpgame \\- " + escape(summary.split(":")[0].rstrip(".")),
        ".SH SYNOPSIS",
        ".B jumpgame",
        escape(usage.split(" ", 1)[1]) if " " in usage else "",
        ".SH DESCRIPTION",
        escape(summary),
    ]
    for title, body in sections:
        out.append(".SH " + escape(title.upper()))
        if title in TERM_SECTIONS:
            for term, meaning in term_entries(body):
                out.append(".TP")
                out.append("\\fB" + escape(term) + "\\fR" if term.startswith("-") else escape(term))
                if meaning:
                    out.append(bold_options(escape(" ".join(meaning))))
        else:
            out.append(bold_options(escape(" ".join(l.strip() for l in body))))
    return "\n".join(line for line in out if line != "") + "\n"


def main():
    exe, target, version = sys.argv[1:4]
    help_text = subprocess.run([exe, "--help"], check=True, capture_output=True, text=True).stdout
    usage, summary, sections = parse(help_text)
    with open(target, "w", encoding="utf-8") as f:
        f.write(render(usage, summary, sections, version))


if __name__ == "__main__":
    main()
