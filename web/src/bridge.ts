/**
 * The pages' only way out of the web view: the desktop shell's command bridge.
 *
 * Protocol with the native shell (WebKitGTK):
 *
 * Commands. The shell registers a script message handler with reply named
 * "ferrowatch" (webkit_user_content_manager_register_script_message_handler_with_reply).
 * The page posts one message per call:
 *
 *     window.webkit.messageHandlers.ferrowatch.postMessage({ cmd, args })
 *
 *   cmd   the command's name, a string ("get_status", "login", ...), or one of
 *         the shell's own event commands below;
 *   args  a plain object of arguments, {} for a command without arguments
 *         (for example { apiKey: "fwt_..." } for "login").
 *
 * postMessage returns a promise. The shell answers each message exactly once:
 *   - success: webkit_script_message_reply_return_value with the command's JSON
 *     result as JSON text (a string: "null" for a command without a result),
 *     since WebKit's hand-over of an object to the page does not keep the
 *     order of its keys; `invoke` resolves with the parsed value;
 *   - failure: webkit_script_message_reply_return_error_message with the JSON
 *     text of the error text (WebKit passes the message on as a C string, so a
 *     NUL would cut a plain text short); WebKit rejects the promise with an
 *     Error whose message is that JSON text. `invoke` hands the page the whole
 *     error text (a string) as the rejection value; a message that is not the
 *     JSON text of a string (a refusal of WebKit's own) is handed on as it is.
 *   An unknown command is rejected with "Command {name} not found".
 *
 * Held answers. A call whose answer is often the same as last time (the
 * poller's) may add `held`: the tag of the answer the page holds for that
 * command, or null when it holds none. The shell then replies with the text
 * "<tag>:<JSON text>" (the answer, which the page holds under <tag> from then
 * on) or "=<tag>" (the answer is the one held under <tag>), so an unchanged
 * answer does not cross to the page again. A shell that ignores `held`
 * answers with the plain JSON text, which is taken as it is.
 *
 * Events. The page subscribes with the shell command "event:listen" and
 * unsubscribes with "event:unlisten", both with args { event: "<name>" }
 * (resolved with null). The shell delivers an event to a subscribed page with
 * webkit_web_view_call_async_javascript_function, the body
 *
 *     return window.__ferrowatchEvent(event, JSON.parse(payload));
 *
 * and the arguments dictionary { event: "<name>", payload: "<JSON text>" }
 * (text, since WebKit's argument conversion knows no booleans, nulls or
 * arrays), so the handler receives the parsed value. The payload is passed as
 * an argument, never spliced into script text.
 * `window.__ferrowatchEvent` is defined by this module as soon as it loads and
 * ignores events that no handler of the page listens to.
 */

/** A command's rejection as the pages see it: the error text. */
export type CommandError = string;

type Args = Record<string, unknown>;

interface BridgeMessage {
  cmd: string;
  args: Args;
  held?: number | null;
}

interface MessageHandler {
  postMessage(message: BridgeMessage): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, MessageHandler | undefined> };
    __ferrowatchEvent?: (event: string, payload: unknown) => void;
  }
}

const HANDLER_NAME = 'ferrowatch';

/** The error text the shell sent as JSON text; any other message as it is. */
function refusalText(message: string): CommandError {
  if (!message.startsWith('"')) return message;
  try {
    const text: unknown = JSON.parse(message);
    return typeof text === 'string' ? text : message;
  } catch {
    return message;
  }
}

function errorText(reason: unknown): CommandError {
  if (reason instanceof Error) return refusalText(reason.message);
  if (typeof reason === 'string') return reason;
  return reason === undefined || reason === null ? '' : String(reason);
}

/** Why a command's answer could not be read. */
export const INVALID_RESULT: CommandError = 'Invalid command result';

/**
 * Calls a command of the shell. Resolves with its result as the shell sent
 * it: the JSON text of the result, or a value the handler gave as it is.
 * Rejects with its error text.
 */
export function invokeReply(cmd: string, args: Args = {}): Promise<unknown> {
  return post({ cmd, args });
}

/** Posts one message to the shell; resolves with its reply, rejects with the error text. */
function post(message: BridgeMessage): Promise<unknown> {
  const handler = window.webkit?.messageHandlers?.[HANDLER_NAME];
  if (!handler) {
    return Promise.reject<unknown>('Command bridge not available');
  }
  let reply: Promise<unknown>;
  try {
    reply = Promise.resolve(handler.postMessage(message));
  } catch (err) {
    return Promise.reject<unknown>(errorText(err));
  }
  return reply.catch((err: unknown) => Promise.reject<unknown>(errorText(err)));
}

/** Per command, the answer the page holds for `invokeRepeated`: its text, under the shell's tag. */
const heldAnswers = new Map<string, { tag: number; text: string }>();

const HELD_REPLY = /^=(\d+)$/;
const TAGGED_REPLY = /^(\d+):/;

/**
 * Calls a command without arguments, as `invokeReply` does, for a caller
 * that calls it again and again: the shell need not send an answer equal to
 * the one the page holds, and the held text itself is the reply then.
 */
export function invokeRepeated(cmd: string): Promise<unknown> {
  return post({ cmd, args: {}, held: heldAnswers.get(cmd)?.tag ?? null }).then((value) => {
    if (typeof value !== 'string') return value;
    const same = HELD_REPLY.exec(value);
    if (same) {
      const seen = heldAnswers.get(cmd);
      if (seen?.tag !== Number(same[1])) return Promise.reject<unknown>(INVALID_RESULT);
      return seen.text;
    }
    const tagged = TAGGED_REPLY.exec(value);
    if (!tagged) return value;
    const text = value.slice(tagged[0].length);
    heldAnswers.set(cmd, { tag: Number(tagged[1]), text });
    return text;
  });
}

/** A reply of `invokeReply` read as a result; throws INVALID_RESULT for text that is no JSON. */
export function readReply<T>(value: unknown): T {
  if (typeof value !== 'string') return value as T;
  try {
    return JSON.parse(value) as T;
  } catch {
    throw INVALID_RESULT;
  }
}

/**
 * Calls a command of the shell. Resolves with its JSON result, rejects with
 * its error text.
 */
export function invoke<T = unknown>(cmd: string, args: Args = {}): Promise<T> {
  return invokeReply(cmd, args).then((value) => readReply<T>(value));
}

type EventHandler = (payload: unknown) => void;

const listeners = new Map<string, Set<EventHandler>>();

window.__ferrowatchEvent = (event: string, payload: unknown) => {
  const handlers = listeners.get(event);
  if (!handlers) return;
  for (const handler of [...handlers]) handler(payload);
};

/**
 * Subscribes to a shell event. Returns the function that removes this
 * handler; the shell is told to stop when the page's last handler of the
 * event is gone. A failed subscription is left to the caller's promise.
 */
export function listen<T>(event: string, handler: (payload: T) => void): {
  ready: Promise<void>;
  unlisten: () => void;
} {
  let handlers = listeners.get(event);
  const first = !handlers;
  if (!handlers) {
    handlers = new Set();
    listeners.set(event, handlers);
  }
  const entry: EventHandler = (payload) => handler(payload as T);
  handlers.add(entry);
  const ready = first ? invoke<null>('event:listen', { event }).then(() => undefined) : Promise.resolve();
  let removed = false;
  const unlisten = () => {
    if (removed) return;
    removed = true;
    const current = listeners.get(event);
    if (!current) return;
    current.delete(entry);
    if (current.size === 0) {
      listeners.delete(event);
      invoke('event:unlisten', { event }).catch(() => undefined);
    }
  };
  return { ready, unlisten };
}
