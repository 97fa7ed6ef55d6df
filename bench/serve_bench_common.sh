# shellcheck shell=bash
# The caller sets the variables named below, and uses those this sets.
# shellcheck disable=SC2154,SC2034
# What the benchmarks of `chatmind serve` share (bench/serve_bench.sh and
# bench/replicas_bench.sh): building the program, writing the mind, starting and stopping a
# server, and one run of wrk with the processor time that each process
# took. Sourced. The caller sets `root` and `scratch` (a directory that it
# removes at the end), `seconds`, `wrk_threads` and `bench_name` (which
# starts the messages of `fail`).

fail() {
  echo "$bench_name: $*" >&2
  exit 1
}

# build_bench_programs: the program and the mind generator, in Release in
# build-bench; sets `build`, `chatmind` and `client`.
build_bench_programs() {
  build="$root/build-bench"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCHATMIND_BUILD_BENCHMARKS=ON \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" -j2 --target chatmind_tool chatmind-generate-mind >&2
  chatmind="$build/tools/chatmind"
  client=(python3 "$root/bench/serve_client.py")
}

# write_mind: says how busy the machine is, then puts the mind and the
# request bodies of its lines into the scratch directory: a copy of
# `mind_file` when it is set, with the lines of `lines_file` or else those of
# its phrase pairs; otherwise the generated mind of `pairs` pairs and its mix
# of lines. Sets `mind` and `bodies`.
write_mind() {
  echo "Machine: $(nproc) processors; load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
  mind="$scratch/bench.mind"
  local lines="$scratch/lines.txt"
  if [ -n "${mind_file:-}" ]; then
    cp "$mind_file" "$mind" || fail "cannot read the mind $mind_file"
    if [ -n "${lines_file:-}" ]; then
      cp "$lines_file" "$lines" || fail "cannot read the lines $lines_file"
    else
      "${client[@]}" phrases "$mind" "$lines"
    fi
  else
    "$build/bench/chatmind-generate-mind" "$pairs" "$mind" 1 "$lines"
  fi
  bodies="$scratch/bodies.txt"
  "${client[@]}" bodies "$lines" "$bodies"
}

# mind_description: what the benchmark serves, for the head of its table.
mind_description() {
  if [ -n "${mind_file:-}" ]; then
    echo "the mind $(basename "$mind_file")"
  else
    echo "$pairs generated phrase pairs"
  fi
}

# start_chatmind DIRECTORY ARGUMENT...: runs `chatmind serve ARGUMENT...`
# with its output in DIRECTORY and waits until it says where it serves;
# sets server_pid and server_url.
start_chatmind() {
  local directory="$1"
  shift
  "$chatmind" serve "$@" >"$directory/serve.out" 2>"$directory/serve.err" &
  server_pid=$!
  server_url=
  for _ in $(seq 600); do
    server_url="$(head -n 1 "$directory/serve.out" | grep -oE 'http://[^[:space:]]+/' || true)"
    [ -n "$server_url" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$server_url" ]; then
    cat "$directory/serve.out" "$directory/serve.err" >&2
    if ! kill -0 "$server_pid" 2>/dev/null; then
      local status
      wait "$server_pid" && status=0 || status=$?
      fail "chatmind serve exited with status $status before it was ready"
    fi
    fail "chatmind serve printed no URL within 60 seconds"
  fi
  head -n 1 "$directory/serve.out"
}

# stop_chatmind DIRECTORY PID: stops the server as SIGTERM does and fails
# unless it exits with status 0.
stop_chatmind() {
  local status
  kill -TERM "$2"
  wait "$2" && status=0 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$1/serve.err" >&2
    fail "chatmind serve exited with status $status after SIGTERM"
  fi
}

# thread_ticks PID...: a line "TID TICKS NAME" for each thread of the
# processes PID..., TICKS its processor time so far in clock ticks.
thread_ticks() {
  local pid stat line name tid
  local -a fields
  for pid in "$@"; do
    for stat in /proc/"$pid"/task/*/stat; do
      read -r line 2>/dev/null <"$stat" || continue
      read -r -a fields <<<"${line##*) }"
      name="${line#*(}"
      tid="${stat%/stat}"
      echo "${tid##*/} $((fields[11] + fields[12])) ${name%)*}"
    done
  done
}
# Busy ticks of the whole machine, from the first line of /proc/stat.
machine_ticks() {
  awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9 }' /proc/stat
}
# children_seconds VARIABLE: sets VARIABLE to the processor seconds of this
# shell's finished children (wrk among them). `times` speaks for the shell it
# runs in, so this must not run in a subshell.
children_seconds() {
  local -a parts
  times >"$scratch/times"
  read -r -a parts < <(tail -n 1 "$scratch/times")
  printf -v "$1" '%s' "$(awk -v user="${parts[0]}" -v kernel="${parts[1]}" 'function s(t,  m) {
      m = t; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", t); sub(/s$/, "", t); return m * 60 + t
    } BEGIN { printf "%.3f", s(user) + s(kernel) }')"
}

