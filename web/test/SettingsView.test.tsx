import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { DaemonConfig } from '../src/data/types';
import { idleMinutesFromField } from '../src/settings/config';
import { SettingsView } from '../src/settings/SettingsView';
import { installMockBridge, type Reply } from './mockBridge';

const NO_FILE = new Error('Failed to read config: No such file or directory (os error 2)');
const NO_FOLDER = new Error('Failed to write config: No such file or directory (os error 2)');

const DEFAULTS_SENT =
  '{"watch_targets":{"claude-code":{"enabled":true},"codex-cli":{"enabled":true}},' +
  '"excluded_folders":["node_modules",".git","dist","build","__pycache__"],' +
  '"idle_timeout_minutes":15,"debug":false}';

const stored = (fields: Partial<DaemonConfig> = {}): DaemonConfig => ({
  watch_targets: { 'codex-cli': { enabled: false }, 'claude-code': { enabled: true } },
  excluded_folders: ['vendor'],
  idle_timeout_minutes: 20,
  debug: true,
  ...fields,
});

async function renderSettings(replies: Record<string, Reply>, options: { embedded?: boolean; deferred?: string[] } = {}) {
  const bridge = installMockBridge({ set_config: null, check_for_updates: null, ...replies }, options.deferred);
  const view = render(<SettingsView embedded={options.embedded} />);
  // Let the get_config answer land.
  await act(async () => undefined);
  return { bridge, view };
}

/** The config of every set_config call, as the JSON text the page hands over (key order included). */
const sent = (bridge: ReturnType<typeof installMockBridge>) =>
  bridge.callsOf('set_config').map((args) => JSON.stringify(args.config));

// The watch rows are labels around their checkbox; the debug box has a label of its own.
const targetRows = () => screen.getAllByRole('checkbox').filter((box) => box.closest('label') !== null);
const targetNames = () => targetRows().map((box) => box.closest('label')?.textContent);
const targetTicks = () => targetRows().map((box) => (box as HTMLInputElement).checked);
const removeButtons = () => screen.queryAllByRole('button', { name: /^Remove / });
const folderNames = () => removeButtons().map((b) => b.previousSibling?.textContent);
const idleField = () => screen.getByLabelText('Idle timeout (minutes)') as HTMLInputElement;
const saveButton = () => screen.getByRole('button', { name: /^Sav/ });

describe('SettingsView loading', () => {
  it('shows the defaults when get_config is rejected, and Save writes them as they stand', async () => {
    const user = userEvent.setup();
    const { bridge } = await renderSettings({ get_config: NO_FILE });
    expect(bridge.callsOf('get_config')).toEqual([{}]);
    expect(targetNames()).toEqual(['Claude Code', 'Codex CLI']);
    expect(targetTicks()).toEqual([true, true]);
    expect(folderNames()).toEqual(['node_modules', '.git', 'dist', 'build', '__pycache__']);
    expect(idleField().value).toBe('15');
    expect(screen.getByLabelText('Debug logging')).not.toBeChecked();

    await user.click(saveButton());
    expect(sent(bridge)).toEqual([DEFAULTS_SENT]);
    expect(screen.getByText('Settings saved')).toBeInTheDocument();
  });

  it('shows "Failed to save" when the defaults cannot be written (no settings folder)', async () => {
    const user = userEvent.setup();
    const { bridge } = await renderSettings({ get_config: NO_FILE, set_config: NO_FOLDER });
    await user.click(saveButton());
    expect(sent(bridge)).toEqual([DEFAULTS_SENT]);
    expect(screen.getByText('Failed to save')).toBeInTheDocument();
    expect(screen.queryByText('Settings saved')).toBeNull();
  });

  it('edits to the defaults do not change the defaults of the next mount', async () => {
    const user = userEvent.setup();
    const first = await renderSettings({ get_config: NO_FILE });
    await user.click(screen.getByText('Claude Code'));
    await user.click(removeButtons()[0]);
    expect(targetTicks()).toEqual([false, true]);
    first.view.unmount();

    const { bridge } = await renderSettings({ get_config: NO_FILE });
    expect(targetTicks()).toEqual([true, true]);
    expect(folderNames()).toHaveLength(5);
    await user.click(saveButton());
    expect(sent(bridge)).toEqual([DEFAULTS_SENT]);
  });

  it('shows a loaded config unchanged and sends it back with its keys in the order answered', async () => {
    const user = userEvent.setup();
    const config = stored({
      watch_targets: { 'gemini-cli': { enabled: true }, 'my-agent': { enabled: false }, 'codex-cli': { enabled: true } },
    });
    const { bridge } = await renderSettings({ get_config: config });
    expect(targetNames()).toEqual(['Gemini CLI', 'my-agent', 'Codex CLI', 'Claude Code']);
    expect(targetTicks()).toEqual([true, false, true, false]);
    expect(folderNames()).toEqual(['vendor']);
    expect(idleField().value).toBe('20');
    expect(screen.getByLabelText('Debug logging')).toBeChecked();
    await user.click(saveButton());
    expect(sent(bridge)).toEqual([JSON.stringify(config)]);
  });

  it('replaces edits made before the get_config answer with the answer', async () => {
    const { bridge } = await renderSettings({}, { deferred: ['get_config'] });
    fireEvent.click(screen.getByText('Codex CLI'));
    fireEvent.click(removeButtons()[0]);
    fireEvent.change(idleField(), { target: { value: '42' } });
    fireEvent.click(screen.getByLabelText('Debug logging'));
    expect(targetTicks()).toEqual([true, false]);

    const config = stored();
    await act(async () => bridge.pending('get_config')[0].resolve(JSON.stringify(config)));
    expect(targetNames()).toEqual(['Codex CLI', 'Claude Code']);
    expect(targetTicks()).toEqual([false, true]);
    expect(folderNames()).toEqual(['vendor']);
    expect(idleField().value).toBe('20');
    fireEvent.click(saveButton());
    await act(async () => undefined);
    expect(sent(bridge)).toEqual([JSON.stringify(config)]);
  });

  it('replaces edits made before a rejected get_config with the defaults', async () => {
    const { bridge } = await renderSettings({}, { deferred: ['get_config'] });
    fireEvent.click(screen.getByText('Claude Code'));
    fireEvent.change(idleField(), { target: { value: '42' } });
    await act(async () => bridge.pending('get_config')[0].reject('Failed to parse config: missing field `debug`'));
    expect(targetTicks()).toEqual([true, true]);
    expect(idleField().value).toBe('15');
  });
});

