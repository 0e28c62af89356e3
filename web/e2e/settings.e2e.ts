import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { ok, OUTPUT, openPage, type Scenario, usePagesUnderTest } from './support';

const env = usePagesUnderTest();

// The settings window's size.
const WINDOW = { width: 600, height: 500 };

const config = {
  watch_targets: { aider: { enabled: true }, 'claude-code': { enabled: true }, 'gemini-cli': { enabled: false } },
  excluded_folders: ['node_modules', '.git', 'dist', 'build', '__pycache__', 'vendor', 'target'],
  idle_timeout_minutes: 15,
  debug: false,
};

const scenario: Scenario = {
  replies: {
    get_config: ok(config),
    set_config: ok(null),
    check_for_updates: ok(null),
  },
};

describe('the settings window', () => {
  it('shows the settings form at 600 x 500 and saves the edited settings', async () => {
    const opened = await openPage(env.browser, env.server, '#/settings', scenario, WINDOW);
    const { page } = opened;
    await page.getByText('Aider', { exact: true }).waitFor();
    await page.screenshot({ path: join(OUTPUT, 'settings.png') });

    // Header at the top, footer at the bottom of the window, the sections
    // scrolling between them without a visible scroll bar.
    const header = await page.locator('header').boundingBox();
    const footer = await page.locator('footer').boundingBox();
    expect(header?.y).toBe(0);
    expect((footer?.y ?? 0) + (footer?.height ?? 0)).toBe(WINDOW.height);
    const content = await page.locator('header + div').evaluate((el: HTMLElement) => ({
      scrolls: el.scrollHeight > el.clientHeight,
      bar: el.offsetWidth - el.clientWidth,
    }));
    expect(content).toEqual({ scrolls: true, bar: 0 });

    const style = (locator: ReturnType<typeof page.locator>, ...names: string[]) =>
      locator.evaluate(
        (el, keys) => keys.map((key) => getComputedStyle(el).getPropertyValue(key)),
        names,
      );
    expect(await style(page.getByRole('heading', { name: 'Watch Targets' }), 'font-size', 'line-height', 'font-weight')).toEqual(
      ['14px', '20px', '500'],
    );
    expect(await style(page.getByRole('button', { name: 'Remove' }).first(), 'color')).toEqual(['rgb(239, 68, 68)']);
    const save = page.getByRole('button', { name: 'Save' });
    expect(await style(save, 'background-color', 'color', 'font-size')).toEqual(['rgb(212, 168, 67)', 'rgb(255, 255, 255)', '12px']);
    expect(await style(page.getByRole('checkbox', { name: 'Aider' }), 'accent-color')).toEqual(['rgb(212, 168, 67)']);

    await page.getByText('Gemini CLI', { exact: true }).click();
    await page.getByRole('button', { name: 'Remove' }).last().click();
    await page.getByLabel('Idle timeout (minutes)').fill('30');
    await save.click();
    const note = page.getByText('Settings saved');
    await note.waitFor();
    expect(await style(note, 'color')).toEqual(['rgb(34, 197, 94)']);
    await page.screenshot({ path: join(OUTPUT, 'settings-saved.png') });

    const calls = await opened.calls();
    expect(calls.map((c) => c.cmd)).toEqual(['get_config', 'set_config']);
    expect(JSON.stringify(calls[1].args)).toBe(
      JSON.stringify({
        config: {
          ...config,
          watch_targets: { ...config.watch_targets, 'gemini-cli': { enabled: true } },
          excluded_folders: config.excluded_folders.slice(0, -1),
          idle_timeout_minutes: 30,
        },
      }),
    );
    expect(opened.errors).toEqual([]);
    expect(opened.foreignRequests).toEqual([]);
    await page.close();
  });
});
