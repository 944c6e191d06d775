#!/usr/bin/env python3
# make-html-entities.py: writes src/import/html_entity_names.cpp, the table of HTML's named
# character references (the names that end with ';'), from Python's own copy of that list.
# Run it again only when HTML adds names; the file it writes is checked in.
import html.entities
import pathlib
import subprocess

root = pathlib.Path(__file__).resolve().parent.parent
names = sorted((k[:-1], v) for k, v in html.entities.html5.items() if k.endswith(";"))


def literal(text):
    return '"' + "".join("\\x%02x" % b for b in text.encode("utf-8")) + '"'


rows = "\n".join('    {"%s", %s},' % (name, literal(value)) for name, value in names)
longest = max(len(name) for name, _ in names)
out = f"""// Written by scripts/make-html-entities.py: HTML's named character references, sorted by name.
#include "import/html_entity_names.h"

#include <algorithm>
#include <array>

namespace tesmora::import {{

namespace {{

struct NamedEntity {{
    std::string_view name;
    std::string_view text;
}};

constexpr std::array<NamedEntity, {len(names)}> entities{{{{
{rows}
}}}};

static_assert(longest_entity_name == {longest});

}} // namespace

std::optional<std::string_view> named_entity_text(std::string_view name)
{{
    const auto* found = std::lower_bound(entities.begin(), entities.end(), name,
                                         [](const NamedEntity& e, std::string_view n) {{ return e.name < n; }});
    if (found == entities.end() || found->name != name) return std::nullopt;
    return found->text;
}}

}} // namespace tesmora::import
"""
target = root / "src/import/html_entity_names.cpp"
target.write_text(out)
subprocess.run(["clang-format", "-i", str(target)], check=True)
