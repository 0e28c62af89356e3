import { describe, expect, it } from 'vitest';
import { parseTime } from '../src/data/time';
import {
  attachLocalStreams,
  blockDevMinutes,
  countOf,
  dropNoiseBlocks,
  isNoiseBlock,
  isSynced,
  numberOf,
  sessionMinutesToday,
} from '../src/data/today';
import type { SessionsWithBlocksResponse } from '../src/data/types';
import { block, localStream, session, stream } from './fixtures';

const deepCopy = <T>(value: T): T => JSON.parse(JSON.stringify(value));

describe('parseTime', () => {
  it.each([
    ['2024-03-05T14:00:00Z', Date.UTC(2024, 2, 5, 14)],
    ['2024-03-05T14:00:00+00:00', Date.UTC(2024, 2, 5, 14)],
    ['2024-03-05T14:00:00.5+00:00', Date.UTC(2024, 2, 5, 14, 0, 0, 500)],
    ['2024-03-05T14:00:00.123456789+00:00', Date.UTC(2024, 2, 5, 14, 0, 0, 123)],
    ['2024-03-05T14:00:00.123456-02:30', Date.UTC(2024, 2, 5, 16, 30, 0, 123)],
    ['2024-03-05t14:00:00z', Date.UTC(2024, 2, 5, 14)], // RFC 3339 allows lower case
    ['2024-03-05T14:00:00-00:00', Date.UTC(2024, 2, 5, 14)],
    ['2024-02-29T00:00:00Z', Date.UTC(2024, 1, 29)],
    ['2000-02-29T00:00:00Z', Date.UTC(2000, 1, 29)],
    ['0000-01-01T00:00:00Z', -62167219200000],
    ['0050-06-15T00:00:00Z', -60575040000000], // not read as 1950
    // Leap seconds, at 23:59:60 UTC on the last day of a month only.
    ['2016-12-31T23:59:60Z', Date.UTC(2017, 0, 1)],
    ['2016-12-31T18:59:60.5-05:00', Date.UTC(2017, 0, 1, 0, 0, 0, 500)],
    ['2015-06-30T23:59:60Z', Date.UTC(2015, 6, 1)],
    ['2016-12-30T23:59:60Z', Number.NaN],
    ['2016-12-31T22:59:60Z', Number.NaN],
    ['2016-12-31T23:59:60+01:00', Number.NaN], // 22:59:60 UTC
    // Out of range.
    ['2024-02-31T14:00:00Z', Number.NaN],
    ['2023-02-29T00:00:00Z', Number.NaN],
    ['1900-02-29T00:00:00Z', Number.NaN],
    ['2024-00-05T14:00:00Z', Number.NaN],
    ['2024-13-05T14:00:00Z', Number.NaN],
    ['2024-03-00T14:00:00Z', Number.NaN],
    ['2024-04-31T14:00:00Z', Number.NaN],
    ['2024-03-05T24:00:00Z', Number.NaN],
    ['2024-03-05T14:60:00Z', Number.NaN],
    ['2024-03-05T14:00:61Z', Number.NaN],
    ['2024-03-05T14:00:00+24:00', Number.NaN],
    ['2024-03-05T14:00:00+01:60', Number.NaN],
    // Not RFC 3339 date-times, although Date.parse reads most of them.
    ['2024-03-05 14:00:00Z', Number.NaN],
    ['Tue, 05 Mar 2024 14:00:00 GMT', Number.NaN],
    ['Tue Mar 05 2024 09:00:00 GMT-0500 (Eastern Standard Time)', Number.NaN],
    ['2024-03-05', Number.NaN],
    ['2024-03-05T14:00Z', Number.NaN],
    ['2024-03-05T14:00:00', Number.NaN],
    ['2024-03-05T14:00:00.Z', Number.NaN],
    ['2024-03-05T14:00:00+0100', Number.NaN],
    ['2024-03-05T14:00:00+01', Number.NaN],
    ['+002024-03-05T14:00:00Z', Number.NaN],
    ['24-03-05T14:00:00Z', Number.NaN],
    [' 2024-03-05T14:00:00Z', Number.NaN],
    ['2024-03-05T14:00:00Z ', Number.NaN],
    ['yesterday', Number.NaN],
    ['', Number.NaN],
    [null, Number.NaN],
  ])('parseTime(%s)', (text, ms) => {
    expect(parseTime(text)).toBe(ms);
  });
});

