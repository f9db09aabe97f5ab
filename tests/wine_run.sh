#!/bin/sh
# Runs a Windows console program under wine, headless, in a wine prefix of
# this checkout's own (build/wine-prefix), so that two checkouts never share
# a prefix or its server: one's --stop cannot end the other's programs. The
# first run builds the prefix (a few seconds). wineserver and wine's own
# services are started here with no stdio of ours, so that they never hold
# the caller's output pipe open, and stay up for later runs until --stop
# ends them.
#   wine_run.sh PROGRAM.exe [ARGS...]
#   wine_run.sh --start     only builds the prefix and starts its server
#   wine_run.sh --stop      ends the prefix's server and every wine process of it
checkout=$(cd "$(dirname "$0")/.." && pwd -P)
export WINEPREFIX="$checkout/build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
if [ "${1:-}" = "--stop" ]; then
    if [ -d "$WINEPREFIX" ]; then
        "$server" -k 2>/dev/null
        # -k returns once the signal is sent; the prefix is free once the
        # server has gone.
        "$server" -w 2>/dev/null
    fi
    exit 0
fi
if [ "${1:-}" = "--start" ]; then
    # A server left by an interrupted run may be ending, or may end when its
    # last program does, under the programs of this one: the run starts a
    # server of its own.
    [ ! -d "$WINEPREFIX" ] || { "$server" -k; "$server" -w; } 2>/dev/null
    shift
fi
mkdir -p "$WINEPREFIX"

# Whether a wineserver of this prefix is up (one of another prefix does not count).
server_up() {
    for pid in $(pgrep -f "^$server"); do
        # A process that has just ended has no environment to read.
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && return 0
    done
    return 1
}

(
    flock 9
    if ! server_up; then
        "$server" -p >/dev/null 2>&1 </dev/null 9>&-
        "$wine" wineboot >/dev/null 2>&1 </dev/null 9>&-
    fi
) 9>"$WINEPREFIX.lock"
[ $# -eq 0 ] || exec "$wine" "$@"
