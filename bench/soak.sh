#!/usr/bin/env bash
# Soak run: a fresh parlomexd with a data folder of its own, the accounts and rooms made
# through its administration commands, bench_soak's members against it for a while,
# then the server stopped and the folder removed.
#
#   bench/soak.sh [--clients 1000] [--minutes 10 | --seconds S] [--crash] [--build DIR]
#
# --crash: the server is killed (SIGKILL) halfway through and started again on the same
# ports and data folder; the members reconnect by themselves and only what the server
# had acknowledged must arrive. Exits non-zero when anything was lost or duplicated.
set -euo pipefail

clients=1000
seconds=600
crash=0
build="$(cd "$(dirname "$0")/.." && pwd)/build"
while [ $# -gt 0 ]; do
    case "$1" in
    --clients) clients="$2"; shift 2 ;;
    --minutes) seconds=$(($2 * 60)); shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --crash) crash=1; shift ;;
    --build) build="$2"; shift 2 ;;
    *) echo "soak.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

server="$build/server/parlomexd"
soak="$build/bench/bench_soak"
[ -x "$server" ] || server="$(find "$build" -name parlomexd -type f -perm -u+x | head -1)"
[ -x "$soak" ] || { echo "soak.sh: build bench_soak first" >&2; exit 2; }

# Each member holds a text link and, in a voice room, a voice link; the server as many.
want=$((clients * 3 + 1024))
if [ "$(ulimit -n)" != unlimited ] && [ "$(ulimit -n)" -lt "$want" ]; then
    ulimit -n "$want" 2>/dev/null || ulimit -n "$(ulimit -Hn)"
fi

data="$(mktemp -d /tmp/parlomex-soak.XXXXXX)"
pidfile="$data/server.pid"
log="$data/server.log"
pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid"; wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$data"
}
trap cleanup EXIT

password="soak-password-$$"
# Cheap hashes, so that a thousand accounts are made and checked quickly.
cat > "$data/parlomexd.ini" <<EOF
[passwords]
opslimit=1
memlimit=8192
EOF
admin() { "$server" "$@" --data-dir "$data" > /dev/null; }
for ((i = 0; i < clients; i++)); do
    printf 'soak%05d\t%s\n' "$i" "$password"
done | admin account import
admin category add Soak
admin subcategory add Soak "Soak rooms"
rooms=20
for ((r = 0; r < rooms; r++)); do
    admin room add "soakroom$r" --subcategory "Soak rooms"
done

# Starts the server on the given ports (0: the system picks) and waits for its line.
start() {
    : > "$data/listening"
    "$server" serve --data-dir "$data" --listen 127.0.0.1 --port "$1" --voice-port "$2" \
        --video-port "$3" --web-port "$4" > "$data/listening" 2>> "$log" &
    pid=$!
    echo "$pid" > "$pidfile"
    for _ in $(seq 200); do
        grep -q '^parlomexd listening' "$data/listening" && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "soak.sh: the server did not start; its log:" >&2
    tail -20 "$log" >&2
    exit 1
}
start 0 0 0 0
read -r text voice video web < <(sed -n 's/^parlomexd listening text=\([0-9]*\) voice=\([0-9]*\) video=\([0-9]*\) web=\([0-9]*\)$/\1 \2 \3 \4/p' "$data/listening")

args=(--port "$text" --voice-port "$voice" --pid-file "$pidfile" --clients "$clients"
      --seconds "$seconds" --password "$password" --rooms "$rooms")
[ "$crash" = 1 ] && args+=(--crash-run)
"$soak" "${args[@]}" &
soakpid=$!

if [ "$crash" = 1 ]; then
    sleep "$((seconds / 2))"
    echo "soak.sh: kill -9 of the server (pid $pid)" >&2
    kill -9 "$pid"; wait "$pid" 2>/dev/null || true
    start "$text" "$voice" "$video" "$web"
    echo "soak.sh: the server is back (pid $pid)" >&2
fi

status=0
wait "$soakpid" || status=$?
echo "server log: $(grep -c . "$log") lines, $(grep -ci 'error\|assert\|fatal' "$log" || true) naming an error"
exit "$status"
