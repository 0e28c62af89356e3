// The views' live figures: the five status commands, called together every
// 5000 ms for as long as the view that runs the poller is mounted.

import { useEffect, useState } from 'react';
import { invokeRepeated, readReply } from '../bridge';
import { keepEqual } from './keepEqual';
import { attachLocalStreams, dropNoiseBlocks } from './today';
import type {
  DayActivityRun,
  LocalStreamSummary,
  SessionsWithBlocksResponse,
  SidecarStatus,
  TodayStats,
} from './types';

export const POLL_INTERVAL_MS = 5000;

export interface LivePollerOutput {
  status: SidecarStatus | null;
  stats: TodayStats | null;
  dayActivity: DayActivityRun[];
  todayActivity: SessionsWithBlocksResponse | null;
  loading: boolean;
}

export const INITIAL_POLLER_OUTPUT: LivePollerOutput = {
  status: null,
  stats: null,
  dayActivity: [],
  todayActivity: null,
  loading: true,
};

/** Calls a command; resolves with its reply as the shell sent it (see invokeRepeated). */
type Call = (cmd: string) => Promise<unknown>;

/** Applies one poll's result to the output before it. */
export type PollUpdate = (previous: LivePollerOutput) => LivePollerOutput;

/** The five status commands, in the order they are called. */
const COMMANDS = [
  'get_status',
  'get_today_stats',
  'get_day_activity',
  'get_sessions_with_blocks',
  'get_active_stream_summaries',
] as const;

/**
 * The answers a poller has read: per command the last reply text and the
 * value made from it (the output for status, stats and the activity runs,
 * the answer as read for the summaries), and today's data with the two texts
 * it came from. A reply whose text equals the one read last is not read
 * again: it gives the value made then, which equals what reading it would
 * give. Only texts are compared; replies that are values are read anew.
 * The sessions answer is the whole day: of it only the text is kept, and
 * today's data made from it; the answer as read would be a second copy.
 */
export class ReadAnswers {
  private readonly outputs = new Map<string, { text: string; value: unknown }>();
  private readonly texts = new Map<string, string>();
  private today: { sessions: string; summaries: string; value: SessionsWithBlocksResponse } | null = null;

  /** Whether `reply` of `cmd` is the text last read without its value being kept. */
  wasRead(cmd: string, reply: unknown): boolean {
    return typeof reply === 'string' && this.texts.get(cmd) === reply;
  }

  markRead(cmd: string, reply: unknown) {
    if (typeof reply === 'string') this.texts.set(cmd, reply);
  }

  /** The remembered output for `reply` of `cmd`, when its text is the remembered one. */
  recall(cmd: string, reply: unknown): { value: unknown } | null {
    const seen = this.outputs.get(cmd);
    return seen && typeof reply === 'string' && seen.text === reply ? { value: seen.value } : null;
  }

  remember(cmd: string, reply: unknown, value: unknown) {
    if (typeof reply === 'string') this.outputs.set(cmd, { text: reply, value });
  }

  recallToday(sessions: unknown, summaries: unknown): SessionsWithBlocksResponse | null {
    const seen = this.today;
    return seen && seen.sessions === sessions && seen.summaries === summaries ? seen.value : null;
  }

  rememberToday(sessions: unknown, summaries: unknown, value: SessionsWithBlocksResponse) {
    this.today =
      typeof sessions === 'string' && typeof summaries === 'string' ? { sessions, summaries, value } : null;
  }
}

/** One reply: remembered, or read now (a text that is no JSON rejects the poll). */
interface Answer<T> {
  reply: unknown;
  value: T;
  remembered: boolean;
}

function answer<T>(read: ReadAnswers, cmd: string, reply: unknown): Answer<T> {
  const seen = read.recall(cmd, reply);
  if (seen) return { reply, value: seen.value as T, remembered: true };
  return { reply, value: readReply<T>(reply), remembered: false };
}

/** An answer that today's data is made from: remembered as read. */
function input<T>(read: ReadAnswers, cmd: string, reply: unknown): Answer<T> {
  const got = answer<T>(read, cmd, reply);
  if (!got.remembered) read.remember(cmd, reply, got.value);
  return got;
}

/**
 * The sessions answer as read, or none when it need not be read: today's
 * data made from it is remembered, or the view draws only the status and
 * the text was read before (it is JSON).
 */
function sessionsAnswer(read: ReadAnswers, reply: unknown, today: boolean): SessionsWithBlocksResponse | null {
  if (!today && read.wasRead(COMMANDS[3], reply)) return null;
  const value = readReply<SessionsWithBlocksResponse>(reply);
  read.markRead(COMMANDS[3], reply);
  return value;
}

