// What a poll draws again: the heavy parts of the views (block rows, the
// timeline's bars, the featured card) only when their data changed, the top
// of each view after every successful poll.

import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { barStyle } from '../src/activity/layout';
import type { SessionsWithBlocksResponse } from '../src/data/types';
import { HomePage } from '../src/detail/HomePage';
import { streamLabel } from '../src/format/streams';
import { orderStreams } from '../src/sessions/model';
import { SessionsPage } from '../src/sessions/SessionsPage';
import { PopupView } from '../src/views/PopupView';
import { block, session, stream } from './fixtures';
import { installMockBridge } from './mockBridge';
import { layOut, useFakeResizeObserver } from './resizeObserver';

// Each of these runs once for every drawing of the part that calls it: a
// block row orders its streams, a bar takes its place, a stream chip its label.
vi.mock('../src/sessions/model', async (original) => {
  const m = await original<typeof import('../src/sessions/model')>();
  return { ...m, orderStreams: vi.fn(m.orderStreams) };
});
vi.mock('../src/activity/layout', async (original) => {
  const m = await original<typeof import('../src/activity/layout')>();
  return { ...m, barStyle: vi.fn(m.barStyle) };
});
vi.mock('../src/format/streams', async (original) => {
  const m = await original<typeof import('../src/format/streams')>();
  return { ...m, streamLabel: vi.fn(m.streamLabel) };
});

// Each drawing of a session card or a project row is counted by the id of
// what it draws; the components keep their own comparison of props.
const drawings = { cards: [] as string[], projects: [] as string[] };
vi.mock('../src/sessions/SessionCard', async (original) => {
  const m = await original<typeof import('../src/sessions/SessionCard')>();
  const { memo } = await import('react');
  const inner = (m.SessionCard as unknown as { type: (p: Parameters<typeof m.SessionCard>[0]) => unknown }).type;
  const counted = (props: Parameters<typeof inner>[0]) => {
    drawings.cards.push(props.session.id ?? '');
    return inner(props);
  };
  return { ...m, SessionCard: memo(counted as never, (m.SessionCard as unknown as { compare: null }).compare ?? undefined) };
});
vi.mock('../src/sessions/ProjectRow', async (original) => {
  const m = await original<typeof import('../src/sessions/ProjectRow')>();
  const { memo } = await import('react');
  const inner = (m.ProjectRow as unknown as { type: (p: Parameters<typeof m.ProjectRow>[0]) => unknown }).type;
  const counted = (props: Parameters<typeof inner>[0]) => {
    drawings.projects.push(props.project.id);
    return inner(props);
  };
  return { ...m, ProjectRow: memo(counted as never, (m.ProjectRow as unknown as { compare: null }).compare ?? undefined) };
});

const NOW = Date.parse('2024-03-05T16:00:00Z');

beforeEach(() => vi.useFakeTimers({ now: NOW }));
afterEach(() => vi.useRealTimers());

const at = (minutesAgo: number) => new Date(NOW - minutesAgo * 60000).toISOString();

function day(change: (t: SessionsWithBlocksResponse) => void = () => undefined): SessionsWithBlocksResponse {
  const timed = (id: string, from: number, to: number, project: string, streams = [stream({ stream_id: `${id}-s` })]) =>
    block({ id, effective_started_at: at(from), effective_ended_at: at(to), project_id: project, canonical_repo_name: `acme/${project}`, streams });
  const today: SessionsWithBlocksResponse = {
    generated_at: at(0.5),
    tracked_minutes_today: 30,
    sessions: [
      session({ id: 'now', started_at: at(60), work_blocks: [timed('b1', 60, 40, 'api'), timed('b2', 40, 20, 'api'), timed('b3', 20, 1, 'web')] }),
      session({ id: 'morning', is_active: false, started_at: at(300), ended_at: at(200), work_blocks: [timed('b0', 300, 200, 'docs')] }),
    ],
  };
  change(today);
  return today;
}

let answer = day();

function install() {
  installMockBridge({
    get_status: { running: true, authenticated: true, paused: false, active_runs: 1, error: null },
    get_today_stats: { total_hours: 1, session_count: 2, activity_breakdown: { coding: 3 } },
    get_day_activity: [],
    get_sessions_with_blocks: () => answer,
    get_active_stream_summaries: [],
    'event:listen': null,
    'event:unlisten': null,
  });
}

/** Lets the poll under way finish and the page redraw. */
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const poll = () => act(() => vi.advanceTimersByTimeAsync(5000));

