#!/usr/bin/env bash
# Sets everything up (see setup.sh) and starts the dictionary on the sample store.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
exec "$BUILD/app/sorbek" "$@"
