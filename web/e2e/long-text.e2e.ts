// Every page with real-sized data (long names, an error path without blanks,
// large figures) at the window sizes it is shown at, checked by geometry:
// nothing runs out sideways, and the texts that matter keep their place.

import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { longTextScenario } from './scenarios';
import { ok, OUTPUT, openPage, type Scenario, usePagesUnderTest } from './support';
import { tooltipProblems } from './tooltip';

const env = usePagesUnderTest();

const POPUP = { width: 360, height: 520 };
const DETAIL_MIN = { width: 720, height: 520 };
const DETAIL = { width: 960, height: 680 };
const SETTINGS = { width: 600, height: 500 };

/**
 * A text that must show: `whole` ones are never cut (they may wrap unless
 * `oneLine`), the others may be cut with an ellipsis but keep some width, at
 * least `minWidth` when given (or their whole width when that is less). Each
 * lies inside its `card`, and with `clear` no other text of that card
 * overlaps it.
 */
interface Named {
  id: string;
  card: string;
  count: number;
  whole?: boolean;
  oneLine?: boolean;
  minWidth?: number;
  clear?: boolean;
}

/** A repository label keeps about eight characters of its 13 or 14 px text. */
const LABEL = { minWidth: 64 };

const sidebar: Named[] = [
  { id: 'sidebar-status-text', card: '[data-testid=detail-sidebar]', count: 1, whole: true, oneLine: true },
  { id: 'sidebar-error', card: '[data-testid=detail-sidebar]', count: 1, whole: true },
];

interface Case {
  page: string;
  hash: string;
  size: { width: number; height: number };
  /** Shown once the page has drawn its data. */
  ready: string;
  named: Named[];
  /** A box that may be narrower than what it holds, and why. */
  widerContent?: string;
  /** The answers, when they differ from the long-text day's. */
  scenario?: (day: Scenario) => Scenario;
  /** Whether each bar of the timeline is hovered, its tooltip checked like the page. */
  hoverBars?: boolean;
}

/** The earlier sessions' rows: the dev time stays whole beside a long label. */
const earlier: Named[] = [
  { id: 'earlier-duration', card: '[data-testid=earlier-session]', count: 1, whole: true, oneLine: true, clear: true },
];

/** The long-text day, with today's data too old to be drawn: the local runs stand in. */
const staleDay = (day: Scenario): Scenario => {
  const sessions = (day.replies.get_sessions_with_blocks as { result: object }).result;
  const stale = new Date(day.now! - 3600000).toISOString();
  return { ...day, replies: { ...day.replies, get_sessions_with_blocks: ok({ ...sessions, generated_at: stale }) } };
};

/**
 * The long-text day with a dozen more short sessions earlier in the night,
 * each without work blocks: the list of earlier sessions below the timeline
 * is long enough for the track to be scrolled up to the top of what shows it.
 */
const busyDay = (day: Scenario): Scenario => {
  const answer = (day.replies.get_sessions_with_blocks as { result: { sessions: object[] } }).result;
  const midnight = new Date(day.now!).setHours(0, 0, 0, 0);
  const at = (minute: number) => new Date(midnight + minute * 60000).toISOString();
  const extra = Array.from({ length: 12 }, (_, i) => ({
    id: `s-short-${i}`,
    started_at: at(60 + i * 10),
    ended_at: at(65 + i * 10),
    is_active: false,
    auto_minutes: 5,
    tracked_in_window: 5,
    tick_count: 5,
    work_blocks: [],
  }));
  const sessions = { ...answer, sessions: [...answer.sessions, ...extra] };
  return { ...day, replies: { ...day.replies, get_sessions_with_blocks: ok(sessions) } };
};

/** A busy day's timeline, its tooltips checked at every place of the track. */
const busyTimeline = (page: string, hash: string, size: Case['size'], ready: string): Case => ({
  page,
  hash,
  size,
  ready,
  named: [],
  scenario: busyDay,
  hoverBars: true,
});

