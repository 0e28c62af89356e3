import { describe, expect, it } from 'vitest';
import { formatClock, formatClockRange } from '../src/format/clock';
import { PROJECT_PALETTE, REPO_PALETTE, colorHash, paletteIndex, projectColor, repoColor } from '../src/format/colors';
import { plainDecimal, roundHalfUp, toFixedExact } from '../src/format/decimal';
import { activityColor, activityLabel, blockRepoLabel, isLocalRepo, repoLabel, repoShortName, toolDisplayName } from '../src/format/names';
import { formatCost, formatCount, formatDuration, formatHours, formatLeverage, formatNumber, formatPercent } from '../src/format/numbers';
import { isGenericLabel, isUuid, sessionFileName, shortHash, streamLabel, truncateId } from '../src/format/streams';

describe('decimal rounding', () => {
  it.each([
    // [x, digits, text]
    [1.25, 1, '1.3'], // exact tie goes up
    [0.125, 2, '0.13'],
    [1.005, 2, '1.00'], // the double lies just below 1.005
    [2.345, 1, '2.3'],
    [9.96, 1, '10.0'],
    [12.5, 0, '13'],
    [0.05, 1, '0.1'], // the double lies just above 0.05
    [0.15, 1, '0.1'], // ... and this one just below 0.15
    [999.95, 1, '1000.0'],
    [0, 2, '0.00'],
    [5e-324, 2, '0.00'],
    [1e21, 1, '1000000000000000000000.0'], // toFixed gives "1e+21"
    [123456789.125, 2, '123456789.13'],
    [-1.25, 1, '-1.2'], // a tie goes to the larger value, also below zero
    [-1.26, 1, '-1.3'],
    [-0.04, 1, '0.0'], // no "-0.0"
    [-0, 2, '0.00'],
  ])('toFixedExact(%s, %i) = %s', (x, digits, text) => {
    expect(toFixedExact(x, digits)).toBe(text);
  });

  it.each([
    [0, '0'],
    [-0, '0'],
    [123.456, '123.456'],
    [1e-7, '0.0000001'],
    [-1.25e-8, '-0.0000000125'],
    [1e21, '1000000000000000000000'],
    [1.5e22, '15000000000000000000000'],
    [-2.5e21, '-2500000000000000000000'],
  ])('plainDecimal(%s) = %s', (x, text) => {
    expect(plainDecimal(x)).toBe(text);
  });

  it.each([
    [59.5, 60],
    [59.49999999999999, 59],
    [0.5, 1],
    [-0.5, 0],
    [-2.5, -2],
  ])('roundHalfUp(%s) = %s', (x, n) => {
    expect(Object.is(roundHalfUp(x), n)).toBe(true);
  });
});

describe('durations', () => {
  it.each([
    [0.4, '<1m'],
    [-3, '<1m'],
    [Number.NaN, '<1m'],
    [Number.POSITIVE_INFINITY, '<1m'], // not "NaNh"
    [Number.NEGATIVE_INFINITY, '<1m'],
    [1, '1m'],
    [1.5, '2m'],
    [59.4, '59m'],
    [59.5, '60m'],
    [60, '1h'],
    [61, '1h 1m'],
    [90.49, '1h 30m'],
    [119.5, '2h'], // 59.5 remaining minutes carry into the hour
    [1439.6, '24h'],
    [120.4, '2h'],
    [600.5, '10h 1m'],
    [6e22, '1000000000000000000000h'], // not "1e+21h"
  ])('formatDuration(%s) = %s', (minutes, text) => {
    expect(formatDuration(minutes)).toBe(text);
  });

  it.each([
    [0, '0m'],
    [Number.NaN, '0m'],
    [Number.POSITIVE_INFINITY, '0m'],
    [0.99 / 60, '0m'],
    [1 / 60, '1m'],
    [0.5, '30m'],
    [1, '1h'],
    [1.5, '1h 30m'],
    [119.6 / 60, '2h'],
    [2.0083, '2h'],
    [25.25, '25h 15m'],
    [1e21, '1000000000000000000000h'],
  ])('formatHours(%s) = %s', (hours, text) => {
    expect(formatHours(hours)).toBe(text);
  });
});

