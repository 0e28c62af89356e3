import { describe, expect, it } from 'vitest';
import { parseTime } from '../src/data/time';
import {
  attachLocalStreams,
  blockDevMinutes,
  dropNoiseBlocks,
  isNoiseBlock,
  isSynced,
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
    ['2024-02-31T14:00:00Z', Number.NaN],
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
    ['not a date-time', { generated_at: 'soon' }, false],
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
  ])('%#', (b, minutes) => {
    expect(blockDevMinutes(b)).toBe(minutes);
  });
});
