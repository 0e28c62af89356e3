#!/usr/bin/env node
// The page application's npm install and build, as set-up sees them
// (scripts/lib.sh).
//
//   node scripts/web_state.cjs node-version WEB_DIR [VERSION]
//       Exit 0 when VERSION (default: this Node.js) is in the range of
//       WEB_DIR/package.json "engines"."node"; else exit 1 with a message
//       that names both.
//   node scripts/web_state.cjs installed WEB_DIR
//       Exit 0 when WEB_DIR/node_modules holds the install of the lock file;
//       else exit 1 and print why, one reason a line: `npm ci` is due.
//   node scripts/web_state.cjs record-install WEB_DIR
//       Records what the install was made from, after `npm ci` succeeded.
//   node scripts/web_state.cjs built WEB_DIR
//       Exit 0 when WEB_DIR/dist is the build of the sources as they are now
//       (nothing under WEB_DIR, the environment's FERROWATCH_* and NODE_ENV
//       or the install changed since the last recorded build); else exit 1.
//   node scripts/web_state.cjs record-build WEB_DIR
//       Records the sources and the output of a page build that succeeded.
//
// Runs before the version check has passed, so it keeps to what old Node.js
// releases parse: CommonJS, no optional chaining.
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const INSTALL_STAMP = '.ferrowatch-installed';
// The record of the last page build sits beside the sources, outside
// node_modules (\`npm ci\` removes that whole, and a repaired install is no
// reason to build again) and outside dist (which the C++ build embeds).
const BUILD_STAMP = '.ferrowatch-built';
// The files whose change calls for a new install; npm rewrites the last one
// (its record of the tree) whenever it changes node_modules.
const STAMPED_FILES = ['package.json', 'package-lock.json', 'node_modules/.package-lock.json'];
const MAX_REASONS = 8;

