import { memo, useState } from 'react';
import { repoColor } from '../format/colors';
import { formatCount, formatDuration, formatNumber } from '../format/numbers';
import { LineCounts, plural } from '../ui/Card';
import { BlockRow } from './BlockRow';
import { Chevron } from './Chevron';
import type { ProjectGroup } from './model';

/** One project of a session; it opens onto the project's work blocks. */
// Drawn again only when its group changes, or when the user opens or closes it.
export const ProjectRow = memo(function ProjectRow({
  project,
  defaultExpanded,
}: {
  project: ProjectGroup;
  defaultExpanded: boolean;
}) {
  const [expanded, setExpanded] = useState(defaultExpanded);
  const active = project.activeStreamCount > 0;
  const { linesAdded, linesDeleted } = project;
  return (
    <div className="rounded-lg bg-(--bg-secondary)/24" data-testid="project-row">
      <button
        type="button"
        aria-expanded={expanded}
        onClick={() => setExpanded((value) => !value)}
        className="flex w-full items-center gap-3 rounded-lg px-4 py-3 text-left transition-colors hover:bg-(--bg-secondary)/40"
      >
        <Chevron expanded={expanded} small />
        <span
          className="size-2.5 shrink-0"
          data-testid="project-colour"
          style={{ backgroundColor: active ? 'var(--success)' : repoColor(project.projectName) }}
        />
        <span className="flex min-w-0 flex-1 flex-col">
          <span className="flex min-w-0 items-baseline gap-2">
            <span className="truncate text-sm font-medium text-(--text-primary)">{project.projectName}</span>
            {project.repoCount > 1 && (
              <span className="shrink-0 text-[11px] text-(--text-secondary)">{formatNumber(project.repoCount)} repos</span>
            )}
          </span>
          <span className="flex flex-wrap gap-x-3 text-[11px] text-(--text-secondary)">
            <span>{plural(project.blockCount, 'work block')}</span>
            <span>{plural(project.streamCount, 'stream')}</span>
            {(linesAdded > 0 || linesDeleted > 0) && <LineCounts added={linesAdded} deleted={linesDeleted} />}
            {project.tokenTotal > 0 && <span>{formatCount(project.tokenTotal)} tokens</span>}
            {active && <span className="text-(--success)">{formatNumber(project.activeStreamCount)} active</span>}
          </span>
        </span>
        <span className="shrink-0 text-sm font-medium whitespace-nowrap text-(--accent)">
          {formatDuration(project.totalMinutes)}
        </span>
      </button>
      {expanded && (
        <div className="mr-4 mb-3 ml-6 flex flex-col gap-1.5 border-l border-[rgba(255,255,255,0.12)] pl-3">
          {project.blocks.map((block, index) => (
            <BlockRow key={block.id ?? `#${index}`} block={block} defaultExpanded={index === 0 && active} />
          ))}
        </div>
      )}
    </div>
  );
});
