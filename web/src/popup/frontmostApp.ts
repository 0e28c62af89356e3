import { useEffect, useState } from 'react';
import { listen } from '../bridge';
import type { ActiveWindow } from '../data/types';

/** The frontmost application, from the shell's "window-changed" events. */
export function useFrontmostApp(): ActiveWindow | null {
  const [activeWindow, setActiveWindow] = useState<ActiveWindow | null>(null);
  useEffect(() => {
    const subscription = listen<ActiveWindow>('window-changed', setActiveWindow);
    subscription.ready.catch(() => undefined);
    return subscription.unlisten;
  }, []);
  return activeWindow;
}
