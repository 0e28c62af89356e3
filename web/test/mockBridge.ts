// A stand-in for the shell's script message handler "ferrowatch".

import { vi } from 'vitest';

export type Reply = unknown | ((args: Record<string, unknown>) => unknown);

/**
 * An answer given as the shell's JSON text itself, for values that
 * JSON.stringify cannot write: 1e309 reads as Infinity on the page.
 */
export class JsonText {
  constructor(readonly text: string) {}
}

export interface Deferred {
  resolve: (value: unknown) => void;
  reject: (text: string) => void;
}

export interface MockBridge {
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  /** Commands whose answer the test gives later, one queue per command. */
  pending: (cmd: string) => Deferred[];
  callsOf: (cmd: string) => Array<Record<string, unknown>>;
}

/**
 * Installs window.webkit.messageHandlers.ferrowatch. `replies` maps a command
 * to its result (or a function of the arguments); an Error given, the texts of
 * `pending` and an unknown command are refused as the shell refuses, with the
 * JSON text of their message; an Error thrown by a reply function rejects as
 * it is, as WebKit's own refusals do. Commands listed in `deferred` stay
 * unanswered until the test settles them through `pending`.
 */
export function installMockBridge(
  replies: Record<string, Reply> = {},
  deferred: readonly string[] = [],
): MockBridge {
  const calls: MockBridge['calls'] = [];
  const queues = new Map<string, Deferred[]>();
  const postMessage = vi.fn(async ({ cmd, args }: { cmd: string; args: Record<string, unknown> }) => {
    calls.push({ cmd, args });
    if (deferred.includes(cmd)) {
      return new Promise((resolve, reject) => {
        const queue = queues.get(cmd) ?? [];
        queue.push({ resolve, reject: (text) => reject(new Error(JSON.stringify(text))) });
        queues.set(cmd, queue);
      });
    }
    if (!(cmd in replies)) throw new Error(JSON.stringify(`Command ${cmd} not found`));
    const reply = replies[cmd];
    const value = typeof reply === 'function' ? (reply as (a: typeof args) => unknown)(args) : reply;
    if (value instanceof Error) throw new Error(JSON.stringify(value.message));
    if (value instanceof JsonText) return value.text;
    // The shell answers with JSON text.
    return JSON.stringify(value ?? null);
  });
  window.webkit = { messageHandlers: { ferrowatch: { postMessage } } };
  return {
    calls,
    pending: (cmd) => queues.get(cmd) ?? [],
    callsOf: (cmd) => calls.filter((c) => c.cmd === cmd).map((c) => c.args),
  };
}
