import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BROWSER_EXTENSION_URL, EDITOR_EXTENSION_URL } from '../src/config';
import { ConnectPage } from '../src/connect/ConnectPage';
import { installMockBridge, type Reply } from './mockBridge';

afterEach(() => vi.useRealTimers());

/** Lets the bridge's promise chain and the state updates run; uses no timer. */
const settle = () =>
  act(async () => {
    for (let i = 0; i < 20; i += 1) await Promise.resolve();
  });

const focusWindow = () => act(() => void window.dispatchEvent(new Event('focus')));

async function renderPage(check: Reply, deferred: string[] = []) {
  const bridge = installMockBridge(
    { check_integrations: check, open_url: new Error('Failed to open URL: Launcher xdg-open failed with 4') },
    deferred,
  );
  const view = render(<ConnectPage />);
  await settle();
  return { bridge, view };
}

const CARDS = ['VS Code Extension', 'Browser Extension', 'Desktop Tracking'] as const;
const GREEN_LINE = 'bg-[#10b981]/40';

interface Shown {
  steps: string[];
  connectors: boolean[];
  counter: string;
  badges: string[];
}

/** What the page shows: each step as "✓ label" or "number label", green connectors, counter, badges by card. */
function shown(): Shown {
  return {
    steps: screen.getAllByTestId('setup-step').map((step) => {
      const [circle, label] = Array.from(step.children);
      const mark = within(circle as HTMLElement).queryByTestId('step-check') ? '✓' : circle.textContent;
      return `${mark} ${label.textContent}`;
    }),
    connectors: screen.getAllByTestId('step-connector').map((line) => line.classList.contains(GREEN_LINE)),
    counter: screen.getByText(/ of 3 set up$/).textContent ?? '',
    badges: CARDS.map((name) => within(screen.getByRole('region', { name })).getByText(/onnected$/).textContent ?? ''),
  };
}

const NONE: Shown = {
  steps: ['1 Mac App', '2 VS Code', '3 Browser'],
  connectors: [false, false],
  counter: '0 of 3 set up',
  badges: ['Not connected', 'Not connected', 'Not connected'],
};

const cardOf = (name: string) => within(screen.getByRole('region', { name }));

describe('ConnectPage', () => {
  it('shows nothing connected before the first answer', async () => {
    await renderPage(null, ['check_integrations']);
    expect(shown()).toEqual(NONE);
  });

  it.each<[string, unknown, Shown]>([
    ['nothing', { vscode: false, chrome: false, desktop: false }, NONE],
    [
      'only desktop',
      { vscode: false, chrome: false, desktop: true },
      {
        steps: ['✓ Mac App', '2 VS Code', '3 Browser'],
        connectors: [false, false],
        counter: '1 of 3 set up',
        badges: ['Not connected', 'Not connected', 'Connected'],
      },
    ],
    [
      // The line before a done step is green although the step before it is open.
      'vscode without desktop',
      { vscode: true, chrome: false, desktop: false },
      {
        steps: ['1 Mac App', '✓ VS Code', '3 Browser'],
        connectors: [true, false],
        counter: '1 of 3 set up',
        badges: ['Connected', 'Not connected', 'Not connected'],
      },
    ],
    [
      'only chrome',
      { vscode: false, chrome: true, desktop: false },
      {
        steps: ['1 Mac App', '2 VS Code', '✓ Browser'],
        connectors: [false, true],
        counter: '1 of 3 set up',
        badges: ['Not connected', 'Connected', 'Not connected'],
      },
    ],
    [
      'everything',
      { vscode: true, chrome: true, desktop: true },
      {
        steps: ['✓ Mac App', '✓ VS Code', '✓ Browser'],
        connectors: [true, true],
        counter: '3 of 3 set up',
        badges: ['Connected', 'Connected', 'Connected'],
      },
    ],
    [
      'null and missing fields',
      { vscode: null, desktop: true },
      {
        steps: ['✓ Mac App', '2 VS Code', '3 Browser'],
        connectors: [false, false],
        counter: '1 of 3 set up',
        badges: ['Not connected', 'Not connected', 'Connected'],
      },
    ],
    ['a null answer', null, NONE],
  ])('with %s connected', async (_, answer, expected) => {
    await renderPage(answer);
    expect(shown()).toEqual(expected);
  });

  it.each([
    ['VS Code Extension', 'Recommended', ['Install Extension', 'Open VS Code']],
    ['Browser Extension', 'Optional', ['Install for Chrome', 'Install for Arc']],
    ['Desktop Tracking', null, []],
  ])('the %s card has the tag %s and the buttons %j', async (name, tag, buttons) => {
    await renderPage({});
    const card = cardOf(name);
    for (const other of ['Recommended', 'Optional']) {
      expect(card.queryByText(other) !== null).toBe(other === tag);
    }
    expect(card.queryAllByRole('button').map((b) => b.textContent)).toEqual(buttons);
  });

  it('the desktop card carries the privacy note', async () => {
    await renderPage({});
    expect(
      cardOf('Desktop Tracking').getByText(
        'We never read file contents — only metadata like app name, window title, and workspace path.',
      ),
    ).toBeInTheDocument();
  });

  it.each([
    ['Install Extension', EDITOR_EXTENSION_URL],
    ['Open VS Code', 'vscode://'],
    ['Install for Chrome', BROWSER_EXTENSION_URL],
    ['Install for Arc', BROWSER_EXTENSION_URL],
  ])('"%s" opens %s; a rejected open changes nothing', async (label, url) => {
    const user = userEvent.setup();
    const { bridge } = await renderPage({ desktop: true });
    const before = shown();
    await user.click(screen.getByRole('button', { name: label }));
    await settle();
    expect(bridge.callsOf('open_url')).toEqual([{ url }]);
    expect(shown()).toEqual(before);
    expect(bridge.callsOf('check_integrations')).toHaveLength(1);
  });

  it('the store addresses are https pages', () => {
    for (const url of [EDITOR_EXTENSION_URL, BROWSER_EXTENSION_URL]) expect(new URL(url).protocol).toBe('https:');
  });

  it('checks again on every focus: an answer replaces the state, a rejection keeps it', async () => {
    let answer: unknown = { vscode: false, chrome: false, desktop: true };
    const { bridge } = await renderPage(() => answer);
    expect(shown().badges).toEqual(['Not connected', 'Not connected', 'Connected']);

    // Replaced, not merged: the field left out counts as false.
    answer = { vscode: true };
    focusWindow();
    await settle();
    expect(shown().badges).toEqual(['Connected', 'Not connected', 'Not connected']);

    answer = new Error('No home directory');
    focusWindow();
    await settle();
    expect(bridge.callsOf('check_integrations')).toEqual([{}, {}, {}]);
    expect(shown().badges).toEqual(['Connected', 'Not connected', 'Not connected']);
    expect(shown().counter).toBe('1 of 3 set up');
  });

  it('keeps the all-false start when the first check is rejected', async () => {
    await renderPage(new Error('No home directory'));
    expect(shown()).toEqual(NONE);
  });

  it('checks only on mount and focus, and no longer once unmounted', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval'] });
    const { bridge, view } = await renderPage({ desktop: true });
    act(() => void vi.advanceTimersByTime(10 * 60_000));
    await settle();
    expect(bridge.callsOf('check_integrations')).toHaveLength(1);

    view.unmount();
    focusWindow();
    await settle();
    expect(bridge.callsOf('check_integrations')).toHaveLength(1);
  });
});
