// Structural sharing between two answers of the same command: every part of
// the new answer that equals the same part of the last one is replaced by the
// last one's value. The views can then tell an unchanged session, block or
// stream by its identity alone, and skip the work of drawing it again.

type Json = unknown;

function isRecord(value: Json): value is Record<string, Json> {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

/**
 * The identity of a list item among its neighbours: sessions and blocks by
 * `id`, streams by `stream_id`. Items without one are matched by place.
 */
function itemKey(item: Json): string | null {
  if (!isRecord(item)) return null;
  if (typeof item.id === 'string') return `id:${item.id}`;
  if (typeof item.stream_id === 'string') return `stream:${item.stream_id}`;
  return null;
}

/** The earlier item each new item is compared with: the one of the same key, else the one in its place. */
function counterparts(last: readonly Json[], next: readonly Json[]): Json[] {
  const byKey = new Map<string, Json>();
  for (const item of last) {
    const key = itemKey(item);
    if (key !== null && !byKey.has(key)) byKey.set(key, item);
  }
  return next.map((item, index) => {
    const key = itemKey(item);
    if (key !== null && byKey.has(key)) return byKey.get(key);
    return index < last.length && itemKey(last[index]) === null ? last[index] : undefined;
  });
}

function keepEqualList(last: readonly Json[], next: readonly Json[]): readonly Json[] {
  const matches = counterparts(last, next);
  let same = last.length === next.length;
  const merged = next.map((item, index) => {
    const kept = keepEqual(matches[index], item);
    if (kept !== last[index]) same = false;
    return kept;
  });
  return same ? last : merged;
}

function keepEqualRecord(last: Record<string, Json>, next: Record<string, Json>): Record<string, Json> {
  const lastKeys = Object.keys(last);
  const nextKeys = Object.keys(next);
  // Key order counts: the activity mix is drawn in the order of its keys.
  let same = lastKeys.length === nextKeys.length && nextKeys.every((key, i) => key === lastKeys[i]);
  const merged: Record<string, Json> = {};
  for (const key of nextKeys) {
    const kept = Object.prototype.hasOwnProperty.call(last, key) ? keepEqual(last[key], next[key]) : next[key];
    if (kept !== last[key]) same = false;
    // A "__proto__" member of parsed JSON is an own property; an assignment
    // would set the prototype instead.
    if (key === '__proto__') Object.defineProperty(merged, key, { value: kept, enumerable: true, writable: true, configurable: true });
    else merged[key] = kept;
  }
  return same ? last : merged;
}

/**
 * `next`, with each part that is equal to its counterpart in `last` replaced
 * by that counterpart; `last` itself when the two are equal throughout. The
 * result always equals `next`. Both are parsed JSON: plain objects, arrays
 * and primitive values.
 */
export function keepEqual<T>(last: Json, next: T): T {
  if (Object.is(last, next)) return last as T;
  if (Array.isArray(last) && Array.isArray(next)) return keepEqualList(last, next) as T;
  if (isRecord(last) && isRecord(next)) return keepEqualRecord(last, next) as T;
  return next;
}
