import { useEffect, useState } from 'react';
import { invoke } from '../bridge';
import type { CheckAuthResponse } from '../data/types';

/** The signed-in account's e-mail and initial, read once when shown. */
export function AccountBadge() {
  const [email, setEmail] = useState<string | null>(null);
  useEffect(() => {
    let mounted = true;
    invoke<CheckAuthResponse>('check_auth').then(
      (auth) => {
        if (mounted && auth?.authenticated === true && auth.email) setEmail(auth.email);
      },
      () => undefined,
    );
    return () => {
      mounted = false;
    };
  }, []);
  if (!email) return null;
  return (
    <div className="flex items-center gap-2.5">
      <span className="max-w-[180px] truncate text-xs text-(--text-secondary)">{email}</span>
      <span className="flex size-7 shrink-0 items-center justify-center rounded-full bg-(--accent) text-xs font-semibold text-(--bg-primary)">
        {(Array.from(email)[0] ?? '').toUpperCase()}
      </span>
    </div>
  );
}