describe('counts, costs and ratios', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [1000, '1.0k'],
    [1250, '1.3k'],
    [999949, '999.9k'],
    [999950, '1000.0k'],
    [1000000, '1.0M'],
    [1250000, '1.3M'],
    [2500000000, '2500.0M'],
    [Number.NaN, '0'],
    [Number.POSITIVE_INFINITY, '0'], // not "InfinityM"
    [0.5, '0.5'],
    [1e-7, '0.0000001'], // plain decimal, no exponent
    [1.5e-10, '0.00000000015'],
    [-0, '0'],
  ])('formatCount(%s) = %s', (n, text) => {
    expect(formatCount(n)).toBe(text);
  });

  it.each([
    [0, '0'],
    [1212, '1212'],
    [123456, '123456'], // beside a sign or a noun a count is not shortened
    [1e21, '1000000000000000000000'],
    [2e21, '2000000000000000000000'],
    [1e-7, '0.0000001'],
    [-3, '-3'],
    [Number.NaN, '0'],
    [Number.POSITIVE_INFINITY, '0'],
    [Number.NEGATIVE_INFINITY, '0'],
  ])('formatNumber(%s) = %s', (n, text) => {
    expect(formatNumber(n)).toBe(text);
  });

  it.each([
    [0.75, '75%'],
    [0.005, '1%'],
    [1 / 3, '33%'],
    [1, '100%'],
    [0, '0%'],
    [Number.NaN, '0%'], // Infinity / Infinity
  ])('formatPercent(%s) = %s', (share, text) => {
    expect(formatPercent(share)).toBe(text);
  });

  it.each([
    [undefined, false, '$0.00'],
    [null, null, '$0.00'],
    [0.125, true, '~$0.13'],
    [1.005, false, '$1.00'],
    [12.3, false, '$12.30'],
    [1234.5, true, '~$1234.50'],
    [Number.NaN, false, '$0.00'],
    [Number.POSITIVE_INFINITY, true, '~$0.00'],
  ])('formatCost(%s, %s) = %s', (amount, unpriced, text) => {
    expect(formatCost(amount, unpriced)).toBe(text);
  });

  it.each([
    [null, '—'],
    [undefined, '—'],
    [9.96, '10.0x'],
    [12.5, '13x'],
    [10, '10x'],
    [2.345, '2.3x'],
    [0, '0.0x'],
    [Number.NaN, '—'],
    [Number.POSITIVE_INFINITY, '—'],
  ])('formatLeverage(%s) = %s', (ratio, text) => {
    expect(formatLeverage(ratio)).toBe(text);
  });
});

describe('clock times (local, America/New_York in tests)', () => {
  it.each([
    ['2024-03-05T05:05:00Z', '12:05 AM'], // 00:05 local
    ['2024-03-05T17:00:00Z', '12:00 PM'],
    ['2024-03-05T18:07:00Z', '1:07 PM'],
    ['2024-03-05T16:59:00Z', '11:59 AM'],
    ['2024-03-06T04:59:59.999999999+00:00', '11:59 PM'],
    ['2024-07-05T09:30:00+05:30', '12:00 AM'], // summer time, offset given
    ['junk', '—'],
    ['', '—'],
    ['Tue, 05 Mar 2024 17:00:00 GMT', '—'], // only RFC 3339 is read
    [Number.NaN, '—'],
    [new Date(Number.NaN), '—'],
  ])('formatClock(%s) = %s', (text, clock) => {
    expect(formatClock(text)).toBe(clock);
  });

  it('formats a range and accepts milliseconds', () => {
    const start = Date.parse('2024-03-05T14:00:00Z');
    expect(formatClockRange(start, '2024-03-05T15:30:00Z')).toBe('9:00 AM - 10:30 AM');
  });
});

