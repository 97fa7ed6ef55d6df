#!/usr/bin/env bash
# The benchmark of `chatmind serve`: HTTP replies per second and their
# latency under wrk, beside nginx answering a fixed small JSON body on the
# same machine (the ceiling of HTTP here), and the memory that open
# conversations add to the server.
#
# Usage: bench/serve_bench.sh [--seconds=S] [--wrk-threads=N] [--pairs=N]
#                             [--mind=FILE [--lines=FILE]]
#                             [--conversations=N] [--rounds=N]
#   (or scripts/bench.sh serve [OPTION...], which installs wrk and nginx first)
#
# It builds the program and the mind generator in Release in build-bench and
# writes a mind of --pairs phrase pairs (100,000) and its mix of lines into a
# temporary directory. With --mind, it serves a copy of that mind file instead
# (a mind of real text, such as data/default.mind), and posts the lines of
# --lines (Windows-1251, one a line) or else the key and reply lines of the
# mind's phrase pairs. For 100 and then 1,000 connections it serves a fresh
# copy of that mind (with its journal, grouped sync) on a free loopback port,
# opens --conversations (10,000) conversations and posts one line to each,
# reading the server's resident memory before, after the opening and after the
# replies. Then wrk posts the lines of the mix to those conversations, each
# request to the next conversation in turn, for S seconds (10), first to nginx
# and then to chatmind, so that the two figures of a row meet the same load of
# the machine. With --rounds=N (1), each count is measured N times, nginx then
# chatmind on a fresh server each time, and the targets are judged on the
# median of the rounds' ratios: on a shared machine one run's ratio moves with
# whatever else the machine did during it, nginx's rate most.
#
# wrk runs with -t2 unless told otherwise: wrk shares the machine's
# processors with the server it measures, so on a machine of 2 cores it takes
# about as much processor as it leaves. The figures are those of client and
# server together on one machine, the same for nginx as for chatmind; the
# table shows the processor each took, and what the rest of the machine took
# meanwhile (other people's work adds noise: look at the load first).
#
# Targets: chatmind at 100 connections answers at least half of nginx's
# requests per second; at 1,000 connections its 99th percentile is at most
# 2.5 times nginx's in the same run (with every connection waiting for its
# answer, half nginx's rate means twice its mean latency, so this asks for
# a tail no looser than nginx's); 10,000 open conversations, each after one
# reply, add at most 20 MB
# (10^6 bytes) of resident memory. Any request that fails (an HTTP status of
# 400 or more, a socket error, or no answer within 10 s) fails the benchmark,
# and so does a server that does not start or does not stop cleanly.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

seconds=10
wrk_threads=2
pairs=100000
mind_file=
lines_file=
conversations=10000
rounds=1
connection_counts=(100 1000)
for argument in "$@"; do
  case "$argument" in
    --seconds=*) seconds="${argument#*=}" ;;
    --wrk-threads=*) wrk_threads="${argument#*=}" ;;
    --pairs=*) pairs="${argument#*=}" ;;
    --mind=*) mind_file="${argument#*=}" ;;
    --lines=*) lines_file="${argument#*=}" ;;
    --conversations=*) conversations="${argument#*=}" ;;
    --rounds=*) rounds="${argument#*=}" ;;
    *)
      sed -n '/^# Usage/,/^#   (or/p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
      exit 2
      ;;
  esac
done

bench_name=serve_bench
source "$root/bench/serve_bench_common.sh"
source "$root/scripts/dependencies.sh"
chatmind_install_dependencies "${chatmind_packages[@]}" "${chatmind_bench_packages[@]}"
build_bench_programs

# Each connection is a descriptor in wrk and in the server alike.
needed_descriptors=$((2 * connection_counts[-1] + 1024))
if [ "$(ulimit -n)" != unlimited ] && [ "$(ulimit -n)" -lt "$needed_descriptors" ]; then
  ulimit -n "$needed_descriptors" ||
    fail "needs $needed_descriptors open files (ulimit -n), the hard limit is $(ulimit -Hn)"
fi

scratch="$(mktemp -d)"
server_pid=
nginx_pid=
# shellcheck disable=SC2317  # run by the trap below
stop_all() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill -QUIT "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap stop_all EXIT

write_mind

