import { memo, useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { WorkBlockSummary } from '../data/types';
import { formatClock } from '../format/clock';
import { repoColor } from '../format/colors';
import { BlockTooltip } from './BlockTooltip';
import { barPlace, blockTrack, idleGapMinutes, type Track, trackSpan } from './layout';
import { TrackBar, TrackLayer } from './TrackLayer';

interface Hover {
  block: WorkBlockSummary;
  index: number;
  left: number;
}

/** The bars; drawn again only when the blocks or the hovered bar change, and each bar only when it moved. */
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
  return track.bars.map((bar, index) => (
    <TrackBar
      key={`${bar.item.id ?? ''}-${index}`}
      start={bar.start}
      end={bar.end}
      first={track.first}
      scale={track.scale}
      color={repoColor(bar.item.canonical_repo_name)}
      opacity={hovered === null ? 0.85 : hovered === index ? 1 : 0.4}
      raised={hovered === index}
      index={index}
      onEnter={onEnter}
      onLeave={onLeave}
    />
  ));
});

/** Today's work blocks on one track, from the first start up to now. */
export function ActivityTimeline({ blocks }: { blocks: readonly WorkBlockSummary[] }) {
  const [hover, setHover] = useState<Hover | null>(null);
  const track = useMemo(() => blockTrack(blocks), [blocks]);
  const now = Date.now();
  // The hover callbacks keep their identity for as long as the timeline
  // lives, so that a bar that did not move is not drawn again; they read the
  // track and the clock of the moment the pointer enters.
  const drawn = useRef(track);
  useLayoutEffect(() => {
    drawn.current = track;
  });
  const onEnter = useCallback((index: number) => {
    const current = drawn.current;
    const bar = current.bars[index];
    const { left, width } = barPlace(bar, current.first, trackSpan(current, Date.now()));
    setHover({ block: bar.item, index, left: left + width / 2 });
  }, []);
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