const detailPages = (size: Case['size']): Case[] => [
  {
    page: 'home',
    hash: '#/detail',
    size,
    ready: '[data-testid=featured-block]',
    hoverBars: true,
    named: [
      ...sidebar,
      ...earlier,
      { id: 'banner-text', card: '[role=alert]', count: 1, whole: true },
      { id: 'home-pill', card: 'main', count: 1, whole: true, oneLine: true },
      { id: 'home-chip', card: 'main', count: 4, whole: true, oneLine: true },
      { id: 'chip-value', card: '[data-testid=home-chip]', count: 4, whole: true, oneLine: true },
      { id: 'figure-value', card: '[data-testid=figure-card]', count: 3, whole: true },
      { id: 'block-label', card: '[data-testid=featured-block]', count: 1, ...LABEL },
      { id: 'tool-chip', card: '[data-testid=featured-block]', count: 1, whole: true, oneLine: true, clear: true },
      { id: 'stream-chip', card: '[data-testid=featured-block]', count: 3, whole: true },
    ],
  },
  {
    page: 'sessions',
    hash: '#/detail/sessions',
    size,
    ready: '[data-testid=block-row]',
    named: [
      ...sidebar,
      { id: 'session-range', card: '[data-testid=session-card]', count: 2 },
      { id: 'session-duration', card: '[data-testid=session-card]', count: 4, whole: true, oneLine: true, clear: true },
      { id: 'block-label', card: '[data-testid=block-row]', count: 5, ...LABEL },
      { id: 'tool-chip', card: '[data-testid=block-row]', count: 5, whole: true, oneLine: true, clear: true },
      { id: 'block-duration', card: '[data-testid=block-row]', count: 5, whole: true, oneLine: true, clear: true },
      // The streams' figures stay whole; their labels give way.
      { id: 'stream-label', card: '[data-testid=stream-row]', count: 4, minWidth: 48 },
      { id: 'stream-range', card: '[data-testid=stream-row]', count: 4, whole: true, oneLine: true, clear: true },
      { id: 'stream-duration', card: '[data-testid=stream-row]', count: 4, whole: true, oneLine: true, clear: true },
      { id: 'stream-plans', card: '[data-testid=stream-row]', count: 2, whole: true, oneLine: true, clear: true },
    ],
  },
  {
    page: 'connect',
    hash: '#/detail/connect',
    size,
    ready: 'text=2 of 3 set up',
    named: [
      ...sidebar,
      { id: 'step-label', card: 'main', count: 3, whole: true, oneLine: true },
      { id: 'steps-counter', card: 'main', count: 1, whole: true, oneLine: true },
    ],
  },
  { page: 'settings', hash: '#/detail/settings', size, ready: 'text=payments_gateway', named: sidebar },
];

const CASES: Case[] = [
  {
    page: 'sign-in',
    hash: '',
    size: POPUP,
    ready: '[data-testid=sign-in-error]',
    named: [{ id: 'sign-in-error', card: 'form', count: 1, whole: true }],
    // The 280 px wordmark stands out of the 260 px column by 10 px a side,
    // within the view's 32 px padding.
    widerContent: 'div:has(> svg[aria-label=Ferrowatch])',
  },
  {
    page: 'popup',
    hash: '',
    size: POPUP,
    ready: '[data-testid=app-name]',
    hoverBars: true,
    named: [
      { id: 'status-text', card: '[data-testid=popup-header]', count: 1, whole: true, oneLine: true, clear: true },
      { id: 'pause-button', card: '[data-testid=popup-header]', count: 1, whole: true, clear: true },
      { id: 'status-error', card: '[data-testid=popup-header]', count: 1, clear: true },
      { id: 'app-name', card: '[data-testid=popup-header]', count: 1, clear: true },
      { id: 'banner-text', card: '[role=alert]', count: 1, whole: true },
      { id: 'mix-legend', card: '.rounded-xl', count: 6, whole: true },
      { id: 'other-project-name', card: '[data-testid=other-project]', count: 2, whole: true },
      { id: 'other-project-duration', card: '[data-testid=other-project]', count: 2, whole: true, oneLine: true, clear: true },
      ...earlier,
    ],
  },
  {
    page: 'popup-local',
    hash: '',
    size: POPUP,
    ready: '[data-testid=type-legend]',
    scenario: staleDay,
    named: [
      { id: 'type-legend', card: '.rounded-xl', count: 4, whole: true },
      { id: 'recent-run', card: '.rounded-xl', count: 3, whole: true },
    ],
  },
  busyTimeline('popup-busy', '', POPUP, '[data-testid=timeline-track]'),
  ...detailPages(DETAIL_MIN),
  busyTimeline('home-busy', '#/detail', DETAIL_MIN, '[data-testid=featured-block]'),
  ...detailPages(DETAIL),
  busyTimeline('home-busy', '#/detail', DETAIL, '[data-testid=featured-block]'),
  { page: 'settings-window', hash: '#/settings', size: SETTINGS, ready: 'text=payments_gateway', named: [] },
];

/**
 * Opens every row, project, block and earlier-session list there is; tells
 * whether there was any.
 */
async function expandAll(page: Page): Promise<boolean> {
  let opened = 0;
  for (let round = 0; round < 4; round++) {
    const closed = page.locator('button[aria-expanded=false]:not([disabled])');
    const count = await closed.count();
    if (count === 0) break;
    for (let i = count - 1; i >= 0; i--) await closed.nth(i).click();
    opened += count;
  }
  const earlier = page.getByRole('button', { name: /earlier session/ });
  if (await earlier.count()) {
    await earlier.click();
    opened += 1;
  }
  return opened > 0;
}

/**
 * Elements wider inside than out, other than texts cut with an ellipsis and
 * the timeline's track, which clips its bars: a bar may reach past the
 * track's end.
 */
function overflowingBoxes(widerContent: string | undefined): string[] {
  const found: string[] = [];
  for (const el of Array.from(document.querySelectorAll<HTMLElement>('body, body *'))) {
    if (el.clientWidth === 0 || getComputedStyle(el).textOverflow === 'ellipsis') continue;
    if (el.matches('[data-testid=timeline-track]')) continue;
    if (widerContent && el.matches(widerContent)) continue;
    if (el.scrollWidth > el.clientWidth + 1) {
      found.push(`${el.tagName.toLowerCase()} ${el.scrollWidth} > ${el.clientWidth}: ${el.textContent?.slice(0, 60)}`);
    }
  }
  return found;
}

