// What one poll of the live pages costs on the renderer's main thread, measured
// in Chromium with the browser tests' bridge stand-in (a benchmark, not a
// test: it prints figures and checks none).
//
//   cd web && npm run bench:pages -- [--dist <built pages>] [--worktree <checkout>]
//       [--polls 6] [--pages popup,home,sessions,sessions-open] [--sizes 2,50x20]
//       [--profile <prefix>]
//
// For each page and data size it prints, in milliseconds of main-thread time
// (the renderer's TaskDuration from the DevTools protocol):
//   load        opening the page until the data is drawn (script start-up included)
//   first draw  the poll that brings the data into the already drawn, empty view
//   unchanged   a poll whose five answers equal the last ones (median and max)
//   changed     a poll in which today's data moved on: a new generated_at, the
//               current block a little longer, today's totals up (median and max)
//   idle        the same wait with no poll, for comparison
// and the long tasks (over 50 ms) seen in those windows. With --profile, one
// more unchanged and one more changed poll of each page are recorded as CPU
// profiles (<prefix>-<page>-<size>-<kind>.cpuprofile, for the DevTools
// Performance panel). The page's clock and
// timers are held still and moved on 5000 ms at a time, so each poll starts
// when the benchmark says; CSS animations and transitions are switched off
// (the current session's pulsing dot would otherwise keep the thread busy
// between polls). Figures move with the load of the machine: the
// load average is printed beside them.

import { writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { resolve } from 'node:path';
import type { CDPSession, Page } from 'playwright-core';
import { DIST, launchBrowser, ok, okText, openPage, type MockReply, servePages } from '../e2e/support';

interface Options {
  dist: string;
  profile?: string;
  polls: number;
  pages: string[];
  sizes: Array<{ sessions: number; blocks: number }>;
}

function parseOptions(argv: string[]): Options {
  const options: Options = {
    dist: DIST,
    polls: 6,
    pages: ['popup', 'home', 'sessions', 'sessions-open'],
    sizes: [
      { sessions: 2, blocks: 2 },
      { sessions: 50, blocks: 20 },
    ],
  };
  for (let i = 0; i < argv.length; i++) {
    const value = argv[i + 1];
    switch (argv[i]) {
      case '--dist':
        options.dist = resolve(value);
        i++;
        break;
      case '--worktree':
        options.dist = resolve(value, 'web', 'dist');
        i++;
        break;
      case '--profile':
        options.profile = resolve(value);
        i++;
        break;
      case '--polls':
        options.polls = Number(value);
        i++;
        break;
      case '--pages':
        options.pages = value.split(',');
        i++;
        break;
      case '--sizes':
        options.sizes = value.split(',').map((size) => {
          const [sessions, blocks] = size.split('x').map(Number);
          return { sessions, blocks: blocks ?? sessions };
        });
        i++;
        break;
      default:
        throw new Error(`unknown option ${argv[i]}`);
    }
  }
  return options;
}

const PAGES: Record<string, { hash: string; size: { width: number; height: number }; ready: string }> = {
  popup: { hash: '', size: { width: 360, height: 520 }, ready: '[data-testid=timeline-bar]' },
  home: { hash: '#/detail', size: { width: 960, height: 680 }, ready: '[data-testid=timeline-bar]' },
  sessions: { hash: '#/detail/sessions', size: { width: 960, height: 680 }, ready: '[data-testid=session-card]' },
  'sessions-open': { hash: '#/detail/sessions', size: { width: 960, height: 680 }, ready: '[data-testid=session-card]' },
};

const MINUTE = 60000;
const REPOS = ['acme/api', 'acme/web', 'acme/billing', 'local/cursor', 'acme/infra', 'local/terminal-tools', 'acme/docs'];

/** Today's sessions: `sessions` of `blocks` work blocks each, two agent streams a block, the last one open. */
function day(now: number, sessions: number, blocks: number, step: number) {
  const midnight = new Date(now);
  midnight.setHours(0, 0, 0, 0);
  const from = midnight.getTime() + 10 * MINUTE;
  const length = (now - from) / sessions;
  const iso = (t: number) => new Date(t).toISOString();
  const list = Array.from({ length: sessions }, (_, s) => {
    const start = from + s * length;
    const active = s === sessions - 1;
    const blockLength = (length * 0.9) / blocks;
    const work_blocks = Array.from({ length: blocks }, (_, b) => {
      const repo = REPOS[(s + b) % REPOS.length];
      const bStart = start + b * blockLength;
      const last = active && b === blocks - 1;
      const end = last ? now - MINUTE + step * 5000 : bStart + blockLength * 0.8;
      const minutes = (end - bStart) / MINUTE;
      const streams = Array.from({ length: 2 }, (_, k) => ({
        stream_id: `st-${s}-${b}-${k}`,
        parent_stream_id: k === 1 ? `st-${s}-${b}-0` : null,
        tool: k === 0 ? 'claude-code' : 'codex-cli',
        label: `Task ${s}.${b}.${k}: refactor the ${repo} handlers`,
        session_file_id: null,
        run_id: `run-${s}-${b}-${k}`,
        agent_id: null,
        started_at: iso(bStart),
        ended_at: iso(end),
        tick_count: 12,
        tokens_input: 120000 + b,
        tokens_output: 4000 + s,
        tokens_cached: 0,
        tokens_reasoning: 0,
        work_signature: { plan_count: k + 1 },
        status: last ? 'active' : 'idle',
      }));
      return {
        id: `b-${s}-${b}`,
        tool: 'claude-code',
        workspace_fingerprint: repo.startsWith('local/') ? `fp${s % 4}0123456789` : null,
        canonical_repo_name: repo,
        project_id: `p-${(s + b) % 5}`,
        project_display_name: `Project ${(s + b) % 5}`,
        billing_status: null,
        work_signature: null,
        effective_started_at: iso(bStart),
        effective_ended_at: iso(end),
        effective_minutes: minutes,
        auto_minutes: minutes * 0.9,
        tick_count: 40,
        lines_added: 10 + b,
        lines_deleted: 3,
        files_changed: 2,
        tokens_input: 240000,
        tokens_output: 8000,
        tokens_cached: 0,
        tokens_cache_write_5m: 0,
        tokens_cache_write_1h: 0,
        tokens_reasoning: 0,
        model: 'model-a',
        model_provider: 'provider-a',
        estimated_cost_usd: 0.42,
        has_unpriced_usage: false,
        streams,
      };
    });
    return {
      id: `s-${s}`,
      started_at: iso(start),
      ended_at: active ? null : iso(start + length * 0.95),
      is_active: active,
      source: 'daemon',
      auto_minutes: length / MINUTE,
      tracked_in_window: length / MINUTE,
      tick_count: 400,
      leverage_ratio: 2.5,
      attention_seconds: 100,
      output_unlocked_seconds: 50,
      session_quality_score: 0.8,
      estimated_cost_usd: 8.4,
      has_unpriced_usage: false,
      work_blocks,
    };
  });
  return {
    tracked_minutes_today: 600 + step,
    leverage_ratio: 2.5,
    total_cost_usd: 420 + step,
    has_unpriced_usage: false,
    sessions: list,
    generated_at: iso(now - 1000 + step * 5000),
  };
}

/** The five status answers for a poll, as the shell's JSON texts; `step` moves today's data on. */
function answers(now: number, size: Options['sizes'][number], step: number): Record<string, MockReply> {
  const runs = Array.from({ length: size.sessions }, (_, i) => ({
    tool: i % 2 ? 'codex-cli' : 'claude-code',
    start_time: new Date(now - (size.sessions - i) * 20 * MINUTE).toISOString(),
    end_time: new Date(now - (size.sessions - i) * 20 * MINUTE + 15 * MINUTE).toISOString(),
    activity_type: ['coding', 'debugging', 'reading'][i % 3],
    tick_count: 30,
    status: i === size.sessions - 1 ? 'active' : 'done',
  }));
  return {
    get_status: okText({ running: true, authenticated: true, paused: false, active_runs: 1, error: null }),
    get_today_stats: okText({
      total_ticks: 2000 + step,
      total_hours: 10 + step / 720,
      current_session_hours: 0.4,
      session_count: size.sessions,
      activity_breakdown: { coding: 900 + step, debugging: 300, reading: 120 },
    }),
    get_day_activity: okText(runs),
    get_sessions_with_blocks: okText(day(now, size.sessions, size.blocks, step)),
    get_active_stream_summaries: okText([]),
  };
}

/** An answer set of a day without sessions yet. */
function emptyAnswers(now: number): Record<string, MockReply> {
  return {
    ...answers(now, { sessions: 0, blocks: 0 }, 0),
    get_sessions_with_blocks: okText({ generated_at: '', sessions: [] }),
    get_day_activity: okText([]),
  };
}

const BASE_REPLIES: Record<string, MockReply> = {
  check_auth: ok({ authenticated: true, email: 'dev@example.com' }),
  validate_auth: ok({ valid: true, email: 'dev@example.com' }),
  'event:listen': ok(null),
  'event:unlisten': ok(null),
};

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

/**
 * The renderer main thread's counters, in ms: its CPU time (ThreadTime, the
 * figure that other work on the machine moves least), the wall time of its
 * tasks, and of those the script, style and layout parts.
 */
interface Counters {
  cpu: number;
  tasks: number;
  script: number;
  style: number;
  layout: number;
}

const ZERO: Counters = { cpu: 0, tasks: 0, script: 0, style: 0, layout: 0 };

async function counters(cdp: CDPSession): Promise<Counters> {
  const { metrics } = await cdp.send('Performance.getMetrics');
  const ms = (name: string) => (metrics.find((m) => m.name === name)?.value ?? 0) * 1000;
  return {
    cpu: ms('ThreadTime'),
    tasks: ms('TaskDuration'),
    script: ms('ScriptDuration'),
    style: ms('RecalcStyleDuration'),
    layout: ms('LayoutDuration'),
  };
}

const minus = (a: Counters, b: Counters): Counters => ({
  cpu: a.cpu - b.cpu,
  tasks: a.tasks - b.tasks,
  script: a.script - b.script,
  style: a.style - b.style,
  layout: a.layout - b.layout,
});

/** Waits until the main thread has been quiet for a while; returns what it used since `start`. */
async function untilQuiet(cdp: CDPSession, start: Counters): Promise<Counters> {
  let last = await counters(cdp);
  let quiet = 0;
  for (let waited = 0; waited < 30000 && quiet < 3; waited += 150) {
    await sleep(150);
    const now = await counters(cdp);
    quiet = now.tasks - last.tasks < 1 ? quiet + 1 : 0;
    last = now;
  }
  return minus(last, start);
}

interface Window {
  used: Counters;
  longTasks: number[];
}

async function longTasks(page: Page): Promise<number[]> {
  return page.evaluate(() => {
    const w = window as unknown as { __longTasks: number[] };
    const list = w.__longTasks ?? [];
    w.__longTasks = [];
    return list;
  });
}

/** Main-thread time of one window: `act` starts it, the window ends when the thread is quiet. */
async function measure(page: Page, cdp: CDPSession, act: () => Promise<void>): Promise<Window> {
  await longTasks(page);
  const start = await counters(cdp);
  await act();
  const used = await untilQuiet(cdp, start);
  return { used, longTasks: await longTasks(page) };
}

const STILL = '*, *::before, *::after { animation: none !important; transition: none !important; }';

const setReplies = (page: Page, replies: Record<string, MockReply>) =>
  page.evaluate((r) => Object.assign((window as unknown as { __replies: object }).__replies, r), replies);

async function openAll(page: Page) {
  // Every session, project and block row with something below it, opened in rounds.
  await page.evaluate(() => {
    for (let round = 0; round < 4; round++) {
      const closed = Array.from(document.querySelectorAll<HTMLButtonElement>('button[aria-expanded=false]:not([disabled])'));
      if (closed.length === 0) break;
      for (const button of closed) button.click();
    }
  });
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.floor((s.length - 1) / 2)] : NaN;
};
const fmt = (x: number) => x.toFixed(1).padStart(7);
const load = () => loadavg()[0].toFixed(2);

