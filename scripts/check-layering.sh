#!/usr/bin/env bash
# check-layering.sh: fails on an include that crosses the layering of the tree.
# - A module (a folder of src/ but main; src/ui is one) includes the headers of itself and of the
#   modules its CMakeLists lists as DEPS, and every module it lists is included somewhere in it:
#   the dependency lists say exactly what a module uses.
# - Qt stays out of the core but for src/image (QtGui) and src/platform (QtCore); nothing outside
#   src/ui and src/main includes a Qt Widgets header.
# - In src/ui, the theme includes no other folder of the window and the kit only the theme, and the
#   folders below the root view include one another without a cycle.
# - SQL stays in the store: no other folder includes SQLite's header.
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

exit $status
