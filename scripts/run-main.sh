#!/usr/bin/env bash
# Installs what is missing, builds the programs in Release into build/bin and
# runs the main job: compiles the sample project of examples/ with plcc,
# starts the simulated core and the runtime Tarvo, downloads the project with
# plcctl, runs it while the core's temperature changes, debugs it at a
# breakpoint, stops it and shuts the runtime down. Last it writes the sample
# as a workbench project and starts the workbench Pelago on it, with the core
# still running.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/runtime-port-lock.sh
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLC_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)"
bin=build/bin
echo "Built into $bin:"
ls "$bin"

echo
echo "== Compiling the sample project into build/Sample/Bin"
mkdir -p build/Sample
# The FBD program Alarm and the ladder program Pump as the text their bodies
# give the compiler.
"$bin/samplewriter" --program-texts build/Sample
"$bin/plcc" -o build/Sample/Bin \
    --types examples/DataTypes.st --globals examples/Globals.st \
    --library examples/Clamp.st --library examples/Debounce.st \
    --program Heater=examples/Heater.st --program Blink=examples/Blink.il \
    --program Alarm=build/Sample/Alarm.st --program Pump=build/Sample/Pump.st
echo "Object files in build/Sample/Bin:"
ls build/Sample/Bin | grep -v '_FUN\.' || true
echo "(and $(ls build/Sample/Bin | grep -c '_FUN\.') files of the built-in functions)"
"$bin/projectfiles" examples/Sample.project -o build/Sample

# The core and the runtime meet through named objects below XDG_RUNTIME_DIR;
# the demonstration gets a folder of its own, so it meets nothing else of
# this session. Without a display the runtime's window is drawn offscreen.
demo=$(mktemp -d /tmp/plc-demo-XXXXXX)
mkdir -m 700 "$demo/run"
export XDG_RUNTIME_DIR="$demo/run"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
core_pid=""
tarvo_pid=""
pelago_pid=""
finish() {
  if [ -n "$pelago_pid" ] && kill -0 "$pelago_pid" 2>/dev/null; then
    kill -TERM "$pelago_pid" 2>/dev/null || true
    wait "$pelago_pid" 2>/dev/null || true
  fi
  if [ -n "$tarvo_pid" ] && kill -0 "$tarvo_pid" 2>/dev/null; then
    kill -TERM "$tarvo_pid" 2>/dev/null || true
    wait "$tarvo_pid" 2>/dev/null || true
  fi
  # A runtime that the workbench started when it went online: its close
  # request (it closes once its target is stopped).
  "$bin/tarvoclose" >/dev/null 2>&1 || true
  if [ -n "$core_pid" ] && kill -0 "$core_pid" 2>/dev/null; then
    "$bin/simcore" ctl quit >/dev/null 2>&1 || kill -TERM "$core_pid" 2>/dev/null || true
    wait "$core_pid" 2>/dev/null || true
  fi
  rm -rf "$demo"
}
trap finish EXIT

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds.
wait_for() {
  local tries=$(( $1 * 10 )); shift
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then return 1; fi
    sleep 0.1
  done
}
# The lines of plcctl that matter here: no per-file download lines, and of
# the values only those of the temperature, the demand and the heater power,
# each shown when it changes.
values() {
  awk '/ OK$/ { next }
       /^(value|variable): / { if ($2 !~ /^(Temperature|HeaterPower|Heater\.demand)$/ || last[$2] == $4) next; last[$2] = $4 }
       { print "  " $0; fflush() }'
}

echo
echo "== Starting the simulated core and the runtime (port 3210)"
# Held to the end: the workbench below starts a runtime on the port too.
hold_runtime_port_lock
"$bin/simcore" >"$demo/core.log" 2>&1 </dev/null 9>&- &
core_pid=$!
wait_for 20 "$bin/simcore" ctl list || { cat "$demo/core.log"; echo "the simulated core did not start"; exit 1; }
"$bin/Tarvo" >"$demo/tarvo.log" 2>&1 </dev/null 9>&- &
tarvo_pid=$!
if ! "$bin/tarvoclose" --wait 30; then
  cat "$demo/tarvo.log"
  echo "the runtime did not start"
  exit 1