# nginx, as whoever runs this, with every file it writes in the scratch
# directory; a master run by root names its workers' user or it looks for
# nobody's group, which Debian does not have.
mkdir "$scratch/nginx"
nginx_port="$("${client[@]}" free-port)"
nginx_user=
[ "$(id -u)" -eq 0 ] && nginx_user="user $(id -un) $(id -gn);"
cat >"$scratch/nginx/nginx.conf" <<EOF
$nginx_user
worker_processes auto;
worker_rlimit_nofile $needed_descriptors;
daemon off;
pid $scratch/nginx/nginx.pid;
error_log $scratch/nginx/error.log;
events {
  worker_connections $needed_descriptors;
}
http {
  access_log off;
  client_body_temp_path $scratch/nginx/body;
  proxy_temp_path $scratch/nginx/proxy;
  fastcgi_temp_path $scratch/nginx/fastcgi;
  uwsgi_temp_path $scratch/nginx/uwsgi;
  scgi_temp_path $scratch/nginx/scgi;
  keepalive_requests 100000000;
  keepalive_timeout 60s;
  server {
    listen 127.0.0.1:$nginx_port;
    location / {
      default_type application/json;
      return 200 '{"reply":"Привет!"}';
    }
  }
}
EOF
nginx -p "$scratch/nginx/" -c "$scratch/nginx/nginx.conf" -e "$scratch/nginx/error.log" &
nginx_pid=$!
nginx_url="http://127.0.0.1:$nginx_port/"
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$nginx_port") 2>/dev/null && break
  kill -0 "$nginx_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$nginx_pid" 2>/dev/null || {
  cat "$scratch/nginx/error.log" >&2
  fail "nginx did not start"
}
"${client[@]}" probe "$nginx_url" "$bodies" || fail "nginx does not answer as configured"

resident_kb() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"
}
metric() {
  "${client[@]}" metric "$server_url" "$1"
}

# start_server NAME: serves a fresh copy of the mind from the directory NAME
# in the scratch directory, with room for every conversation of the
# benchmark; opens the conversations (their ids in ids.txt) and posts one
# line to each. Sets server_pid, server_url and the resident memory figures
# rss_ready, rss_opened and rss_answered, in kB.
start_server() {
  local directory="$scratch/$1"
  mkdir "$directory"
  cp "$mind" "$directory/bench.mind"
  start_chatmind "$directory" --mind "$directory/bench.mind" --listen 127.0.0.1:0 \
    --max-conversations $((2 * conversations))
  rss_ready=$(resident_kb "$server_pid")
  "${client[@]}" open "$server_url" "$conversations" "$scratch/ids.txt"
  rss_opened=$(resident_kb "$server_pid")
  "${client[@]}" message "$server_url" "$scratch/ids.txt" "$bodies"
  rss_answered=$(resident_kb "$server_pid")
  local open
  open=$(metric chatmind_open_conversations)
  [ "$open" = "$conversations" ] ||
    fail "the server counts $open open conversations, not $conversations"
}

# stop_server NAME: stops the server as SIGTERM does and fails unless it
# exits with status 0.
stop_server() {
  stop_chatmind "$scratch/$1" "$server_pid"
  server_pid=
}

nginx_workers() {
  local stat line
  local -a fields
  for stat in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$stat" || continue
    read -r -a fields <<<"${line##*) }"
    [ "${fields[1]}" = "$nginx_pid" ] && basename "$(dirname "$stat")"
  done
  return 0
}

results="$scratch/results.txt"
# Each count meets a freshly started server in the same state: a server
# learns from what it is told and its conversations grow longer, which
# changes what a reply costs.
memory_figures=
learned_figures=
for connections in "${connection_counts[@]}"; do
  for round in $(seq "$rounds"); do
    start_server "serve-$connections-$round"
    [ -n "$memory_figures" ] || memory_figures="$rss_ready $rss_opened $rss_answered"
    # shellcheck disable=SC2046  # one pid a word
    run_wrk nginx "$nginx_url" "$connections" "$scratch/ids.txt" "$bodies" "$results" \
      "$nginx_pid" $(nginx_workers)
    run_wrk chatmind "$server_url" "$connections" "$scratch/ids.txt" "$bodies" "$results" \
      "$server_pid"
    learned_figures+="${learned_figures:+, }$(metric chatmind_learned_pairs_total) at $connections connections"
    server_threads=$(find "/proc/$server_pid/task" -mindepth 1 -maxdepth 1 | wc -l)
    stop_server "serve-$connections-$round"
  done
