import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { popupScenarios } from './scenarios';
import { DIST, ok, OUTPUT, openPage, type Scenario, usePagesUnderTest } from './support';

const env = usePagesUnderTest();

const signedOut: Scenario = {
  replies: {
    check_auth: ok({ authenticated: false, email: null }),
    open_url: ok(null),
  },
};

describe('the built pages', () => {
  it('are one document, one script and one stylesheet that refer to nothing else', () => {
    const top = readdirSync(DIST).sort();
    expect(top).toEqual(['assets', 'index.html']);
    const assets = readdirSync(join(DIST, 'assets')).sort();
    expect(assets).toHaveLength(2);
    const script = assets.find((f) => /^index-[\w-]{8}\.js$/.test(f));
    const style = assets.find((f) => /^index-[\w-]{8}\.css$/.test(f));
    expect(script && style).toBeTruthy();
    const html = readFileSync(join(DIST, 'index.html'), 'utf8');
    expect(html).toContain(`src="./assets/${script}"`);
    expect(html).toContain(`href="./assets/${style}"`);
    expect(html).toContain('<div id="root"></div>');
    expect(html).not.toMatch(/<script(?![^>]*\bsrc=)/); // no inline script
    const css = readFileSync(join(DIST, 'assets', style!), 'utf8');
    expect(css).not.toMatch(/url\(|@import/);
  });

  it('show the sign-in view at 360 x 520', async () => {
    const opened = await openPage(env.browser, env.server, '', signedOut);
    const { page } = opened;
    const field = page.getByPlaceholder('fwt_...');
    await field.waitFor();
    await page.screenshot({ path: join(OUTPUT, 'sign-in.png') });

    expect(await field.evaluate((el) => el === document.activeElement)).toBe(true);
    const wordmark = await page.getByRole('img', { name: 'Ferrowatch' }).boundingBox();
    expect(wordmark?.width).toBe(280);
    expect(wordmark?.height).toBeCloseTo(44.46, 1);
    expect(await page.getByRole('button', { name: 'Connect' }).isDisabled()).toBe(true);

    await page.getByRole('button', { name: 'Sign up here' }).click();
    await field.fill('  FWT_abc ');
    await field.press('Enter');
    await page.getByText('API key must start with "fwt_"').waitFor();
    await page.screenshot({ path: join(OUTPUT, 'sign-in-error.png') });
    const calls = await opened.calls();
    expect(calls.map((c) => c.cmd)).toEqual(['check_auth', 'open_url']);

    expect(opened.errors).toEqual([]);
    expect(opened.foreignRequests).toEqual([]);
    await page.close();
  });

  it('ask only for the three files from the application origin', async () => {
    env.server.requested.length = 0;
    const opened = await openPage(env.browser, env.server, '#/settings', signedOut);
    await opened.page.getByText('Settings').waitFor();
    expect(env.server.requested.map((p) => p.replace(/-[\w-]{8}\./, '-*.')).sort()).toEqual([
      '/assets/index-*.css',
      '/assets/index-*.js',
      '/index.html',
    ]);
    expect(opened.foreignRequests).toEqual([]);
    await opened.page.close();
  });

  it('hide scroll bars and text selection outside the detail window only', async () => {
    const opened = await openPage(env.browser, env.server, '#/settings', signedOut);
    const { page } = opened;
    await page.getByText('Settings').waitFor();
    const probe = (detail: boolean) =>
      page.evaluate((detailWindow) => {
        document.body.classList.toggle('detail-window', detailWindow);
        const box = document.createElement('div');
        box.style.cssText = 'height:50px;overflow-y:scroll';
        box.innerHTML = '<div style="height:500px">long</div>';
        document.body.appendChild(box);
        const bar = box.offsetWidth - box.clientWidth;
        box.remove();
        const body = getComputedStyle(document.body);
        return { bar, select: body.userSelect, radius: body.borderRadius, size: body.fontSize };
      }, detail);
    expect(await probe(false)).toEqual({ bar: 0, select: 'none', radius: '12px', size: '13px' });
    expect(await probe(true)).toEqual({ bar: 8, select: 'text', radius: '0px', size: '14px' });
    await page.close();
  });
});

describe('the popup', () => {
  const scenarios = popupScenarios(Date.now());
  it.each([
    ['tracking', 'Tracking', 'Pause tracking'],
    ['paused', 'Paused', 'Resume tracking'],
    ['signed-out-running', 'Sign in required', 'Pause tracking'],
    ['error', 'Needs attention', 'Pause tracking'],
    ['no-data', 'Connecting...', null],
  ] as const)('shows the %s state at 360 x 520', async (name, text, pauseTitle) => {
    const opened = await openPage(env.browser, env.server, '', scenarios[name]);
    const { page } = opened;
    await page.getByText(text, { exact: true }).waitFor();
    await page.evaluate(() =>
      window.__ferrowatchEvent?.('window-changed', { app_name: 'Code', bundle_id: 'code', is_dev_tool: true, is_idle: false }),
    );
    if (name !== 'no-data') await page.getByText('Code', { exact: true }).waitFor();
    const pause = page.locator('header button, button[title$="tracking"]');
    expect(await pause.count()).toBe(pauseTitle ? 1 : 0);
    if (pauseTitle) expect(await pause.getAttribute('title')).toBe(pauseTitle);
    await page.screenshot({ path: join(OUTPUT, `popup-${name}.png`) });
    // The body scrolls inside the window; nothing spills out sideways.
    expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBe(360);
    const expectedErrors = name === 'no-data' ? ['Failed to fetch sidecar state: Sidecar not running'] : [];
    expect([...new Set(opened.errors)]).toEqual(expectedErrors);
    expect(opened.foreignRequests).toEqual([]);
    await page.close();
  });

  it('places the timeline bars by their share of the time from the first start to now', async () => {
    const opened = await openPage(env.browser, env.server, '', scenarios.tracking);
    const { page } = opened;
    await page.getByTestId('timeline-bar').first().waitFor();
    const shares = await page.evaluate(() => {
      const track = document.querySelector('[data-testid=timeline-track]')!.getBoundingClientRect();
      return Array.from(document.querySelectorAll('[data-testid=timeline-bar]')).map((bar) => {
        const box = bar.getBoundingClientRect();
        return [(box.left - track.left) / track.width, box.width / track.width];
      });
    });
    // The blocks in minutes before now, by start: the track spans 300 minutes.
    const blocks = [[300, 190], [95, 60], [55, 40], [35, 1], [20, 12]];
    const expected = blocks.map(([from, to]) => [(300 - from) / 300, (from - to) / 300]);
    expect(shares).toHaveLength(expected.length);
    shares.forEach(([left, width], i) => {
      expect(left).toBeCloseTo(expected[i][0], 2);
      expect(width).toBeCloseTo(expected[i][1], 2);
    });
    await page.close();
  });

  it('shows a block tooltip over the timeline', async () => {
    const opened = await openPage(env.browser, env.server, '', scenarios.tracking);
    const { page } = opened;
    await page.getByText('Tracking', { exact: true }).waitFor();
    await page.getByRole('button', { name: '▸ 1 earlier session' }).click();
    await page.getByText('Hide', { exact: true }).scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(OUTPUT, 'popup-activity.png') });
    const bars = page.getByTestId('timeline-bar');
    await bars.nth(2).hover();
    await page.getByRole('tooltip').waitFor();
    await page.screenshot({ path: join(OUTPUT, 'popup-tooltip.png') });
    await page.close();
  });
});
