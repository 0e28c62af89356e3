// Display names of tools, activity types and repositories.

const TOOL_NAMES = new Map<string, string>([
  ['claude-code', 'Claude Code'],
  ['codex-cli', 'Codex CLI'],
  ['gemini-cli', 'Gemini CLI'],
  ['aider', 'Aider'],
  ['claude-squad', 'Claude Squad'],
  ['conductor', 'Conductor'],
]);

/** A tool id's display name; an unknown id shows as itself. */
export function toolDisplayName(tool: string | null | undefined): string {
  if (!tool) return '';
  return TOOL_NAMES.get(tool) ?? tool;
}

interface ActivityStyle {
  label: string;
  color: string;
}

const UNKNOWN_ACTIVITY: ActivityStyle = { label: 'Unclassified', color: 'var(--activity-unknown)' };

const ACTIVITIES = new Map<string, ActivityStyle>([
  ['coding', { label: 'Coding', color: 'var(--activity-coding)' }],
  ['building', { label: 'Coding', color: 'var(--activity-coding)' }],
  ['refactoring', { label: 'Refactoring', color: 'var(--activity-refactoring)' }],
  ['debugging', { label: 'Debugging', color: 'var(--activity-debugging)' }],
  ['planning', { label: 'Planning', color: 'var(--activity-planning)' }],
  ['reading', { label: 'Reading', color: 'var(--activity-reading)' }],
  ['executing', { label: 'Commands', color: 'var(--activity-executing)' }],
  ['reviewing', { label: 'Reviewing', color: 'var(--activity-reviewing)' }],
  ['unknown', UNKNOWN_ACTIVITY],
]);

/** An activity type's label; an unknown type shows as itself. */
export function activityLabel(type: string | null | undefined): string {
  const known = type ? ACTIVITIES.get(type) : undefined;
  return known ? known.label : (type ?? '');
}

/** An activity type's colour, as a stylesheet variable reference. */
export function activityColor(type: string | null | undefined): string {
  return ((type ? ACTIVITIES.get(type) : undefined) ?? UNKNOWN_ACTIVITY).color;
}

/** The last path component of a canonical repository name. */
export function repoShortName(name: string | null | undefined): string {
  if (!name) return 'Unknown';
  const tail = name.slice(name.lastIndexOf('/') + 1);
  return tail === '' ? name : tail;
}

/** Whether a canonical repository name names a local (unpublished) repository. */
export function isLocalRepo(name: string | null | undefined): boolean {
  return !!name && name.startsWith('local/');
}

/** A repository's short name; local ones add the workspace fingerprint's start. */
export function repoLabel(name: string | null | undefined, fingerprint: string | null | undefined): string {
  const short = repoShortName(name);
  return isLocalRepo(name) && fingerprint ? `${short} · ${fingerprint.slice(0, 8)}` : short;
}

export function blockRepoLabel(block: {
  canonical_repo_name?: string | null;
  workspace_fingerprint?: string | null;
}): string {
  return repoLabel(block.canonical_repo_name, block.workspace_fingerprint);
}
