import { describe, expect, it } from 'vitest';
import { tokenSum } from '../src/data/today';
import type { WorkBlockSummary } from '../src/data/types';
import {
  groupBlocksByProject,
  orderSessions,
  orderStreams,
  planCount,
  streamMinutes,
  streamStatusRank,
} from '../src/sessions/model';
import { block, session, stream } from './fixtures';

const ids = (items: Array<{ id?: string | null }>) => items.map((item) => item.id);

describe('groupBlocksByProject', () => {
  it('gathers one project across repositories and sums its figures', () => {
    const [group, ...rest] = groupBlocksByProject([
      block({
        id: 'late',
        project_id: 'p1',
        project_display_name: 'Acme',
        canonical_repo_name: 'acme/api',
        effective_started_at: '2024-03-05T15:00:00Z',
        auto_minutes: 20,
        lines_added: 5,
        tokens_input: 100,
        tokens_output: null,
        streams: [stream({ status: 'active' }), stream({ stream_id: 'st2', status: 'idle' })],
      }),
      block({
        id: 'early',
        project_id: 'p1',
        project_display_name: 'Acme renamed',
        canonical_repo_name: 'acme/web',
        effective_started_at: '2024-03-05T14:00:00Z',
        auto_minutes: null,
        effective_minutes: 30,
        lines_deleted: 2,
        tokens_output: 50,
      }),
    ]);
    expect(rest).toEqual([]);
    expect(group).toMatchObject({
      id: 'p1',
      projectName: 'Acme', // the first block's name, not the earliest block's
      repoCount: 2,
      totalMinutes: 50, // auto minutes, else effective minutes
      blockCount: 2,
      streamCount: 2,
      activeStreamCount: 1,
      linesAdded: 5,
      linesDeleted: 2,
      tokenTotal: 150,
    });
    expect(ids(group.blocks)).toEqual(['early', 'late']);
  });

  it.each<[string, WorkBlockSummary[], Array<[string, number]>]>([
    [
      'the same name in different workspaces gives two groups',
      [
        block({ id: 'a', project_display_name: 'Acme', workspace_fingerprint: 'fp-a' }),
        block({ id: 'b', project_display_name: 'Acme', workspace_fingerprint: 'fp-b' }),
      ],
      [['Acme::fp-a', 1], ['Acme::fp-b', 1]],
    ],
    [
      'blocks without a fingerprint share one group per name',
      [
        block({ id: 'a', project_display_name: 'Acme' }),
        block({ id: 'b', project_display_name: 'Acme' }),
        block({ id: 'c', project_display_name: 'Other' }),
      ],
      [['Acme::shared', 2], ['Other::shared', 1]],
    ],
    [
      'without a display name the repository label names the group',
      [
        block({ id: 'a', canonical_repo_name: 'acme/api', workspace_fingerprint: 'fp-a' }),
        block({ id: 'b', canonical_repo_name: 'local/cursor', workspace_fingerprint: '0123456789' }),
      ],
      [['api::fp-a', 1], ['cursor · 01234567::0123456789', 1]],
    ],
  ])('%s', (_, blocks, expected) => {
    const groups = groupBlocksByProject(blocks);
    expect(groups.map((g) => [g.id, g.blockCount])).toEqual(expected);
  });

  it('counts local workspaces of one project as separate repositories', () => {
    const [group] = groupBlocksByProject([
      block({ id: 'a', project_id: 'p', canonical_repo_name: 'local/cursor', workspace_fingerprint: 'aaaaaaaa-1' }),
      block({ id: 'b', project_id: 'p', canonical_repo_name: 'local/cursor', workspace_fingerprint: 'bbbbbbbb-1' }),
      block({ id: 'c', project_id: 'p', canonical_repo_name: 'local/cursor', workspace_fingerprint: 'aaaaaaaa-1' }),
    ]);
    expect(group.repoCount).toBe(2);
  });

  it('orders groups by active streams, then minutes, then name', () => {
    const groups = groupBlocksByProject([
      block({ project_id: 'long', project_display_name: 'Long', auto_minutes: 90 }),
      // Locale order, where byte order would put "Beta" first.
      block({ project_id: 'beta', project_display_name: 'Beta', auto_minutes: 30 }),
      block({ project_id: 'alpha', project_display_name: 'alpha', auto_minutes: 30 }),
      block({ project_id: 'busy', project_display_name: 'Zed', auto_minutes: 1, streams: [stream({ status: 'active' })] }),
      block({ project_id: 'idle', project_display_name: 'Idle', auto_minutes: 500, streams: [stream({ status: 'idle' })] }),
    ]);
    expect(ids(groups)).toEqual(['busy', 'idle', 'long', 'alpha', 'beta']);
  });

  it('gives no groups for no blocks', () => {
    expect(groupBlocksByProject([])).toEqual([]);
  });
});

