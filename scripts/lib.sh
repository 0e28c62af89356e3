# Shared set-up for scripts/run and scripts/test. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

# Reads package names from the given lists (one per line, # comments).
package_names() {
  sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$@" | tr -s '[:space:]' '\n'
}

# Installs whatever packages from the lists are missing; refreshes the
# package index first, and only when something is missing.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in $(package_names "$@"); do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed'; then
      missing+=("$pkg")
    fi
  done
  if ((${#missing[@]})); then
    echo "Installing Debian packages: ${missing[*]}"
    local sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# npm checks the registry for a newer npm on every call and prints a notice
# when it finds one; nothing here acts on it.
export npm_config_update_notifier=false

# What web/node_modules was installed from: the manifest and the lock file,
# the tree npm recorded (node_modules/.package-lock.json, which every npm
# command that changes the tree rewrites) and the Node version that ran the
# packages' install scripts.
web_packages_state() {
  local file
  for file in web/package.json web/package-lock.json web/node_modules/.package-lock.json; do
    if [[ -f "$file" ]]; then sha256sum "$file"; else echo "none $file"; fi
  done
  node --version
}

# Installs the page application's npm packages exactly as locked, unless
# web/node_modules already holds that install. The stamp is written only
# after `npm ci` succeeds, and `npm ci` removes node_modules (the stamp with
# it) before it installs, so an install that failed is retried next time.
ensure_web_packages() {
  [[ -f web/package.json ]] || return 0
  local stamp=web/node_modules/.ferrowatch-installed
  if [[ -f "$stamp" && "$(web_packages_state)" == "$(cat "$stamp")" ]]; then
    return 0
  fi
  echo "Installing the page packages (npm ci)"
  (cd web && npm ci --no-audit --no-fund --loglevel=warn)
  web_packages_state >"$stamp"
}

# Test counts of every suite run so far, for the closing summary line.
TESTS_PASSED=0
TESTS_FAILED=0

add_test_counts() {
  TESTS_PASSED=$((TESTS_PASSED + $1))
  TESTS_FAILED=$((TESTS_FAILED + $2))
}

# Runs the C++ suites of a preset and adds their counts.
run_ctest() {
  local preset="$1" log status=0 counts
  log="$(mktemp)"
  ctest --preset "$preset" --parallel "$(nproc)" | tee "$log" || status=1
  # "100% tests passed, 0 tests failed out of 42"
  counts="$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 \2/p' "$log" | tail -n 1)"
  rm -f "$log"
  if [[ -n "$counts" ]]; then
    set -- $counts
    add_test_counts $(($2 - $1)) "$1"
  elif ((status)); then
    add_test_counts 0 1
  fi
  return $status
}

# Adds the counts of a Vitest JSON report; a missing report counts as one failure.
add_vitest_counts() {
  local counts
  if counts="$(node -e 'const r = require(process.argv[1]); console.log(r.numPassedTests, r.numFailedTests)' "$1" 2>/dev/null)"; then
    add_test_counts $counts
  else
    add_test_counts 0 1
  fi
}

# Builds the pages into web/dist. The C++ build embeds that folder, so this
# runs before it.
build_web() {
  [[ -f web/package.json ]] || return 0
  (cd web && npm run --silent build)
}

# Runs the pages' unit tests and their browser tests in Debian's Chromium
# against the built web/dist.
run_web_tests() {
  [[ -f web/package.json ]] || return 0
  local report status=0
  report="$(mktemp -d)"
  (cd web && npx vitest run --reporter=default --reporter=json --outputFile.json="$report/unit.json") || status=1
  add_vitest_counts "$report/unit.json"
  (cd web && npx vitest run --config vitest.e2e.config.ts --reporter=default --reporter=json \
    --outputFile.json="$report/browser.json") || status=1
  add_vitest_counts "$report/browser.json"
  rm -rf "$report"
  return $status
}

print_test_summary() {
  echo "summary: $TESTS_PASSED passed, $TESTS_FAILED failed"
}

build_preset() {
  local preset="$1"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$(nproc)"
}
