#!/usr/bin/env bash
# Scores the face detectors (default, classic, OpenCV's Haar cascade) on the
# fixed evaluation set; pass --tune to score the tuning set instead, --write DIR
# to get every picture with its boxes drawn. Needs scripts/install-deps.sh --dev.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target faceeval
exec "$build/bin/faceeval" "$@"