/**
 * The new output of a command: the remembered one, or the answer with the
 * parts the last output repeats kept as they were (keepEqual).
 */
function output<T>(read: ReadAnswers, cmd: string, got: Answer<T>, last: unknown): T {
  if (got.remembered) return got.value;
  const value = keepEqual(last, got.value);
  read.remember(cmd, got.reply, value);
  return value;
}

/**
 * One poll: the five calls start together, none waits for another. Resolves
 * with the update to apply; a rejection of any call leaves every output as it
 * was and only ends `loading`.
 */
/**
 * Which outputs a view reads: all of them, or only `status` (and `loading`).
 * A poller for `status` makes the same calls and reads every answer (an
 * answer that is no JSON still fails its poll), but leaves the other outputs
 * at their initial values rather than shape what nobody draws.
 */
export type PollerOutputs = 'all' | 'status';

export async function pollOnce(
  call: Call = invokeRepeated,
  read = new ReadAnswers(),
  outputs: PollerOutputs = 'all',
): Promise<PollUpdate> {
  const calls = COMMANDS.map((cmd) => call(cmd));
  try {
    const replies = await Promise.all(calls);
    const status = answer<SidecarStatus>(read, COMMANDS[0], replies[0]);
    const stats = answer<TodayStats>(read, COMMANDS[1], replies[1]);
    const dayActivity = answer<DayActivityRun[] | null>(read, COMMANDS[2], replies[2]);
    const summaries = input<LocalStreamSummary[] | null>(read, COMMANDS[4], replies[4]);
    const seenToday = outputs === 'all' ? read.recallToday(replies[3], replies[4]) : null;
    const sessions = seenToday ? null : sessionsAnswer(read, replies[3], outputs === 'all');
    // Each output keeps the parts of its last value that the new answer
    // repeats, so the views redraw only what changed. The record itself is
    // new after every successful poll: the views are drawn again then, and
    // evaluate the freshness of today's data anew.
    if (outputs === 'status') {
      return (previous) => ({ ...previous, status: output(read, COMMANDS[0], status, previous.status), loading: false });
    }
    return (previous) => ({
      status: output(read, COMMANDS[0], status, previous.status),
      stats: output(read, COMMANDS[1], stats, previous.stats),
      dayActivity: output(read, COMMANDS[2], { ...dayActivity, value: dayActivity.value ?? [] }, previous.dayActivity),
      todayActivity:
        seenToday ??
        (sessions?.generated_at ? todayFrom(read, replies[3], sessions, summaries, previous.todayActivity) : previous.todayActivity),
      loading: false,
    });
  } catch (err) {
    console.error('Failed to fetch sidecar state:', err);
    return (previous) => (previous.loading ? { ...previous, loading: false } : previous);
  }
}

/** Today's data made from the sessions answer (its reply `text`, as read) and the summaries. */
function todayFrom(
  read: ReadAnswers,
  text: unknown,
  sessions: SessionsWithBlocksResponse,
  summaries: Answer<LocalStreamSummary[] | null>,
  last: SessionsWithBlocksResponse | null,
): SessionsWithBlocksResponse {
  const value = keepEqual(last, dropNoiseBlocks(attachLocalStreams(sessions, summaries.value ?? [])));
  read.rememberToday(text, summaries.reply, value);
  return value;
}

/**
 * Polls at once and then every POLL_INTERVAL_MS, whether or not the poll
 * before has finished; results are applied in the order the polls finish.
 * Returns the function that stops it; a poll still under way then finishes
 * without applying anything.
 */
export function startLivePoller(
  apply: (update: PollUpdate) => void,
  call: Call = invokeRepeated,
  outputs: PollerOutputs = 'all',
): () => void {
  let stopped = false;
  const read = new ReadAnswers();
  const poll = () => {
    void pollOnce(call, read, outputs).then((update) => {
      if (!stopped) apply(update);
    });
  };
  poll();
  const timer = setInterval(poll, POLL_INTERVAL_MS);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}

/** The live poller as a view uses it: runs while the component is mounted. */
export function useLivePoller(outputs: PollerOutputs = 'all'): LivePollerOutput {
  const [output, setOutput] = useState<LivePollerOutput>(INITIAL_POLLER_OUTPUT);
  useEffect(() => startLivePoller((update) => setOutput(update), invokeRepeated, outputs), [outputs]);
  return output;
}
