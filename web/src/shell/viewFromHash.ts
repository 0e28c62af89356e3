export type View = 'popup' | 'detail' | 'settings' | 'login';

/** Which view a window shows, from its address's hash part. */
export function viewFromHash(hash: string): View {
  if (hash === '#/settings') return 'settings';
  if (hash.startsWith('#/detail')) return 'detail';
  return 'popup';
}