describe('names', () => {
  it.each([
    ['claude-code', 'Claude Code'],
    ['codex-cli', 'Codex CLI'],
    ['gemini-cli', 'Gemini CLI'],
    ['aider', 'Aider'],
    ['claude-squad', 'Claude Squad'],
    ['conductor', 'Conductor'],
    ['my-tool', 'my-tool'],
    ['constructor', 'constructor'], // not an inherited property
    ['', ''],
    [null, ''],
  ])('toolDisplayName(%s) = %s', (id, name) => {
    expect(toolDisplayName(id)).toBe(name);
  });

  it.each([
    ['coding', 'Coding', 'coding'],
    ['building', 'Coding', 'coding'],
    ['refactoring', 'Refactoring', 'refactoring'],
    ['debugging', 'Debugging', 'debugging'],
    ['planning', 'Planning', 'planning'],
    ['reading', 'Reading', 'reading'],
    ['executing', 'Commands', 'executing'],
    ['reviewing', 'Reviewing', 'reviewing'],
    ['unknown', 'Unclassified', 'unknown'],
    ['dreaming', 'dreaming', 'unknown'],
    ['toString', 'toString', 'unknown'],
  ])('activity %s: label %s, colour of %s', (type, label, colorOf) => {
    expect(activityLabel(type)).toBe(label);
    expect(activityColor(type)).toBe(`var(--activity-${colorOf})`);
  });

  it.each([
    [null, 'Unknown'],
    ['', 'Unknown'],
    ['local/cursor', 'cursor'],
    ['github.com/acme/api', 'api'],
    ['acme/', 'acme/'],
    ['plain', 'plain'],
  ])('repoShortName(%s) = %s', (name, short) => {
    expect(repoShortName(name)).toBe(short);
  });

  it.each([
    ['local/cursor', 'abcdef0123456789', 'cursor · abcdef01'],
    ['local/cursor', 'abc', 'cursor · abc'],
    ['local/cursor', '', 'cursor'],
    ['local/cursor', null, 'cursor'],
    ['Local/cursor', 'abcdef0123', 'cursor'], // the prefix is case-sensitive
    ['acme/api', 'abcdef0123', 'api'],
    [null, 'abcdef0123', 'Unknown'],
  ])('repoLabel(%s, %s) = %s', (name, fingerprint, label) => {
    expect(repoLabel(name, fingerprint)).toBe(label);
    expect(blockRepoLabel({ canonical_repo_name: name, workspace_fingerprint: fingerprint })).toBe(label);
  });

  it('isLocalRepo', () => {
    expect([isLocalRepo('local/x'), isLocalRepo('local'), isLocalRepo(null)]).toEqual([true, false, false]);
  });
});

describe('colours', () => {
  it.each([
    ['', 0],
    ['a', 97],
    ['local/cursor', -1387661702],
    ['local/terminal', 434060448],
    ['claude-code', -1539975492],
    ['repo\u{1F600}', -932752299], // two UTF-16 code units for the emoji
    ['Gyarg\uFF84', -2147483648],
  ])('colorHash(%j) = %i', (text, hash) => {
    expect(colorHash(text)).toBe(hash);
  });

  it('takes index 0 for a hash of -2^31', () => {
    expect(paletteIndex('Gyarg\uFF84')).toBe(0);
  });

  it.each([
    ['local/cursor', '#a5a06e'],
    ['local/terminal', '#b8956a'],
    ['a', REPO_PALETTE[1]],
    ['', '#6e6e73'],
    [null, '#6e6e73'],
  ])('repoColor(%s) = %s', (name, color) => {
    expect(repoColor(name)).toBe(color);
  });

  it.each([
    ['claude-code', '#ec4899'],
    ['a', PROJECT_PALETTE[1]],
    ['', '#8e8e93'],
    [undefined, '#8e8e93'],
  ])('projectColor(%s) = %s', (name, color) => {
    expect(projectColor(name)).toBe(color);
  });
});

