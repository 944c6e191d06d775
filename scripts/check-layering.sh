#!/usr/bin/env bash
# check-layering.sh: fails on an include that crosses the layering of the tree, or on a namespace that
# is not its folder's.
# - A module (a folder of src/ but main; src/ui is one) includes the headers of itself and of the
#   modules its CMakeLists lists as DEPS, and every module it lists is included somewhere in it:
#   the dependency lists say exactly what a module uses.
# - Qt stays out of the core but for src/image (QtGui) and src/platform (QtCore); nothing outside
#   src/ui and src/main includes a Qt Widgets header.
# - In src/ui, the theme includes no other folder of the window and the kit only the theme, and the
#   folders below the root view include one another without a cycle.
# - SQL stays in the store: no other folder includes SQLite's header.
# - One folder, one namespace: a file of src/X/Y declares tesmora::X::Y, with anonymous namespaces
#   and its `detail` and `testing` namespaces inside it, and a namespace named after the file itself
#   (records/json_messages.h holds tesmora::records::json_messages). It opens another namespace only
#   to declare that namespace's types ahead (`class Store;`). src/error holds the error type of every
#   module, `tesmora::Result`, in tesmora itself; src/ui/inline is tesmora::ui::inline_blocks, its
#   folder's name being a keyword.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root/src"
status=0
complain() { printf 'layering: %s\n' "$*" >&2; status=1; }

# The header names of Qt Widgets, from the installed module; a handful of known ones otherwise.
widgets_dir=$(ls -d /usr/include/*/qt6/QtWidgets /usr/include/qt6/QtWidgets 2>/dev/null | head -n 1)
if [ -n "$widgets_dir" ]; then
    widget_headers=$(ls "$widgets_dir" | grep -E '^Q[A-Za-z]+$')
else
    widget_headers="QApplication QWidget QLabel QLayout QPushButton QScrollArea QLineEdit QPlainTextEdit"
fi

# includes FILE...: the first folder of every quoted include, one per line.
included_modules() { sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([a-z_]+)\/.*/\1/p' "$@" | sort -u; }

for dir in */; do
    module=${dir%/}
    [ "$module" = main ] && continue
    files=$(find "$module" -name '*.cpp' -o -name '*.h')
    [ -n "$files" ] || continue
    deps=$(grep -oE 'tesmora_[a-z_]+' "$module/CMakeLists.txt" | sed 's/^tesmora_//' |
        grep -vx -e module -e "$module" | sort -u | while read -r m; do [ -d "$m" ] && echo "$m"; done)
    # shellcheck disable=SC2086
    used=$(included_modules $files | grep -vx "$module")
    [ "$module" = ui ] || used=$(grep -vx ui <<<"$used")
    for m in $used; do
        grep -qx "$m" <<<"$deps" || complain "src/$module includes $m/ without listing tesmora_$m in its DEPS"
    done
    for m in $deps; do
        grep -qx "$m" <<<"$used" || complain "src/$module lists tesmora_$m in its DEPS and includes none of it"
    done
    [ "$module" = ui ] && continue
    for file in $files; do
        while IFS= read -r header; do
            case "$module" in
            image | platform)
                if grep -qx "$header" <<<"$widget_headers"; then
                    complain "$file includes the Qt Widgets header <$header>"
                fi ;;
            *) complain "$file includes <$header>: only src/image and src/platform use Qt below the window" ;;
            esac
        done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+<(Q[A-Za-z]+)>.*/\1/p' "$file")
    done
    while read -r file; do
        complain "$file includes a header of the window"
    done < <(grep -lE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"ui/' $files 2>/dev/null)
done

for folder in theme kit; do
    allowed="$folder"
    [ "$folder" = kit ] && allowed="kit theme"
    while read -r file; do
        for m in $(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"ui\/([a-z_]+)\/.*/\1/p' "$file" | sort -u); do
            grep -qw "$m" <<<"$allowed" || complain "$file includes ui/$m/: ui/$folder is below the rest of the window"
        done
    done < <(find "ui/$folder" -name '*.cpp' -o -name '*.h')
done

# The folders of the window include one another without a cycle: each folder below the root view
# (ui/app, which builds the window from all of them and which they reach through the view they are
# given) sees only the folders beneath it.
ui_edges=$(for dir in ui/*/; do
    folder=$(basename "$dir")
    [ "$folder" = app ] && continue
    while read -r used; do
        [ -n "$used" ] && [ "$used" != "$folder" ] && [ "$used" != app ] && echo "$folder $used"
    done < <(find "$dir" -name '*.cpp' -o -name '*.h' | xargs sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"ui\/([a-z_]+)\/.*/\1/p' | sort -u)
done)
if ! loops=$(tsort <<<"$ui_edges" 2>&1 >/dev/null) || [ -n "$loops" ]; then
    complain "the folders of src/ui include one another in a cycle: $(sed -n 's/^tsort: \([a-z_]*\)$/\1/p' <<<"$loops" | sort -u | tr '\n' ' ')"
fi

while read -r file; do
    complain "${file#./} includes <sqlite3.h>: SQL stays in src/store"
done < <(grep -rlE '^[[:space:]]*#[[:space:]]*include[[:space:]]+<sqlite3\.h>' --include='*.cpp' --include='*.h' . | grep -v '^\./store/')

# Namespaces open and close at the start of a line (clang-format indents none): one closes at its
# "} // namespace" comment, or at a bare "}" right below a body of one line.
while IFS= read -r found; do
    complain "$found"
done < <(find . \( -name '*.cpp' -o -name '*.h' \) | sed 's|^\./||' | sort | xargs awk '
    FNR == 1 {
        file = FILENAME
        folder = file
        sub(/\/[^\/]*$/, "", folder)
        stem = file
        sub(/^.*\//, "", stem)
        sub(/\.[^.]*$/, "", stem)
        if (folder == "error") own = "tesmora"
        else if (folder == "ui/inline") own = "tesmora::ui::inline_blocks"
        else { own = folder; gsub(/\//, "::", own); own = "tesmora::" own }
        depth = 0
        split("", told)
    }
    function mine(name) {
        return name == own || name == own "::detail" || name == own "::testing" || name == own "::" stem
    }
    function wrong(name) {
        if (!(name in told))
            printf "src/%s declares namespace %s: the files of src/%s are in namespace %s (another namespace is opened only to declare its types ahead)\n", file, name == "" ? "(anonymous) outside " own : name, folder, own
        told[name] = 1
    }
    /^namespace ([A-Za-z_][A-Za-z_0-9:]* )?\{/ {
        name = $2 == "{" ? "" : $2
        if (depth == 0 && name == "")
            wrong(name)
        else if (depth > 0 && !mine(names[1]))
            wrong(names[1])
        else if (depth > 0 && !(name == "" || name == "detail" || name == "testing"))
            wrong(names[depth] "::" name)
        depth++
        names[depth] = name
        opened[depth] = FNR
        next
    }
    depth && (/^\} \/\/ namespace/ || (/^\}$/ && FNR == opened[depth] + 2)) { depth--; next }
    # Another namespace than its own holds only types declared ahead.
    depth && !mine(names[1]) && !/^[[:space:]]*(\/\/.*)?$/ &&
        !/^(template <[^>]*> )?(class|struct) [A-Za-z_][A-Za-z_0-9]*;$/ &&
        !/^enum class [A-Za-z_][A-Za-z_0-9]*( : [A-Za-z_0-9:]+)?;$/ { wrong(names[1]) }
')

exit $status
