#!/usr/bin/env bash
# The layer rule: files of tp_platform and tp_fs include no wx header at all; files of tp_engine
# include wxBase headers only. Reads the source lists CMake writes into DIR (one file a library)
# and follows the project headers each source includes.
set -u
dir=${1:?usage: check_layers.sh LAYER_LIST_DIR}
src_root=$(cd "$(dirname "$0")/../src" && pwd)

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
[ $status -eq 0 ] && echo "layer rule holds"
exit $status
