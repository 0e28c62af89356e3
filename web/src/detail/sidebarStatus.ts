// What the sidebar's status button says and does. It differs from the popup
// header on purpose: a paused tracker has a grey dot here, and no status yet
// reads as "Sign in required".

import type { SidecarStatus } from '../data/types';

export interface SidebarStatus {
  text: string;
  /** The dot's colour, as a stylesheet variable reference. */
  dot: string;
  tooltip: string;
  /** The command a click sends, or none. */
  action: 'pause_tracking' | 'resume_tracking' | null;
}

export function sidebarStatus(status: SidecarStatus | null): SidebarStatus {
  const authenticated = status?.authenticated === true;
  const running = status?.running === true;
  const paused = status?.paused === true;
  let text: string;
  let dot: string;
  if (status?.error) {
    text = 'Needs attention';
    dot = 'var(--error)';
  } else if (authenticated && running) {
    text = paused ? 'Paused' : 'Tracking';
    dot = paused ? 'var(--text-secondary)' : 'var(--success)';
  } else if (authenticated) {
    text = 'Stopped';
    dot = 'var(--text-secondary)';
  } else {
    text = 'Sign in required';
    dot = 'var(--warning)';
  }
  let tooltip = 'Sign in again to resume tracking';
  if (authenticated) tooltip = running && !paused ? 'Click to pause' : 'Click to resume';
  const action = running ? (paused ? 'resume_tracking' : 'pause_tracking') : null;
  return { text, dot, tooltip, action };
}
