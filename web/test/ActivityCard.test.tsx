import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ActivityCard } from '../src/activity/ActivityCard';
import { barPlace, blockTrack, idleGapMinutes, keptSpan, runTrack, type Track, tooltipLeft, trackSpan } from '../src/activity/layout';
import type { DayActivityRun, SessionsWithBlocksResponse } from '../src/data/types';
import { block, session } from './fixtures';
import { layOut, useFakeResizeObserver } from './resizeObserver';

const NOW = Date.parse('2024-03-05T16:00:00Z');
const at = (minutesAgo: number) => new Date(NOW - minutesAgo * 60000).toISOString();

beforeEach(() => vi.useFakeTimers({ toFake: ['Date'], now: NOW }));
afterEach(() => vi.useRealTimers());

/**
 * How a bar is drawn: the opacity of its colour, and whether it is raised
 * above the others. No bar has a CSS opacity of its own.
 */
const look = (bar: HTMLElement) => {
  expect(bar.style.opacity).toBe('');
  const mixed = /^color-mix\(in srgb, .* ([\d.]+)%, transparent\)$/.exec(bar.style.backgroundColor);
  return `${mixed ? Number(mixed[1]) / 100 : 1}${bar.style.zIndex ? ' raised' : ''}`;
};

const timed = (startAgo: number, endAgo: number, fields = {}) =>
  block({ effective_started_at: at(startAgo), effective_ended_at: at(endAgo), ...fields });

describe('track layout', () => {
  const places = <T,>(track: Track<T>, now: number) =>
    track.bars.map((bar) => {
      const { left, width } = barPlace(bar, track.first, trackSpan(track, now));
      return [left, width];
    });

  it('sorts blocks by start, spans from the first start to now and keeps bars visible', () => {
    const a = timed(30, 20, { id: 'a' });
    const b = timed(60, 60, { id: 'b' }); // no length at all
    const c = timed(30, 25, { id: 'c' }); // same start as a: keeps its place after it
    const track = blockTrack([a, b, c]);
    expect(track.bars.map((bar) => bar.item.id)).toEqual(['b', 'a', 'c']);
    expect(track.first).toBe(NOW - 3600000);
    expect(trackSpan(track, NOW)).toBe(3600000);
    expect(places(track, NOW)).toEqual([
      [0, 0.5],
      [50, (10 / 60) * 100],
      [50, (5 / 60) * 100],
    ]);
    // Later, the same track spans further; the bars move left and narrow.
    expect(trackSpan(track, NOW + 3600000)).toBe(7200000);
    expect(places(track, NOW + 3600000)[1]).toEqual([25, (10 / 120) * 100]);
  });

  it('reaches a block that ends after now and is at least one minute wide', () => {
    expect(trackSpan(blockTrack([timed(10, -10)]), NOW)).toBe(20 * 60000);
    expect(trackSpan(blockTrack([timed(0.1, 0.1)]), NOW)).toBe(60000);
  });

  it('keeps runs in list order and measures up to now, not to a later end', () => {
    const runs = [
      { start_time: at(10), end_time: at(-30) },
      { start_time: at(40), end_time: at(20) },
    ];
    const track = runTrack(runs);
    expect(track.first).toBe(NOW - 40 * 60000);
    expect(trackSpan(track, NOW)).toBe(40 * 60000);
    expect(places(track, NOW).map(([left]) => left)).toEqual([75, 0]);
  });

  // A day whose span ends now, drawn poll by poll for an hour: each drawing
  // keeps the span of the one before or takes the new one (keptSpan). Every
  // edge stays within a device pixel of its exact place, less the two layout
  // units (1/64 CSS px each) that the browser may add in turning percent
  // into its own unit.
  it.each([
    [300, 1],
    [294, 0.5],
    [641.5, 1 / 1.5],
    [1000, 0.8],
  ])('keeps every edge of a %s px track within a device pixel of %s px, polls apart', (width, pixel) => {
    const frame = { width, pixel };
    const track = blockTrack([timed(510, 506), timed(455, 454.9), timed(388, 300), timed(142, 141.5), timed(1.5, 0)]);
    let kept: number | null = null;
    let farthest = 0;
    for (let poll = 0; poll < 720; poll++) {
      const exact = trackSpan(track, NOW + poll * 5000);
      const span = keptSpan(kept, exact, frame);
      kept = span;
      for (const bar of track.bars) {
        const drawn = barPlace(bar, track.first, span, frame);
        const right = barPlace(bar, track.first, exact);
        for (const [a, b] of [
          [drawn.left, right.left],
          [drawn.left + drawn.width, right.left + right.width],
        ]) {
          if (b <= 100) farthest = Math.max(farthest, (Math.abs(a - b) / 100) * width);
        }
      }
    }
    expect(farthest).toBeLessThanOrEqual(pixel - 2 / 64 + 1e-9);
    // Kept at times, or the bound says nothing.
    expect(farthest).toBeGreaterThan(pixel / 2);
  });

  it.each([
    [5, 15],
    [15, 15],
    [50, 50],
    [90, 85],
  ])('puts a tooltip centred at %s%% at %s%%', (centre, left) => {
    expect(tooltipLeft(centre)).toBe(left);
  });

  it.each([
    ['the first bar', [timed(30, 20)], 0, null],
    ['overlapping blocks', [timed(30, 10), timed(20, 5)], 1, null],
    ['a gap under a minute', [timed(30, 20), timed(19.5, 5)], 1, null],
    ['a gap of 5 minutes', [timed(30, 20), timed(15, 5)], 1, 5],
  ])('idle gap: %s', (_, blocks, index, gap) => {
    expect(idleGapMinutes(blockTrack(blocks).bars, index)).toBe(gap);
  });
});

