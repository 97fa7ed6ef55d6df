#!/usr/bin/env bash
# Builds the benchmarks in Release (in build-bench) and runs them; a table of
# the figures ends the output. Then measures Python and Node.js replies
# against C++ replies (bench/python_reply.py, bench/node_reply.js).
# Arguments go to the benchmark program, e.g.
#   scripts/bench.sh --sizes=1000,10000 --reference-max-pairs=10000
#   scripts/bench.sh --benchmark_filter=load --help
# `scripts/bench.sh serve` runs only the benchmark of chatmind serve
# (bench/serve_bench.sh) instead, and `scripts/bench.sh replicas` only that
# of two of its replicas sharing a Redis (bench/replicas_bench.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/dependencies.sh"
chatmind_install_dependencies "${chatmind_packages[@]}" "${chatmind_bench_packages[@]}"
case "${1:-}" in
  serve) exec "$root/bench/serve_bench.sh" "${@:2}" ;;
  replicas) exec "$root/bench/replicas_bench.sh" "${@:2}" ;;
esac
chatmind_build "$root" "$root/build-bench" -DCHATMIND_BUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >&2
"$root/build-bench/bench/chatmind-bench" "$@"
python3 "$root/bench/python_reply.py" "$root/build-bench"
# The Node.js package's dependencies, fetched into the build once.
cmake -DNPM="$(command -v npm)" -DNODE="$(command -v node)" -DPROJECT_DIR="$root/build-bench/node" \
  -DPACKAGE_JSON="$root/node/package.json" -P "$root/node/test/dependencies.cmake" >&2
node "$root/bench/node_reply.js" "$root/build-bench"