function readJson(file) {
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

function parseVersion(text) {
  const match = /^v?(\d+)(?:\.(\d+))?(?:\.(\d+))?/.exec(text.trim());
  if (!match) return null;
  return [match[1], match[2], match[3]].map((part) => (part === undefined ? 0 : Number(part)));
}

function compare(a, b) {
  for (let i = 0; i < 3; i++) {
    if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// One comparator of a range: ^1.2.3, ~1.2.3, >=, >, <=, <, = or a bare version.
function comparatorHolds(comparator, version) {
  const match = /^(\^|~|>=|<=|>|<|=)?\s*(v?\d+(?:\.\d+){0,2})$/.exec(comparator);
  if (!match) throw new Error(`cannot read the version range part "${comparator}"`);
  const operator = match[1] || '=';
  const base = parseVersion(match[2]);
  const order = compare(version, base);
  switch (operator) {
    case '^': {
      const next = base[0] > 0 ? [base[0] + 1, 0, 0] : [0, base[1] + 1, 0];
      return order >= 0 && compare(version, next) < 0;
    }
    case '~':
      return order >= 0 && compare(version, [base[0], base[1] + 1, 0]) < 0;
    case '>=':
      return order >= 0;
    case '<=':
      return order <= 0;
    case '>':
      return order > 0;
    case '<':
      return order < 0;
    default:
      return order === 0;
  }
}

/** Whether `version` ("20.19.0", "v18.20.4") is in `range` ("^20.19.0 || >=22.12.0"). */
function satisfies(version, range) {
  const parsed = parseVersion(version);
  if (!parsed) throw new Error(`cannot read the version "${version}"`);
  return range.split('||').some((alternative) => {
    const comparators = alternative
      .trim()
      .replace(/(\^|~|>=|<=|>|<|=)\s+/g, '$1')
      .split(/\s+/)
      .filter((part) => part !== '');
    return comparators.every((comparator) => comparatorHolds(comparator, parsed));
  });
}

/** The message when `version` does not meet the pages' Node.js range; null when it does. */
function nodeVersionProblem(webDir, version) {
  const engines = readJson(path.join(webDir, 'package.json')).engines;
  const range = engines && engines.node;
  if (!range || satisfies(version, range)) return null;
  return (
    `The pages need Node.js ${range} ("engines" in ${path.join(webDir, 'package.json')}); ` +
    `this machine has ${version.replace(/^v/, '')}. Install a Node.js in that range and run again.`
  );
}

function sha256(file) {
  return crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
}

/** What the install in WEB_DIR/node_modules is made from, as one object. */
function installState(webDir) {
  const state = {};
  for (const file of STAMPED_FILES) {
    const full = path.join(webDir, file);
    state[file] = fs.existsSync(full) ? sha256(full) : 'none';
  }
  state.node = process.version;
  return state;
}

function recordInstall(webDir) {
  fs.writeFileSync(path.join(webDir, 'node_modules', INSTALL_STAMP), JSON.stringify(installState(webDir), null, 2) + '\n');
}

function stampReasons(webDir) {
  let recorded;
  try {
    recorded = readJson(path.join(webDir, 'node_modules', INSTALL_STAMP));
  } catch (err) {
    return ['no record of a finished install'];
  }
  const current = installState(webDir);
  return Object.keys(current)
    .filter((key) => recorded[key] !== current[key])
    .map((key) => (key === 'node' ? `Node.js changed since the last install (${recorded.node} then)` : `${key} changed since the last install`));
}

// "node_modules/vite", "node_modules/@types/node": the packages at the top
// of the tree, whose programs npm links into node_modules/.bin.
const TOP_LEVEL = /^node_modules\/(@[^/]+\/)?[^/]+$/;

function treeReasons(webDir) {
  const lock = readJson(path.join(webDir, 'package-lock.json'));
  let recordedTree = {};
  try {
    recordedTree = readJson(path.join(webDir, 'node_modules', '.package-lock.json')).packages || {};
  } catch (err) {
    // Without npm's record, optional packages count as skipped.
  }
  const reasons = [];
  const packages = lock.packages || {};
  for (const key of Object.keys(packages).filter((k) => TOP_LEVEL.test(k)).sort()) {
    const entry = packages[key];
    const name = key.slice('node_modules/'.length);
    const folder = path.join(webDir, key);
    let installed = null;
    try {
      installed = readJson(path.join(folder, 'package.json'));
    } catch (err) {
      // Not there, or not readable: either way npm ci puts it back.
    }
    if (!installed) {
      // npm skips an optional package built for another system (or whose
      // install failed) and leaves it out of its record of the tree; one it
      // recorded must be there.
      if (!entry.optional || key in recordedTree) reasons.push(`${name}: not installed`);
      continue;
    }
    if (!entry.link && entry.version && installed.version !== entry.version) {
      reasons.push(`${name}: ${installed.version} installed, ${entry.version} locked`);
    }
    for (const program of Object.keys(entry.bin || {})) {
      // existsSync follows the link, so a link to nothing counts as missing.
      if (!fs.existsSync(path.join(webDir, 'node_modules', '.bin', program))) {
        reasons.push(`node_modules/.bin/${program} (of ${name}) is missing`);
      }
    }
  }
  return reasons;
}

/** Why WEB_DIR/node_modules is not the install of the lock file; empty when it is. */
function installReasons(webDir) {
  if (!fs.existsSync(path.join(webDir, 'node_modules'))) return ['node_modules is missing'];
  return stampReasons(webDir).concat(treeReasons(webDir));
}

// What in WEB_DIR is no input of the page build: the install (it counts
// through its record), the build's output and its record, and the browser
// tests' screenshots.
const NOT_SOURCES = ['node_modules', 'dist', BUILD_STAMP, 'test-output'];

function hashTree(hash, dir, prefix, skip) {
  let names;
  try {
    names = fs.readdirSync(dir).sort();
  } catch (err) {
    hash.update(`${prefix}: none\n`);
    return;
  }
  for (const name of names) {
    if (skip.indexOf(name) >= 0) continue;
    const full = path.join(dir, name);
    let stat;
    try {
      stat = fs.statSync(full);
    } catch (err) {
      hash.update(`${prefix}${name}: unreadable\n`); // a link to nothing, say
      continue;
    }
    if (stat.isDirectory()) hashTree(hash, full, `${prefix}${name}/`, []);
    else if (stat.isFile()) hash.update(`${prefix}${name} ${sha256(full)}\n`);
  }
}

/** One digest of what a page build read and what it wrote. */
function buildState(webDir) {
  const hash = crypto.createHash('sha256');
  hashTree(hash, webDir, '', NOT_SOURCES);
  hashTree(hash, path.join(webDir, 'dist'), 'dist/', []);
  for (const name of Object.keys(process.env).sort()) {
    if (name.indexOf('FERROWATCH_') === 0 || name === 'NODE_ENV') hash.update(`${name}=${process.env[name]}\n`);
  }
  const install = path.join(webDir, 'node_modules', INSTALL_STAMP);
  hash.update(fs.existsSync(install) ? sha256(install) : 'no install');
  return hash.digest('hex');
}

function isBuilt(webDir) {
  const stamp = path.join(webDir, BUILD_STAMP);
  return fs.existsSync(stamp) && fs.readFileSync(stamp, 'utf8').trim() === buildState(webDir);
}

function main(argv) {
  const [command, webDir, version] = argv;
  if (command === 'node-version' && webDir) {
    const problem = nodeVersionProblem(webDir, version || process.version);
    if (problem) console.error(problem);
    return problem ? 1 : 0;
  }
  if (command === 'installed' && webDir) {
    const reasons = installReasons(webDir);
    for (const reason of reasons.slice(0, MAX_REASONS)) console.log(reason);
    if (reasons.length > MAX_REASONS) console.log(`and ${reasons.length - MAX_REASONS} more`);
    return reasons.length ? 1 : 0;
  }
  if (command === 'record-install' && webDir) {
    recordInstall(webDir);
    return 0;
  }
  if (command === 'built' && webDir) return isBuilt(webDir) ? 0 : 1;
  if (command === 'record-build' && webDir) {
    fs.writeFileSync(path.join(webDir, BUILD_STAMP), buildState(webDir) + '\n');
    return 0;
  }
  console.error('usage: web_state.cjs node-version|installed|record-install|built|record-build WEB_DIR [VERSION]');
  return 2;
}

try {
  process.exitCode = main(process.argv.slice(2));
} catch (err) {
  console.error(`web_state.cjs: ${err.message}`);
  process.exitCode = 2;
}