async function main() {
  const options = parseOptions(process.argv.slice(2));
  const server = await servePages(options.dist);
  const browser = await launchBrowser();
  const now = (() => {
    const t = new Date();
    t.setHours(22, 0, 0, 0);
    return t.getTime();
  })();
  console.log(`Pages from ${options.dist}; ${options.polls} polls a kind; load at start ${load()}`);
  console.log('Main thread, ms: cpu = its CPU time; tasks = wall time of its tasks, of which script, style, layout.');
  try {
    for (const name of options.pages) {
      const view = PAGES[name];
      if (!view) throw new Error(`unknown page ${name}`);
      for (const size of options.sizes) {
        // The load: the page opened straight onto the data.
        const t0 = Date.now();
        let loadCdp: CDPSession | undefined;
        const loaded = await openPage(
          browser,
          server,
          view.hash,
          { replies: { ...BASE_REPLIES, ...answers(now, size, 0) }, now, pausedTimers: true },
          view.size,
          async (page) => {
            loadCdp = await page.context().newCDPSession(page);
            await loadCdp.send('Performance.enable');
          },
        );
        await loaded.page.locator(view.ready).first().waitFor({ timeout: 60000 });
        await loaded.page.addStyleTag({ content: STILL });
        const loadUsed = await untilQuiet(loadCdp!, ZERO);
        const loadWall = Date.now() - t0;
        await loaded.page.close();

        // The rest: a view that has drawn an empty day first.
        const { page, errors } = await openPage(browser, server, view.hash, {
          replies: { ...BASE_REPLIES, ...emptyAnswers(now) },
          now,
          pausedTimers: true,
        }, view.size);
        await page.waitForFunction(() =>
          (window as unknown as { __calls: Array<{ cmd: string }> }).__calls.some((c) => c.cmd === 'get_active_stream_summaries'),
        );
        await page.addStyleTag({ content: STILL });
        await page.evaluate(() => {
          const w = window as unknown as { __longTasks: number[] };
          w.__longTasks = [];
          new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) w.__longTasks.push(entry.duration);
          }).observe({ type: 'longtask' });
        });
        const cdp = await page.context().newCDPSession(page);
        await cdp.send('Performance.enable');
        await untilQuiet(cdp, ZERO);
        const poll = () => page.clock.runFor(5000);

        await setReplies(page, answers(now, size, 0));
        const first = await measure(page, cdp, poll);
        await page.locator(view.ready).first().waitFor();
        if (name === 'sessions-open') await openAll(page);
        await untilQuiet(cdp, ZERO);

        // Taken in turns, so that warm-up and the load weigh on both kinds alike.
        const unchanged: Window[] = [];
        const changed: Window[] = [];
        for (let i = 1; i <= options.polls; i++) {
          unchanged.push(await measure(page, cdp, poll));
          await setReplies(page, answers(now, size, 2 * i));
          changed.push(await measure(page, cdp, poll));
        }
        const idle = await measure(page, cdp, async () => undefined);
        if (options.profile) {
          for (const kind of ['unchanged', 'changed']) {
            if (kind === 'changed') await setReplies(page, answers(now, size, 2 * options.polls + 2));
            await cdp.send('Profiler.enable');
            await cdp.send('Profiler.start');
            await measure(page, cdp, poll);
            const { profile } = await cdp.send('Profiler.stop');
            const file = `${options.profile}-${name}-${size.sessions}x${size.blocks}-${kind}.cpuprofile`;
            writeFileSync(file, JSON.stringify(profile));
          }
        }
        const tasks = (ws: Window[]) => ws.flatMap((w) => w.longTasks.map((t) => t.toFixed(0))).join(' ') || '-';
        const row = (kind: string, c: Counters, extra = '') =>
          console.log(
            `  ${kind.padEnd(12)}${fmt(c.cpu)}${fmt(c.tasks)}${fmt(c.script)}${fmt(c.style)}${fmt(c.layout)}  ${extra}`,
          );
        const typical = (ws: Window[]): Counters => {
          const of = (k: keyof Counters) => median(ws.map((w) => w.used[k]));
          return { cpu: of('cpu'), tasks: of('tasks'), script: of('script'), style: of('style'), layout: of('layout') };
        };
        const spread = (ws: Window[]) =>
          `cpu ${ws.map((w) => w.used.cpu.toFixed(1)).join(' ')}; long tasks ${tasks(ws)}`;
        console.log(`${name} ${size.sessions}x${size.blocks} (load ${load()}):${' '.repeat(4)}cpu   tasks  script   style  layout`);
        row('load', loadUsed, `wall ${loadWall} ms until drawn`);
        row('first draw', first.used, `long tasks ${tasks([first])}`);
        row('unchanged', typical(unchanged), `median; ${spread(unchanged)}`);
        row('changed', typical(changed), `median; ${spread(changed)}`);
        row('idle', idle.used, 'the same wait without a poll');
        if (errors.length) console.log(`  page errors: ${errors.slice(0, 3).join('; ')}`);
        await page.close();
      }
    }
  } finally {
    await browser.close();
    await server.close();
  }
  console.log(`load at end ${load()}`);
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
