import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { popupScenarios } from './scenarios';
import { ok, OUTPUT, openPage, type Scenario, usePagesUnderTest } from './support';

const env = usePagesUnderTest();

// The detail window's size.
const DETAIL_WINDOW = { width: 960, height: 680 };

/** The popup's tracking day, with two agent streams in the current block. */
function trackingDay(): Scenario {
  const { replies } = popupScenarios(Date.now()).tracking;
  const sessions = structuredClone((replies.get_sessions_with_blocks as { result: any }).result);
  const now = Date.now();
  const at = (minutesAgo: number) => new Date(now - minutesAgo * 60000).toISOString();
  sessions.sessions[0].work_blocks[0].tokens_input = 182000;
  sessions.sessions[0].work_blocks[0].tokens_output = 24000;
  sessions.sessions[0].work_blocks[0].estimated_cost_usd = 2.4;
  sessions.sessions[0].work_blocks[0].streams = [
    { stream_id: 'st1', tool: 'claude-code', label: 'Refactor billing', started_at: at(90), ended_at: at(1),
      tokens_input: 150000, tokens_output: 20000, status: 'active' },
    { stream_id: 'st2', tool: 'codex-cli', label: 'Write tests', started_at: at(70), ended_at: at(2),
      tokens_input: 32000, tokens_output: 4000, status: 'active' },
  ];
  return {
    replies: {
      ...replies,
      get_sessions_with_blocks: ok(sessions),
      open_dashboard: ok(null),
      pause_tracking: ok(null),
    },
  };
}