/** What is wrong with the named texts, as readable lines. */
function namedProblems(named: Named[]): string[] {
  const problems: string[] = [];
  const inside = (a: DOMRect, b: DOMRect) =>
    a.left >= b.left - 0.5 && a.right <= b.right + 0.5 && a.top >= b.top - 0.5 && a.bottom <= b.bottom + 0.5;
  const meets = (a: DOMRect, b: DOMRect) =>
    Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 &&
    Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;
  // The boxes of the element's content as laid out, cut or not.
  const content = (el: Element) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    const lines = Array.from(range.getClientRects()).map((r) => r.top);
    return { width: range.getBoundingClientRect().width, lines: Math.max(...lines) - Math.min(...lines) };
  };
  const texts = (card: Element) =>
    Array.from(card.querySelectorAll('*')).filter((el) =>
      Array.from(el.childNodes).some((n) => n.nodeType === Node.TEXT_NODE && n.textContent?.trim()),
    );
  for (const spec of named) {
    const elements = Array.from(document.querySelectorAll(`[data-testid="${spec.id}"]`));
    if (elements.length !== spec.count) problems.push(`${spec.id}: ${elements.length} shown, not ${spec.count}`);
    for (const el of elements) {
      const what = `${spec.id} "${el.textContent?.slice(0, 40)}"`;
      const box = el.getBoundingClientRect();
      const card = el.parentElement?.closest(spec.card);
      if (!card) {
        problems.push(`${what}: not in ${spec.card}`);
        continue;
      }
      if (box.width === 0) problems.push(`${what}: no width`);
      const { width: natural, lines } = content(el);
      if (spec.whole && natural > box.width + 0.5) problems.push(`${what}: cut, ${box.width} of ${natural}`);
      // Texts on one line start within a few pixels of each other.
      if (spec.oneLine && lines > 4) problems.push(`${what}: wraps`);
      if (!spec.whole && box.width < Math.min(natural, spec.minWidth ?? 0) - 0.5) {
        problems.push(`${what}: only ${box.width} wide`);
      }
      if (!inside(box, card.getBoundingClientRect())) problems.push(`${what}: outside its card`);
      if (!spec.clear) continue;
      for (const other of texts(card)) {
        if (other === el || other.contains(el) || el.contains(other)) continue;
        for (const rect of Array.from(other.getClientRects())) {
          if (meets(box, rect)) problems.push(`${what}: overlapped by "${other.textContent?.slice(0, 40)}"`);
        }
      }
    }
  }
  return problems;
}

describe('the pages with long texts and large figures', () => {
  it.each(CASES.map((c) => [`${c.page} at ${c.size.width} x ${c.size.height}`, c] as const))(
    'show the %s without overflow',
    async (_, c) => {
      const data = longTextScenario();
      let scenario: Scenario =
        c.page === 'sign-in'
          ? { ...data, replies: { ...data.replies, check_auth: ok({ authenticated: false, email: null }) } }
          : data;
      if (c.scenario) scenario = c.scenario(scenario);
      const opened = await openPage(env.browser, env.server, c.hash, scenario, c.size);
      const { page } = opened;
      if (c.page === 'sign-in') {
        const field = page.getByPlaceholder('fwt_...');
        await field.fill('fwt_0123456789');
        await field.press('Enter');
      }
      if (c.page.startsWith('popup')) {
        await page.getByTestId('status-text').waitFor();
        await page.evaluate(
          (app) =>
            window.__ferrowatchEvent?.('window-changed', { app_name: app, bundle_id: 'code', is_dev_tool: true, is_idle: false }),
          data.appName,
        );
      }
      await page.locator(c.ready).first().waitFor();
      if (c.hash.startsWith('#/detail')) await page.getByText(/^maximilian\./).waitFor();
      const name = `long-${c.page}-${c.size.width}x${c.size.height}`;
      await page.screenshot({ path: join(OUTPUT, `${name}.png`) });
      const focus = page.locator('[data-testid=stream-row], [data-testid=featured-block]').first();
      if ((await expandAll(page)) || (await focus.count())) {
        if (await focus.count()) await focus.scrollIntoViewIfNeeded();
        await page.screenshot({ path: join(OUTPUT, `${name}-open.png`) });
      }

      expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBe(c.size.width);
      expect(await page.evaluate(overflowingBoxes, c.widerContent)).toEqual([]);
      expect(await page.evaluate(namedProblems, c.named)).toEqual([]);
      expect(await page.evaluate(() => document.body.innerText)).not.toMatch(/NaN|Infinity|\de[+-]\d/);
      if (c.hoverBars) expect(await tooltipProblems(page, name)).toEqual([]);
      expect(opened.errors).toEqual([]);
      expect(opened.foreignRequests).toEqual([]);
      await page.close();
    },
  );
});