/** How often each counted part was drawn since the last call. */
function drawn() {
  const counts = {
    blockRows: vi.mocked(orderStreams).mock.calls.length,
    bars: vi.mocked(barStyle).mock.calls.length,
    chips: vi.mocked(streamLabel).mock.calls.length,
  };
  vi.mocked(orderStreams).mockClear();
  vi.mocked(barStyle).mockClear();
  vi.mocked(streamLabel).mockClear();
  return counts;
}

describe('a poll draws again what changed', () => {
  useFakeResizeObserver();
  beforeEach(() => {
    answer = day();
    install();
  });

  it.each<[string, (t: SessionsWithBlocksResponse) => void, { blockRows: number }]>([
    ['nothing changed', () => undefined, { blockRows: 0 }],
    ['generated_at only', (t) => void (t.generated_at = at(0.2)), { blockRows: 0 }],
    ['one block changed', (t) => void (t.sessions![0].work_blocks![2].auto_minutes = 19), { blockRows: 1 }],
  ])('Sessions page, every row open: %s', async (_, change, expected) => {
    render(<SessionsPage />);
    await settle();
    for (const button of screen.getAllByRole('button', { expanded: false })) act(() => button.click());
    expect(drawn().blockRows).toBeGreaterThan(0);
    answer = day(change);
    await poll();
    expect(drawn()).toMatchObject(expected);
  });

  it.each<[string, (t: SessionsWithBlocksResponse) => void, { bars: number; chips: number }]>([
    ['nothing changed', () => undefined, { bars: 0, chips: 0 }],
    ['generated_at only', (t) => void (t.generated_at = at(0.2)), { bars: 0, chips: 0 }],
    // The latest bar grows: it alone moves; the featured block (the first) stays as it was.
    ['the last block longer', (t) => void (t.sessions![0].work_blocks![2].effective_ended_at = at(0)), { bars: 1, chips: 0 }],
    // A block's lines are not drawn on the track.
    ['the featured block changed', (t) => void (t.sessions![0].work_blocks![0].lines_added = 5), { bars: 0, chips: 3 }],
    ['the first block earlier', (t) => void (t.sessions![1].work_blocks![0].effective_started_at = at(400)), { bars: 4, chips: 0 }],
    // Bars follow their blocks: one inserted before others leaves them as they were.
    ['a block inserted before others', (t) => void t.sessions![0].work_blocks!.splice(1, 0, block({ id: 'b9', effective_started_at: at(39), effective_ended_at: at(38) })), { bars: 1, chips: 0 }],
  ])('Home page: %s', async (_, change, expected) => {
    render(<HomePage />);
    await settle();
    expect(drawn()).toMatchObject({ bars: 4, chips: 3 }); // three active streams
    // The browser lays the track out: the bars move onto its pixels.
    layOut(600);
    drawn();
    answer = day(change);
    await poll();
    expect(drawn()).toMatchObject(expected);
  });

  it.each<[string, (t: SessionsWithBlocksResponse) => void, { cards: string[]; projects: string[] }]>([
    // The open session's length runs on with the clock: its card alone.
    ['nothing changed', () => undefined, { cards: ['now'], projects: [] }],
    ['generated_at only', (t) => void (t.generated_at = at(0.2)), { cards: ['now'], projects: [] }],
    ['a block of one project changed', (t) => void (t.sessions![0].work_blocks![2].auto_minutes = 19), { cards: ['now'], projects: ['web'] }],
    ['the ended session changed', (t) => void (t.sessions![1].work_blocks![0].auto_minutes = 90), { cards: ['morning', 'now'], projects: ['docs'] }],
  ])('Sessions page, every row open: cards and project rows drawn again when %s', async (_, change, expected) => {
    render(<SessionsPage />);
    await settle();
    for (const button of screen.getAllByRole('button', { expanded: false })) act(() => button.click());
    expect(drawings.cards.length).toBeGreaterThan(0);
    drawings.cards = [];
    drawings.projects = [];
    answer = day(change);
    await poll();
    expect({ cards: [...drawings.cards].sort(), projects: [...drawings.projects].sort() }).toEqual(expected);
  });

  it('still draws the view after an unchanged poll: aged data turns the activity card local', async () => {
    answer = day((t) => void (t.generated_at = new Date(NOW - 295000).toISOString()));
    render(<PopupView />);
    await settle();
    expect(screen.getByText('Synced')).toBeInTheDocument();
    await poll(); // the same answer, 300 s old by now
    expect(screen.queryByText('Synced')).toBeNull();
    expect(screen.getByText('No activity yet today')).toBeInTheDocument();
  });
});