# run_wrk NAME URL CONNECTIONS IDS BODIES RESULTS PID...: one wrk run that
# posts the BODIES to the conversations of IDS at URL (or, with
# SERVE_BENCH_ADDRESSES set, spread over those servers; see serve_bench.lua),
# measuring the processes PID.... Appends to RESULTS the line "NAME
# CONNECTIONS rps p50_ms p99_ms max_ms non-2xx socket_errors timeouts
# target% wrk% rest%", the processor as % of one core over the run: of
# PID... together, of wrk and of the rest of the machine.
run_wrk() {
  local name="$1" url="$2" connections="$3" ids="$4" bodies="$5" results="$6"
  shift 6
  local output="$scratch/wrk-${name// /-}-$connections.txt"
  local machine_before machine_after wrk_before wrk_after
  thread_ticks "$@" >"$scratch/threads-before"
  machine_before=$(machine_ticks)
  children_seconds wrk_before
  # wrk drops an answer slower than its timeout from the percentiles and
  # counts it as an error; the server's own time for a request, 10 s, lets
  # the slow answers count where they belong.
  wrk -t"$wrk_threads" -c"$connections" -d"${seconds}s" --timeout 10s --latency \
    -s "$root/bench/serve_bench.lua" "$url" -- "$ids" "$bodies" "$wrk_threads" \
    >"$output" || {
    cat "$output" >&2
    fail "wrk failed against $name"
  }
  thread_ticks "$@" >"$scratch/threads-after"
  machine_after=$(machine_ticks)
  children_seconds wrk_after
  echo "--- $name, $connections connections"
  grep -v '^serve_bench:' "$output"
  local figures
  figures="$(grep '^serve_bench:' "$output")" || fail "wrk printed no figures against $name"
  local wall
  wall=$(sed -E 's/.* seconds=([0-9.]+).*/\1/' <<<"$figures")
  # Each thread's share of a core over the run, busiest first.
  awk -v rate="$(getconf CLK_TCK)" -v wall="$wall" '
    NR == FNR { before[$1] = $2; next }
    {
      name = $3; for (i = 4; i <= NF; ++i) name = name " " $i
      printf "%.1f %s/%s\n", ($2 - before[$1]) / rate / wall * 100, name, $1
    }' "$scratch/threads-before" "$scratch/threads-after" | sort -rn >"$scratch/shares"
  echo "processor of $name by thread (% of a core):" \
    "$(awk '$1 >= 1 { printf "%s%s %s", (NR > 1 ? ", " : ""), $2, $1 }' "$scratch/shares")"
  awk -v name="${name// /_}" -v connections="$connections" -v rate="$(getconf CLK_TCK)" \
    -v target="$(awk '{ sum += $1 } END { print sum }' "$scratch/shares")" \
    -v machine=$((machine_after - machine_before)) \
    -v wrk_share="$(awk -v a="$wrk_before" -v b="$wrk_after" -v wall="$wall" \
      'BEGIN { print (b - a) / wall * 100 }')" \
    '{
      for (i = 2; i <= NF; ++i) { split($i, pair, "="); value[pair[1]] = pair[2] }
      rest = machine / rate / value["seconds"] * 100 - target - wrk_share
      print name, connections, value["rps"], value["p50_ms"], value["p99_ms"], value["max_ms"],
        value["status_errors"], value["connect"] + value["read"] + value["write"],
        value["timeout"], target, wrk_share, (rest < 0 ? 0 : rest)
    }' <<<"$figures" >>"$results"
}

# The verdict on a target: "met" when $1 is 1.
verdict() {
  if [ "$1" = 1 ]; then echo met; else echo "NOT MET"; fi
}
