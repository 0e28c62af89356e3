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
function counterparts(last: readonly Json[], next: readonly Json[]): readonly Json[] {
  // Most answers keep their items in place.
  let inPlace = last.length === next.length;
  for (let i = 0; inPlace && i < next.length; i++) inPlace = itemKey(next[i]) === itemKey(last[i]);
  if (inPlace) return last;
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

// Both builders first find each part's kept value and make a new list or
// record only when one differs: an unchanged answer allocates next to nothing.
// They run over every value of every answer, so they are plain loops.

function keepEqualList(last: readonly Json[], next: readonly Json[]): readonly Json[] {
  const matches = counterparts(last, next);
  const kept = new Array<Json>(next.length);
  let same = last.length === next.length;
  for (let i = 0; i < next.length; i++) {
    kept[i] = keepEqual(matches[i], next[i]);
    if (kept[i] !== last[i]) same = false;
  }
  return same ? last : kept;
}

const hasOwn = (record: Record<string, Json>, key: string) => Object.prototype.hasOwnProperty.call(record, key);

function keepEqualRecord(last: Record<string, Json>, next: Record<string, Json>): Record<string, Json> {
  const lastKeys = Object.keys(last);
  const nextKeys = Object.keys(next);
  // Key order counts: the activity mix is drawn in the order of its keys.
  let sameKeys = lastKeys.length === nextKeys.length;
  for (let i = 0; sameKeys && i < nextKeys.length; i++) sameKeys = nextKeys[i] === lastKeys[i];
  const kept = new Array<Json>(nextKeys.length);
  let same = sameKeys;
  for (let i = 0; i < nextKeys.length; i++) {
    const key = nextKeys[i];
    const value = next[key];
    const before = sameKeys || hasOwn(last, key) ? last[key] : undefined;
    // Texts, numbers, booleans and null: equal or not, nothing to keep inside.
    kept[i] = typeof value === 'object' && value !== null ? keepEqual(before, value) : value;
    if (kept[i] !== before) same = false;
  }
  if (same) return last;
  const merged: Record<string, Json> = {};
  for (let i = 0; i < nextKeys.length; i++) {
    const key = nextKeys[i];
    // A "__proto__" member of parsed JSON is an own property; an assignment
    // would set the prototype instead.
    if (key === '__proto__') Object.defineProperty(merged, key, { value: kept[i], enumerable: true, writable: true, configurable: true });
    else merged[key] = kept[i];
  }
  return merged;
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