const fresh = (sessions: ReturnType<typeof session>[], ageMs = 60000): SessionsWithBlocksResponse => ({
  generated_at: new Date(NOW - ageMs).toISOString(),
  tracked_minutes_today: 0,
  sessions,
});

const runs: DayActivityRun[] = [
  { tool: 'claude-code', start_time: at(60), end_time: at(50), activity_type: 'coding', tick_count: 5, status: 'done' },
  { tool: 'codex-cli', start_time: at(45), end_time: at(40), activity_type: 'executing', tick_count: 2, status: 'done' },
  { tool: 'aider', start_time: at(30), end_time: at(20), activity_type: 'coding', tick_count: 9, status: 'done' },
  { tool: 'pair-bot', start_time: at(10), end_time: at(0), activity_type: 'deep_work', tick_count: 3, status: 'active' },
];

const daySessions = () => [
  session({ id: 'now', started_at: at(30), work_blocks: [timed(30, 1, { canonical_repo_name: 'acme/api', auto_minutes: 25 })] }),
  session({
    id: 'morning',
    started_at: at(300),
    ended_at: at(200),
    is_active: false,
    work_blocks: [timed(300, 200, { canonical_repo_name: 'local/cursor', workspace_fingerprint: 'abcdef123456', auto_minutes: 90 })],
  }),
];

