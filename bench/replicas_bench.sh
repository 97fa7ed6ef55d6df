#!/usr/bin/env bash
# The benchmark of replicas of `chatmind serve` (docs/replicas.md): requests
# per second of two replicas that share a Redis against one server without
# Redis, in the same run on the same machine; how long a pair that one
# replica learned takes to reach the other; and the memory that Redis spends
# on an open conversation.
#
# Usage: bench/replicas_bench.sh [--seconds=S] [--connections=N] [--wrk-threads=N]
#                                [--pairs=N] [--mind=FILE [--lines=FILE]]
#                                [--conversations=N] [--rounds=N]
#                                [--propagation-pairs=N] [--appendfsync=always|everysec|no]
#   (or scripts/bench.sh replicas [OPTION...], which installs wrk and redis-server first)
#
# It builds the program and the mind generator in Release in build-bench and
# writes a mind of --pairs phrase pairs (100,000) and its mix of lines into a
# temporary directory; with --mind (and --lines), a copy of that mind file and
# lines of real text instead, as bench/serve_bench.sh does. Each of --rounds
# rounds (2) then measures, on fresh servers and a fresh Redis:
#
# 1. One server without Redis on a copy of the mind (`--mind`, its journal
#    synced every 50 ms): --conversations conversations (10,000) are opened
#    and get one line each, then wrk posts the lines of the mix to them over
#    --connections connections (100) for S seconds (10), as
#    bench/serve_bench.sh does.
# 2. Two replicas, each on its own copy of the mind, and redis-server on a
#    free loopback port with `appendonly yes` and --appendfsync (everysec):
#    the conversations are opened through one replica and get their first
#    line through the other; then the same wrk run, whose threads connect
#    to the two replicas in turn (serve_bench.lua's SERVE_BENCH_ADDRESSES),
#    so that the lines of a conversation go to both ("two_replicas"); and
#    once more with each conversation's lines to one replica, as nginx's
#    `hash $request_uri` sends them ("sticky_replicas", SERVE_BENCH_STICKY).
#    Redis's memory for data (MEMORY STATS' total less its buffers) is read
#    before the opening, after it, after the first lines and after the run,
#    when the stream is measured apart. wrk talks to the replicas itself
#    rather than through nginx: on a machine of 2 cores a proxy would take
#    its own share of the processors that the replicas, Redis and wrk
#    already share, and its cost would be counted as the replicas'; the
#    server they are measured against has no proxy either.
# 3. --propagation-pairs pairs (500), taught one after another through one
#    replica; for each, the time from its reply until the other replica's
#    /healthz says it took that step of the stream (polled without pause):
#    first with nothing else running, then while wrk loads both replicas.
#
# Targets: two replicas answer at least half the requests per second of the
# one server (every reply waits for Redis once or, when its conversation's
# last line went to the other replica, twice); a learned pair reaches the
# other replica within 100 ms, at the 99th percentile. Any request that
# fails, and any server that does not start or stop cleanly, fails the
# benchmark. The figures are those of servers, Redis and wrk on one machine;
# other people's work adds noise: look at the load first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

seconds=10
connections=100
wrk_threads=2
pairs=100000
mind_file=
lines_file=
conversations=10000
rounds=2
propagation_pairs=500
appendfsync=everysec
for argument in "$@"; do
  case "$argument" in
    --seconds=*) seconds="${argument#*=}" ;;
    --connections=*) connections="${argument#*=}" ;;
    --wrk-threads=*) wrk_threads="${argument#*=}" ;;
    --pairs=*) pairs="${argument#*=}" ;;
    --mind=*) mind_file="${argument#*=}" ;;
    --lines=*) lines_file="${argument#*=}" ;;
    --conversations=*) conversations="${argument#*=}" ;;
    --rounds=*) rounds="${argument#*=}" ;;
    --propagation-pairs=*) propagation_pairs="${argument#*=}" ;;
    --appendfsync=always | --appendfsync=everysec | --appendfsync=no)
      appendfsync="${argument#*=}" ;;
    *)
      sed -n '/^# Usage/,/^#   (or/p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
      exit 2
      ;;
  esac
done

bench_name=replicas_bench
source "$root/bench/serve_bench_common.sh"
source "$root/scripts/dependencies.sh"
chatmind_install_dependencies "${chatmind_packages[@]}" "${chatmind_bench_packages[@]}"
build_bench_programs

scratch="$(mktemp -d)"
# The processes to stop if the benchmark ends early, by pid.
started=()
# ended PID: forgets PID, which has ended.
ended() {
  local -a left=()
  local pid
  for pid in "${started[@]}"; do
    [ "$pid" = "$1" ] || left+=("$pid")
  done
  started=("${left[@]}")
}
# shellcheck disable=SC2317  # run by the trap below
stop_all() {
  local pid
  for pid in "${started[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$scratch"
}
trap stop_all EXIT

