// Date-time texts from the native side are RFC 3339 with 0, 3, 6 or 9
// fraction digits. Engines differ in what Date.parse accepts beyond three
// digits, so the RFC 3339 form is read here; other forms go to Date.parse.

const RFC3339 =
  /^(\d{4})-(\d{2})-(\d{2})[Tt ](\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(?:([Zz])|([+-])(\d{2}):(\d{2}))$/;

/** Milliseconds since the Unix epoch, or NaN for a text that is no date-time. */
export function parseTime(text: string | null | undefined): number {
  if (!text) return NaN;
  const m = RFC3339.exec(text);
  if (!m) return Date.parse(text);
  const [year, month, day, hour, minute, second] = m.slice(1, 7).map(Number);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return NaN;
  }
  const ms = m[7] ? Number(m[7].slice(0, 3).padEnd(3, '0')) : 0;
  const utc = new Date(0);
  utc.setUTCFullYear(year, month - 1, day);
  utc.setUTCHours(hour, minute, second, ms);
  if (utc.getUTCDate() !== day) return NaN; // 31 February and the like
  let offset = 0;
  if (!m[8]) {
    const sign = m[9] === '-' ? -1 : 1;
    offset = sign * (Number(m[10]) * 60 + Number(m[11])) * 60000;
  }
  return utc.getTime() - offset;
}