describe('the detail window', () => {
  it('shows the Home page at 960 x 680, with the sidebar expanded and collapsed', async () => {
    const opened = await openPage(env.browser, env.server, '#/detail', trackingDay(), DETAIL_WINDOW);
    const { page } = opened;
    await page.getByText('2 active streams').waitFor();
    await page.getByText('dev@example.com').waitFor();
    await page.screenshot({ path: join(OUTPUT, 'detail-home.png') });

    // The sidebar's line icons are drawn thinner than elsewhere.
    expect(
      await page.evaluate(() => getComputedStyle(document.querySelector('nav svg')!).strokeWidth),
    ).toBe('1.75px');
    const sidebar = page.getByTestId('detail-sidebar');
    expect((await sidebar.boundingBox())?.width).toBe(220);
    await page.getByRole('button', { name: 'Collapse' }).click();
    await page.waitForFunction(
      () => document.querySelector('[data-testid="detail-sidebar"]')?.getBoundingClientRect().width === 64,
    );
    await page.screenshot({ path: join(OUTPUT, 'detail-home-collapsed.png') });
    // Nothing spills out sideways; the page area scrolls on its own.
    expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBe(960);

    await page.getByRole('button', { name: 'Dashboard' }).click();
    const calls = (await opened.calls()).map((c) => c.cmd);
    expect(calls).toContain('open_dashboard');
    expect(opened.errors).toEqual([]);
    expect(opened.foreignRequests).toEqual([]);
    await page.close();
  });

  it('shows the Sessions page with the current session open', async () => {
    const opened = await openPage(env.browser, env.server, '#/detail/sessions', trackingDay(), DETAIL_WINDOW);
    const { page } = opened;
    await page.getByText('Current Session').waitFor();
    await page.getByText('Refactor billing').waitFor();
    await page.screenshot({ path: join(OUTPUT, 'detail-sessions.png') });
    expect(await page.getByRole('heading', { level: 1 }).textContent()).toBe('Sessions');
    expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBe(960);
    expect(opened.errors).toEqual([]);
    await page.close();
  });

  it('shows the Settings page embedded', async () => {
    const scenario = trackingDay();
    scenario.replies.get_config = ok({
      watch_targets: { 'claude-code': { enabled: true }, 'codex-cli': { enabled: false } },
      excluded_folders: ['node_modules', '.git'],
      idle_timeout_minutes: 15,
      debug: false,
    });
    const opened = await openPage(env.browser, env.server, '#/detail/settings', scenario, DETAIL_WINDOW);
    const { page } = opened;
    await page.getByText('Watch Targets').waitFor();
    await page.getByText('node_modules').waitFor();
    await page.screenshot({ path: join(OUTPUT, 'detail-settings.png') });
    expect(await page.getByRole('heading', { level: 1 }).textContent()).toBe('Settings');
    expect(opened.errors).toEqual([]);
    await page.close();
  });

  it('draws the Connect page\'s muted texts at a contrast of at least 4.5 : 1 on what lies behind them', async () => {
    const scenario = trackingDay();
    scenario.replies.check_integrations = ok({ vscode: false, chrome: false, desktop: false });
    const opened = await openPage(env.browser, env.server, '#/detail/connect', scenario, DETAIL_WINDOW);
    const { page } = opened;
    await page.getByText('0 of 3 set up').waitFor();
    // Every muted text of the page, by what it reads, and how often it shows.
    const muted: Array<[string, number]> = [
      ['1', 1], // an open step's number, on the step's faint white circle
      ['Mac App', 1], // an open step's label
      ['0 of 3 set up', 1],
      ['Not connected', 3], // the badges, faint white on the cards
      ['Optional', 1], // the plain tag
      ['We never read file contents — only metadata like app name, window title, and workspace path.', 1],
    ];
    const found = await page.evaluate((texts) => {
      const canvas = document.createElement('canvas').getContext('2d', { willReadFrequently: true })!;
      // Any CSS colour as sRGB red, green, blue (0 to 255) and alpha (0 to 1);
      // a canvas reads back colours unpremultiplied.
      const rgba = (css: string) => {
        canvas.clearRect(0, 0, 1, 1);
        canvas.fillStyle = css;
        canvas.fillRect(0, 0, 1, 1);
        const [r, g, b, a] = canvas.getImageData(0, 0, 1, 1).data;
        return { rgb: [r, g, b], a: a / 255 };
      };
      const over = (top: { rgb: number[]; a: number }, under: number[]) =>
        under.map((c, i) => top.rgb[i] * top.a + c * (1 - top.a));
      const luminance = (rgb: number[]) => {
        const [r, g, b] = rgb.map((c) => {
          const s = c / 255;
          return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      return texts.map(([text]) => {
        const owners = Array.from(document.querySelectorAll<HTMLElement>('body *')).filter(
          (el) =>
            el.textContent?.trim() === text &&
            Array.from(el.childNodes).some((n) => n.nodeType === Node.TEXT_NODE && n.textContent?.trim()),
        );
        return owners.map((el) => {
          // What lies behind the text: the backgrounds of the element and its
          // ancestors, laid over each other on the window's dark ground.
          const fills = [];
          for (let up: HTMLElement | null = el; up; up = up.parentElement) fills.push(rgba(getComputedStyle(up).backgroundColor));
          const ground = fills.reduceRight((under, fill) => over(fill, under), [0, 0, 0]);
          const colour = over(rgba(getComputedStyle(el).color), ground);
          const [hi, lo] = [luminance(colour), luminance(ground)].sort((a, b) => b - a);
          return Math.round(((hi + 0.05) / (lo + 0.05)) * 100) / 100;
        });
      });
    }, muted);
    const problems = muted.flatMap(([text, count], i) => [
      ...(found[i].length === count ? [] : [`"${text}" shown ${found[i].length} times, not ${count}`]),
      ...found[i].filter((ratio) => ratio < 4.5).map((ratio) => `"${text.slice(0, 30)}" at ${ratio} : 1`),
    ]);
    await page.screenshot({ path: join(OUTPUT, 'detail-connect-muted.png') });
    expect(problems).toEqual([]);
    expect(opened.errors).toEqual([]);
    await page.close();
  });

  it('shows the Connect page and opens the store pages', async () => {
    const scenario = trackingDay();
    scenario.replies.check_integrations = ok({ vscode: true, chrome: false, desktop: true });
    scenario.replies.open_url = ok(null);
    const opened = await openPage(env.browser, env.server, '#/detail/connect', scenario, DETAIL_WINDOW);
    const { page } = opened;
    await page.getByText('2 of 3 set up').waitFor();
    await page.screenshot({ path: join(OUTPUT, 'detail-connect.png') });
    await page.getByRole('button', { name: 'Open VS Code' }).click();
    await page.waitForFunction(() =>
      (window as unknown as { __calls: Array<{ cmd: string }> }).__calls.some((c) => c.cmd === 'open_url'),
    );
    const urls = (await opened.calls()).filter((c) => c.cmd === 'open_url').map((c) => c.args);
    expect(urls).toEqual([{ url: 'vscode://' }]);
    expect(opened.errors).toEqual([]);
    await page.close();
  });
});
