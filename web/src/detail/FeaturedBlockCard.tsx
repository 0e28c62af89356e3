import { memo } from 'react';
import { countOf, tokenSum } from '../data/today';
import type { StreamSummary, WorkBlockSummary } from '../data/types';
import { formatClock } from '../format/clock';
import { projectColor } from '../format/colors';
import { blockRepoLabel, toolDisplayName } from '../format/names';
import { formatCost, formatCount, formatDuration } from '../format/numbers';
import { streamLabel } from '../format/streams';
import { GIVES_WAY_FIRST, LineCounts, plural } from '../ui/Card';

function StreamChip({ stream }: { stream: StreamSummary }) {
  return (
    <span
      className="flex min-w-0 items-center gap-1.5 rounded-lg bg-(--bg-secondary) px-2.5 py-1 text-[11px] text-(--text-secondary)"
      data-testid="stream-chip"
    >
      <span
        className="size-1.5 shrink-0 rounded-full"
        style={{ backgroundColor: stream.status === 'active' ? 'var(--success)' : 'var(--text-secondary)' }}
      />
      {/* A long label wraps inside the chip; the count stays whole. */}
      <span className="min-w-0 wrap-anywhere text-(--text-primary)">{streamLabel(stream)}</span>
      <span className="shrink-0 whitespace-nowrap">
        {`${formatCount(tokenSum(stream.tokens_input, stream.tokens_output))} tokens`}
      </span>
    </span>
  );
}

interface FeaturedBlockProps {
  block: WorkBlockSummary;
  active: boolean;
  streams: readonly StreamSummary[];
  streamKind: 'active' | 'idle';
}

/** The streams are gathered anew from the session's blocks: the same streams in the same order count as unchanged. */
function sameCard(a: FeaturedBlockProps, b: FeaturedBlockProps): boolean {
  return (
    a.block === b.block &&
    a.active === b.active &&
    a.streamKind === b.streamKind &&
    a.streams.length === b.streams.length &&
    a.streams.every((stream, i) => stream === b.streams[i])
  );
}

/**
 * The work block the Home page puts forward: the active session's first.
 * Drawn again only when the block or its streams change.
 */
export const FeaturedBlockCard = memo(function FeaturedBlockCard({
  block,
  active,
  streams,
  streamKind,
}: FeaturedBlockProps) {
  const label = blockRepoLabel(block);
  const project = block.project_display_name;
  const added = countOf(block.lines_added);
  const deleted = countOf(block.lines_deleted);
  const tokens = tokenSum(block.tokens_input, block.tokens_output);
  const cost = countOf(block.estimated_cost_usd);
  return (
    <div data-testid="featured-block" className="rounded-xl border border-(--accent)/20 bg-(--bg-tertiary) p-5">
      <div className="flex items-center gap-2">
        <span
          className="size-3 shrink-0 rounded-sm"
          style={{ backgroundColor: projectColor(project || block.canonical_repo_name) }}
        />
        <span className="min-w-0 truncate text-sm font-medium text-(--text-primary)" data-testid="block-label">
          {label}
        </span>
        {project && project !== label && (
          <span className={`${GIVES_WAY_FIRST} text-[11px] text-(--text-secondary)`}>{`Mapped to ${project}`}</span>
        )}
        {block.tool && (
          <span
            className="shrink-0 rounded bg-(--bg-secondary) px-1.5 py-0.5 text-xs whitespace-nowrap text-(--text-secondary)"
            data-testid="tool-chip"
          >
            {toolDisplayName(block.tool)}
          </span>
        )}
        {active && (
          <span className="ml-auto shrink-0 rounded-full bg-(--success)/15 px-2.5 py-0.5 text-xs font-medium whitespace-nowrap text-(--success)">
            Active
          </span>
        )}
      </div>
      <div className="mt-3 flex flex-wrap items-center gap-x-5 gap-y-1 text-xs text-(--text-secondary)">
        <span>{`${formatClock(block.effective_started_at ?? '')} – ${formatClock(block.effective_ended_at ?? '')}`}</span>
        <span className="font-medium whitespace-nowrap text-(--text-primary)">
          {formatDuration(countOf(block.effective_minutes))}
        </span>
        {streams.length > 0 && <span>{plural(streams.length, `${streamKind} stream`)}</span>}
        {(added > 0 || deleted > 0) && <LineCounts added={added} deleted={deleted} />}
        {tokens > 0 && <span>{`${formatCount(tokens)} tokens`}</span>}
        {cost > 0 && (
          <span className="font-medium text-[var(--accent-gold,#D4A843)]">
            {formatCost(cost, block.has_unpriced_usage ?? false)}
          </span>
        )}
      </div>
      {streams.length > 0 && (
        <div className="mt-4 flex flex-wrap gap-2 border-t border-(--border) pt-4">
          {/* A stream without an id has nothing but its place to key it by. */}
          {streams.slice(0, 3).map((stream, i) => (
            <StreamChip key={`${i}:${stream.stream_id ?? ''}`} stream={stream} />
          ))}
        </div>
      )}
    </div>
  );
}, sameCard);
