import { act, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { PageRoot } from '../src/shell/PageRoot';
import { viewFromHash } from '../src/shell/viewFromHash';
import { installMockBridge } from './mockBridge';

// The views behind the root are stood in for: only which one is shown matters here.
vi.mock('../src/views/PopupView', () => ({ PopupView: () => <p>Popup</p> }));
vi.mock('../src/detail/DetailWindow', () => ({ DetailWindow: () => <p>Detail</p> }));
vi.mock('../src/views/SettingsView', () => ({ SettingsView: () => <p>Settings</p> }));

describe('viewFromHash', () => {
  it.each([
    ['#/settings', 'settings'],
    ['#/settings/', 'popup'],
    ['#/settings?tab=x', 'popup'],
    ['#/Settings', 'popup'],
    ['#/detail', 'detail'],
    ['#/detail/sessions', 'detail'],
    ['#/detailed', 'detail'],
    ['#/', 'popup'],
    ['#/login', 'popup'],
    ['', 'popup'],
  ])('%j gives %s', (hash, view) => {
    expect(viewFromHash(hash)).toBe(view);
  });
});

const signInShown = () => screen.queryByRole('button', { name: 'Connect' }) !== null;
const shows = (text: string) => screen.queryByText(text) !== null;

/** Sets the address's hash without the event jsdom would send later. */
function setHash(hash: string) {
  window.history.replaceState(null, '', hash === '' ? window.location.pathname : hash);
}

function changeHash(hash: string) {
  act(() => {
    setHash(hash);
    window.dispatchEvent(new HashChangeEvent('hashchange'));
  });
}

function focusWindow() {
  act(() => {
    window.dispatchEvent(new FocusEvent('focus'));
  });
}

describe('PageRoot start-up', () => {
  it('shows "Loading..." until check_auth answers', async () => {
    const bridge = installMockBridge({}, ['check_auth']);
    render(<PageRoot />);
    expect(screen.getByText('Loading...')).toBeInTheDocument();
    await act(async () => bridge.pending('check_auth')[0].resolve({ authenticated: false, email: null }));
    expect(signInShown()).toBe(true);
  });

  it.each([
    ['signed in, popup', '', { authenticated: true, email: 'a@b.c' }, 'Popup', true],
    ['signed in, detail', '#/detail', { authenticated: true, email: 'a@b.c' }, 'Detail', true],
    ['signed in, detail sub-page', '#/detail/sessions', { authenticated: true, email: null }, 'Detail', true],
    ['not signed in', '', { authenticated: false, email: null }, 'sign-in', false],
    ['not signed in, detail', '#/detail', { authenticated: false, email: null }, 'sign-in', false],
    ['check_auth rejected', '', new Error('Failed to parse cli.json: bad'), 'sign-in', false],
  ])('%s', async (_, hash, auth, expected, validates) => {
    setHash(hash);
    const bridge = installMockBridge({ check_auth: auth, validate_auth: { valid: true, email: null } });
    render(<PageRoot />);
    await waitFor(() => expect(shows('Loading...')).toBe(false));
    if (expected === 'sign-in') expect(signInShown()).toBe(true);
    else expect(screen.getByText(expected)).toBeInTheDocument();
    expect(bridge.callsOf('validate_auth')).toHaveLength(validates ? 1 : 0);
  });

  it('shows the settings view with no sign-in check and no window handlers', async () => {
    setHash('#/settings');
    const bridge = installMockBridge({ check_auth: { authenticated: false } });
    render(<PageRoot />);
    expect(screen.getByText('Settings')).toBeInTheDocument();
    focusWindow();
    changeHash('#/detail');
    await act(async () => undefined);
    expect(screen.getByText('Settings')).toBeInTheDocument();
    expect(bridge.calls).toHaveLength(0);
  });
});

describe('PageRoot validate_auth', () => {
  it('moves to the sign-in view on a late "valid": false, whatever is shown', async () => {
    const bridge = installMockBridge({ check_auth: { authenticated: true, email: 'a@b.c' } }, ['validate_auth']);
    render(<PageRoot />);
    await screen.findByText('Popup');
    changeHash('#/detail');
    expect(screen.getByText('Detail')).toBeInTheDocument();
    await act(async () => bridge.pending('validate_auth')[0].resolve({ valid: false, email: null }));
    expect(signInShown()).toBe(true);
  });

  it.each([
    ['valid', (d: { resolve: (v: unknown) => void }) => d.resolve({ valid: true, email: 'a@b.c' })],
    ['rejected', (d: { reject: (t: string) => void }) => d.reject('Failed to create HTTP client: x')],
  ] as const)('keeps the view when %s', async (_, settle) => {
    const bridge = installMockBridge({ check_auth: { authenticated: true, email: 'a@b.c' } }, ['validate_auth']);
    render(<PageRoot />);
    await screen.findByText('Popup');
    await act(async () => settle(bridge.pending('validate_auth')[0] as never));
    expect(screen.getByText('Popup')).toBeInTheDocument();
  });
});

describe('PageRoot window events', () => {
  it('follows a hash change out of the sign-in view without a sign-in check', async () => {
    const bridge = installMockBridge({ check_auth: { authenticated: false } });
    render(<PageRoot />);
    await waitFor(() => expect(signInShown()).toBe(true));
    changeHash('#/detail');
    expect(screen.getByText('Detail')).toBeInTheDocument();
    expect(bridge.callsOf('check_auth')).toHaveLength(1);
  });

  it('leaves the sign-in view on focus once signed in elsewhere', async () => {
    let signedIn = false;
    const bridge = installMockBridge({
      check_auth: () => ({ authenticated: signedIn, email: null }),
      validate_auth: { valid: true },
    });
    setHash('#/detail');
    render(<PageRoot />);
    await waitFor(() => expect(signInShown()).toBe(true));
    focusWindow();
    await act(async () => undefined);
    expect(signInShown()).toBe(true); // still signed out
    signedIn = true;
    focusWindow();
    await screen.findByText('Detail');
    expect(bridge.callsOf('check_auth')).toHaveLength(3);
    expect(bridge.callsOf('validate_auth')).toHaveLength(0); // only at start-up
  });

  it.each([
    ['signed out', { authenticated: false }],
    ['a rejection', new Error('No home directory')],
  ])('never enters the sign-in view on focus (%s)', async (_, answer) => {
    let first = true;
    installMockBridge({
      check_auth: () => {
        const reply = first ? { authenticated: true } : answer;
        first = false;
        return reply;
      },
      validate_auth: { valid: true },
    });
    render(<PageRoot />);
    await screen.findByText('Popup');
    focusWindow();
    await act(async () => undefined);
    expect(screen.getByText('Popup')).toBeInTheDocument();
  });

  it('removes both handlers when it goes away', async () => {
    const bridge = installMockBridge({ check_auth: { authenticated: false } });
    const view = render(<PageRoot />);
    await waitFor(() => expect(signInShown()).toBe(true));
    view.unmount();
    focusWindow();
    changeHash('#/detail');
    expect(bridge.callsOf('check_auth')).toHaveLength(1);
  });

  it('shows the view of the current hash after a sign-in', async () => {
    const { default: userEvent } = await import('@testing-library/user-event');
    const user = userEvent.setup();
    installMockBridge({ check_auth: { authenticated: false }, login: { ok: true, email: 'a@b.c' } });
    render(<PageRoot />);
    await waitFor(() => expect(signInShown()).toBe(true));
    setHash('#/detail'); // no hashchange delivered
    await user.type(screen.getByPlaceholderText('fwt_...'), 'fwt_key{Enter}');
    await screen.findByText('Detail');
  });
});
