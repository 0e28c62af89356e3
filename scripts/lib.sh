# Shared set-up for scripts/run and scripts/test. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

# Reads package names from the given lists (one per line, # comments).
package_names() {
  sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$@" | tr -s '[:space:]' '\n'
}

# Installs the given Debian packages (as root or through sudo), refreshing
# the package index first.
apt_install() {
  echo "Installing Debian packages: $*"
  local sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "$@"
}

# Installs whatever packages from the lists are missing. One dpkg-query
# answers for all of them: it prints the ones it knows (installed when the
# second letter of the status is "i" and the third, the error flag, is blank)
# and names the others on standard error.
ensure_packages() {
  local wanted installed missing
  wanted="$(package_names "$@" | LC_ALL=C sort -u)"
  installed="$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' $wanted 2>/dev/null |
    sed -n 's/^.i  //p' | LC_ALL=C sort -u)" || true
  mapfile -t missing < <(LC_ALL=C comm -23 <(echo "$wanted") <(echo "$installed"))
  ((${#missing[@]} == 0)) || apt_install "${missing[@]}"
}

# npm checks the registry for a newer npm on every call and prints a notice
# when it finds one; nothing here acts on it.
export npm_config_update_notifier=false

# Node.js and npm for the pages, from Debian's packages when either command is
# missing. Set-up stops when this Node.js is outside the range the pages'
# build tools need (web/package.json "engines"), naming both.
ensure_node() {
  local missing=()
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
  ((${#missing[@]} == 0)) || apt_install "${missing[@]}"
  node scripts/web_state.cjs node-version web
}

# Installs the page application's npm packages exactly as locked, unless
# web/node_modules already holds that install: the files it was made from
# are unchanged since the last `npm ci` that finished, and every package the
# lock file puts at the top of the tree is there at its locked version with
# its programs in node_modules/.bin (scripts/web_state.cjs). `npm ci`
# removes node_modules, the record of the last install with it, before it
# installs, so an install that failed is retried next time.
ensure_web_packages() {
  [[ -f web/package.json ]] || return 0
  ensure_node
  local reasons
  reasons="$(node scripts/web_state.cjs installed web)" && return 0
  echo "Installing the page packages (npm ci):"
  sed 's/^/  /' <<<"$reasons"
  (cd web && npm ci --no-audit --no-fund --loglevel=warn)
  node scripts/web_state.cjs record-install web
  # What npm ci leaves unfinished would start it again on every run.
  if ! reasons="$(node scripts/web_state.cjs installed web)"; then
    echo "The page packages are not whole after npm ci:" >&2
    sed 's/^/  /' <<<"$reasons" >&2
    return 1
  fi
}

# Test counts of every suite run so far, for the closing summary line.
TESTS_PASSED=0
TESTS_FAILED=0

add_test_counts() {
  TESTS_PASSED=$((TESTS_PASSED + $1))
  TESTS_FAILED=$((TESTS_FAILED + $2))
}

# Adds a runner's counts (passed, failed) and its exit status. A run that
# failed counts at least one failure even when no test did: the runner's own
# errors (an error thrown outside any test, a suite that could not load, a
# runner that stopped) fail the run without failing a test.
add_run_counts() {
  local passed="$1" failed="$2" status="$3"
  if ((status != 0 && failed == 0)); then failed=1; fi
  add_test_counts "$passed" "$failed"
}

# Runs the C++ suites of a preset and adds their counts.
run_ctest() {
  local preset="$1" log status=0 counts
  log="$(mktemp)"
  ctest --preset "$preset" --parallel "$(nproc)" | tee "$log" || status=1
  # "100% tests passed, 0 tests failed out of 42"
  counts="$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 \2/p' "$log" | tail -n 1)"
  rm -f "$log"
  set -- ${counts:-0 0}
  add_run_counts $(($2 - $1)) "$1" "$status"
  return $status
}

# Adds the counts of a Vitest JSON report and the runner's exit status. The
# report counts tests only: an unhandled error (a timer that fires after its
# test's environment is gone) leaves it saying "success" while the run
# fails. A missing report counts as one failure.
add_vitest_counts() {
  local report="$1" status="$2" counts
  counts="$(node -e 'const r = require(process.argv[1]);
    console.log(Number(r.numPassedTests) || 0, Number(r.numFailedTests) || 0, r.success === true ? 0 : 1)' \
    "$report" 2>/dev/null)" || counts="0 0 1"
  set -- $counts
  add_run_counts "$1" "$2" $((status || $3))
}

# Builds the pages into web/dist. The C++ build embeds that folder, so this
# runs before it. A build writes every file anew, and the C++ build then
# compresses them again, so it is left out when web/dist is the build of the
# sources as they are (scripts/web_state.cjs).
build_web() {
  [[ -f web/package.json ]] || return 0
  if node scripts/web_state.cjs built web; then
    echo "web/dist is up to date"
    return 0
  fi
  (cd web && npm run --silent build)
  node scripts/web_state.cjs record-build web
}

# Runs the pages' unit tests and their browser tests in Debian's Chromium
# against the built web/dist.
run_web_tests() {
  [[ -f web/package.json ]] || return 0
  local report unit=0 browser=0
  report="$(mktemp -d)"
  (cd web && npx vitest run --reporter=default --reporter=json --outputFile.json="$report/unit.json") || unit=$?
  add_vitest_counts "$report/unit.json" "$unit"
  (cd web && npx vitest run --config vitest.e2e.config.ts --reporter=default --reporter=json \
    --outputFile.json="$report/browser.json") || browser=$?
  add_vitest_counts "$report/browser.json" "$browser"
  rm -rf "$report"
  ((unit == 0 && browser == 0))
}

# Prints the closing summary line and exits: with status 1 when a run failed
# (the argument is not 0) or a failure was counted, so that the line and the
# status agree.
finish_tests() {
  echo "summary: $TESTS_PASSED passed, $TESTS_FAILED failed"
  ((${1:-0} == 0 && TESTS_FAILED == 0)) || exit 1
  exit 0
}

build_preset() {
  local preset="$1"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$(nproc)"
}
