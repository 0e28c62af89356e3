// What the popup's header and banner say about the tracker.

import type { SidecarStatus } from '../data/types';

const hasError = (status: SidecarStatus) => !!status.error;

export function statusText(status: SidecarStatus | null): string {
  if (!status) return 'Connecting...';
  if (hasError(status)) return 'Needs attention';
  if (!status.authenticated) return 'Sign in required';
  if (!status.running) return 'Stopped';
  if (status.paused === true) return 'Paused';
  return 'Tracking';
}

/** The status dot's colour, as a stylesheet variable reference. */
export function statusDotColor(status: SidecarStatus | null): string {
  if (!status || !status.running) return 'var(--text-secondary)';
  if (hasError(status)) return 'var(--error)';
  if (!status.authenticated || status.paused === true) return 'var(--warning)';
  return 'var(--success)';
}

export function showsBanner(status: SidecarStatus | null): boolean {
  return !!status && (!status.authenticated || hasError(status));
}

export const BANNER_DEFAULT_TEXT =
  'This desktop tracker is not authenticated right now. Sign out and back in if tracking does not resume.';
