import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { DASHBOARD_URL } from '../src/config';
import { SignInView } from '../src/shell/SignInView';
import { installMockBridge } from './mockBridge';

function renderSignIn() {
  const onSuccess = vi.fn();
  const user = userEvent.setup();
  render(<SignInView onSuccess={onSuccess} />);
  const field = screen.getByPlaceholderText('fwt_...') as HTMLInputElement;
  const button = () => screen.getByRole('button', { name: /Connect/ });
  return { onSuccess, user, field, button };
}

const PREFIX_ERROR = 'API key must start with "fwt_"';

describe('SignInView', () => {
  it('shows a masked, focused key field and a disabled button while blank', async () => {
    installMockBridge();
    const { field, button, user } = renderSignIn();
    expect(field).toHaveAttribute('type', 'password');
    expect(field).toHaveFocus();
    expect(button()).toBeDisabled();
    await user.type(field, '   ');
    expect(button()).toBeDisabled();
  });

  it('submits nothing on Enter in a blank field', async () => {
    const bridge = installMockBridge({ login: { ok: true } });
    const { field, user, onSuccess } = renderSignIn();
    await user.type(field, '  {Enter}');
    expect(bridge.calls).toHaveLength(0);
    expect(onSuccess).not.toHaveBeenCalled();
    expect(screen.queryByText(PREFIX_ERROR)).toBeNull();
  });

  it.each([
    ['  fwt_abc123  ', 'fwt_abc123'],
    ['\tfwt_x\n', 'fwt_x'],
    ['fwt_', 'fwt_'],
  ])('sends %j as %j and calls onSuccess', async (typed, sent) => {
    const bridge = installMockBridge({ login: { ok: true, email: 'a@b.c' } });
    const { field, user, onSuccess } = renderSignIn();
    await user.click(field);
    await user.paste(typed);
    await user.keyboard('{Enter}');
    await waitFor(() => expect(onSuccess).toHaveBeenCalledTimes(1));
    expect(bridge.callsOf('login')).toEqual([{ apiKey: sent }]);
  });

  it.each(['FWT_abc', 'key', ' fwt abc', 'xfwt_abc'])('refuses %j without calling login', async (typed) => {
    const bridge = installMockBridge({ login: { ok: true } });
    const { field, user, button } = renderSignIn();
    await user.type(field, typed);
    await user.click(button());
    expect(screen.getByText(PREFIX_ERROR)).toBeInTheDocument();
    expect(bridge.calls).toHaveLength(0);
  });

  it.each([
    ['the rejection text', 'Invalid API key', 'Invalid API key'],
    ['"Login failed" for an empty text', '', 'Login failed'],
  ])('shows %s and keeps the entered key', async (_, text, shown) => {
    const bridge = installMockBridge({}, ['login']);
    const { field, user, button, onSuccess } = renderSignIn();
    await user.type(field, 'fwt_bad{Enter}');
    expect(button()).toHaveTextContent('Connecting...');
    expect(button()).toBeDisabled();
    expect(field).toBeDisabled();
    await act(async () => bridge.pending('login')[0].reject(text));
    expect(screen.getByText(shown)).toBeInTheDocument();
    expect(button()).toHaveTextContent('Connect');
    expect(button()).toBeEnabled();
    expect(field.value).toBe('fwt_bad');
    expect(onSuccess).not.toHaveBeenCalled();
  });

  it('clears the error on the next submission', async () => {
    installMockBridge({}, ['login']);
    const { field, user } = renderSignIn();
    await user.type(field, 'nope{Enter}');
    expect(screen.getByText(PREFIX_ERROR)).toBeInTheDocument();
    await user.clear(field);
    await user.type(field, 'fwt_ok{Enter}');
    expect(screen.queryByText(PREFIX_ERROR)).toBeNull();
  });

  it('calls onSuccess whatever the login answer holds', async () => {
    installMockBridge({ login: null });
    const { field, user, onSuccess } = renderSignIn();
    await user.type(field, 'fwt_k{Enter}');
    await waitFor(() => expect(onSuccess).toHaveBeenCalled());
  });

  it.each([
    ['Get your API key from Settings → Integrations', '/settings?tab=integrations'],
    ['Sign up here', '/signup'],
  ])('opens %j on the dashboard and ignores a failure', async (name, path) => {
    const bridge = installMockBridge({ open_url: new Error('Failed to open URL: no opener') });
    const { user } = renderSignIn();
    await user.click(screen.getByRole('button', { name }));
    expect(bridge.callsOf('open_url')).toEqual([{ url: `${DASHBOARD_URL}${path}` }]);
    await act(async () => undefined);
    expect(screen.queryByText(/Failed/)).toBeNull();
  });

  it('uses an https origin for the dashboard', () => {
    expect(new URL(DASHBOARD_URL).origin).toBe(DASHBOARD_URL);
    expect(DASHBOARD_URL.startsWith('https://')).toBe(true);
  });
});