write_mind
results="$scratch/results.txt"
ids="$scratch/ids.txt"

# start_redis DIRECTORY: redis-server in DIRECTORY on a free loopback port;
# sets redis_pid and redis_port.
start_redis() {
  redis_port="$("${client[@]}" free-port)"
  redis-server --port "$redis_port" --bind 127.0.0.1 --dir "$1" --save "" --appendonly yes \
    --appendfsync "$appendfsync" --logfile redis.log >/dev/null 2>&1 &
  redis_pid=$!
  started+=("$redis_pid")
  for _ in $(seq 100); do
    [ "$(redis-cli -p "$redis_port" PING 2>/dev/null)" = PONG ] && return 0
    kill -0 "$redis_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$1/redis.log" >&2
  fail "redis-server did not start"
}
redis() {
  redis-cli -p "$redis_port" "$@"
}
# data_memory: what Redis allocated (MEMORY STATS), less the buffers of its
# clients, of its append-only file and of scripts: a replica's threads
# connect when they first need Redis, and their buffers are no
# conversation's.
data_memory() {
  redis MEMORY STATS | tr -d '\r' | awk '
    previous == "total.allocated" { total = $1 }
    previous ~ /^(clients\.normal|clients\.slaves|aof\.buffer|lua\.caches|functions\.caches)$/ {
      buffers += $1
    }
    { previous = $1 }
    END { print total - buffers }'
}

# one_server ROUND: the server without Redis, loaded by wrk.
one_server() {
  local directory="$scratch/one-$1"
  mkdir "$directory"
  cp "$mind" "$directory/bench.mind"
  start_chatmind "$directory" --mind "$directory/bench.mind" --listen 127.0.0.1:0 \
    --max-conversations $((2 * conversations))
  started+=("$server_pid")
  "${client[@]}" open "$server_url" "$conversations" "$ids"
  "${client[@]}" message "$server_url" "$ids" "$bodies"
  run_wrk "one server" "$server_url" "$connections" "$ids" "$bodies" "$results" "$server_pid"
  stop_chatmind "$directory" "$server_pid"
  ended "$server_pid"
}

# two_replicas ROUND: Redis and two replicas, their memory, wrk, and the
# time a learned pair takes from one replica to the other.
two_replicas() {
  local round="$1" name
  local -A pid url
  mkdir "$scratch/redis-$round"
  start_redis "$scratch/redis-$round"
  local before opened answered
  before=$(data_memory)
  for name in a b; do
    mkdir "$scratch/replica-$name-$round"
    cp "$mind" "$scratch/replica-$name-$round/bench.mind"
    start_chatmind "$scratch/replica-$name-$round" --mind "$scratch/replica-$name-$round/bench.mind" \
      --redis "redis://127.0.0.1:$redis_port" --listen 127.0.0.1:0 \
      --max-conversations $((2 * conversations))
    pid[$name]=$server_pid
    url[$name]=$server_url
    started+=("$server_pid")
  done
  "${client[@]}" open "${url[a]}" "$conversations" "$ids"
  opened=$(data_memory)
  "${client[@]}" message "${url[b]}" "$ids" "$bodies"
  answered=$(data_memory)
  local addresses
  addresses="$(sed -E 's|http://([^/]+)/|\1|g' <<<"${url[a]} ${url[b]}")"
  SERVE_BENCH_ADDRESSES="$addresses" run_wrk "two replicas" "${url[a]}" "$connections" "$ids" \
    "$bodies" "$results" "${pid[a]}" "${pid[b]}" "$redis_pid"
  SERVE_BENCH_ADDRESSES="$addresses" SERVE_BENCH_STICKY=1 run_wrk "sticky replicas" "${url[a]}" \
    "$connections" "$ids" "$bodies" "$results" "${pid[a]}" "${pid[b]}" "$redis_pid"
  local stream_steps stream_bytes run_memory
  stream_steps=$(redis XLEN chatmind:stream)
  stream_bytes=$(redis MEMORY USAGE chatmind:stream SAMPLES 0)
  run_memory=$(data_memory)
  echo "$round $before $opened $answered $run_memory $stream_steps ${stream_bytes:-0}" \
    >>"$scratch/memory.txt"

  echo "--- propagation from replica a to replica b, $propagation_pairs pairs"
  echo "idle $round $("${client[@]}" propagation "${url[a]}" "${url[b]}" "$propagation_pairs")" |
    tee -a "$scratch/propagation.txt"
  # The same again while wrk loads both replicas for as long as it takes.
  SERVE_BENCH_ADDRESSES="$addresses" wrk -t"$wrk_threads" -c"$connections" -d1h --timeout 10s \
    -s "$root/bench/serve_bench.lua" "${url[a]}" -- "$ids" "$bodies" "$wrk_threads" \
    >"$scratch/wrk-load-$round.txt" &
  local load_pid=$!
  started+=("$load_pid")
  sleep 1
  echo "loaded $round $("${client[@]}" propagation "${url[a]}" "${url[b]}" "$propagation_pairs")" |
    tee -a "$scratch/propagation.txt"
  kill -INT "$load_pid"
  wait "$load_pid" || true
  ended "$load_pid"

  for name in a b; do
    stop_chatmind "$scratch/replica-$name-$round" "${pid[$name]}"
    ended "${pid[$name]}"
  done
  kill -TERM "$redis_pid"
  wait "$redis_pid" || fail "redis-server did not stop cleanly"
  ended "$redis_pid"
}

