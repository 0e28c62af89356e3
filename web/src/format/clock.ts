// Clock times in the user's local time zone on a 12-hour clock.

import { parseTime } from '../data/time';

export type TimePoint = string | number | Date;

function toDate(point: TimePoint): Date {
  if (point instanceof Date) return point;
  return new Date(typeof point === 'number' ? point : parseTime(point));
}

/** Shown for a point in time that is absent or cannot be read. */
const NO_TIME = '—';

/** "12:05 AM", "12:00 PM", "1:07 PM"; "—" for a time that cannot be read. */
export function formatClock(point: TimePoint): string {
  const date = toDate(point);
  if (Number.isNaN(date.getTime())) return NO_TIME;
  const hour = date.getHours();
  const minute = date.getMinutes();
  const shown = hour === 0 ? 12 : hour > 12 ? hour - 12 : hour;
  return `${shown}:${String(minute).padStart(2, '0')} ${hour < 12 ? 'AM' : 'PM'}`;
}

/** "9:00 AM - 10:30 AM". */
export function formatClockRange(start: TimePoint, end: TimePoint): string {
  return `${formatClock(start)} - ${formatClock(end)}`;
}
