#!/usr/bin/env bash
# Runs a real systemd user manager for a test user, on a machine whose PID 1
# is not systemd: as root, in a mount namespace of its own where /run/systemd
# says "booted with systemd" and a journal daemon of its own runs, so that the
# machine's own /run/systemd and journal never change (package scripts
# elsewhere on the machine must not think systemd runs).
#
#   user_manager.sh USER HOME STATE_FOLDER
#
# Writes STATE_FOLDER/manager.pid once the manager runs (its commands enter
# its namespace with nsenter -t PID -m) and STATE_FOLDER/log with what the
# manager and this script say. On SIGTERM (or when the manager ends) it stops
# the manager, which stops its units, then the journal daemon, and removes the
# cgroups and the runtime folder it made.
set -u

if [ "${1:-}" != --inside ]; then
  exec unshare --mount --propagation private -- "$0" --inside "$@"
fi
shift
user=$1 home=$2 state=$3
exec >>"$state/log" 2>&1

uid=$(id -u "$user") gid=$(id -g "$user")
runtime=/run/user/$uid
cgroups=()
for hierarchy in /sys/fs/cgroup/unified /sys/fs/cgroup/systemd; do
  [ -d "$hierarchy" ] && cgroups+=("$hierarchy/user.slice/user-$uid.slice")
done
# A machine with only cgroup2 has it at the top.
[ "${#cgroups[@]}" -eq 0 ] && cgroups+=("/sys/fs/cgroup/user.slice/user-$uid.slice")

cleanup() {
  rm -rf "$runtime"
  for slice in "${cgroups[@]}"; do
    # Leaves first: a cgroup goes only once its children are gone.
    [ -d "$slice" ] && find "$slice" -depth -type d -exec rmdir {} + 2>/dev/null
    rmdir "$(dirname "$slice")" 2>/dev/null
  done
}

rm -rf "$runtime"
mkdir -p "$runtime" && chown "$uid:$gid" "$runtime" && chmod 700 "$runtime" || exit 1
for slice in "${cgroups[@]}"; do
  mkdir -p "$slice/user@$uid.service" && chown -R "$uid:$gid" "$slice" || exit 1
done

mount -t tmpfs -o mode=755 tmpfs /run/systemd || exit 1
mkdir -p /run/systemd/system /run/systemd/journal
mount -t tmpfs -o mode=755 tmpfs /run/log && mkdir -p /run/log/journal
# A machine without a persistent journal keeps none; one with it keeps its own.
[ -d /var/log/journal ] && mount -t tmpfs -o mode=2755 tmpfs /var/log/journal

/lib/systemd/systemd-journald &
journald=$!
for _ in $(seq 100); do
  [ -S /run/systemd/journal/stdout ] && break
  sleep 0.1
done

(
  for slice in "${cgroups[@]}"; do echo "$BASHPID" >"$slice/user@$uid.service/cgroup.procs"; done
  exec setpriv --reuid="$uid" --regid="$gid" --init-groups --pdeathsig TERM \
    env -i HOME="$home" USER="$user" LOGNAME="$user" XDG_RUNTIME_DIR="$runtime" \
    PATH=/usr/local/bin:/usr/bin:/bin /lib/systemd/systemd --user --log-target=journal
) &
manager=$!
trap 'kill -TERM "$manager" 2>/dev/null' TERM INT HUP
echo "$manager" >"$state/manager.pid"

# wait returns early for a trapped signal: wait again until the manager is gone.
while kill -0 "$manager" 2>/dev/null; do wait "$manager"; done
kill -TERM "$journald" 2>/dev/null
wait "$journald"
cleanup
