#!/usr/bin/env bash
# Proves README's promise on a machine that has never seen the project: makes
# a minimal Debian root filesystem from this machine's configured mirror, puts
# a clean copy of the tree in it, and runs README's two commands there exactly
# as README writes them, once as root and once as a user who may use sudo,
# each in a root of its own. Any error, and any question asked (standard
# input is empty), fails the check. Whatever happens, an interrupt included,
# what was mounted is unmounted and what was made is removed.
#
# Every other command block, of README and of docs/*.md, runs on the machine
# of someone who has run README's two commands; each is checked with --list,
# without running it: every command line parses, every file of the tree it
# names is there, and every preset it names is one of its kind. --list
# prints those command lines, README's two first.
#
# A command block is a ```sh fence, one command a line, # for a comment; a
# plain ``` fence (a transcript, output, a command that runs for an hour) is
# neither run nor checked.
#   tools/fresh_machine_check.sh           (as root)
#   tools/fresh_machine_check.sh --list
set -euo pipefail
cd "$(dirname "$0")/.."
list=false
case "${1:-}" in
    --list) list=true ;;
    "") ;;
    *) echo "usage: tools/fresh_machine_check.sh [--list]" >&2; exit 2 ;;
esac

# The command lines of the named documents' sh blocks, block after block, an
# empty line between two blocks; comments left out.
sh_blocks() { # document...
    awk '/^```sh$/ { inside = 1; next }
         inside && /^```$/ { inside = 0; print ""; next }
         inside && !/^[[:space:]]*#/ && NF' "$@"
}
mapfile -t first_block < <(sh_blocks README.md | awk 'NF == 0 { exit } { print }')
if [ "${#first_block[@]}" -ne 2 ]; then
    echo "fresh_machine_check.sh: README's first sh block should hold its two commands" >&2
    exit 1
fi
# Every other block: README's after the first, then the documents of docs/.
other_blocks() {
    sh_blocks README.md | awk 'done { print } NF == 0 { done = 1 }'
    local documents=(docs/*.md)
    [ ! -e "${documents[0]}" ] || sh_blocks "${documents[@]}"
}

# The names of the presets of one kind, as cmake lists them.
preset_names() { # configure | build | test | workflow
    case "$1" in
        configure) cmake --list-presets ;;
        build) cmake --build --list-presets ;;
        test) ctest --list-presets ;;
        workflow) cmake --workflow --list-presets ;;
    esac 2>/dev/null | sed -n 's/^  "\([^"]*\)".*/\1/p'
}

# Whether a command line parses as the fresh root's /bin/sh reads it, names
# only files of the tree that are there (what a build makes, under build/,
# and the system's files aside) and only presets of the kind its command
# takes; says what is wrong otherwise.
check_line() { # command line
    local line=$1 problems=0 word command kind preset
    if ! sh -n -c "$line" 2>/dev/null; then
        echo "does not parse: $line" >&2
        return 1
    fi
    # Its simple commands, one a line, and their words.
    while IFS= read -r command; do
        read -ra words <<<"$command"
        kind=""
        case " ${words[*]} " in
            " cmake --workflow "*) kind="workflow" ;;
            " cmake --build "*) kind="build" ;;
            " ctest "*) kind="test" ;;
            " cmake "*) kind="configure" ;;
        esac
        for ((i = 0; i < ${#words[@]}; i++)); do
            word=${words[i]}
            preset=""
            case "$word" in
                --preset) preset=${words[i + 1]:-} ;;
                --preset=*) preset=${word#--preset=} ;;
            esac
            if [ -n "$preset" ] && [ -n "$kind" ] && ! grep -qxF -- "$preset" <<<"$(preset_names "$kind")"; then
                echo "no $kind preset named $preset: $line" >&2
                problems=1
            fi
            word=${word#[\'\"]}
            word=${word%[\'\"]}
            case "$word" in
                */* | *.md | *.sh) ;;
                *) continue ;;
            esac
            case "$word" in
                -* | /* | build/* | *'$'* | *=*) continue ;;
            esac
            # A glob names files too.
            if ! compgen -G "$word" >/dev/null; then
                echo "no file $word in the tree: $line" >&2
                problems=1
            fi
        done
    done < <(sed -e 's/&&/\n/g; s/||/\n/g; s/[;|<>()]/\n/g' <<<"$line")
    return $problems
}

if $list; then
    printf '%s\n' "${first_block[@]}"
    status=0
    while IFS= read -r command; do
        [ -n "$command" ] || continue
        printf '%s\n' "$command"
        check_line "$command" || status=1
    done < <(other_blocks)
    for command in "${first_block[@]}"; do
        check_line "$command" || status=1
    done
    exit $status
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "fresh_machine_check.sh: run as root: it makes root filesystems and mounts in them" >&2
    exit 1
fi
tools/install_build_deps.sh check

work=$(mktemp -d /var/tmp/fresh-machine.XXXXXX)
# Everything mounted inside the work folder, by this script, by mmdebstrap
# or by what ran in a root (proc, sys, dev/pts, dev/shm), deepest first; then
# the folder. On every exit: an interrupt or a kill ends the script through
# its exit.
child=""
cleanup() {
    local mount
    if [ -n "$child" ]; then
        kill -TERM "$child" 2>/dev/null || true
        wait "$child" 2>/dev/null || true
    fi
    while IFS= read -r mount; do
        umount "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
    done < <(awk -v work="$work/" 'index($5, work) == 1 { print $5 }' /proc/self/mountinfo | sort -r)
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# Runs a command as a child, waited for: bash runs a trap only between
# commands, and a wait is one, so that an interrupt or a kill ends the
# check at once, the child (and, through timeout, what it started) with it.
as_child() { # command...
    local status=0
    "$@" &
    child=$!
    wait "$child" || status=$?
    child=""
    return "$status"
}

# The mirror and the apt settings this machine uses, so that the new root
# reaches the same registry.
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
    [ -s "$file" ] && grep -qE '^[^#]*(deb|URIs:).*debian' "$file" && sources+=("$file")
done
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
echo "== making a minimal Debian $suite root from ${sources[*]}"
as_child mmdebstrap --quiet --variant=apt --aptopt='Acquire::Check-Valid-Until "false"' \
    "$suite" "$work/root" "${sources[@]}" </dev/null
cp /etc/resolv.conf "$work/root/etc/resolv.conf"
# The certificate authorities this machine trusts beyond Debian's own, kept
# when a package rebuilds the bundle, and npm told to use the bundle, so that
# the npm registry is reached from the new root as it is from here.
if [ -d /usr/local/share/ca-certificates ]; then
    mkdir -p "$work/root/usr/local/share/ca-certificates"
    cp -a /usr/local/share/ca-certificates/. "$work/root/usr/local/share/ca-certificates/"
fi
if [ -s /etc/ssl/certs/ca-certificates.crt ]; then
    mkdir -p "$work/root/etc/ssl/certs"
    cp /etc/ssl/certs/ca-certificates.crt "$work/root/etc/ssl/certs/"
    echo "cafile=/etc/ssl/certs/ca-certificates.crt" >"$work/root/etc/npmrc"
fi
echo "127.0.1.1 $(hostname)" >>"$work/root/etc/hosts"
cp -a "$work/root" "$work/user-root"

# A clean copy of the tree as it stands: tracked files with their changes,
# no build folders.
copy_tree() { # destination
    local snapshot
    snapshot=$(git stash create 2>/dev/null || true)
    mkdir -p "$1"
    git archive --format=tar "${snapshot:-HEAD}" | tar -x -C "$1"
}

# What a booted machine has mounted and a bare root lacks: /proc, and a
# terminal file system of its own for apt's log.
mount_in() { # root
    mount -t proc proc "$1/proc"
    mkdir -p "$1/dev/pts"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$1/dev/pts"
}

# Runs one command line in a root, as a login shell of `user` would, with
# nothing on standard input and nothing of this environment but the parallel
# levels of builds and tests, where they are set, so that the check can be
# held to fewer cores.
parallel_levels=()
for name in CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL; do
    [ -z "${!name:-}" ] || parallel_levels+=("$name=${!name}")
done
run_in() { # root, user, home, command line
    local userspec=()
    [ "$2" = root ] || userspec=(--userspec="$2:$2")
    echo "== $2: $4"
    as_child timeout 3600 chroot "${userspec[@]}" "$1" /usr/bin/env -i HOME="$3" USER="$2" LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "${parallel_levels[@]}" \
        /bin/sh -c "cd \"\$HOME/src\" && $4" </dev/null
}

# As root.
mount_in "$work/root"
copy_tree "$work/root/root/src"
for command in "${first_block[@]}"; do
    run_in "$work/root" root /root "$command"
done

# As a user who may use sudo, on a root where only sudo was added.
mount_in "$work/user-root"
chroot "$work/user-root" apt-get update -qq </dev/null
chroot "$work/user-root" /usr/bin/env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends sudo >/dev/null </dev/null
chroot "$work/user-root" useradd --create-home --shell /bin/sh builder
echo "builder ALL=(ALL) NOPASSWD: ALL" >"$work/user-root/etc/sudoers.d/builder"
chmod 0440 "$work/user-root/etc/sudoers.d/builder"
copy_tree "$work/user-root/home/builder/src"
chroot "$work/user-root" chown -R builder:builder /home/builder/src
for command in "${first_block[@]}"; do
    run_in "$work/user-root" builder /home/builder "$command"
done
echo "== README's two commands passed on a fresh $suite root, as root and as a user with sudo"
