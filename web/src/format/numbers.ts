// Durations, counts, costs and ratios as the views show them.

import { roundHalfUp, toFixedExact } from './decimal';

/** Whole hours and the rounded remaining minutes, with 60 minutes carried. */
function hoursAndMinutes(hours: number, minutes: number): string {
  if (minutes === 60) return `${hours + 1}h`;
  return minutes > 0 ? `${hours}h ${minutes}m` : `${hours}h`;
}

/** Minutes (fractional) as "<1m", "42m", "1h", "1h 5m". */
export function formatDuration(minutes: number): string {
  if (!(minutes >= 1)) return '<1m';
  if (minutes < 60) return `${roundHalfUp(minutes)}m`;
  // `%` is exact on doubles, so m - r is an exact multiple of 60.
  const remainder = minutes % 60;
  const hours = (minutes - remainder) / 60;
  return hoursAndMinutes(hours, roundHalfUp(remainder));
}

/** Hours (fractional) as "0m", "42m", "1h", "1h 5m". */
export function formatHours(hours: number): string {
  if (!(hours >= 1 / 60)) return '0m';
  if (hours < 1) return `${roundHalfUp(hours * 60)}m`;
  const whole = Math.floor(hours);
  return hoursAndMinutes(whole, roundHalfUp((hours - whole) * 60));
}

/** A count as "999", "1.3k", "2.0M". */
export function formatCount(n: number): string {
  if (n >= 1000000) return `${toFixedExact(n / 1000000, 1)}M`;
  if (n >= 1000) return `${toFixedExact(n / 1000, 1)}k`;
  return Number.isInteger(n) ? toFixedExact(n, 0) : String(n);
}

/** US dollars with two decimals; "~" in front when some usage has no price. */
export function formatCost(amount: number | null | undefined, unpriced?: boolean | null): string {
  return `${unpriced === true ? '~' : ''}$${toFixedExact(amount ?? 0, 2)}`;
}

/** A leverage ratio as "13x" or "2.3x"; "—" when there is none. */
export function formatLeverage(ratio: number | null | undefined): string {
  if (ratio === null || ratio === undefined) return '—';
  return `${toFixedExact(ratio, ratio >= 10 ? 0 : 1)}x`;
}
