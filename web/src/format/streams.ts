// Short names for agent streams, built from whatever ids a tool provides.

import type { StreamSummary } from '../data/types';
import { toolDisplayName } from './names';

/** The first n characters of an id; none for an absent or empty id. */
export function truncateId(id: string | null | undefined, n = 8): string | null {
  if (!id) return null;
  return id.length > n ? id.slice(0, n) : id;
}

/** Six hex digits of 31 * h + c over the UTF-16 code units, modulo 2^32. */
export function shortHash(id: string | null | undefined): string | null {
  if (!id) return null;
  let h = 0;
  for (let i = 0; i < id.length; i++) {
    h = (Math.imul(31, h) + id.charCodeAt(i)) >>> 0;
  }
  return h.toString(16).padStart(6, '0').slice(0, 6);
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

export function isUuid(text: string | null | undefined): boolean {
  return !!text && UUID.test(text);
}

const GENERIC_LABELS = new Set(['path', 'cursor', 'unknown', 'tool', 'session', 'rollout']);
const TOOL_PREFIX = /^(?:cursor|claude code|codex)\s+/;

/** Labels that say nothing about the stream ("Codex session", "tool"). */
export function isGenericLabel(text: string | null | undefined): boolean {
  const bare = (text ?? '').trim().toLowerCase().replace(TOOL_PREFIX, '').trim();
  return GENERIC_LABELS.has(bare);
}

const DATED_FILE = /^([a-z][a-z0-9-]{2,})-\d{4}-\d{2}-\d{2}t/i;

/** A readable part of a session file's id, when it has one. */
export function sessionFileName(id: string | null | undefined): string | null {
  if (!id || isGenericLabel(id)) return null;
  const dated = DATED_FILE.exec(id);
  if (dated) return dated[1];
  if (isUuid(id)) return id.slice(0, 8);
  if (id.length <= 18) return id;
  const head = id.split('-')[0];
  if (head.length >= 3) return head;
  return `${id.slice(0, 12)}…`;
}

/** The name a stream is shown under: the tool's name and the best id it has. */
export function streamLabel(stream: StreamSummary): string {
  const base = toolDisplayName(stream.tool).replace(/ CLI$/, '');
  const withBase = (text: string) => `${base} ${text}`;
  if (stream.tool === 'claude-code' && stream.agent_id) {
    return withBase(stream.agent_id.slice(0, 6));
  }
  const label = (stream.label ?? '').trim();
  if (label && !isGenericLabel(label)) {
    return label.startsWith(base) ? label : withBase(label);
  }
  if (stream.tool === 'codex-cli') {
    const hash = shortHash(stream.stream_id || stream.run_id || stream.session_file_id);
    if (hash) return withBase(hash);
  }
  const fileName = sessionFileName(stream.session_file_id);
  if (fileName) return withBase(fileName);
  const run = truncateId(stream.run_id, 8);
  if (run) return withBase(run);
  const streamId = truncateId(stream.stream_id, 6);
  if (streamId) return withBase(streamId);
  return base;
}
