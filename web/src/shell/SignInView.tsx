import { type FormEvent, useState } from 'react';
import { invoke } from '../bridge';
import { Wordmark } from '../brand/Wordmark';
import { DASHBOARD_URL } from '../config';
import type { LoginResponse } from '../data/types';

const KEY_PREFIX = 'fwt_';

function openLink(path: string) {
  invoke('open_url', { url: DASHBOARD_URL + path }).catch(() => undefined);
}

/** Sign-in with an API key from the web dashboard. */
export function SignInView({ onSuccess }: { onSuccess: () => void }) {
  const [apiKey, setApiKey] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const blank = apiKey.trim() === '';

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    // Enter in the field with nothing to send does nothing, like the button.
    if (busy || blank) return;
    setError(null);
    const key = apiKey.trim();
    if (!key.startsWith(KEY_PREFIX)) {
      setError(`API key must start with "${KEY_PREFIX}"`);
      return;
    }
    setBusy(true);
    try {
      await invoke<LoginResponse>('login', { apiKey: key });
      onSuccess();
    } catch (err) {
      setError(typeof err === 'string' && err !== '' ? err : 'Login failed');
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex h-screen items-center justify-center bg-(--bg-primary) px-8">
      <div className="flex w-full max-w-[260px] flex-col items-center gap-3">
        <Wordmark width={280} className="shrink-0" />
        <p className="text-center text-[11px] tracking-wider text-(--text-secondary) uppercase">
          Developer Intelligence Platform
        </p>
        <form className="flex w-full flex-col gap-3" onSubmit={submit}>
          <input
            type="password"
            value={apiKey}
            onChange={(e) => setApiKey(e.target.value)}
            placeholder="fwt_..."
            aria-label="API key"
            autoFocus
            disabled={busy}
            spellCheck={false}
            autoComplete="off"
            className="w-full rounded-md border border-(--border) bg-(--bg-tertiary) px-3 py-2 text-xs text-(--text-primary) outline-none transition-colors placeholder:text-(--text-secondary) focus:border-(--accent)"
          />
          {error !== null && (
            <p className="text-center text-[10px] wrap-anywhere text-(--error)" data-testid="sign-in-error">
              {error}
            </p>
          )}
          <button
            type="submit"
            disabled={busy || blank}
            className="w-full rounded-md bg-(--accent) px-3 py-2 text-xs font-medium text-(--bg-primary) transition-colors hover:bg-(--accent-hover) disabled:opacity-50 disabled:hover:bg-(--accent)"
          >
            {busy ? 'Connecting...' : 'Connect'}
          </button>
        </form>
        <button
          type="button"
          onClick={() => openLink('/settings?tab=integrations')}
          className="text-[10px] text-(--text-secondary) underline transition-colors hover:text-(--accent)"
        >
          Get your API key from Settings → Integrations
        </button>
        <p className="text-[10px] text-(--text-secondary)">
          No account?{' '}
          <button
            type="button"
            onClick={() => openLink('/signup')}
            className="font-medium text-(--accent) transition-colors hover:text-(--accent-hover)"
          >
            Sign up here
          </button>
        </p>
      </div>
    </div>
  );
}