describe('attachLocalStreams', () => {
  const summaries = [
    localStream({ stream_id: 'a', workspace_fingerprint: 'fp-1' }),
    localStream({ stream_id: 'b', workspace_fingerprint: 'fp-2' }),
    localStream({ stream_id: 'c', workspace_fingerprint: 'fp-1' }),
    localStream({ stream_id: 'empty', workspace_fingerprint: '' }),
  ];
  const ids = (r: SessionsWithBlocksResponse) =>
    r.sessions!.map((s) => s.work_blocks!.map((b) => (b.streams ?? []).map((x) => x.stream_id)));

  it('gives stream-less blocks of active sessions the summaries of their workspace, in list order', () => {
    const response: SessionsWithBlocksResponse = {
      generated_at: 'x',
      sessions: [
        session({
          work_blocks: [
            block({ id: 'match', workspace_fingerprint: 'fp-1' }),
            block({ id: 'other', workspace_fingerprint: 'fp-2', streams: [] }),
            block({ id: 'own', workspace_fingerprint: 'fp-1', streams: [stream({ stream_id: 'own' })] }),
            block({ id: 'none', workspace_fingerprint: 'fp-9' }),
            block({ id: 'no-fp', workspace_fingerprint: null }),
            block({ id: 'empty-fp', workspace_fingerprint: '' }),
          ],
        }),
        session({ is_active: false, work_blocks: [block({ workspace_fingerprint: 'fp-1' })] }),
        session({ is_active: null, work_blocks: [block({ workspace_fingerprint: 'fp-1' })] }),
      ],
    };
    const before = deepCopy(response);
    const out = attachLocalStreams(response, summaries);
    expect(ids(out)).toEqual([[['a', 'c'], ['b'], ['own'], [], [], []], [[]], [[]]]);
    expect(response).toEqual(before); // inputs untouched
    expect(out.generated_at).toBe('x');
  });

  it('changes nothing without summaries or without sessions', () => {
    const response = { generated_at: 'x', sessions: [session({ work_blocks: [block({ workspace_fingerprint: 'fp-1' })] })] };
    expect(attachLocalStreams(response, [])).toEqual(response);
    expect(attachLocalStreams({ generated_at: 'x', sessions: [] }, summaries)).toEqual({ generated_at: 'x', sessions: [] });
    expect(attachLocalStreams({ generated_at: 'x', sessions: null }, summaries)).toEqual({ generated_at: 'x', sessions: null });
  });
});

describe('isNoiseBlock', () => {
  const terminal = { canonical_repo_name: 'local/terminal' };
  it.each([
    ['an empty terminal block', block(terminal), true],
    ['capital letters in the name', block({ canonical_repo_name: 'Local/Terminal' }), true],
    ['an empty editor block', block({ canonical_repo_name: 'local/cursor' }), true],
    ['no lines, counted as 0', block({ ...terminal, lines_added: 0, lines_deleted: null, tokens_input: 0 }), true],
    ['one line added', block({ ...terminal, lines_added: 1 }), false],
    ['one line deleted', block({ ...terminal, lines_deleted: 1 }), false],
    ['one input token', block({ ...terminal, tokens_input: 1 }), false],
    ['one output token', block({ ...terminal, tokens_output: 1 }), false],
    ['tokens summing to 0', block({ ...terminal, tokens_input: 5, tokens_output: -5 }), true],
    ['files changed play no part', block({ ...terminal, files_changed: 4, auto_minutes: 90 }), true],
    ['a claude-code stream', block({ ...terminal, streams: [stream({ tool: 'claude-code' })] }), false],
    ['desktop streams in any case', block({ ...terminal, streams: [stream({ tool: 'Desktop' }), stream({ tool: 'DESKTOP' })] }), true],
    ['a desktop and a claude-code stream', block({ ...terminal, streams: [stream({ tool: 'desktop' }), stream({ tool: 'claude-code' })] }), false],
    ['another repository', block({ canonical_repo_name: 'local/vim' }), false],
    ['no repository', block({ canonical_repo_name: null }), false],
  ])('%s', (_, b, noise) => {
    expect(isNoiseBlock(b)).toBe(noise);
  });
});

describe('dropNoiseBlocks', () => {
  const noise = (id: string) => block({ id, canonical_repo_name: 'local/terminal' });
  const real = (id: string) => block({ id, canonical_repo_name: 'acme/api' });
  const blockIds = (r: SessionsWithBlocksResponse) => r.sessions!.map((s) => s.work_blocks!.map((b) => b.id));

  it('keeps only real blocks, unless a session has nothing else', () => {
    const response: SessionsWithBlocksResponse = {
      generated_at: 'g',
      tracked_minutes_today: 12,
      sessions: [
        session({ work_blocks: [noise('n1'), real('r1'), noise('n2')] }),
        session({ work_blocks: [noise('n3'), noise('n4')] }),
        session({ work_blocks: [] }),
      ],
    };
    const before = deepCopy(response);
    const out = dropNoiseBlocks(response);
    expect(blockIds(out)).toEqual([['r1'], ['n3', 'n4'], []]);
    expect(out.tracked_minutes_today).toBe(12);
    expect(response).toEqual(before);
  });

  it('reads absent sessions as none', () => {
    expect(dropNoiseBlocks({ generated_at: 'g' }).sessions).toEqual([]);
  });

  it('runs after the attachment: a block given an agent stream is real', () => {
    const response = {
      generated_at: 'g',
      sessions: [session({ work_blocks: [block({ id: 't', canonical_repo_name: 'local/terminal', workspace_fingerprint: 'fp-1' }), real('r')] })],
    };
    const out = dropNoiseBlocks(attachLocalStreams(response, [localStream({ tool: 'claude-code' })]));
    expect(blockIds(out)).toEqual([['t', 'r']]);
  });
});

