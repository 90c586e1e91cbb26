#!/usr/bin/env bash
# The layer rule.
# - Libraries: files of tp_platform and tp_fs include no wx header at all; files of tp_engine
#   include wxBase headers only. Reads the source lists CMake writes into DIR (one file a library)
#   and follows the project headers each source includes.
# - Folders show their library: a tp_engine file of a GUI folder lies in its engine/ sub-folder,
#   and no file of the program's library (twinpane_gui.txt, when the GUI is built) does.
# - Folders point down: platform -> fs -> engine (engine/ and every GUI folder's engine/) -> GUI
#   folders (resources/, panes/, ops/, archive/, settings/, net/, viewers/, tools/) and cli/ ->
#   app/. An include may reach a folder of a lower level; within the engine level and within the
#   GUI folders it may reach a sibling, but no chain of includes between folders may close a
#   cycle. cli/ reaches nothing of the GUI.
# SRC_ROOT (default: the src/ beside this script) is the tree the folder rules read.
set -u
dir=${1:?usage: check_layers.sh LAYER_LIST_DIR [SRC_ROOT]}
src_root=$(cd "${2:-$(dirname "$0")/../src}" && pwd)

# wxBase headers tp_engine may use (no window, no drawing).
base_re='^wx/(wxprec|defs|string|arrstr|filename|filefn|ffile|file|dir|config|confbase|fileconf|intl|translation|uilocale|datetime|log|thread|stream|wfstream|zipstrm|zstream|mstream|sstream|txtstrm|textfile|textbuf|tokenzr|regex|hashmap|hashset|dynarray|vector|list|utils|xml/xml|buffer|strconv|encconv|fontenc|cmdline|stdpaths|app|apptrait|event|timer|longlong|math|crt|wxcrt|wxcrtvararg|stopwatch|sckaddr|socket|protocol/[a-z]+|url|uri|sstream|base64|debug|object|variant|tarstrm|archive|zipstrm|mimetype|dynlib|process|stdstream|platinfo|snglinst|evtloop|module|memory|init|chartype|unichar|scopedptr|sharedptr|weakref|any|containr|convauto|numformatter|volume|fswatcher|fs_mem|filesys|fs_arc|fs_zip|sysopt|ustring|clntdata|kbdstate|mousestate|fdiodispatcher|private/[a-z]+)\.h$'

status=0
check_file() { # layer file
    local layer=$1 file=$2 inc
    while IFS= read -r inc; do
        case "$layer" in
            tp_platform|tp_fs)
                echo "layer rule: $file ($layer) includes <$inc>"; status=1 ;;
            tp_engine)
                if ! [[ "$inc" =~ $base_re ]]; then
                    echo "layer rule: $file ($layer) includes the GUI header <$inc>"; status=1
                fi ;;
        esac
    done < <(grep -hoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]wx/[^>"]+' "$file" | sed -E 's/.*[<"](wx\/.*)/\1/')
}

for layer in tp_platform tp_fs tp_engine; do
    list="$dir/$layer.txt"
    [ -f "$list" ] || { echo "missing $list"; exit 2; }
    declare -A seen=()
    queue=()
    while IFS= read -r f; do
        [ -n "$f" ] || continue
        queue+=("$f")
        h="${f%.*}.h"; [ -f "$h" ] && queue+=("$h")
    done < "$list"
    while [ ${#queue[@]} -gt 0 ]; do
        f=${queue[0]}; queue=("${queue[@]:1}")
        [ -n "${seen[$f]:-}" ] && continue
        seen[$f]=1
        [ -f "$f" ] || continue
        check_file "$layer" "$f"
        while IFS= read -r q; do
            [ -f "$src_root/$q" ] && queue+=("$src_root/$q")
        done < <(grep -hoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$f" | sed -E 's/.*"([^"]+)"/\1/')
    done
    unset seen
done
gui_folders='resources|panes|ops|archive|settings|net|viewers|tools'

# folder_of PATH sets `folder`: the folder a file of the tree belongs to. A GUI folder's engine/
# is a folder of its own; other sub-folders belong to their top folder.
folder_of() {
    local top=${1%%/*} rest=${1#*/}
    if [[ "$top" =~ ^(app|$gui_folders)$ && "$rest" == engine/* ]]; then folder="$top/engine"; else folder="$top"; fi
}
# level_of FOLDER sets `level` and `kind`; an include may go to a lower level, or to the same
# level of the same kind.
level_of() {
    case "$1" in
        platform) level=0 kind=base ;;
        fs) level=1 kind=base ;;
        engine | */engine) level=2 kind=engine ;;
        cli) level=3 kind=cli ;;
        app) level=4 kind=app ;;
        *) if [[ "$1" =~ ^($gui_folders)$ ]]; then level=3 kind=gui; else level=9 kind=unknown; fi ;;
    esac
}

for list in "$dir/tp_engine.txt" "$dir/twinpane_gui.txt"; do
    [ -f "$list" ] || continue
    while IFS= read -r f; do
        case "$f" in "$src_root"/*) ;; *) continue ;; esac
        rel=${f#"$src_root"/}
        folder_of "$rel"
        level_of "$folder"
        if [[ "$list" == */tp_engine.txt && "$kind" != engine && "$kind" != base ]]; then
            echo "layer rule: $rel belongs to tp_engine but lies outside an engine folder"; status=1
        elif [[ "$list" == */twinpane_gui.txt && "$kind" == engine ]]; then
            echo "layer rule: $rel belongs to twinpane_gui but lies in an engine folder"; status=1
        fi
    done <"$list"
done

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r f; do
    rel=${f#"$src_root"/}
    folder_of "$rel"
    from=$folder
    level_of "$from"
    from_level=$level from_kind=$kind
    while IFS= read -r inc; do
        [ -f "$src_root/$inc" ] || continue
        folder_of "$inc"
        to=$folder
        [ "$to" = "$from" ] && continue
        level_of "$to"
        if ((level > from_level)) || { ((level == from_level)) && [ "$kind" != "$from_kind" ]; }; then
            echo "layer rule: $rel ($from) includes \"$inc\" ($to), which is not below it"; status=1
        fi
        echo "$from $to" >>"$edges"
    done < <(grep -hoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$f" | sed -E 's/.*"([^"]+)"/\1/')
done < <(find "$src_root" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort)

# tsort names the folders of a cycle on standard error.
if ! cycle=$(sort -u "$edges" | tsort 2>&1 >/dev/null) || [ -n "$cycle" ]; then
    echo "layer rule: the includes between folders close a cycle:"
    echo "$cycle" | sed -n 's/^tsort: //p' | grep -v 'input contains a loop' | sed 's/^/    /'
    status=1
fi

[ $status -eq 0 ] && echo "layer rule holds"
exit $status
