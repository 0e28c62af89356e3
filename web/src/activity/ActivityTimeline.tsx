import { memo, useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { WorkBlockSummary } from '../data/types';
import { formatClock } from '../format/clock';
import { repoColor } from '../format/colors';
import { BlockTooltip } from './BlockTooltip';
import { barKeys, blockTrack, idleGapMinutes, type Track } from './layout';
import { TrackBar, TrackLayer, useTrackLayout } from './TrackLayer';

/** The hovered bar's key (see barKeys) and its block, as it was when the pointer entered it. */
interface Hover {
  key: string;
  block: WorkBlockSummary;
}

/**
 * Where the hovered block's bar stands in a (newer) track: the bar of the
 * same block (the poller keeps an unchanged block as it was), else the bar
 * with the same key when the block has an id, else a bar of the same value
 * (of two blocks with one id, the first may have gone and the one hovered
 * moved up into its key). None once it is gone.
 */
function hoveredIndex(track: Track<WorkBlockSummary>, keys: readonly string[], hover: Hover | null): number | null {
  if (!hover) return null;
  let index = track.bars.findIndex((bar) => bar.item === hover.block);
  if (index < 0 && hover.key.startsWith('id:')) index = keys.indexOf(hover.key);
  if (index < 0) {
    const value = JSON.stringify(hover.block);
    index = track.bars.findIndex((bar) => JSON.stringify(bar.item) === value);
  }
  return index < 0 ? null : index;
}

/**
 * The bars; each drawn again only when it moved or the hover changed its
 * look. A bar is keyed by its block, so that one inserted before it leaves
 * it as it was.
 */
const BlockBars = memo(function BlockBars({
  track,
  keys,
  places,
  hovered,
  onEnter,
  onLeave,
}: {
  track: Track<WorkBlockSummary>;
  keys: readonly string[];
  places: ReadonlyArray<{ left: number; width: number }>;
  hovered: number | null;
  onEnter: (name: string) => void;
  onLeave: () => void;
}) {
  return track.bars.map((bar, index) => (
    <TrackBar
      key={keys[index]}
      left={places[index].left}
      width={places[index].width}
      color={repoColor(bar.item.canonical_repo_name)}
      opacity={hovered === null ? 0.85 : hovered === index ? 1 : 0.4}
      raised={hovered === index}
      name={keys[index]}
      onEnter={onEnter}
      onLeave={onLeave}
    />
  ));
});

/** Today's work blocks on one track, from the first start up to now. */
export function ActivityTimeline({ blocks }: { blocks: readonly WorkBlockSummary[] }) {
  const [hover, setHover] = useState<Hover | null>(null);
  const track = useMemo(() => blockTrack(blocks), [blocks]);
  const keys = useMemo(() => barKeys(track.bars), [track]);
  const { trackRef, places } = useTrackLayout(track);
  // The hover callbacks keep their identity for as long as the timeline
  // lives, so that a bar that did not move is not drawn again; they read the
  // track of the moment the pointer enters.
  const drawn = useRef({ track, keys });
  useLayoutEffect(() => {
    drawn.current = { track, keys };
  });
  const onEnter = useCallback((name: string) => {
    const { track: bars, keys: names } = drawn.current;
    const index = names.indexOf(name);
    if (index >= 0) setHover({ key: name, block: bars.bars[index].item });
  }, []);
  const onLeave = useCallback(() => setHover(null), []);
  // A poll may have moved the hovered block's bar, or taken it away: the
  // tooltip follows the block and shows only what the current track holds.
  const hovered = hoveredIndex(track, keys, hover);
  // Its bar is gone, and with it the pointer's place: a later poll that
  // brings the block back does not open the tooltip again.
  if (hover && hovered === null) setHover(null);
  // Found anew, it is followed from now on by its current block and key.
  else if (hover && hovered !== null && (track.bars[hovered].item !== hover.block || keys[hovered] !== hover.key)) {
    setHover({ key: keys[hovered], block: track.bars[hovered].item });
  }
  let tooltip = null;
  if (hovered !== null) {
    // Centred on the bar as it is drawn.
    const bar = track.bars[hovered];
    const { left, width } = places[hovered];
    tooltip = <BlockTooltip block={bar.item} idleGap={idleGapMinutes(track.bars, hovered)} centre={left + width / 2} />;
  }
  return (
    <div>
      <div className="relative">
        <TrackLayer trackRef={trackRef}>
          <BlockBars track={track} keys={keys} places={places} hovered={hovered} onEnter={onEnter} onLeave={onLeave} />
        </TrackLayer>
        {tooltip}
      </div>
      <div className="mt-1 flex justify-between text-[9px] text-(--text-secondary)">
        <span>{formatClock(track.first)}</span>
        <span>Now</span>
      </div>
    </div>
  );
}
