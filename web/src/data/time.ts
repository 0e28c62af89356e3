// Date-time texts from the native side are RFC 3339 (section 5.6) date-times:
// full-date "T" full-time, where the time has an optional fraction of any
// length and ends in "Z" or a numeric offset. RFC 3339 lets "T" and "Z" be
// written "t" and "z"; the blank some applications put in place of the "T"
// is outside its grammar, and so is every other form that Date.parse would
// read (RFC 1123 texts, Date.prototype.toString() texts, dates alone).

const RFC3339 =
  /^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(?:[Zz]|([+-])(\d{2}):(\d{2}))$/;

const MINUTE_MS = 60000;

function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

function daysInMonth(year: number, month: number): number {
  if (month === 2) return isLeapYear(year) ? 29 : 28;
  return month === 4 || month === 6 || month === 9 || month === 11 ? 30 : 31;
}

/** Milliseconds since the epoch of a UTC calendar day's midnight. */
function utcMidnight(year: number, month: number, day: number): number {
  // setUTCFullYear, unlike Date.UTC, does not read years 0 to 99 as 19xx.
  const date = new Date(0);
  date.setUTCFullYear(year, month - 1, day);
  return date.getTime();
}

/**
 * A leap second (second 60) is inserted only at 23:59:60 UTC on the last
 * day of a month; `instant` is the second before it, 23:59:59.
 */
function isLeapSecondPlace(instant: number): boolean {
  const utc = new Date(instant);
  return (
    utc.getUTCHours() === 23 &&
    utc.getUTCMinutes() === 59 &&
    utc.getUTCDate() === daysInMonth(utc.getUTCFullYear(), utc.getUTCMonth() + 1)
  );
}

/**
 * Milliseconds since the Unix epoch of an RFC 3339 date-time, or NaN for any
 * other text and for fields out of their range. A fraction is cut to whole
 * milliseconds; a leap second reads as the first second of the next minute,
 * since the epoch count has no 61st second.
 */
export function parseTime(text: string | null | undefined): number {
  if (!text) return NaN;
  const m = RFC3339.exec(text);
  if (!m) return NaN;
  const [year, month, day, hour, minute, second] = m.slice(1, 7).map(Number);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return NaN;
  if (hour > 23 || minute > 59 || second > 60) return NaN;
  let offset = 0;
  if (m[8]) {
    const offsetHours = Number(m[9]);
    const offsetMinutes = Number(m[10]);
    if (offsetHours > 23 || offsetMinutes > 59) return NaN;
    offset = (m[8] === '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes) * MINUTE_MS;
  }
  const fraction = m[7] ? Number(m[7].slice(0, 3).padEnd(3, '0')) : 0;
  const leap = second === 60;
  // The instant of the text, read with second 59 in place of a leap second.
  const instant =
    utcMidnight(year, month, day) + ((hour * 60 + minute) * 60 + (leap ? 59 : second)) * 1000 - offset;
  if (leap && !isLeapSecondPlace(instant)) return NaN;
  return instant + (leap ? 1000 : 0) + fraction;
}
