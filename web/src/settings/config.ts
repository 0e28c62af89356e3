// The settings page's own rules for the daemon's settings: the values shown
// when there is no settings file yet, and how the page reads and changes them.

import { numberOf } from '../data/today';
import type { DaemonConfig, WatchTargetConfig } from '../data/types';
import { formatNumber } from '../format/numbers';

/** What the page shows, and saves, when `get_config` fails (no file yet). */
export const defaultDaemonConfig: DaemonConfig = Object.freeze({
  watch_targets: Object.freeze({
    'claude-code': Object.freeze({ enabled: true }),
    'codex-cli': Object.freeze({ enabled: true }),
  }),
  excluded_folders: Object.freeze(['node_modules', '.git', 'dist', 'build', '__pycache__']) as string[],
  idle_timeout_minutes: 15,
  debug: false,
}) as DaemonConfig;

const FALLBACK_IDLE_MINUTES = 15;

/**
 * The idle time-out typed into the field: its leading base-10 integer, or 15
 * when there is none or it is 0. Negative and large values are kept; the
 * native side refuses what it cannot store when the settings are saved.
 */
export function idleMinutesFromField(text: string): number {
  const minutes = Number.parseInt(text, 10);
  return Number.isNaN(minutes) || minutes === 0 ? FALLBACK_IDLE_MINUTES : minutes;
}

/**
 * The idle field's text for a time-out: its plain digits (never "1e+21"), or
 * an empty field for a value that is no finite number.
 */
export function idleFieldText(minutes: unknown): string {
  return numberOf(minutes) === null ? '' : formatNumber(minutes as number);
}

/** The two tools every list offers, even when the settings do not name them. */
const ALWAYS_LISTED = ['claude-code', 'codex-cli'];

/** The ids the watch list shows: the settings' own in their order, then the two always listed. */
export function watchTargetIds(targets: Record<string, WatchTargetConfig>): string[] {
  const ids = Object.keys(targets);
  return [...ids, ...ALWAYS_LISTED.filter((id) => !ids.includes(id))];
}

/** The watch list after a click on `id`: its entry becomes just the opposite `enabled`. */
export function toggleWatchTarget(
  targets: Record<string, WatchTargetConfig>,
  id: string,
): Record<string, WatchTargetConfig> {
  return { ...targets, [id]: { enabled: targets[id]?.enabled !== true } };
}
