#!/usr/bin/env bash
# Lists every include that crosses from one library of the tree into another
# and checks it against the order of the libraries: a library includes its own
# headers and those of the libraries below it, never one above or beside it.
# Programs (tools/, bench/, fuzz/) and tests may include anything; no library
# includes them.
#
#   bash scripts/check-layers.sh           the check; exit status 1 on a climb
#   bash scripts/check-layers.sh --list    also every crossing include, counted
set -euo pipefail
cd "$(dirname "$0")/.."

# What each library may use directly; what those use counts as well. A new
# library gets a line here (a folder of its own, longest prefix wins).
declare -A below=(
  [platform]=""
  [resources]=""
  [objfile]="platform"
  [compiler]="objfile"
  [link]="objfile"
  [qtsupport]="platform"
  [runtime/load]="objfile link"
  [runtime/exec]="runtime/load"
  [runtime/tasks]="runtime/exec"
  [runtime/datalink]="runtime/tasks"
  [runtime/control]="runtime/datalink"
  [workbench/about]="qtsupport"
  [runtime/ui]="runtime/control qtsupport workbench/about"
  [runtime/app]="runtime/ui"
  [workspace]="compiler link"
  [editors/text]="workspace"
  [editors/fbd]="editors/text"
  [editors/ladder]="editors/text"
  [editors/text/ui]="editors/text qtsupport"
  [editors/fbd/ui]="editors/fbd editors/text/ui"
  [editors/ladder/ui]="editors/ladder editors/text/ui"
  [workbench/commands]="resources platform"
  [workbench]="workbench/commands editors/fbd editors/ladder"
  # The project pane reads the workbench's settings (the last project path).
  [workspace/ui]="workspace workbench qtsupport"
  [workbench/ui]="workbench workbench/about workspace/ui editors/fbd/ui editors/ladder/ui"
  [workbench/app]="workbench/ui"
  [Pictal]="platform"
)
# Folders whose files may include every library.
tops="tools bench fuzz tests"

list=0
[[ ${1:-} == --list ]] && list=1

# The libraries, longest first, so that runtime/exec wins over runtime.
mapfile -t libs < <(printf '%s\n' "${!below[@]}" | awk '{ print length, $0 }' | sort -rn | cut -d' ' -f2-)

library_of() {  # path -> library, program folder or nothing
  local path=$1 lib
  for lib in "${libs[@]}"; do
    [[ $path == "$lib"/* ]] && { echo "$lib"; return; }
  done
  for lib in $tops; do
    [[ $path == "$lib"/* ]] && { echo "$lib"; return; }
  done
  return 0
}

declare -A allowed
closure() {  # the libraries a library may include, itself among them
  local lib=$1 seen=" $1 " pending=${below[$1]} next dep
  while [[ -n ${pending// /} ]]; do
    next=""
    for dep in $pending; do
      [[ $seen == *" $dep "* ]] && continue
      seen+="$dep "
      next+=" ${below[$dep]:-}"
    done
    pending=$next
  done
  allowed[$lib]=$seen
}
for lib in "${libs[@]}"; do closure "$lib"; done

climbs=0
declare -A crossings
while IFS= read -r file; do
  from=$(library_of "$file")
  [[ -z $from ]] && continue
  while IFS= read -r header; do
    to=$(library_of "$header")
    # Tests include their own helpers by paths relative to tests/.
    [[ -z $to && $from == tests ]] && continue
    [[ -z $to || $to == "$from" ]] && continue
    key="$from -> $to"
    crossings[$key]=$(( ${crossings[$key]:-0} + 1 ))
    [[ " $tops " == *" $from "* ]] && continue
    if [[ ${allowed[$from]} != *" $to "* ]]; then
      echo "climbs: $file ($from) includes $header ($to)"
      climbs=$((climbs + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files -- '*.h' '*.cpp' '*.hpp' '*.cc')

if (( list )); then
  for key in "${!crossings[@]}"; do printf '%6d  %s\n' "${crossings[$key]}" "$key"; done | sort -k2
fi
if (( climbs )); then
  echo "layers: $climbs includes climb against the order of the libraries"
  exit 1
fi
echo "layers: ${#crossings[@]} kinds of crossing includes, none against the order of the libraries"
