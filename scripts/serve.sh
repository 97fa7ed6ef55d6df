#!/usr/bin/env bash
# Builds the chatmind program if needed and serves the bundled mind over HTTP
# with a chat page; open the address it prints. Arguments go to chatmind
# serve: scripts/serve.sh --mind FILE --listen 127.0.0.1:9000
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/dependencies.sh"
chatmind_install_dependencies "${chatmind_packages[@]}"
chatmind_build_program "$root" >&2
exec "$root/build/tools/chatmind" serve "$@"
