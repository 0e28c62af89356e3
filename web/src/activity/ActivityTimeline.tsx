import { memo, useCallback, useMemo, useState } from 'react';
import type { WorkBlockSummary } from '../data/types';
import { formatClock } from '../format/clock';
import { repoColor } from '../format/colors';
import { BlockTooltip } from './BlockTooltip';
import { barPlace, blockTrack, idleGapMinutes, type Track, trackSpan } from './layout';
import { barStyle, TrackLayer } from './TrackLayer';

interface Hover {
  block: WorkBlockSummary;
  index: number;
  left: number;
}

/** The bars; drawn again only when the blocks or the hovered bar change. */
const BlockBars = memo(function BlockBars({
  track,
  hovered,
  onEnter,
  onLeave,
}: {
  track: Track<WorkBlockSummary>;
  hovered: number | null;
  onEnter: (index: number) => void;
  onLeave: () => void;
}) {
  const count = track.bars.length;
  return track.bars.map((bar, index) => (
    <div
      key={`${bar.item.id ?? ''}-${index}`}
      data-testid="timeline-bar"
      className="absolute top-0 h-full rounded-xs transition-opacity duration-100"
      style={{
        ...barStyle(bar, track),
        backgroundColor: repoColor(bar.item.canonical_repo_name),
        opacity: hovered === null ? 0.85 : hovered === index ? 1 : 0.4,
        zIndex: hovered === index ? count + 1 : index + 1,
      }}
      onPointerEnter={() => onEnter(index)}
      onPointerLeave={onLeave}
    />
  ));
});

/** Today's work blocks on one track, from the first start up to now. */
export function ActivityTimeline({ blocks }: { blocks: readonly WorkBlockSummary[] }) {
  const [hover, setHover] = useState<Hover | null>(null);
  const track = useMemo(() => blockTrack(blocks), [blocks]);
  const now = Date.now();
  // The centre is taken from the drawing the pointer entered, so it reads the
  // clock itself rather than depend on a value that changes every drawing.
  const onEnter = useCallback(
    (index: number) => {
      const bar = track.bars[index];
      const { left, width } = barPlace(bar, track.first, trackSpan(track, Date.now()));
      setHover({ block: bar.item, index, left: left + width / 2 });
    },
    [track],
  );
  const onLeave = useCallback(() => setHover(null), []);
  // A poll may have taken the hovered bar away.
  const shown = hover && hover.index < track.bars.length ? hover : null;
  return (
    <div>
      <div className="relative">
        <TrackLayer track={track} now={now}>
          <BlockBars track={track} hovered={shown?.index ?? null} onEnter={onEnter} onLeave={onLeave} />
        </TrackLayer>
        {shown && <BlockTooltip block={shown.block} idleGap={idleGapMinutes(track.bars, shown.index)} centre={shown.left} />}
      </div>
      <div className="mt-1 flex justify-between text-[9px] text-(--text-secondary)">
        <span>{formatClock(track.first)}</span>
        <span>Now</span>
      </div>
    </div>
  );
}
