// The current session's blocks gathered by project and then by repository.

import { blockDevMinutes } from '../data/today';
import type { WorkBlockSummary } from '../data/types';
import { blockRepoLabel, isLocalRepo } from '../format/names';

export const UNKNOWN_REPO = '__unknown__';
export const NO_PROJECT_NAME = 'No project linked';

export interface RepoEntry {
  repoName: string;
  repoDisplay: string;
  totalMinutes: number;
}

export interface ProjectGroup {
  projectName: string;
  totalMinutes: number;
  repos: RepoEntry[];
}

const collator = new Intl.Collator();

function repoKey(block: WorkBlockSummary): string {
  const name = block.canonical_repo_name ?? UNKNOWN_REPO;
  // Local repositories are told apart by workspace; without a fingerprint
  // every block stands alone.
  return isLocalRepo(name) ? `${name}::${block.workspace_fingerprint ?? block.id}` : name;
}

function groupBy<T>(items: readonly T[], key: (item: T) => unknown): T[][] {
  const groups = new Map<unknown, T[]>();
  for (const item of items) {
    const k = key(item);
    const list = groups.get(k);
    if (list) list.push(item);
    else groups.set(k, [item]);
  }
  return [...groups.values()];
}

const NO_PROJECT = Symbol('no project');

export function projectGroups(blocks: readonly WorkBlockSummary[]): ProjectGroup[] {
  const groups = groupBy(blocks, (b) => b.project_id ?? NO_PROJECT).map((projectBlocks) => {
    const repos = groupBy(projectBlocks, repoKey).map((repoBlocks) => ({
      repoName: repoBlocks[0].canonical_repo_name ?? UNKNOWN_REPO,
      repoDisplay: blockRepoLabel(repoBlocks[0]),
      totalMinutes: repoBlocks.reduce((sum, b) => sum + blockDevMinutes(b), 0),
    }));
    repos.sort((a, b) => b.totalMinutes - a.totalMinutes || collator.compare(a.repoName, b.repoName));
    return {
      projectName: projectBlocks[0].project_display_name ?? NO_PROJECT_NAME,
      totalMinutes: repos.reduce((sum, r) => sum + r.totalMinutes, 0),
      repos,
    };
  });
  groups.sort((a, b) => b.totalMinutes - a.totalMinutes || collator.compare(a.projectName, b.projectName));
  return groups;
}
