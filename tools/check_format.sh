#!/usr/bin/env bash
# Fails, naming each place, where a C++ file of the tree is not laid out as
# .clang-format says; `clang-format -i FILE` lays it out so.
#   tools/check_format.sh
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