describe('isSynced', () => {
  const now = Date.UTC(2024, 2, 5, 15);
  const at = (ms: number) => ({ generated_at: new Date(ms).toISOString() });
  it.each([
    ['299999 ms old', at(now - 299999), true],
    ['exactly 300000 ms old', at(now - 300000), false],
    ['in the future', at(now + 3600000), true],
    ['nine fraction digits', { generated_at: '2024-03-05T14:59:00.123456789+00:00' }, true],
    ['with an offset', { generated_at: '2024-03-05T10:59:00-04:00' }, true],
    ['lower-case t and z', { generated_at: '2024-03-05t14:59:00z' }, true],
    ['not a date-time', { generated_at: 'soon' }, false],
    // Fresh instants in forms that Date.parse reads but RFC 3339 does not have.
    ['an RFC 1123 text', { generated_at: new Date(now - 60000).toUTCString() }, false],
    ['a Date.prototype.toString() text', { generated_at: new Date(now - 60000).toString() }, false],
    ['a blank for the T', { generated_at: '2024-03-05 14:59:00Z' }, false],
    ['no offset', { generated_at: '2024-03-05T14:59:00' }, false],
    ['empty', { generated_at: '' }, false],
    ['none', null, false],
  ])('%s', (_, today, synced) => {
    expect(isSynced(today, now)).toBe(synced);
  });
});

describe('sessionMinutesToday (local midnight, America/New_York)', () => {
  // 00:30 local time on 5 March 2024 is 05:30 UTC.
  const now = Date.parse('2024-03-05T05:30:00Z');
  it.each([
    ['started yesterday 23:00, still open', '2024-03-05T04:00:00Z', null, 30],
    ['ended before midnight', '2024-03-05T03:00:00Z', '2024-03-05T04:59:00Z', 0],
    ['ended after midnight', '2024-03-05T04:00:00Z', '2024-03-05T05:15:00Z', 15],
    ['ended later than now', '2024-03-05T05:10:00Z', '2024-03-05T07:00:00Z', 20],
    ['started later than now', '2024-03-05T05:40:00Z', null, 0],
    ['fractional minutes', '2024-03-05T05:29:30Z', null, 0.5],
    ['a start that is no date-time', 'later', null, 0],
  ])('%s', (_, started, ended, minutes) => {
    expect(sessionMinutesToday(started, ended, now)).toBe(minutes);
  });

  it('takes midnight from the local day, across a change of summer time', () => {
    // 10 March 2024: clocks go forward at 02:00; local midnight is 05:00 UTC.
    const noon = Date.parse('2024-03-10T16:00:00Z');
    expect(sessionMinutesToday('2024-03-10T00:00:00Z', null, noon)).toBe(11 * 60);
  });
});

describe('blockDevMinutes', () => {
  it.each([
    [block({ auto_minutes: 12.5, effective_minutes: 30 }), 12.5],
    [block({ auto_minutes: 0, effective_minutes: 30 }), 0],
    [block({ auto_minutes: null, effective_minutes: 30 }), 30],
    [block({ auto_minutes: undefined, effective_minutes: undefined }), 0],
    // Minutes that are no finite number count as absent.
    [block({ auto_minutes: '12' as unknown as number, effective_minutes: 30 }), 30],
    [block({ auto_minutes: Infinity, effective_minutes: 30 }), 30],
  ])('%#', (b, minutes) => {
    expect(blockDevMinutes(b)).toBe(minutes);
  });
});

describe('reading numbers', () => {
  it.each<[unknown, number | null]>([
    [12, 12],
    [0, 0],
    [-3, -3],
    [1e-7, 1e-7],
    [1e21, 1e21],
    ['12', null], // a number written as a text is no number
    ['', null],
    [Infinity, null], // 1e309 in the JSON text
    [Number.NaN, null],
    [null, null],
    [undefined, null],
    [true, null],
    [[3], null],
  ])('numberOf(%j) is %s, countOf counts it as %s or 0', (value, number) => {
    expect(numberOf(value)).toBe(number);
    expect(countOf(value)).toBe(number ?? 0);
  });
});
