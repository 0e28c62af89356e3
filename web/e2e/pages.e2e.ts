import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  type Browser,
  DIST,
  OUTPUT,
  launchBrowser,
  ok,
  openPage,
  type PageServer,
  type Scenario,
  servePages,
} from './support';

let server: PageServer;
let browser: Browser;

beforeAll(async () => {
  mkdirSync(OUTPUT, { recursive: true });
  server = await servePages();
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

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
    const opened = await openPage(browser, server, '', signedOut);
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
    server.requested.length = 0;
    const opened = await openPage(browser, server, '#/settings', signedOut);
    await opened.page.getByText('Settings').waitFor();
    expect(server.requested.map((p) => p.replace(/-[\w-]{8}\./, '-*.')).sort()).toEqual([
      '/assets/index-*.css',
      '/assets/index-*.js',
      '/index.html',
    ]);
    expect(opened.foreignRequests).toEqual([]);
    await opened.page.close();
  });

  it('hide scroll bars and text selection outside the detail window only', async () => {
    const opened = await openPage(browser, server, '#/settings', signedOut);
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