describe('SettingsView watch targets', () => {
  it('lists an aider-only config with the two missing tools unticked; ticking adds just that entry', async () => {
    const user = userEvent.setup();
    const { bridge } = await renderSettings({ get_config: stored({ watch_targets: { aider: { enabled: false } } }) });
    expect(targetNames()).toEqual(['Aider', 'Claude Code', 'Codex CLI']);
    expect(targetTicks()).toEqual([false, false, false]);

    await user.click(screen.getByText('Claude Code'));
    expect(targetTicks()).toEqual([false, true, false]);
    await user.click(saveButton());
    await user.click(screen.getByText('Codex CLI'));
    await user.click(saveButton());
    const targets = sent(bridge).map((text) => JSON.stringify(JSON.parse(text).watch_targets));
    expect(targets).toEqual([
      '{"aider":{"enabled":false},"claude-code":{"enabled":true}}',
      '{"aider":{"enabled":false},"claude-code":{"enabled":true},"codex-cli":{"enabled":true}}',
    ]);
  });

  it('flips a row once per click, on the name or on the box, keeping the entry in place', async () => {
    const user = userEvent.setup();
    const { bridge } = await renderSettings({ get_config: stored() });
    await user.click(screen.getByText('Codex CLI'));
    expect(targetTicks()).toEqual([true, true]);
    await user.click(targetRows()[0]);
    expect(targetTicks()).toEqual([false, true]);
    await user.click(screen.getByText('Claude Code'));
    expect(targetTicks()).toEqual([false, false]);
    await user.click(saveButton());
    expect(JSON.parse(sent(bridge)[0]).watch_targets).toEqual({
      'codex-cli': { enabled: false },
      'claude-code': { enabled: false },
    });
    expect(Object.keys(JSON.parse(sent(bridge)[0]).watch_targets)).toEqual(['codex-cli', 'claude-code']);
  });
});