fi
"$bin/tarvoclose" --state

echo
echo "== Online, download, run"
"$bin/plcctl" online \
    download --project Sample --tci build/Sample/Sample_TCI.cif --cxt build/Sample/Sample.cxt --bin build/Sample/Bin \
    run state | values

echo
echo "== Monitoring for 10 s while the core's Temperature changes from 21.5 to 58, then to 75"
(
  sleep 2
  "$bin/simcore" ctl set Temperature 58 >/dev/null && echo "  [core] Temperature set to 58"
  sleep 4
  "$bin/simcore" ctl set Temperature 75 >/dev/null && echo "  [core] Temperature set to 75"
) &
setter=$!
# Line by line, so the values show as they arrive.
stdbuf -oL "$bin/plcctl" watch monitor 10 unwatch | values
wait "$setter"
echo "  [core] HeaterPower as the runtime last wrote it: $("$bin/simcore" ctl get HeaterPower | tr '\n' ' ')"

echo
echo "== Debugging: a breakpoint on line 25 of Heater (POU 1, node type 6), one single step"
"$bin/plcctl" debug break set 25 1 6 wait-stop 10 step Heater wait-stop 10 break clearall undebug | values

echo
echo "== Stop and shut the runtime down"
"$bin/plcctl" stop shutdown | values
status=0
wait "$tarvo_pid" || status=$?
tarvo_pid=""
echo "Tarvo ended with status $status"
[ "$status" -eq 0 ] || exit 1

# Last, the workbench, with the core still running: the sample as a
# workbench project in build/workbench/Sample (written anew each time), its
# folder and project file in a settings file of the demonstration's own
# (XDG_CONFIG_HOME below build/, so the user's own settings stay untouched):
# 打开工程 starts in its folder, and the file menu lists it as the first
# recent file. Going online, Pelago starts Tarvo from build/bin itself.
echo
echo "== Writing the sample as a workbench project into build/workbench/Sample"
rm -rf build/workbench/Sample
"$bin/samplewriter" -o build/workbench
project_dir="$PWD/build/workbench/Sample"
export XDG_CONFIG_HOME="$PWD/build/pelago-config"
mkdir -p "$XDG_CONFIG_HOME/Pelago"
printf '[Software\\VornaGroup\\PELAGO\\SysConfig]\nPrevProjectPath=%s/\n[Software\\VornaGroup\\PELAGO\\Recent File List]\nFile1=%s\n' \
    "$project_dir" "$project_dir/Sample.qvp" >"$XDG_CONFIG_HOME/Pelago/Pelago.ini"

# With a display its window stays open until it is closed; without one it
# runs offscreen for a few seconds. Ending early fails.
echo
echo "== Starting the workbench Pelago"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$bin/Pelago" >"$demo/pelago.log" 2>&1 </dev/null 9>&- &
  pelago_pid=$!
  sleep 3
  if ! kill -0 "$pelago_pid" 2>/dev/null; then
    pelago_status=0
    wait "$pelago_pid" || pelago_status=$?
    pelago_pid=""
    cat "$demo/pelago.log"
    echo "Pelago ended early with status $pelago_status"
    exit 1
  fi
  kill -TERM "$pelago_pid"
  wait "$pelago_pid" 2>/dev/null || true
  pelago_pid=""
  echo "Pelago ran offscreen for 3 seconds with its main window \"Zelvane QV Studio\" (no display to show it on);"
  echo "its recent files: $(grep '^File1=' "$XDG_CONFIG_HOME/Pelago/Pelago.ini")"
else
  echo "Pelago's window \"Zelvane QV Studio\" is open: 文件 → 1 $project_dir/Sample.qvp opens the sample;"
  echo "the script ends when the window is closed"
  "$bin/Pelago" 9>&-
fi
