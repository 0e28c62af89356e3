import { describe, expect, it } from 'vitest';
import type { SidecarStatus } from '../src/data/types';
import { repoColor } from '../src/format/colors';
import { currentSession, todayFigures } from '../src/popup/figures';
import { projectGroups } from '../src/popup/projectGroups';
import { showsBanner, statusDotColor, statusText } from '../src/popup/status';
import { block, session } from './fixtures';

describe('popup status', () => {
  const s = (fields: SidecarStatus) => ({ running: true, authenticated: true, paused: false, error: null, ...fields });
  it.each([
    ['no status', null, 'Connecting...', 'text-secondary', false],
    ['an error while stopped', s({ running: false, error: 'boom' }), 'Needs attention', 'text-secondary', true],
    ['an error while running', s({ error: 'boom' }), 'Needs attention', 'error', true],
    ['signed out, running', s({ authenticated: false }), 'Sign in required', 'warning', true],
    ['signed out, stopped', s({ authenticated: false, running: false }), 'Sign in required', 'text-secondary', true],
    ['stopped', s({ running: false }), 'Stopped', 'text-secondary', false],
    ['paused', s({ paused: true }), 'Paused', 'warning', false],
    ['paused and signed out', s({ paused: true, authenticated: false }), 'Sign in required', 'warning', true],
    ['tracking', s({}), 'Tracking', 'success', false],
    ['an empty error text', s({ error: '' }), 'Tracking', 'success', false],
  ])('%s', (_, status, text, colour, banner) => {
    expect(statusText(status)).toBe(text);
    expect(statusDotColor(status)).toBe(`var(--${colour})`);
    expect(showsBanner(status)).toBe(banner);
  });
});

describe('todayFigures', () => {
  const now = Date.parse('2024-03-05T16:00:00Z');
  const stats = { total_hours: 1.5, session_count: 4, activity_breakdown: { coding: 3, planning: 0, reading: 1 } };
  const today = (fields: object) => ({ generated_at: 'g', tracked_minutes_today: null, sessions: [], ...fields });
  const twoSessions = [
    session({ started_at: '2024-03-05T15:00:00Z', work_blocks: [block({ auto_minutes: 10 }), block({ auto_minutes: 5 })] }),
    session({ started_at: '2024-03-05T14:00:00Z', ended_at: '2024-03-05T14:30:00Z', is_active: false }),
  ];
  it.each([
    ['no today\u2019s data: dev from total_hours', stats, 7, null, { sessionMinutes: 0, devMinutes: 90, sessionCount: 4 }],
    ['tracked minutes win', stats, 7, today({ tracked_minutes_today: 42, sessions: twoSessions }), { sessionMinutes: 90, devMinutes: 42, sessionCount: 2 }],
    ['tracked minutes of 0 stay 0', stats, 7, today({ tracked_minutes_today: 0, sessions: twoSessions }), { devMinutes: 0 }],
    ['without tracked minutes: the block sum', stats, 7, today({ sessions: twoSessions }), { devMinutes: 15 }],
    ['without blocks: total_hours', stats, 7, today({ sessions: [session()] }), { devMinutes: 90, sessionCount: 1 }],
    ['no sessions: session_count', stats, 7, today({}), { sessionCount: 4 }],
    ['session_count 0: the runs', { ...stats, session_count: 0 }, 7, today({}), { sessionCount: 7 }],
  ])('%s', (_, st, runs, td, expected) => {
    expect(todayFigures(st, runs, td, now)).toMatchObject(expected);
  });

  it.each([
    ['counts above 0, in the order received', { coding: 3, planning: 0, reading: 1 }, [['coding', 0.75], ['reading', 0.25]]],
    // A count is a finite number: an infinity (1e309 in the JSON text), a
    // text or a negative number is left out, and huge counts still share.
    ['what is no count left out', { coding: Infinity, reading: '12', planning: -2, debugging: 1 }, [['debugging', 1]]],
    ['counts whose sum overflows', { coding: 1e308, reading: 1e308 }, [['coding', 0.5], ['reading', 0.5]]],
    ['only zeros', { coding: 0 }, []],
  ])('activity mix: %s', (_, breakdown, shares) => {
    const f = todayFigures({ ...stats, activity_breakdown: breakdown as Record<string, number> }, 0, null, now);
    expect(f.mix.map((entry) => [entry.type, entry.share])).toEqual(shares);
  });
});