describe('orderSessions', () => {
  it('puts active sessions first, each kind latest start first', () => {
    const sessions = [
      session({ id: 'done-11', is_active: false, started_at: '2024-03-05T11:00:00-05:00' }),
      session({ id: 'active-9', is_active: true, started_at: '2024-03-05T09:00:00-05:00' }),
      session({ id: 'done-12', is_active: null, started_at: '2024-03-05T12:00:00-05:00' }),
      session({ id: 'active-10', is_active: true, started_at: '2024-03-05T10:00:00-05:00' }),
    ];
    expect(ids(orderSessions(sessions))).toEqual(['active-10', 'active-9', 'done-12', 'done-11']);
    expect(sessions[0].id).toBe('done-11'); // the input keeps its order
  });
});

describe('stream order', () => {
  it.each([
    ['active', 0],
    ['idle', 1],
    ['completed', 2],
    ['Active', 2],
    [null, 2],
  ])('ranks the status %s as %i', (status, rank) => {
    expect(streamStatusRank(status)).toBe(rank);
  });

  it('sorts by status, roots before children, then earliest start', () => {
    const streams = [
      stream({ stream_id: 'done', status: 'completed', started_at: '2024-03-05T13:00:00Z' }),
      stream({ stream_id: 'idle', status: 'idle', started_at: '2024-03-05T15:00:00Z' }),
      stream({ stream_id: 'child', status: 'active', parent_stream_id: 'root-late', started_at: '2024-03-05T13:30:00Z' }),
      stream({ stream_id: 'root-late', status: 'active', started_at: '2024-03-05T14:30:00Z' }),
      stream({ stream_id: 'root-early', status: 'active', started_at: '2024-03-05T14:00:00Z' }),
    ];
    expect(orderStreams(streams).map((s) => s.stream_id)).toEqual(['root-early', 'root-late', 'child', 'idle', 'done']);
  });
});

describe('stream figures', () => {
  it.each([
    [null, undefined, 0],
    [5, null, 5],
    [3, 4, 7],
  ])('tokenSum(%s, %s) is %i', (a, b, sum) => {
    expect(tokenSum(a, b)).toBe(sum);
  });

  it.each([
    [{ plan_count: 3 }, 3],
    [{ plan_count: '3' }, 0],
    [{ plan_count: Infinity }, 0], // 1e309 in the daemon's JSON
    [{ plan_count: 1e21 }, 1e21],
    [[3], 0],
    [7, 0],
    [null, 0],
  ])('reads the plan count of the work signature %j as %i', (signature, plans) => {
    expect(planCount(stream({ work_signature: signature }))).toBe(plans);
  });

  it.each([
    ['2024-03-05T14:00:00Z', '2024-03-05T14:12:30Z', 12.5],
    ['2024-03-05T14:10:00Z', '2024-03-05T14:00:00Z', 0],
  ])('a stream from %s to %s lasts %d minutes', (started_at, ended_at, minutes) => {
    expect(streamMinutes(stream({ started_at, ended_at }))).toBe(minutes);
  });
});
