# Sourced by the benchmarks: what each needs to keep to itself.

# Runs the calling script again inside a session bus of its own (once), its
# daemon's chatter filtered out: run_in_private_bus "$0" "$@".
run_in_private_bus() {
  if [ -z "${SNAPGLYPH_BENCH_IN_BUS:-}" ]; then
    export SNAPGLYPH_BENCH_IN_BUS=1
    exec dbus-run-session -- "$@" 2> >(grep -v -E '^dbus-daemon\[|^A connection to the bus' >&2)
  fi
}

# A temporary folder, WORK, with a home of its own inside: HOME and the XDG
# data and cache folders point there (icons, thumbnails, file metadata).
make_private_home() {
  WORK=$(mktemp -d /tmp/snapGlyph-bench-XXXXXX)
  export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/data" XDG_CACHE_HOME="$WORK/home/cache"
  mkdir -p "$HOME"
}
