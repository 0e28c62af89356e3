import { useSyncExternalStore } from 'react';

function subscribe(onChange: () => void) {
  document.addEventListener('visibilitychange', onChange);
  return () => document.removeEventListener('visibilitychange', onChange);
}

const isVisible = () => document.visibilityState !== 'hidden';

/**
 * Whether the page can be seen. WebKit reports a page as hidden while its web
 * view is not mapped (its window hidden), and fires "visibilitychange" before
 * the first frame it draws once shown; the update this hook makes on that
 * event is a synchronous one, committed before that frame.
 */
export function usePageVisible(): boolean {
  return useSyncExternalStore(subscribe, isVisible, () => true);
}