# Rounds alternate between the two, so that both meet the same changes in
# the load of the machine.
for round in $(seq "$rounds"); do
  one_server "$round"
  two_replicas "$round"
done
load_at_end="$(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "Two replicas and Redis against one server without Redis: wrk -t$wrk_threads" \
  "-c$connections, ${seconds} s a run, $(mind_description), $conversations conversations," \
  "appendfsync $appendfsync"
echo "(processor: % of one core over the run, for the target (the server, or both replicas and"
echo " Redis), wrk, and the rest of the machine)"
awk '
  BEGIN {
    printf "%-15s %5s %11s %9s %9s %9s %8s %7s %8s %7s %7s %6s %6s\n", "target", "round",
      "requests/s", "p50 ms", "p99 ms", "max ms", "non-2xx", "socket", "timeouts", "vs one",
      "target", "wrk", "rest"
  }
  {
    round = $1 == "one_server" ? ++rounds : rounds
    if ($1 == "one_server") one = $3
    ratio = $1 != "one_server" && one > 0 ? sprintf("%.2f", $3 / one) : "-"
    printf "%-15s %5d %11.0f %9.3f %9.3f %9.3f %8d %7d %8d %7s %6.0f%% %5.0f%% %5.0f%%\n",
      $1, round, $3, $4, $5, $6, $7, $8, $9, ratio, $10, $11, $12
  }' "$results"
echo "load average at the end: $load_at_end"

echo
echo "The time from a learned pair's reply on replica a until replica b took it:"
awk '{
    for (i = 3; i <= NF; ++i) { split($i, pair, "="); value[pair[1]] = pair[2] }
    printf "  round %d, %-24s median %7.3f ms, p99 %7.3f ms, longest %7.3f ms\n", $2,
      ($1 == "idle" ? "nothing else running:" : "while wrk loads both:"), value["median_ms"],
      value["p99_ms"], value["max_ms"]
  }' "$scratch/propagation.txt"

echo
echo "Redis's memory for data (bytes; an open conversation is its state, its entry in the set"
echo "of open ids, and a share of their tables; the stream is counted apart):"
awk -v conversations="$conversations" '{
    round = $1; before = $2; opened = $3; answered = $4; run = $5; steps = $6; stream = $7
    printf "  round %d: %d before; %d conversations opened: +%d, %.0f each; after one line each:" \
      " %.0f each; after the run: %.0f each, the stream %d steps in %d bytes\n", round, before,
      conversations, opened - before, (opened - before) / conversations,
      (answered - before) / conversations, (run - before - stream) / conversations, steps, stream
  }' "$scratch/memory.txt"

# ratio TARGET: the requests/s of TARGET over one server's, over all rounds.
ratio() {
  awk -v target="$1" '$1 == "one_server" { one += $3 } $1 == target { two += $3 }
    END { printf "%.2f", two / one }' "$results"
}
ratio=$(ratio two_replicas)
sticky_ratio=$(ratio sticky_replicas)
worst_p99=$(awk '{ for (i = 3; i <= NF; ++i) if ($i ~ /^p99_ms=/) { split($i, pair, "=")
  if (pair[2] > worst) worst = pair[2] } } END { printf "%.3f", worst }' "$scratch/propagation.txt")
echo
echo "Targets:"
printf '  %-58s %-18s %s\n' \
  "two replicas' requests/s >= 0.5 of one server's (all rounds):" "$ratio of it" \
  "$(verdict "$(awk -v r="$ratio" 'BEGIN { print (r >= 0.5) }')")" \
  "  the same, each conversation's lines to one replica:" "$sticky_ratio of it" \
  "$(verdict "$(awk -v r="$sticky_ratio" 'BEGIN { print (r >= 0.5) }')")" \
  "a learned pair reaches the other replica, p99 <= 100 ms:" "$worst_p99 ms at most" \
  "$(verdict "$(awk -v p="$worst_p99" 'BEGIN { print (p <= 100) }')")"

if awk '$7 + $8 + $9 > 0 { found = 1 } END { exit !found }' "$results"; then
  fail "some requests failed (non-2xx, socket errors or timeouts above): these figures do not count"
fi