describe('ActivityCard', () => {
  it('draws fresh today\u2019s data and turns to the local runs when it ages', () => {
    const view = render(<ActivityCard runs={runs} todayActivity={fresh(daySessions(), 299999)} defaultExpanded={false} />);
    expect(screen.getByText('Synced')).toBeInTheDocument();
    view.rerender(<ActivityCard runs={runs} todayActivity={fresh(daySessions(), 300000)} defaultExpanded={false} />);
    expect(screen.getByText('Live (local)')).toBeInTheDocument();
  });

  it('starts the earlier sessions collapsed again after the local card stood in', async () => {
    const user = userEvent.setup();
    const view = render(<ActivityCard runs={runs} todayActivity={fresh(daySessions())} defaultExpanded={false} />);
    await user.click(screen.getByRole('button', { name: '▸ 1 earlier session' }));
    expect(screen.getAllByTestId('earlier-session')).toHaveLength(1);
    view.rerender(<ActivityCard runs={runs} todayActivity={fresh(daySessions(), 400000)} defaultExpanded={false} />);
    view.rerender(<ActivityCard runs={runs} todayActivity={fresh(daySessions())} defaultExpanded={false} />);
    expect(screen.queryAllByTestId('earlier-session')).toHaveLength(0);
    expect(screen.getByRole('button', { name: '▸ 1 earlier session' })).toBeInTheDocument();
  });

  it('shows totals, legend and the expanded earlier sessions', async () => {
    const user = userEvent.setup();
    render(<ActivityCard runs={[]} todayActivity={fresh(daySessions())} defaultExpanded />);
    expect(screen.getByText('2 sessions')).toBeInTheDocument();
    expect(screen.getByTitle(/^Session Time:/)).toHaveTextContent('2h 10m'); // 30m today + 100m earlier
    expect(screen.getByTitle(/^Dev Time:/)).toHaveTextContent('1h 55m');
    expect(screen.getByText('api')).toBeInTheDocument();
    expect(screen.getAllByText('cursor · abcdef12')).toHaveLength(2); // legend and row
    const row = screen.getByTestId('earlier-session');
    expect(row).toHaveTextContent('6:00 AM – 7:40 AM');
    expect(row).toHaveTextContent('cursor · abcdef12');
    expect(row).toHaveTextContent('1h 30m');
    await user.click(screen.getByRole('button', { name: 'Hide' }));
    expect(screen.queryByTestId('earlier-session')).toBeNull();
  });

  it('lists earlier sessions latest first, an open one ending "Now"', () => {
    const sessions = [
      session({ id: 'a', started_at: at(300), ended_at: at(290), is_active: false }),
      session({ id: 'b', started_at: at(100), ended_at: null, is_active: null }),
      session({ id: 'c', started_at: at(200), ended_at: at(190), is_active: false }),
    ];
    render(<ActivityCard runs={[]} todayActivity={fresh(sessions)} defaultExpanded />);
    expect(screen.getAllByTestId('earlier-session').map((r) => r.textContent?.split(' – ')[0])).toEqual([
      '9:20 AM',
      '7:40 AM',
      '6:00 AM',
    ]);
    expect(screen.getAllByTestId('earlier-session')[0]).toHaveTextContent('9:20 AM – Now');
    expect(screen.getByText('3 sessions')).toBeInTheDocument();
  });

  it.each([
    ['fresh data without sessions', [], fresh([]), true],
    ['no runs and no fresh data', [], null, false],
    ['no runs and stale data', [], fresh(daySessions(), 600000), false],
  ])('is empty with %s', (_, r, today, synced) => {
    render(<ActivityCard runs={r} todayActivity={today} defaultExpanded={false} />);
    expect(screen.getByText('No activity yet today')).toBeInTheDocument();
    expect(screen.queryByText('Synced') !== null).toBe(synced);
    expect(screen.queryByText('Live (local)')).toBeNull();
  });

  it('shows a block\u2019s tooltip on hover, kept inside the track', async () => {
    const user = userEvent.setup();
    const blocks = [
      timed(60, 57, { id: 'early', canonical_repo_name: 'local/cursor', workspace_fingerprint: 'ffff0000aaaa', project_display_name: 'Platform' }),
      timed(50, 40, { id: 'late', canonical_repo_name: 'acme/api', project_display_name: 'api', auto_minutes: 9, lines_added: 3 }),
    ];
    render(<ActivityCard runs={[]} todayActivity={fresh([session({ work_blocks: blocks })])} defaultExpanded={false} />);
    const bars = screen.getAllByTestId('timeline-bar');
    await user.hover(bars[0]);
    let tip = screen.getByRole('tooltip');
    expect(tip.style.left).toBe('15%'); // centre at 2.5 %
    expect(tip).toHaveTextContent('cursor · ffff0000');
    expect(tip).toHaveTextContent('Mapped to Platform');
    expect(tip).toHaveTextContent('10:00 AM – 10:03 AM');
    expect(tip).not.toHaveTextContent('idle before');
    expect(bars.map(look)).toEqual(['1 raised', '0.4']);
    await user.unhover(bars[0]);
    expect(screen.queryByRole('tooltip')).toBeNull();
    expect(bars.map(look)).toEqual(['0.85', '0.85']);

    await user.hover(bars[1]);
    tip = screen.getByRole('tooltip');
    expect(tip).toHaveTextContent('7m idle before');
    expect(tip).not.toHaveTextContent('Mapped to'); // the project's name is the label
    expect(within(tip).getByText('+3')).toBeInTheDocument();
    expect(within(tip).getByText('9m')).toBeInTheDocument();
  });

  // A poll redraws the timeline under a resting pointer. The pointer rests
  // on the bar of block "b" (10:30 to 10:40 AM); the next answer changes the
  // blocks around it.
  describe('a hovered bar across a poll', () => {
    const a = timed(60, 50, { id: 'a', canonical_repo_name: 'acme/alpha' });
    const b = timed(30, 20, { id: 'b', canonical_repo_name: 'acme/beta', auto_minutes: 7 });
    const c = timed(10, 5, { id: 'c', canonical_repo_name: 'acme/gamma' });
    const inserted = timed(45, 40, { id: 'new', canonical_repo_name: 'acme/inserted' });
    it.each([
      // name, the blocks of the next poll, the bars then (by block), the tooltip's lines or none
      ['a block inserted before it', [a, inserted, b, c], ['0.4', '0.4', '1 raised', '0.4'], ['beta', '10m idle before']],
      ['its block grown, as a new value', [a, { ...b, auto_minutes: 9 }, c], ['0.4', '1 raised', '0.4'], ['beta', '9m', '20m idle before']],
      ['its block gone', [a, c], ['0.85', '0.85'], null],
      ['its block gone, another in its place', [a, inserted, c], ['0.85', '0.85', '0.85'], null],
    ] as const)('%s', async (_, next, looks, lines) => {
      const user = userEvent.setup();
      const day = (blocks: readonly ReturnType<typeof block>[]) => fresh([session({ work_blocks: [...blocks] })]);
      const view = render(<ActivityCard runs={[]} todayActivity={day([a, b, c])} defaultExpanded={false} />);
      await user.hover(screen.getAllByTestId('timeline-bar')[1]);
      expect(screen.getByRole('tooltip')).toHaveTextContent('20m idle before');

      view.rerender(<ActivityCard runs={[]} todayActivity={day(next)} defaultExpanded={false} />);
      expect(screen.getAllByTestId('timeline-bar').map(look)).toEqual(looks);
      const tip = screen.queryByRole('tooltip');
      if (lines === null) {
        expect(tip).toBeNull();
        // Nor does it open again when the block comes back.
        view.rerender(<ActivityCard runs={[]} todayActivity={day([a, b, c])} defaultExpanded={false} />);
        expect(screen.queryByRole('tooltip')).toBeNull();
        return;
      }
      expect(tip).not.toBeNull();
      expect(within(tip!).getByTestId('tooltip-label')).toHaveTextContent(lines[0]);
      expect(tip).toHaveTextContent('10:30 AM – 10:40 AM');
      for (const line of lines.slice(1)) expect(tip).toHaveTextContent(line);
      expect(tip).toHaveTextContent(/idle before/);
    });
  });

  it('raises the bar hovered, not an earlier one with the same block id', async () => {
    const user = userEvent.setup();
    const blocks = [
      timed(60, 50, { id: 'a', canonical_repo_name: 'acme/alpha' }),
      timed(30, 20, { id: 'a', canonical_repo_name: 'acme/beta' }),
    ];
    render(<ActivityCard runs={[]} todayActivity={fresh([session({ work_blocks: blocks })])} defaultExpanded={false} />);
    await user.hover(screen.getAllByTestId('timeline-bar')[1]);
    expect(screen.getAllByTestId('timeline-bar').map(look)).toEqual(['0.4', '1 raised']);
    expect(within(screen.getByRole('tooltip')).getByTestId('tooltip-label')).toHaveTextContent('beta');
  });

  // Before the track's width is known (and where ResizeObserver is missing)
  // the bars keep their places on the track's scale, and the layer's width
  // follows the span as it grows.
  // Of two blocks with one id the second is hovered; the next poll changes
  // the blocks around them. The poller matches list items by id, so only
  // the first of the two can keep its value: the second comes as a copy.
  describe('the second of two blocks with one id, hovered across a poll', () => {
    const x = timed(60, 55, { id: 'x', canonical_repo_name: 'acme/before' });
    const first = timed(50, 45, { id: 'a', canonical_repo_name: 'acme/alpha' });
    const second = timed(30, 20, { id: 'a', canonical_repo_name: 'acme/beta' });
    const y = timed(58, 57, { id: 'y', canonical_repo_name: 'acme/inserted' });
    it.each([
      // name, the blocks of the next poll, the bars then
      ['a block inserted before the pair', [x, y, first, second], ['0.4', '0.4', '0.4', '1 raised']],
      ['the block before the pair removed', [first, second], ['0.4', '1 raised']],
      ['the first of the pair removed', [x, second], ['0.4', '1 raised']],
    ] as const)('%s', async (_, next, looks) => {
      const user = userEvent.setup();
      const day = (blocks: readonly ReturnType<typeof block>[]) => fresh([session({ work_blocks: [...blocks] })]);
      const view = render(<ActivityCard runs={[]} todayActivity={day([x, first, second])} defaultExpanded={false} />);
      await user.hover(screen.getAllByTestId('timeline-bar')[2]);
      expect(within(screen.getByRole('tooltip')).getByTestId('tooltip-label')).toHaveTextContent('beta');

      const copies = next.map((b) => (b === second ? structuredClone(b) : b));
      view.rerender(<ActivityCard runs={[]} todayActivity={day(copies)} defaultExpanded={false} />);
      expect(screen.getAllByTestId('timeline-bar').map(look)).toEqual(looks);
      expect(within(screen.getByRole('tooltip')).getByTestId('tooltip-label')).toHaveTextContent('beta');
      // It is followed on from there: a poll that repeats the answer keeps it.
      view.rerender(<ActivityCard runs={[]} todayActivity={day(copies)} defaultExpanded={false} />);
      expect(within(screen.getByRole('tooltip')).getByTestId('tooltip-label')).toHaveTextContent('beta');
    });
  });

  // Before the track has been measured (and where ResizeObserver is
  // missing) the bars stand at their plain share of the span.
  it('lays the bars out in plain percent of the span until the track is measured', () => {
    // 600 minutes from the first start to now; the last block ends 60 minutes ago.
    const today = fresh([session({ work_blocks: [timed(600, 540, { id: 'a' }), timed(120, 60, { id: 'b' })] })]);
    const view = render(<ActivityCard runs={[]} todayActivity={today} defaultExpanded={false} />);
    const places = () =>
      screen.getAllByTestId('timeline-bar').map((bar) => [parseFloat(bar.style.left), parseFloat(bar.style.width)]);
    expect(places()).toEqual([
      [0, 10],
      [80, 10],
    ]);
    vi.setSystemTime(NOW + 180000);
    view.rerender(<ActivityCard runs={[]} todayActivity={today} defaultExpanded={false} />);
    // The span grew from 600 to 603 minutes.
    const [[aLeft, aWidth], [bLeft, bWidth]] = places();
    expect([aLeft, bLeft]).toEqual([0, (480 / 603) * 100]);
    expect(aWidth).toBeCloseTo((60 / 603) * 100, 9);
    expect(bWidth).toBeCloseTo((60 / 603) * 100, 9);
  });

  // The browser lays the track out 300 px wide at one device pixel per CSS
  // pixel. On an idle day the span ends now and grows with every poll; a bar
  // is drawn anew only once one of its edges crosses a pixel.
  describe('a poll on a track of known width', () => {
    useFakeResizeObserver();

    // 600 minutes from the first start to now; a 1 s block is drawn at the narrowest width.
    const blocks = [timed(600, 540, { id: 'a' }), timed(300, 240, { id: 'b' }), timed(420, 420 - 1 / 60, { id: 'c' }), timed(120, 60, { id: 'd' })];
    const places = () =>
      screen.getAllByTestId('timeline-bar').map((bar) => [bar.style.left, bar.style.width].map((v) => Number(/^([\d.]+)%$/.exec(v)?.[1])));

    it.each([
      // name, the clock at each poll, the places then (left, width in % of the track) by start, which bars were drawn anew
      ['5 s later', [5000], [[0, 10], [30, 0.5], [50, 10], [80, 10]], [false, false, false, false]],
      // The span's end has moved 0.5 px: kept.
      ['a minute of polls', Array.from({ length: 12 }, (_, i) => (i + 1) * 5000), [[0, 10], [30, 0.5], [50, 10], [80, 10]], [false, false, false, false]],
      // 1.5 px: b's start and d's both edges cross a pixel; a and c stay where they were.
      ['3 minutes later', [180000], [[0, 10], [30, 0.5], [149 / 3, 10], [239 / 3, 10]], [false, false, true, true]],
      // Moved at the poll that reaches a pixel (125 s), and then kept again.
      ['3 minutes of polls', Array.from({ length: 36 }, (_, i) => (i + 1) * 5000), [[0, 10], [30, 0.5], [149 / 3, 10], [239 / 3, 10]], [false, false, true, true]],
    ] as const)('%s', (_, polls, expected, moved) => {
      const today = fresh([session({ work_blocks: blocks })]);
      const view = render(<ActivityCard runs={[]} todayActivity={today} defaultExpanded={false} />);
      layOut(300);
      const track = screen.getByTestId('timeline-track');
      const layer = (track.firstElementChild as HTMLElement).getAttribute('style');
      const before = screen.getAllByTestId('timeline-bar').map((bar) => bar.getAttribute('style'));
      for (const later of polls) {
        vi.setSystemTime(NOW + later);
        view.rerender(<ActivityCard runs={[]} todayActivity={today} defaultExpanded={false} />);
      }
      expect((track.firstElementChild as HTMLElement).getAttribute('style')).toBe(layer);
      expect(screen.getAllByTestId('timeline-bar').map((bar, i) => bar.getAttribute('style') !== before[i])).toEqual(moved);
      places().forEach(([left, width], i) => {
        expect(left).toBeCloseTo(expected[i][0], 9);
        expect(width).toBeCloseTo(expected[i][1], 9);
      });
    });

    it('centres the tooltip on the bar as drawn', async () => {
      const user = userEvent.setup();
      render(<ActivityCard runs={[]} todayActivity={fresh([session({ work_blocks: blocks })])} defaultExpanded={false} />);
      layOut(300);
      vi.setSystemTime(NOW + 180000);
      await user.hover(screen.getAllByTestId('timeline-bar')[3]);
      // Exactly, d would be centred at 600 / 603 × 85 %.
      expect(parseFloat(screen.getByRole('tooltip').style.left)).toBeCloseTo(254 / 3, 9);
    });
  });

  it('draws the local runs with their legend and the last three runs', () => {
    render(<ActivityCard runs={runs} todayActivity={null} defaultExpanded={false} />);
    expect(screen.getByText('Live (local)')).toBeInTheDocument();
    const bars = screen.getAllByTestId('timeline-bar');
    expect(bars.map((b) => b.getAttribute('title'))).toEqual([
      'Claude Code - Coding (5 ticks)',
      'Codex CLI - Commands (2 ticks)',
      'Aider - Coding (9 ticks)',
      'pair-bot - deep_work (3 ticks)',
    ]);
    expect(bars.map(look)).toEqual(['0.7', '0.7', '0.7', '1']);
    expect(bars[2].style.backgroundColor).toMatch(/^color-mix\(in srgb, var\(--activity-coding\) 70%, transparent\)$/);
    expect(bars[3].style.backgroundColor).toBe('var(--activity-unknown)');
    expect(screen.getAllByTestId('recent-run').map((r) => r.textContent)).toEqual([
      'pair-botdeep_work10:50 AM - 11:00 AM',
      'AiderCoding10:30 AM - 10:40 AM',
      'Codex CLICommands10:15 AM - 10:20 AM',
    ]);
  });
});