describe('stream names', () => {
  it.each([
    ['claude-code', 'a435d6'],
    ['local/cursor', 'ad49f6'],
    ['a', '000061'],
    ['zz', '000f40'],
    ['', null],
    [null, null],
  ])('shortHash(%s) = %s', (id, hash) => {
    expect(shortHash(id)).toBe(hash);
  });

  it.each([
    ['abcdefgh', 8, 'abcdefgh'],
    ['abcdefghi', 8, 'abcdefgh'],
    ['abcdefghi', 6, 'abcdef'],
    ['', 8, null],
  ])('truncateId(%s, %i) = %s', (id, n, out) => {
    expect(truncateId(id, n)).toBe(out);
  });

  it.each([
    ['123e4567-e89b-12d3-a456-426614174000', true],
    ['123E4567-E89B-52D3-B456-426614174000', true],
    ['123e4567-e89b-02d3-a456-426614174000', false], // version 0
    ['123e4567-e89b-62d3-a456-426614174000', false], // version 6
    ['123e4567-e89b-12d3-c456-426614174000', false], // variant c
    ['123e4567-e89b-12d3-a456-42661417400', false],
    [' 123e4567-e89b-12d3-a456-426614174000', false],
    ['', false],
  ])('isUuid(%s) = %s', (text, yes) => {
    expect(isUuid(text)).toBe(yes);
  });

  it.each([
    ['session', true],
    ['  Session ', true],
    ['Codex session', true],
    ['codex   rollout', true],
    ['Claude Code tool', true],
    ['cursor', true],
    ['cursor cursor', true],
    ['cursor path', true],
    ['codexsession', false],
    ['cursor cursor path', false], // the tool's name is removed once
    ['fix the login bug', false],
    ['', false],
  ])('isGenericLabel(%j) = %s', (text, yes) => {
    expect(isGenericLabel(text)).toBe(yes);
  });

  it.each([
    [null, null],
    ['', null],
    ['Codex session', null],
    ['rollout-2025-01-31T10-00-00-0194bc8e', 'rollout'],
    ['my-chat-2025-01-31T10-00-00', 'my-chat'],
    ['ab-2025-01-31T10', 'ab-2025-01-31T10'], // two characters are too short for rule 2
    ['a-b-2025-01-31T10-00-00-extra-long', 'a-b'],
    ['x1-2025-01-31t10-2025-02-01T11', 'x1-2025-01-31t10'], // the longest dated prefix
    ['123e4567-e89b-12d3-a456-426614174000', '123e4567'],
    ['short-id', 'short-id'],
    ['exactly-18-chars-x', 'exactly-18-chars-x'],
    ['abc-0123456789abcdefghij', 'abc'],
    ['ab-0123456789abcdefghij', 'ab-012345678…'],
    ['abcdefghijklmnopqrstuvwxyz', 'abcdefghijklmnopqrstuvwxyz'], // no "-": the whole id is the part before it
  ])('sessionFileName(%s) = %s', (id, name) => {
    expect(sessionFileName(id)).toBe(name);
  });

  it.each([
    [{ tool: 'claude-code', agent_id: 'agent-123456789', label: 'Fix bug' }, 'Claude Code agent-'],
    [{ tool: 'claude-code', agent_id: '', label: 'Fix bug' }, 'Claude Code Fix bug'],
    [{ tool: 'claude-code', label: 'Claude Code refactor' }, 'Claude Code refactor'],
    [{ tool: 'codex-cli', label: '  Add tests  ' }, 'Codex Add tests'],
    [{ tool: 'codex-cli', label: 'Codex session', stream_id: 'claude-code' }, 'Codex a435d6'],
    [{ tool: 'codex-cli', label: 'session', stream_id: '', run_id: 'a' }, 'Codex 000061'],
    [{ tool: 'gemini-cli', label: 'tool', session_file_id: 'rollout-2025-01-31T10-00-00' }, 'Gemini rollout'],
    [{ tool: 'aider', label: 'session', run_id: 'run-0123456789' }, 'Aider run-0123'],
    [{ tool: 'aider', label: 'session', stream_id: 'stream-0123' }, 'Aider stream'],
    [{ tool: 'aider', label: 'session' }, 'Aider'],
    [{ tool: null, label: 'session', run_id: 'r1' }, ' r1'],
    [{ tool: null, label: 'Refactor' }, 'Refactor'],
    [{ tool: 'new-tool', label: 'unknown', session_file_id: 'Codex session' }, 'new-tool'],
  ])('streamLabel(%j) = %j', (stream, label) => {
    expect(streamLabel(stream)).toBe(label);
  });
});