describe('SettingsView excluded folders', () => {
  it('removes the folder at the clicked position only, so one of two equal names stays', async () => {
    const user = userEvent.setup();
    await renderSettings({ get_config: stored({ excluded_folders: ['dist', 'build', 'dist', '.git'] }) });
    await user.click(removeButtons()[2]);
    expect(folderNames()).toEqual(['dist', 'build', '.git']);
    await user.click(removeButtons()[0]);
    expect(folderNames()).toEqual(['build', '.git']);
  });

  it('names each "Remove" button after its folder for assistive technology', async () => {
    const user = userEvent.setup();
    const folders = ['node_modules', '/home/me/my projects/generated', 'node_modules'];
    await renderSettings({ get_config: stored({ excluded_folders: folders }) });
    expect(removeButtons().map((b) => [b.textContent, b.getAttribute('aria-label')])).toEqual(
      folders.map((folder) => ['Remove', `Remove ${folder}`]),
    );
    await user.click(screen.getByRole('button', { name: 'Remove /home/me/my projects/generated' }));
    expect(folderNames()).toEqual(['node_modules', 'node_modules']);
  });

  it('shows nothing under the heading once every folder is removed, and sends an empty list', async () => {
    const user = userEvent.setup();
    const { bridge } = await renderSettings({ get_config: NO_FILE });
    for (let left = 5; left > 0; left--) {
      await user.click(removeButtons()[left - 1]);
    }
    const heading = screen.getByRole('heading', { name: 'Excluded Folders' });
    expect(heading.parentElement?.children).toHaveLength(1);
    await user.click(saveButton());
    expect(JSON.parse(sent(bridge)[0]).excluded_folders).toEqual([]);
  });
});

describe('SettingsView idle timeout', () => {
  it.each([
    ['', 15],
    ['0', 15],
    ['-0', 15],
    ['2.7', 2],
    ['1e3', 1],
    ['007', 7],
    ['60', 60],
    ['90', 90],
    ['-5', -5],
    ['4294967296', 4294967296],
    ['12abc', 12],
    ['  8', 8],
    ['abc', 15],
  ])('the text %j reads as %d', (text, minutes) => {
    expect(idleMinutesFromField(text)).toBe(minutes);
  });

  it.each([
    ['clearing the field', '', '15', 15],
    ['typing 0', '0', '15', 15],
    ['typing 2.7', '2.7', '2', 2],
    ['typing 90', '90', '90', 90],
  ])('%s shows %s at once and saves %s', async (_, typed, shown, saved) => {
    const { bridge } = await renderSettings({ get_config: stored() });
    fireEvent.change(idleField(), { target: { value: typed } });
    expect(idleField().value).toBe(shown);
    fireEvent.click(saveButton());
    await act(async () => undefined);
    expect(JSON.parse(sent(bridge)[0]).idle_timeout_minutes).toBe(saved);
  });

  it('shows and sends -5; the rejected save keeps it on screen', async () => {
    const refused = new Error("invalid args `config` for command `set_config`: invalid value: integer `-5`, expected u32");
    const { bridge } = await renderSettings({ get_config: stored(), set_config: refused });
    fireEvent.change(idleField(), { target: { value: '-5' } });
    fireEvent.click(saveButton());
    await act(async () => undefined);
    expect(JSON.parse(sent(bridge)[0]).idle_timeout_minutes).toBe(-5);
    expect(screen.getByText('Failed to save')).toBeInTheDocument();
    expect(idleField().value).toBe('-5');
  });
});

describe('SettingsView saving', () => {
  it('reads "Saving..." and is disabled until the answer, and a failure keeps every edit', async () => {
    const user = userEvent.setup();
    const { bridge } = await renderSettings({ get_config: stored() }, { deferred: ['set_config'] });
    await user.click(screen.getByText('Codex CLI'));
    await user.click(removeButtons()[0]);
    fireEvent.change(idleField(), { target: { value: '30' } });
    await user.click(screen.getByLabelText('Debug logging'));
    const edited =
      '{"watch_targets":{"codex-cli":{"enabled":true},"claude-code":{"enabled":true}},' +
      '"excluded_folders":[],"idle_timeout_minutes":30,"debug":false}';

    await user.click(saveButton());
    expect(saveButton()).toHaveTextContent('Saving...');
    expect(saveButton()).toBeDisabled();
    await act(async () => bridge.pending('set_config')[0].reject('Failed to write config: Permission denied (os error 13)'));
    expect(screen.getByText('Failed to save')).toBeInTheDocument();
    expect(saveButton()).toHaveTextContent(/^Save$/);
    expect(saveButton()).toBeEnabled();
    expect(targetTicks()).toEqual([true, true]);
    expect(folderNames()).toEqual([]);
    expect(idleField().value).toBe('30');
    expect(screen.getByLabelText('Debug logging')).not.toBeChecked();

    // The error stays while the next save runs and goes when it ends.
    await user.click(saveButton());
    expect(screen.getByText('Failed to save')).toBeInTheDocument();
    await act(async () => bridge.pending('set_config')[1].resolve('null'));
    expect(screen.queryByText('Failed to save')).toBeNull();
    expect(screen.getByText('Settings saved')).toBeInTheDocument();
    expect(sent(bridge)).toEqual([edited, edited]);
  });

  it('calls check_for_updates without waiting and shows nothing when it is rejected', async () => {
    const user = userEvent.setup();
    const { bridge, view } = await renderSettings({ get_config: stored(), check_for_updates: new Error('no updater') });
    const before = view.container.textContent;
    await user.click(screen.getByRole('button', { name: 'Check for Updates...' }));
    await act(async () => undefined);
    expect(bridge.callsOf('check_for_updates')).toEqual([{}]);
    expect(view.container.textContent).toBe(before);
  });
});

