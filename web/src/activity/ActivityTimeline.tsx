import { useState } from 'react';
import type { WorkBlockSummary } from '../data/types';
import { formatClock } from '../format/clock';
import { repoColor } from '../format/colors';
import { BlockTooltip } from './BlockTooltip';
import { blockTrack, idleGapMinutes } from './layout';

interface Hover {
  block: WorkBlockSummary;
  index: number;
  left: number;
}

/** Today's work blocks on one track, from the first start up to now. */
export function ActivityTimeline({ blocks }: { blocks: readonly WorkBlockSummary[] }) {
  const [hover, setHover] = useState<Hover | null>(null);
  const { bars, first } = blockTrack(blocks, Date.now());
  return (
    <div>
      <div className="relative">
        <div className="relative h-6 overflow-hidden rounded-full bg-(--bg-tertiary)" data-testid="timeline-track">
          {bars.map((bar, index) => (
            <div
              key={`${bar.item.id ?? ''}-${index}`}
              data-testid="timeline-bar"
              className="absolute top-0 h-full rounded-xs transition-opacity duration-100"
              style={{
                left: `${bar.left}%`,
                width: `${bar.width}%`,
                backgroundColor: repoColor(bar.item.canonical_repo_name),
                opacity: hover === null ? 0.85 : hover.index === index ? 1 : 0.4,
                zIndex: hover?.index === index ? bars.length + 1 : index + 1,
              }}
              onPointerEnter={() => setHover({ block: bar.item, index, left: bar.left + bar.width / 2 })}
              onPointerLeave={() => setHover(null)}
            />
          ))}
        </div>
        {hover && (
          <BlockTooltip block={hover.block} idleGap={idleGapMinutes(bars, hover.index)} centre={hover.left} />
        )}
      </div>
      <div className="mt-1 flex justify-between text-[9px] text-(--text-secondary)">
        <span>{formatClock(first)}</span>
        <span>Now</span>
      </div>
    </div>
  );
}
