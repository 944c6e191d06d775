#!/usr/bin/env bash
# count-root-view.sh [--list] [HEADER]: counts the public member functions and the public fields of
# the root view class `Tesmora` (src/ui/app/tesmora.h unless HEADER is given): what any other part of
# the window may call or change. With --list, names each of them too.
# A constructor, the destructor and the static functions count as functions; static data counts as
# fields; nested types, friends, `using` and Q_OBJECT count as neither.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
list=0
if [ "${1:-}" = "--list" ]; then list=1; shift; fi
header="${1:-$root/src/ui/app/tesmora.h}"

# Comments out, then one pass over the class body character by character.
sed -e 's://.*$::' "$header" | awk -v list="$list" '
BEGIN { inside = 0; depth = 0; access = "private"; stmt = ""; functions = 0; fields = 0 }
!inside && /^class Tesmora[ :]/ { inside = 1; seen_open = 0 }
!inside { next }
{
    line = $0
    if (line ~ /^[ \t]*Q_OBJECT[ \t]*$/) next
    if (depth == 1 && match(line, /^[ \t]*(public|protected|private)[ \t]*:/)) {
        access = line
        sub(/^[ \t]*/, "", access); sub(/[ \t]*:.*/, "", access)
        line = substr(line, RLENGTH + 1)
    }
    for (i = 1; i <= length(line); ++i) {
        c = substr(line, i, 1)
        if (c == "{") {
            if (!seen_open) { seen_open = 1; depth = 1; continue }
            if (depth == 1) body_head = stmt
            ++depth
            if (depth == 2) { body = 1 }
            continue
        }
        if (c == "}") {
            --depth
            if (depth == 0) { inside = 0; exit }
            # An inline function body ends the declaration; a brace initialiser or a nested type
            # goes on to its semicolon.
            if (depth == 1 && is_function(body_head)) { finish(body_head); stmt = ""; body = 0; skip_semicolon = 1 }
            continue
        }
        if (depth != 1) continue
        if (c == ";") {
            if (skip_semicolon && stmt ~ /^[ \t]*$/) { skip_semicolon = 0; stmt = ""; continue }
            finish(stmt); stmt = ""; body = 0; skip_semicolon = 0
            continue
        }
        if (c !~ /[ \t]/) skip_semicolon = 0
        stmt = stmt c
    }
    stmt = stmt " "
}
# A declaration is a function when its first parenthesis comes before any initialiser.
function is_function(s,    paren, equals) {
    if (s ~ /operator[^a-zA-Z_]/) return 1
    paren = index(s, "("); equals = index(s, "=")
    return paren > 0 && (equals == 0 || paren < equals)
}
function trimmed(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); gsub(/[ \t]+/, " ", s); return s }
function finish(s,    t) {
    t = trimmed(s)
    if (t == "") return
    if (access != "public") return
    if (t ~ /^(friend|using|typedef|static_assert)[ \t]/) return
    if (t ~ /^(struct|class|enum|union)[ \t]/ && t !~ /\(/) return
    if (is_function(t)) {
        ++functions
        if (list) { sub(/\(.*/, "", t); print "function " t }
    } else {
        ++fields
        if (list) print "field    " t
    }
}
END { printf "public functions: %d\npublic fields: %d\n", functions, fields }
'
