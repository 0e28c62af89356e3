import type { LocalStreamSummary, SessionWithBlocks, StreamSummary, WorkBlockSummary } from '../src/data/types';

export function block(fields: Partial<WorkBlockSummary> = {}): WorkBlockSummary {
  return {
    id: 'b1',
    effective_started_at: '2024-03-05T14:00:00Z',
    effective_ended_at: '2024-03-05T14:30:00Z',
    effective_minutes: 30,
    auto_minutes: 25,
    tick_count: 10,
    streams: null,
    ...fields,
  };
}

export function session(fields: Partial<SessionWithBlocks> = {}): SessionWithBlocks {
  return {
    id: 's1',
    started_at: '2024-03-05T14:00:00Z',
    ended_at: null,
    is_active: true,
    auto_minutes: 25,
    tracked_in_window: 25,
    tick_count: 10,
    work_blocks: [],
    ...fields,
  };
}

export function stream(fields: Partial<StreamSummary> = {}): StreamSummary {
  return {
    stream_id: 'st1',
    tool: 'claude-code',
    label: 'Fix bug',
    started_at: '2024-03-05T14:00:00Z',
    ended_at: '2024-03-05T14:10:00Z',
    tick_count: 3,
    status: 'active',
    ...fields,
  };
}

export function localStream(fields: Partial<LocalStreamSummary> = {}): LocalStreamSummary {
  return { ...stream(), workspace_fingerprint: 'fp-1', ...fields };
}
