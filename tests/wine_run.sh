#!/bin/sh
# Runs a Windows console program under wine, headless, in a wine prefix of
# its own. The first run builds the prefix (a few seconds). wineserver and
# wine's own services are started here with no stdio of ours, so that they
# never hold the caller's output pipe open, and stay up for later runs.
#   wine_run.sh PROGRAM.exe [ARGS...]
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/dumpers-wine-prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
mkdir -p "$WINEPREFIX"
(
    flock 9
    if ! pgrep -f "^$server" >/dev/null; then
        "$server" -p >/dev/null 2>&1 </dev/null 9>&-
        "$wine" wineboot >/dev/null 2>&1 </dev/null 9>&-
    fi
) 9>"$WINEPREFIX.lock"
exec "$wine" "$@"
