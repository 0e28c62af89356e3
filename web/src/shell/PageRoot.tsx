import { useCallback, useEffect, useState } from 'react';
import { invoke } from '../bridge';
import type { CheckAuthResponse, ValidateAuthResponse } from '../data/types';
import { DetailWindow } from '../detail/DetailWindow';
import { PopupView } from '../views/PopupView';
import { SettingsView } from '../views/SettingsView';
import { SignInView } from './SignInView';
import { type View, viewFromHash } from './viewFromHash';

const currentHashView = () => viewFromHash(window.location.hash);

/**
 * The root of every window: picks the view from the address's hash and keeps
 * the popup and detail views behind the sign-in check.
 */
export function PageRoot() {
  const [view, setView] = useState<View>(currentHashView);
  const [ready, setReady] = useState(false);

  useEffect(() => {
    const startView = currentHashView();
    if (startView === 'settings') {
      setReady(true);
      return;
    }
    let mounted = true;
    invoke<CheckAuthResponse>('check_auth').then(
      (auth) => {
        if (!mounted) return;
        if (auth?.authenticated === true) {
          setView(startView);
          // The key is checked against the backend in the background; only a
          // definite "not valid" sends the window to the sign-in view.
          invoke<ValidateAuthResponse>('validate_auth').then(
            (result) => {
              if (mounted && result?.valid === false) setView('login');
            },
            () => undefined,
          );
        } else {
          setView('login');
        }
        setReady(true);
      },
      () => {
        if (!mounted) return;
        setView('login');
        setReady(true);
      },
    );

    const onHashChange = () => setView(currentHashView());
    // A sign-in made in another window is noticed when this one gains focus.
    const onFocus = () => {
      invoke<CheckAuthResponse>('check_auth').then(
        (auth) => {
          if (mounted && auth?.authenticated === true) {
            setView((current) => (current === 'login' ? currentHashView() : current));
          }
        },
        () => undefined,
      );
    };
    window.addEventListener('hashchange', onHashChange);
    window.addEventListener('focus', onFocus);
    return () => {
      mounted = false;
      window.removeEventListener('hashchange', onHashChange);
      window.removeEventListener('focus', onFocus);
    };
  }, []);

  const onSignedIn = useCallback(() => setView(currentHashView()), []);

  if (!ready) {
    return (
      <div className="flex h-screen items-center justify-center bg-(--bg-primary) text-xs text-(--text-secondary)">
        Loading...
      </div>
    );
  }
  switch (view) {
    case 'login':
      return <SignInView onSuccess={onSignedIn} />;
    case 'settings':
      return <SettingsView />;
    case 'detail':
      return <DetailWindow />;
    default:
      return <PopupView />;
  }
}