done
load_at_end="$(cut -d' ' -f1-3 /proc/loadavg)"
kill -QUIT "$nginx_pid"
wait "$nginx_pid" || true
nginx_pid=

echo
echo "chatmind serve against nginx, wrk -t$wrk_threads, ${seconds} s a run, $(mind_description)," \
  "$conversations conversations"
echo "(processor: % of one core over the run, for the target, wrk, and the rest of the machine)"
awk '
  BEGIN {
    printf "%-9s %6s %11s %9s %9s %9s %8s %7s %8s %9s %7s %6s %6s\n", "target", "conns",
      "requests/s", "p50 ms", "p99 ms", "max ms", "non-2xx", "socket", "timeouts",
      "vs nginx", "target", "wrk", "rest"
  }
  {
    if ($1 == "nginx") nginx[$2] = $3
    ratio = ($1 == "chatmind" && nginx[$2] > 0) ? sprintf("%.2f", $3 / nginx[$2]) : "-"
    printf "%-9s %6d %11.0f %9.3f %9.3f %9.3f %8d %7d %8d %9s %6.0f%% %5.0f%% %5.0f%%\n",
      $1, $2, $3, $4, $5, $6, $7, $8, $9, ratio, $10, $11, $12
  }' "$results"
echo "chatmind serve ran $server_threads threads; pairs it learned in a run: $learned_figures"
echo "load average at the end: $load_at_end"

megabytes() {
  awk -v kb="$1" 'BEGIN { printf "%.1f", kb * 1024 / 1e6 }'
}
echo
read -r rss_ready rss_opened rss_answered <<<"$memory_figures"
echo "Resident memory of chatmind serve (MB = 10^6 bytes), first start:"
printf '  %-40s %8s\n' "ready, no conversation open:" "$(megabytes "$rss_ready")"
printf '  %-40s %8s  (+%s)\n' "$conversations conversations opened:" "$(megabytes "$rss_opened")" \
  "$(megabytes $((rss_opened - rss_ready)))"
printf '  %-40s %8s  (+%s)\n' "each answered one message:" \
  "$(megabytes "$rss_answered")" "$(megabytes $((rss_answered - rss_ready)))"

# median_ratio CONNECTIONS FIELD: the median over the rounds of chatmind's
# FIELD (3: requests/s, 5: p99) over nginx's in the same round.
median_ratio() {
  awk -v connections="$1" -v field="$2" '
    $2 != connections { next }
    $1 == "nginx" { nginx = $field; next }
    $1 == "chatmind" && nginx > 0 { print $field / nginx }' "$results" | sort -g |
    awk '{ ratio[NR] = $1 }
      END { printf "%.3f", NR % 2 ? ratio[(NR + 1) / 2] : (ratio[NR / 2] + ratio[NR / 2 + 1]) / 2 }'
}
ratio_100=$(median_ratio 100 3)
p99_ratio_1000=$(median_ratio 1000 5)
added_mb=$(megabytes $((rss_answered - rss_ready)))
echo
echo "Targets:"
[ "$rounds" -eq 1 ] || echo "  (each ratio the median of $rounds rounds)"
printf '  %-52s %-16s %s\n' \
  "requests/s at 100 connections >= 50% of nginx's:" "$ratio_100 of nginx's" \
  "$(verdict "$(awk -v r="$ratio_100" 'BEGIN { print (r >= 0.5) }')")" \
  "p99 at 1,000 connections <= 2.5 times nginx's:" "$p99_ratio_1000 times" \
  "$(verdict "$(awk -v r="$p99_ratio_1000" 'BEGIN { print (r <= 2.5) }')")" \
  "$conversations open conversations add <= 20 MB:" "$added_mb MB" \
  "$(verdict "$(awk -v m="$added_mb" 'BEGIN { print (m <= 20) }')")"

if awk '$7 + $8 + $9 > 0 { found = 1 } END { exit !found }' "$results"; then
  fail "some requests failed (non-2xx, socket errors or timeouts above): these figures do not count"
fi
