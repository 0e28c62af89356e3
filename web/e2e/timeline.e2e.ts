// The activity timeline in Chromium on a day of thirteen blocks, from the
// track's first pixel to its last: every bar stays within one device pixel of
// its exact place while polls move the day's end on, and every bar's tooltip
// points at it from a place that makes nothing scroll.

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { popupScenarios } from './scenarios';
import { ok, openPage, type Scenario, usePagesUnderTest } from './support';
import { tooltipProblems } from './tooltip';

const env = usePagesUnderTest();

const MINUTE = 60000;

/** Start and end of each block, in minutes before now; the first starts 8.5 hours ago, the last ends now. */
const TIMES: Array<[number, number]> = [
  [510, 506], [497, 460], [455, 454.9], [431, 402], [388, 300], [297, 296], [251, 199],
  [188, 150], [142, 141.5], [120, 61], [55, 20], [12, 3], [1.5, 0],
];

const REPOS = ['acme/api', 'acme/payments-gateway-service-with-a-long-name', 'local/cursor', 'acme/web'];

function timelineDay(now: number): Scenario {
  const { replies } = popupScenarios(now).tracking;
  const at = (minutesAgo: number) => new Date(now - minutesAgo * MINUTE).toISOString();
  const work_blocks = TIMES.map(([from, to], i) => ({
    id: `b${i}`,
    tool: 'claude-code',
    workspace_fingerprint: REPOS[i % 4].startsWith('local/') ? 'a1b2c3d4e5f6' : null,
    canonical_repo_name: REPOS[i % 4],
    project_id: 'p1',
    project_display_name: i % 3 ? 'Acme Platform' : 'Customer Billing Platform (2025) and Settlements',
    effective_started_at: at(from),
    effective_ended_at: at(to),
    effective_minutes: from - to,
    auto_minutes: from - to,
    lines_added: i * 7,
    lines_deleted: i,
    files_changed: 1,
    streams: null,
  }));
  const sessions = {
    generated_at: at(0.5),
    tracked_minutes_today: 400,
    total_cost_usd: 1.5,
    has_unpriced_usage: false,
    leverage_ratio: 2,
    sessions: [{ id: 's1', started_at: at(515), ended_at: null, is_active: true, auto_minutes: 400, work_blocks }],
  };
  return { replies: { ...replies, get_sessions_with_blocks: ok(sessions) }, now, pausedTimers: true };
}

interface View {
  name: string;
  hash: string;
  size: { width: number; height: number };
  ready: string;
}

const POPUP: View = { name: 'popup', hash: '', size: { width: 360, height: 520 }, ready: '[data-testid=timeline-track]' };
const HOME: View = { name: 'home', hash: '#/detail', size: { width: 960, height: 680 }, ready: '[data-testid=featured-block]' };
const HOME_MIN: View = { ...HOME, size: { width: 720, height: 520 } };

async function open(view: View, scale: number, now: number): Promise<Page> {
  const opened = await openPage(env.browser, env.server, view.hash, timelineDay(now), view.size, async (page) => {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setDeviceMetricsOverride', { ...view.size, deviceScaleFactor: scale, mobile: false });
  });
  await opened.page.locator(view.ready).first().waitFor();
  return opened.page;
}

/**
 * The farthest any drawn bar edge inside the track lies from its exact place,
 * in device pixels: the block's share of the span from the first start to
 * now, at least 0.5 % of the track wide. The blocks' times are `times` before
 * `day`, when the day's answers were made.
 */
function farthestEdge({ times, day }: { times: Array<[number, number]>; day: number }): number {
  const now = Date.now();
  const blocks = times.map(([from, to]) => ({ start: day - from * 60000, end: day - to * 60000 }));
  const first = Math.min(...blocks.map((b) => b.start));
  const span = Math.max(60000, now - first, ...blocks.map((b) => b.end - first));
  const track = document.querySelector('[data-testid=timeline-track]')!.getBoundingClientRect();
  const bars = Array.from(document.querySelectorAll('[data-testid=timeline-bar]')).map((b) => b.getBoundingClientRect());
  let farthest = 0;
  blocks.forEach((block, i) => {
    const left = ((block.start - first) / span) * track.width;
    const right = left + Math.max(0.005 * track.width, ((block.end - block.start) / span) * track.width);
    const edges: Array<[number, number]> = [
      [bars[i].left - track.left, left],
      [bars[i].right - track.left, right],
    ];
    for (const [drawn, exact] of edges) {
      if (exact <= track.width) farthest = Math.max(farthest, Math.abs(drawn - exact) * devicePixelRatio);
    }
  });
  return farthest;
}

/** Starts the next poll and waits until the view has drawn its answers. */
async function poll(page: Page) {
  const polls = () => page.evaluate(() => (window as unknown as { __calls: Array<{ cmd: string }> }).__calls.length);
  const before = await polls();
  await page.clock.runFor(5000);
  while ((await polls()) < before + 5) await new Promise((done) => setTimeout(done, 10));
  // The answers arrive as promises and React draws in a task of its own;
  // these tasks are queued behind it.
  await page.evaluate(async () => {
    for (let i = 0; i < 5; i++) {
      await new Promise((done) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = done;
        channel.port2.postMessage(null);
      });
    }
  });
}

describe('the activity timeline', () => {
  it.each(
    ([[POPUP, 1], [POPUP, 2], [HOME_MIN, 1.5], [HOME, 1], [HOME, 2]] as const).map(([view, scale]) => ({
      label: `${view.name} at ${view.size.width} x ${view.size.height}, ${scale} device px a CSS px`,
      view,
      scale,
    })),
  )('keeps every bar within one device pixel of its place: $label', async ({ view, scale }) => {
    const day = Date.now();
    const page = await open(view, scale, day);
    const farthest: number[] = [];
    for (let i = 0; i < 40; i++) {
      farthest.push(await page.evaluate(farthestEdge, { times: TIMES, day }));
      await poll(page);
    }
    expect(Math.max(...farthest)).toBeLessThanOrEqual(1);
    await page.close();
  });

  it.each([POPUP, HOME_MIN, HOME].map((view) => ({ label: `${view.name} at ${view.size.width} x ${view.size.height}`, view })))(
    'points every tooltip at its bar without a passing scroll bar: $label',
    async ({ view }) => {
      const page = await open(view, 2, Date.now());
      const name = `timeline-${view.name}-${view.size.width}x${view.size.height}`;
      expect(await tooltipProblems(page, name)).toEqual([]);
      await page.close();
    },
  );
});
