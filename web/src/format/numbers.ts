// Durations, counts, costs and ratios as the views show them. A number that
// cannot be shown (NaN, an infinity) is shown as an absent one would be.

import { plainDecimal, roundHalfUp, toFixedExact } from './decimal';

/** The number itself when finite, else none. */
const shown = (x: number | null | undefined): number | null => (Number.isFinite(x) ? (x as number) : null);

/** Whole hours and the rounded remaining minutes, with 60 minutes carried. */
function hoursAndMinutes(hours: number, minutes: number): string {
  // Plain digits however large: a template would write 1e21 as "1e+21".
  if (minutes === 60) return `${plainDecimal(hours + 1)}h`;
  return minutes > 0 ? `${plainDecimal(hours)}h ${minutes}m` : `${plainDecimal(hours)}h`;
}

/** Minutes (fractional) as "<1m", "42m", "1h", "1h 5m". */
export function formatDuration(minutes: number): string {
  const m = shown(minutes) ?? 0;
  if (m < 1) return '<1m';
  if (m < 60) return `${roundHalfUp(m)}m`;
  // `%` is exact on doubles, so m - r is an exact multiple of 60.
  const remainder = m % 60;
  const hours = (m - remainder) / 60;
  return hoursAndMinutes(hours, roundHalfUp(remainder));
}

/** Hours (fractional) as "0m", "42m", "1h", "1h 5m". */
export function formatHours(hours: number): string {
  const x = shown(hours) ?? 0;
  if (x < 1 / 60) return '0m';
  if (x < 1) return `${roundHalfUp(x * 60)}m`;
  const whole = Math.floor(x);
  return hoursAndMinutes(whole, roundHalfUp((x - whole) * 60));
}

/** A count as "999", "1.3k", "2.0M"; an absent count counts 0. */
export function formatCount(count: number): string {
  const n = shown(count) ?? 0;
  if (n >= 1000000) return `${toFixedExact(n / 1000000, 1)}M`;
  if (n >= 1000) return `${toFixedExact(n / 1000, 1)}k`;
  return formatNumber(n);
}

/**
 * A number in plain decimal, as it is shown beside a noun or a sign ("12
 * files", "+1234"): never with an exponent; one that cannot be shown as 0.
 */
export function formatNumber(n: number): string {
  return plainDecimal(shown(n) ?? 0);
}

/** A share (0 to 1) as a rounded percentage, "75%"; one that cannot be shown as 0%. */
export function formatPercent(share: number): string {
  return `${plainDecimal(roundHalfUp((shown(share) ?? 0) * 100))}%`;
}

/** US dollars with two decimals; "~" in front when some usage has no price. */
export function formatCost(amount: number | null | undefined, unpriced?: boolean | null): string {
  return `${unpriced === true ? '~' : ''}$${toFixedExact(shown(amount) ?? 0, 2)}`;
}

/** A leverage ratio as "13x" or "2.3x"; "—" when there is none. */
export function formatLeverage(ratio: number | null | undefined): string {
  const r = shown(ratio);
  if (r === null) return '—';
  return `${toFixedExact(r, r >= 10 ? 0 : 1)}x`;
}
