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

// Both builders look for the first part that differs and make a new list or
// record only from there: an unchanged answer allocates next to nothing. They
// run over every value of every answer, so they are plain loops.

/** A value kept from `before`, or `next` itself when it holds nothing to keep. */
function keepValue(before: Json, next: Json): Json {
  // Texts, numbers, booleans and null: equal or not, nothing to keep inside.
  return typeof next === 'object' && next !== null ? keepEqual(before, next) : next;
}

function keepEqualList(last: readonly Json[], next: readonly Json[]): readonly Json[] {
  const matches = counterparts(last, next);
  let kept: Json[] | null = last.length === next.length ? null : [];
  for (let i = 0; i < next.length; i++) {
    const value = keepValue(matches[i], next[i]);
    if (kept) kept[i] = value;
    else if (value !== last[i]) {
      kept = last.slice(0, i);
      kept[i] = value;
    }
  }
  return kept ?? last;
}

const hasOwn = (record: Record<string, Json>, key: string) => Object.prototype.hasOwnProperty.call(record, key);

function keepEqualRecord(last: Record<string, Json>, next: Record<string, Json>): Record<string, Json> {
  const lastKeys = Object.keys(last);
  const nextKeys = Object.keys(next);
  // Key order counts: the activity mix is drawn in the order of its keys.
  let sameKeys = lastKeys.length === nextKeys.length;
  for (let i = 0; sameKeys && i < nextKeys.length; i++) sameKeys = nextKeys[i] === lastKeys[i];
  let kept: Json[] | null = sameKeys ? null : [];
  for (let i = 0; i < nextKeys.length; i++) {
    const key = nextKeys[i];
    const before = sameKeys || hasOwn(last, key) ? last[key] : undefined;
    const value = keepValue(before, next[key]);
    if (kept) kept[i] = value;
    else if (value !== before) {
      kept = nextKeys.slice(0, i).map((k) => last[k]);
      kept[i] = value;
    }
  }
  if (!kept) return last;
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