describe('SettingsView save note timer', () => {
  afterEach(() => vi.useRealTimers());

  const flush = () => act(() => vi.advanceTimersByTimeAsync(0));
  const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
  const noteText = () => screen.queryByText(/^(Settings saved|Failed to save)$/)?.textContent ?? null;

  async function renderWithSaves(outcomes: Array<null | Error>) {
    vi.useFakeTimers();
    let call = 0;
    installMockBridge({ get_config: stored(), set_config: () => outcomes[call++] });
    render(<SettingsView />);
    await flush();
    return () => {
      fireEvent.click(saveButton());
      return flush();
    };
  }

  it('ends a later "Failed to save" when the first save\u2019s 2000 ms are up', async () => {
    const save = await renderWithSaves([null, NO_FOLDER]);
    await save();
    expect(noteText()).toBe('Settings saved');
    await advance(1000);
    await save();
    expect(noteText()).toBe('Failed to save');
    await advance(999);
    expect(noteText()).toBe('Failed to save');
    await advance(1);
    expect(noteText()).toBeNull();
  });

  it('ends "Settings saved" 2000 ms after the first of two saves 1500 ms apart', async () => {
    const save = await renderWithSaves([null, null]);
    await save();
    await advance(1500);
    await save();
    expect(noteText()).toBe('Settings saved');
    await advance(499);
    expect(noteText()).toBe('Settings saved');
    await advance(1);
    expect(noteText()).toBeNull();
    await advance(1500);
    expect(noteText()).toBeNull();
  });

  it('leaves no timer behind when the view goes while "Settings saved" shows', async () => {
    const save = await renderWithSaves([null, null]);
    await save();
    await advance(500);
    await save();
    expect(vi.getTimerCount()).toBe(2);
    cleanup();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('starts no timer for a save answered after the view is gone', async () => {
    vi.useFakeTimers();
    const bridge = installMockBridge({ get_config: stored() }, ['set_config']);
    render(<SettingsView />);
    await flush();
    fireEvent.click(saveButton());
    await flush();
    cleanup();
    await act(async () => bridge.pending('set_config')[0].resolve('null'));
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('SettingsView layout', () => {
  /** Texts of the view's landmarks, in document order. */
  const landmarks = (root: HTMLElement) =>
    within(root)
      .getAllByText(
        /^(Settings|Configure Ferrowatch tracking behavior|Watch Targets|Excluded Folders|Behavior|Idle timeout \(minutes\)|Debug logging|About|Check for Updates\.\.\.|Save|Failed to save)$/,
      )
      .map((el) => el.textContent);

  const sectionsInOrder = [
    'Watch Targets',
    'Excluded Folders',
    'Behavior',
    'Idle timeout (minutes)',
    'Debug logging',
    'About',
    'Check for Updates...',
  ];

  it.each([
    [
      'the own window: title, description, sections, then the note left of Save',
      false,
      ['Settings', 'Configure Ferrowatch tracking behavior', ...sectionsInOrder, 'Failed to save', 'Save'],
    ],
    [
      'embedded: no title, description, sections, then Save followed by the note',
      true,
      ['Configure Ferrowatch tracking behavior', ...sectionsInOrder, 'Save', 'Failed to save'],
    ],
  ])('%s', async (_, embedded, expected) => {
    const { view } = await renderSettings({ get_config: stored(), set_config: NO_FOLDER }, { embedded });
    fireEvent.click(saveButton());
    await waitFor(() => expect(screen.getByText('Failed to save')).toBeInTheDocument());
    expect(landmarks(view.container)).toEqual(expected);
    expect(screen.getAllByRole('heading', { level: 2 }).map((h) => h.textContent)).toEqual([
      'Watch Targets',
      'Excluded Folders',
      'Behavior',
      'About',
    ]);
    expect(view.container.querySelector('header, footer') !== null).toBe(!embedded);
  });
});