describe('projectGroups', () => {
  const names = (groups: ReturnType<typeof projectGroups>) =>
    groups.map((g) => [g.projectName, g.totalMinutes, g.repos.map((r) => [r.repoName, r.repoDisplay, r.totalMinutes])]);

  it('groups by project, then by repository, local ones by workspace', () => {
    const blocks = [
      block({ id: '1', project_id: 'p', project_display_name: 'Platform', canonical_repo_name: 'acme/api', auto_minutes: 5 }),
      block({ id: '2', project_id: 'p', project_display_name: 'Renamed', canonical_repo_name: 'acme/api', auto_minutes: 5 }),
      block({ id: '3', project_id: 'p', canonical_repo_name: 'local/cursor', workspace_fingerprint: 'aaaaaaaaaa', auto_minutes: 4 }),
      block({ id: '4', project_id: 'p', canonical_repo_name: 'local/cursor', workspace_fingerprint: 'bbbbbbbbbb', auto_minutes: 3 }),
      block({ id: '5', project_id: 'p', canonical_repo_name: 'local/cursor', workspace_fingerprint: 'aaaaaaaaaa', auto_minutes: 1 }),
      block({ id: '6', project_id: 'p', canonical_repo_name: 'local/terminal', auto_minutes: 2 }),
      block({ id: '7', project_id: 'p', canonical_repo_name: 'local/terminal', auto_minutes: 2 }),
      block({ id: '8', canonical_repo_name: null, auto_minutes: 30 }),
    ];
    expect(names(projectGroups(blocks))).toEqual([
      ['No project linked', 30, [['__unknown__', 'Unknown', 30]]],
      [
        'Platform',
        22,
        [
          ['acme/api', 'api', 10],
          ['local/cursor', 'cursor · aaaaaaaa', 5],
          ['local/cursor', 'cursor · bbbbbbbb', 3],
          ['local/terminal', 'terminal', 2],
          ['local/terminal', 'terminal', 2],
        ],
      ],
    ]);
  });

  it('orders equal minutes by name', () => {
    const blocks = [
      block({ project_id: 'b', project_display_name: 'Beta', canonical_repo_name: 'z/zeta', auto_minutes: 5 }),
      block({ project_id: 'b', project_display_name: 'Beta', canonical_repo_name: 'a/alpha', auto_minutes: 5 }),
      block({ project_id: 'a', project_display_name: 'Alpha', canonical_repo_name: 'x/x', auto_minutes: 10 }),
    ];
    expect(names(projectGroups(blocks)).map((g) => [g[0], (g[2] as string[][]).map((r) => r[0])])).toEqual([
      ['Alpha', ['x/x']],
      ['Beta', ['a/alpha', 'z/zeta']],
    ]);
  });
});

describe('currentSession', () => {
  const now = Date.parse('2024-03-05T16:00:00Z');
  const today = (sessions: ReturnType<typeof session>[]) => ({ generated_at: 'g', sessions });

  it('is none without an active session', () => {
    expect(currentSession(today([session({ is_active: false })]), now)).toBeNull();
    expect(currentSession(null, now)).toBeNull();
  });

  it('titles a session without blocks "Working" in the accent colour', () => {
    const c = currentSession(today([session({ started_at: '2024-03-05T15:00:00Z', work_blocks: [] })]), now)!;
    expect(c).toMatchObject({ title: 'Working', mapped: null, color: 'var(--accent)', devMinutes: 0, idleMinutes: 60 });
  });

  it('takes the top repository and maps it to its project', () => {
    const blocks = [
      block({ canonical_repo_name: 'acme/api', project_id: null, auto_minutes: 20, lines_added: 3, files_changed: 1 }),
      block({ canonical_repo_name: 'acme/web', project_id: 'p', project_display_name: 'Web', auto_minutes: 5, lines_deleted: 2 }),
    ];
    const c = currentSession(today([session({ is_active: false }), session({ started_at: '2024-03-05T15:30:00Z', work_blocks: blocks })]), now)!;
    expect(c).toMatchObject({
      title: 'api',
      mapped: 'No project linked',
      color: repoColor('acme/api'),
      devMinutes: 25,
      idleMinutes: 5,
      added: 3,
      deleted: 2,
      files: 1,
    });
    expect(c.groups).toHaveLength(2);
  });

  it('shows a block without a repository as "Unknown" in the colour of "__unknown__"', () => {
    const c = currentSession(today([session({ work_blocks: [block({ canonical_repo_name: null, project_id: 'p', project_display_name: 'Unknown' })] })]), now)!;
    expect(c).toMatchObject({ title: 'Unknown', mapped: null, color: repoColor('__unknown__') });
    expect(c.color).not.toBe('#6e6e73');
  });
});
