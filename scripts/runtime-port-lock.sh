# Sourced by the scripts that start a runtime on the fixed port 3210. The port
# is one per machine: the tests that use it hold a machine-wide lock for their
# whole run (tests/support/RuntimePortLock.h), and so must every script. A
# script that does not meets a test on the port: one of the two runtimes cannot
# listen and ends, both development systems talk to the other one, their
# downloads of the same project name land in one staging folder, and the
# runtime refuses to run the mix ("开始在线运行失败！").
#
# hold_runtime_port_lock: waits until no one else holds the lock, then holds it
# on descriptor 9 until the script ends, and waits (up to two minutes) until
# the runtime of the lock's last holder has left the port. Programs that the
# script starts get "9>&-", so that none of them keeps the lock after the
# script has gone.
PLC_PORT_LOCK_FILE=${PLC_PORT_LOCK_FILE:-/tmp/plc-runtime-port-3210.lock}
PLC_RUNTIME_PORT=${PLC_RUNTIME_PORT:-3210}

# Whether something accepts connections on the loopback port.
runtime_port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$PLC_RUNTIME_PORT") 2>/dev/null
}

hold_runtime_port_lock() {
  exec 9>>"$PLC_PORT_LOCK_FILE"
  if ! flock -n 9; then
    echo "Waiting for port $PLC_RUNTIME_PORT: a test or another demonstration on this machine uses it"
    flock 9
  fi
  local tries=240
  if runtime_port_in_use; then
    echo "Waiting for port $PLC_RUNTIME_PORT to be free: a runtime is still ending there"
    while runtime_port_in_use; do
      tries=$((tries - 1))
      if [ "$tries" -le 0 ]; then
        echo "port $PLC_RUNTIME_PORT stays taken: stop the runtime that serves it"
        return 1
      fi
      sleep 0.5
    done
  fi
}
