import { memo, type ReactNode } from 'react';
import { barStyle, type Track, trackSpan } from './layout';

/**
 * A 24 px track holding its bars in a layer of their own. The bars are laid
 * out against the track's scale, which does not move with the clock, nor
 * while the latest bar grows; the span (which grows with now) only sets the
 * layer's width. So a bar is drawn again only when it changes, and a drawing
 * with a new span restyles one element, yet each drawing places every bar
 * where its share of the current span puts it. The narrowest bar is a share
 * of the track itself: the track is a size container, and 1cqw is 1 % of its
 * width.
 */
export function TrackLayer({ track, now, children }: { track: Track<unknown>; now: number; children: ReactNode }) {
  const span = trackSpan(track, now);
  return (
    <div className="@container relative isolate h-6 overflow-hidden rounded-full bg-(--bg-tertiary)" data-testid="timeline-track">
      <div className="absolute inset-y-0 left-0" style={{ width: `${(track.scale / span) * 100}%` }}>
        {children}
      </div>
    </div>
  );
}

/** A colour drawn at `opacity`: the colour itself when opaque. */
function barColor(color: string, opacity: number): string {
  return opacity >= 1 ? color : `color-mix(in srgb, ${color} ${opacity * 100}%, transparent)`;
}

interface TrackBarProps {
  /** The bar's start and end, in ms since the epoch. */
  start: number;
  end: number;
  first: number;
  scale: number;
  color: string;
  opacity: number;
  /** Above every other bar of the track (the hovered one); otherwise a later bar lies above an earlier one. */
  raised?: boolean;
  index: number;
  title?: string;
  /** Hover callbacks, given the bar's index; they should keep their identity between drawings. */
  onEnter?: (index: number) => void;
  onLeave?: () => void;
}

/**
 * One bar; drawn again only when its place, colour or stacking changes. Its
 * inputs are plain values, so that an equal bar of a new track compares equal.
 * The opacity is the alpha of its colour rather than a CSS opacity, which
 * looks the same on a plain box but would make every bar a stacking context
 * of its own, and the track is painted anew each time the span grows; bars
 * stack in the order they are given.
 */
export const TrackBar = memo(function TrackBar({
  start,
  end,
  first,
  scale,
  color,
  opacity,
  raised = false,
  index,
  title,
  onEnter,
  onLeave,
}: TrackBarProps) {
  return (
    <div
      data-testid="timeline-bar"
      className={`absolute top-0 h-full rounded-xs ${onEnter ? 'transition-colors duration-100' : ''}`}
      title={title}
      style={{
        ...barStyle({ start, end }, { first, scale }),
        backgroundColor: barColor(color, opacity),
        zIndex: raised ? 1 : undefined,
      }}
      onPointerEnter={onEnter && (() => onEnter(index))}
      onPointerLeave={onLeave}
    />
  );
});
