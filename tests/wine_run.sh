#!/bin/sh
# Runs a Windows console program under wine, headless, in a wine prefix of
# its own. The first run builds the prefix (a few seconds). wineserver and
# wine's own services are started here with no stdio of ours, so that they
# never hold the caller's output pipe open, and stay up for later runs until
# --stop ends them.
#   wine_run.sh PROGRAM.exe [ARGS...]
#   wine_run.sh             only builds the prefix and starts its server
#   wine_run.sh --stop      ends the prefix's server and every wine process of it
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/dumpers-wine-prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
if [ "${1:-}" = "--stop" ]; then
    [ ! -d "$WINEPREFIX" ] || "$server" -k 2>/dev/null || true
    exit 0
fi
mkdir -p "$WINEPREFIX"

# Whether a wineserver of this prefix is up (one of another prefix does not count).
server_up() {
    for pid in $(pgrep -f "^$server"); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && return 0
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
