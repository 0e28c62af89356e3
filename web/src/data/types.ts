// Shapes of the command results the pages read. The native side writes every
// field (absent optional values as null); the pages still treat a missing
// field like null, so every field is optional here and read defensively.

type Opt<T> = T | null | undefined;

export interface SidecarStatus {
  running?: Opt<boolean>;
  authenticated?: Opt<boolean>;
  paused?: Opt<boolean>;
  active_runs?: Opt<number>;
  error?: Opt<string>;
}

export interface TodayStats {
  total_ticks?: Opt<number>;
  total_hours?: Opt<number>;
  current_session_hours?: Opt<number>;
  session_count?: Opt<number>;
  activity_breakdown?: Opt<Record<string, number | null>>;
}

export interface DayActivityRun {
  tool?: Opt<string>;
  start_time?: Opt<string>;
  end_time?: Opt<string>;
  activity_type?: Opt<string>;
  tick_count?: Opt<number>;
  status?: Opt<string>;
}

export interface StreamSummary {
  stream_id?: Opt<string>;
  parent_stream_id?: Opt<string>;
  tool?: Opt<string>;
  label?: Opt<string>;
  session_file_id?: Opt<string>;
  run_id?: Opt<string>;
  agent_id?: Opt<string>;
  started_at?: Opt<string>;
  ended_at?: Opt<string>;
  tick_count?: Opt<number>;
  tokens_input?: Opt<number>;
  tokens_output?: Opt<number>;
  tokens_cached?: Opt<number>;
  tokens_reasoning?: Opt<number>;
  work_signature?: unknown;
  status?: Opt<string>;
}

export interface LocalStreamSummary extends StreamSummary {
  workspace_fingerprint?: Opt<string>;
  canonical_repo_name?: Opt<string>;
  project_name?: Opt<string>;
}

export interface WorkBlockSummary {
  id?: Opt<string>;
  tool?: Opt<string>;
  workspace_fingerprint?: Opt<string>;
  canonical_repo_name?: Opt<string>;
  project_id?: Opt<string>;
  project_display_name?: Opt<string>;
  billing_status?: Opt<string>;
  work_signature?: unknown;
  effective_started_at?: Opt<string>;
  effective_ended_at?: Opt<string>;
  effective_minutes?: Opt<number>;
  auto_minutes?: Opt<number>;
  tick_count?: Opt<number>;
  lines_added?: Opt<number>;
  lines_deleted?: Opt<number>;
  files_changed?: Opt<number>;
  tokens_input?: Opt<number>;
  tokens_output?: Opt<number>;
  tokens_cached?: Opt<number>;
  tokens_cache_write_5m?: Opt<number>;
  tokens_cache_write_1h?: Opt<number>;
  tokens_reasoning?: Opt<number>;
  model?: Opt<string>;
  model_provider?: Opt<string>;
  estimated_cost_usd?: Opt<number>;
  has_unpriced_usage?: Opt<boolean>;
  /** Streams of the block; attached local summaries stand in the same list. */
  streams?: Opt<Array<StreamSummary | LocalStreamSummary>>;
}

export interface SessionWithBlocks {
  id?: Opt<string>;
  started_at?: Opt<string>;
  ended_at?: Opt<string>;
  is_active?: Opt<boolean>;
  source?: Opt<string>;
  auto_minutes?: Opt<number>;
  tracked_in_window?: Opt<number>;
  tick_count?: Opt<number>;
  leverage_ratio?: Opt<number>;
  attention_seconds?: Opt<number>;
  output_unlocked_seconds?: Opt<number>;
  session_quality_score?: Opt<number>;
  estimated_cost_usd?: Opt<number>;
  has_unpriced_usage?: Opt<boolean>;
  work_blocks?: Opt<WorkBlockSummary[]>;
}

export interface SessionsWithBlocksResponse {
  tracked_minutes_today?: Opt<number>;
  leverage_ratio?: Opt<number>;
  total_cost_usd?: Opt<number>;
  has_unpriced_usage?: Opt<boolean>;
  sessions?: Opt<SessionWithBlocks[]>;
  generated_at?: Opt<string>;
}

export interface ActiveWindow {
  app_name?: Opt<string>;
  bundle_id?: Opt<string>;
  is_ide?: Opt<boolean>;
  is_dev_tool?: Opt<boolean>;
  is_idle?: Opt<boolean>;
}

export interface CheckAuthResponse {
  authenticated?: Opt<boolean>;
  email?: Opt<string>;
}

export interface ValidateAuthResponse {
  valid?: Opt<boolean>;
  email?: Opt<string>;
}

export interface LoginResponse {
  ok?: Opt<boolean>;
  email?: Opt<string>;
}

/** One tool's entry in the daemon's watch list. */
export interface WatchTargetConfig {
  enabled: boolean;
}

/**
 * The tracking daemon's settings as `get_config` answers them and `set_config`
 * takes them. The page holds and sends the whole record, so every field is
 * required here; `watch_targets` keeps the key order of the answer.
 */
export interface DaemonConfig {
  watch_targets: Record<string, WatchTargetConfig>;
  excluded_folders: string[];
  idle_timeout_minutes: number;
  debug: boolean;
}

/** Which of the service's trackers are in place on this machine. */
export interface IntegrationsResponse {
  vscode?: Opt<boolean>;
  chrome?: Opt<boolean>;
  desktop?: Opt<boolean>;
}
