import { memo } from 'react';
import { tokenSum } from '../data/today';
import type { StreamSummary } from '../data/types';
import { formatClockRange } from '../format/clock';
import { formatCount, formatDuration } from '../format/numbers';
import { streamLabel } from '../format/streams';
import { plural } from '../ui/Card';
import { isChildStream, planCount, streamMinutes, streamStatusText } from './model';

const CONNECTOR = 'absolute left-0 bg-[rgba(255,255,255,0.09)]';

/** One agent stream of a work block, hung from the block's tree line. */
export const StreamRow = memo(function StreamRow({
  stream,
  isActive,
  isLast,
}: {
  stream: StreamSummary;
  isActive: boolean;
  isLast: boolean;
}) {
  const tokens = tokenSum(stream.tokens_input, stream.tokens_output);
  const plans = planCount(stream);
  const status = streamStatusText(stream.status);
  const child = isChildStream(stream);
  return (
    <div className={`relative py-1 pl-7 ${child ? 'ml-3 opacity-90' : ''}`} data-testid="stream-row">
      <span className={`${CONNECTOR} top-0 w-px ${isLast ? 'h-1/2' : 'h-full'}`} data-testid="tree-line" />
      <span className={`${CONNECTOR} top-1/2 h-px w-[22px]`} />
      <div className="flex items-center gap-3">
        <div className="min-w-0 flex-1">
          <div className="flex min-w-0 items-center gap-2">
            <span
              className="size-1.5 shrink-0 rounded-full"
              style={{ backgroundColor: isActive ? 'var(--success)' : 'var(--text-secondary)' }}
            />
            <span className="truncate text-xs text-(--text-primary)" data-testid="stream-label">
              {streamLabel(stream)}
            </span>
            {stream.agent_id && (
              <span className="shrink-0 text-[10px] text-(--text-secondary)">agent {stream.agent_id.slice(0, 6)}</span>
            )}
          </div>
          {/* The figures stay whole: where the line is too short for them
              all, they go on to a second line; only a time range wider than
              the whole row is cut. */}
          <div className="flex min-w-0 flex-wrap gap-x-2 text-[10px] whitespace-nowrap text-(--text-secondary)">
            <span className="truncate" data-testid="stream-range">
              {formatClockRange(stream.started_at ?? '', stream.ended_at ?? '')}
            </span>
            <span className="shrink-0" data-testid="stream-duration">
              {formatDuration(streamMinutes(stream))}
            </span>
            {plans > 0 && (
              <span className="shrink-0" data-testid="stream-plans">
                {plural(plans, 'plan')}
              </span>
            )}
          </div>
        </div>
        <div className="flex shrink-0 gap-3 text-[10px] text-(--text-secondary)">
          {tokens > 0 && <span>{formatCount(tokens)} tokens</span>}
          {status && <span className={isActive ? 'text-(--success)' : ''}>{status}</span>}
        </div>
      </div>
    </div>
  );
});
