// The detail window's pages and the one it opens on.

export type PageId = 'home' | 'sessions' | 'connect' | 'settings';

export const pageTitles: Record<PageId, string> = {
  home: 'Home',
  sessions: 'Sessions',
  connect: 'Connect',
  settings: 'Settings',
};

/**
 * The page named anywhere in the address's hash; read once, when the window's
 * view is mounted.
 */
export function startPageFromHash(hash: string): PageId {
  if (hash.includes('/detail/sessions')) return 'sessions';
  if (hash.includes('/detail/connect')) return 'connect';
  if (hash.includes('/detail/settings')) return 'settings';
  return 'home';
}
