// Serves the built pages from localhost and opens them in Debian's Chromium
// with a stand-in for the shell's command bridge.

import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { type BrowserContext, chromium, type Page } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';

export const DIST = resolve(fileURLToPath(new URL('..', import.meta.url)), 'dist');
export const OUTPUT = resolve(fileURLToPath(new URL('..', import.meta.url)), 'test-output');

const TYPES: Record<string, string> = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
};

export interface PageServer {
  origin: string;
  requested: string[];
  close: () => Promise<void>;
}

/** A static server for web/dist (or `dist`) on 127.0.0.1, with the shell's content types. */
export async function servePages(dist: string = DIST): Promise<PageServer> {
  const requested: string[] = [];
  const server: Server = createServer((req, res) => {
    const path = new URL(req.url ?? '/', 'http://localhost').pathname;
    requested.push(path);
    const file = normalize(join(dist, path));
    const type = TYPES[extname(file)];
    if (!file.startsWith(dist) || !type) {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = readFileSync(file);
      res.writeHead(200, { 'Content-Type': type }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    requested,
    close: () => new Promise((done) => server.close(() => done())),
  };
}

// The machine has no network: keep Chromium from trying to reach anything.
const CHROMIUM_FLAGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export interface Browser {
  context: BrowserContext;
  close: () => Promise<void>;
}

/** Headless Debian Chromium with a fresh profile folder. */
export async function launchBrowser(): Promise<Browser> {
  const profile = mkdtempSync(join(tmpdir(), 'fw-chromium-'));
  // launchPersistentContext is Playwright's way of passing --user-data-dir.
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_FLAGS,
    // Playwright hides scroll bars in headless mode; the stylesheet decides here.
    ignoreDefaultArgs: ['--hide-scrollbars'],
    viewport: { width: 360, height: 520 },
    deviceScaleFactor: 2,
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * A command's answer in a scenario: a JSON result, the JSON text of one as the
 * shell would send it (written beforehand, outside the page), or { error } to
 * reject.
 */
export type MockReply = { result: unknown } | { text: string } | { error: string };

export interface Scenario {
  replies: Record<string, MockReply>;
  /** The page's clock, held at this time (ms since the epoch) when given. */
  now?: number;
  /**
   * With `now`: the page's timers wait too, until the caller moves the clock
   * on (`page.clock.runFor`), so that each poll starts when the caller says.
   */
  pausedTimers?: boolean;
}

export const ok = (result: unknown): MockReply => ({ result });
export const okText = (result: unknown): MockReply => ({ text: JSON.stringify(result) });
export const fail = (error: string): MockReply => ({ error });

/**
 * Installs the bridge stand-in before the page's own script runs. The answers
 * stay reachable as `window.__replies`, so that a caller can change them
 * between polls.
 */
function mockBridge(scenario: Scenario) {
  const calls: Array<{ cmd: string; args: unknown }> = [];
  (window as unknown as { __calls: typeof calls }).__calls = calls;
  (window as unknown as { __replies: Scenario['replies'] }).__replies = scenario.replies;
  (window as unknown as { webkit: unknown }).webkit = {
    messageHandlers: {
      ferrowatch: {
        postMessage(message: { cmd: string; args: unknown }) {
          calls.push(message);
          const reply = scenario.replies[message.cmd];
          // The shell refuses with the JSON text of the error text.
          if (!reply) return Promise.reject(new Error(JSON.stringify(`Command ${message.cmd} not found`)));
          if ('error' in reply) return Promise.reject(new Error(JSON.stringify(reply.error)));
          if ('text' in reply) return Promise.resolve(reply.text);
          // The shell answers with JSON text.
          return Promise.resolve(JSON.stringify(reply.result ?? null));
        },
      },
    },
  };
}

export interface OpenedPage {
  page: Page;
  errors: string[];
  foreignRequests: string[];
  calls: () => Promise<Array<{ cmd: string; args: unknown }>>;
}

/**
 * Opens index.html with the given hash part and bridge scenario, in a
 * viewport of the window's size (the popup's 360 x 520 unless given);
 * `beforeLoad` is given the page before it loads.
 */
export async function openPage(
  browser: Browser,
  server: PageServer,
  hash: string,
  scenario: Scenario,
  size?: { width: number; height: number },
  beforeLoad?: (page: Page) => Promise<void>,
): Promise<OpenedPage> {
  const page = await browser.context.newPage();
  if (size) await page.setViewportSize(size);
  if (beforeLoad) await beforeLoad(page);
  const errors: string[] = [];
  const foreignRequests: string[] = [];
  page.on('pageerror', (err) => errors.push(err.message));
  page.on('console', (msg) => {
    if (msg.type() === 'error') errors.push(msg.text());
  });
  await page.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(`${server.origin}/`)) return route.continue();
    foreignRequests.push(url);
    return route.abort();
  });
  if (scenario.now !== undefined && scenario.pausedTimers) {
    // Date.now(), new Date() and the timers all wait for page.clock.
    await page.clock.install({ time: scenario.now - 1000 });
    await page.clock.pauseAt(scenario.now);
  } else if (scenario.now !== undefined) {
    // Date.now() and new Date() stand still; timers keep running.
    await page.clock.setFixedTime(scenario.now);
  }
  await page.addInitScript(mockBridge, scenario);
  await page.goto(`${server.origin}/index.html${hash}`);
  return {
    page,
    errors,
    foreignRequests,
    calls: () => page.evaluate(() => (window as unknown as { __calls: [] }).__calls),
  };
}

export interface PagesUnderTest {
  server: PageServer;
  browser: Browser;
}

/**
 * Serves the built pages and starts Chromium before the file's tests, and
 * stops both after them. The fields are set once the tests run.
 */
export function usePagesUnderTest(): PagesUnderTest {
  const env = {} as PagesUnderTest;
  beforeAll(async () => {
    mkdirSync(OUTPUT, { recursive: true });
    env.server = await servePages();
    env.browser = await launchBrowser();
  });
  afterAll(async () => {
    await env.browser?.close();
    await env.server?.close();
  });
  return env;
}
