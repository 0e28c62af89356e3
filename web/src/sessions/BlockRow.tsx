import { memo, useState } from 'react';
import { countOf, tokenSum } from '../data/today';
import type { WorkBlockSummary } from '../data/types';
import { formatClockRange } from '../format/clock';
import { repoColor } from '../format/colors';
import { blockRepoLabel, toolDisplayName } from '../format/names';
import { formatCost, formatCount, formatDuration, formatNumber } from '../format/numbers';
import { LineCounts, plural } from '../ui/Card';
import { Chevron } from './Chevron';
import { RepoIcon } from './RepoIcon';
import { StreamRow } from './StreamRow';
import { activeStreamCount, blockStreams, isActiveStream, orderStreams } from './model';

/** One work block; it opens onto its agent streams when it has any. */
// Drawn again only when its block changes, or when the user opens or closes it.
export const BlockRow = memo(function BlockRow({
  block,
  defaultExpanded,
}: {
  block: WorkBlockSummary;
  defaultExpanded: boolean;
}) {
  const [expanded, setExpanded] = useState(defaultExpanded);
  const label = blockRepoLabel(block);
  const name = block.project_display_name;
  const mapped = name && name !== label ? `Mapped to ${name}` : null;
  const streams = orderStreams(blockStreams(block));
  const hasStreams = streams.length > 0;
  const active = activeStreamCount(block);
  const tokens = tokenSum(block.tokens_input, block.tokens_output);
  const cost = countOf(block.estimated_cost_usd);
  const added = countOf(block.lines_added);
  const deleted = countOf(block.lines_deleted);
  const open = expanded && hasStreams;
  const highlighted = open || active > 0;
  return (
    <div
      className={`rounded-lg border ${
        highlighted ? 'border-[rgba(255,255,255,0.06)] bg-[rgba(255,255,255,0.012)]' : 'border-transparent bg-transparent'
      }`}
      data-testid="block-row"
    >
      <button
        type="button"
        disabled={!hasStreams}
        aria-expanded={hasStreams ? open : undefined}
        onClick={() => setExpanded((value) => !value)}
        className={`flex w-full items-center gap-3 px-4 py-3 text-left ${
          hasStreams ? 'cursor-pointer transition-colors hover:bg-[rgba(255,255,255,0.02)]' : 'cursor-default'
        }`}
      >
        <span className="flex w-3 shrink-0 justify-center">
          {hasStreams ? (
            <Chevron expanded={open} small />
          ) : (
            <span className="size-1.5 rounded-full bg-(--border)/80" data-testid="block-dot" />
          )}
        </span>
        <RepoIcon color={repoColor(block.canonical_repo_name)} />
        <span className="flex min-w-0 flex-1 flex-col">
          {/* What does not fit beside the label goes to the next line, so the
              label keeps the column's width and is cut only when it alone is
              wider; the tool chip is never cut. */}
          <span className="flex min-w-0 flex-wrap items-center gap-x-2">
            <span className="min-w-0 truncate text-[13px] font-medium text-(--text-primary)" data-testid="block-label">
              {label}
            </span>
            {mapped && <span className="min-w-0 truncate text-[10px] text-(--text-secondary)">{mapped}</span>}
            {block.tool && (
              <span
                className="shrink-0 rounded bg-(--bg-tertiary) px-1.5 py-0.5 text-[10px] whitespace-nowrap text-(--text-secondary)"
                data-testid="tool-chip"
              >
                {toolDisplayName(block.tool)}
              </span>
            )}
          </span>
          <span className="flex flex-wrap gap-x-3 text-[11px] text-(--text-secondary)">
            <span>{formatClockRange(block.effective_started_at ?? '', block.effective_ended_at ?? '')}</span>
            <span className="whitespace-nowrap">{formatDuration(countOf(block.auto_minutes))} active</span>
            <span>{plural(streams.length, 'stream')}</span>
            {active > 0 && <span className="text-(--success)">{formatNumber(active)} active</span>}
            {tokens > 0 && <span>{formatCount(tokens)} tokens</span>}
            {cost > 0 && (
              <span className="text-[var(--accent-gold,#D4A843)]">
                {formatCost(cost, block.has_unpriced_usage ?? false)}
              </span>
            )}
          </span>
        </span>
        <span className="flex shrink-0 flex-col items-end text-[11px] text-(--text-secondary)">
          <span className="text-xs whitespace-nowrap text-(--text-primary)" data-testid="block-duration">
            {formatDuration(countOf(block.effective_minutes))}
          </span>
          {(added > 0 || deleted > 0) && <LineCounts added={added} deleted={deleted} />}
        </span>
      </button>
      {open && (
        <div className="flex flex-col gap-1 px-4 pb-3">
          {streams.map((stream, index) => (
            <StreamRow
              key={stream.stream_id ?? `#${index}`}
              stream={stream}
              isActive={isActiveStream(stream)}
              isLast={index === streams.length - 1}
            />
          ))}
        </div>
      )}
    </div>
  );
});
