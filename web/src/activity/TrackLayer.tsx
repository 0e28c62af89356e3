import { memo, type ReactNode } from 'react';
import { type Bar, barStyle, type Track, trackSpan } from './layout';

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
    <div className="@container relative h-6 overflow-hidden rounded-full bg-(--bg-tertiary)" data-testid="timeline-track">
      <div className="absolute inset-y-0 left-0" style={{ width: `${(track.scale / span) * 100}%` }}>
        {children}
      </div>
    </div>
  );
}

interface TrackBarProps {
  bar: Bar<unknown>;
  first: number;
  scale: number;
  color: string;
  opacity: number;
  zIndex: number;
  index: number;
  title?: string;
  /** Hover callbacks, given the bar's index; they should keep their identity between drawings. */
  onEnter?: (index: number) => void;
  onLeave?: () => void;
}

/** One bar; drawn again only when its place, colour or stacking changes. */
export const TrackBar = memo(
  function TrackBar({ bar, first, scale, color, opacity, zIndex, index, title, onEnter, onLeave }: TrackBarProps) {
    return (
      <div
        data-testid="timeline-bar"
        className={`absolute top-0 h-full rounded-xs ${onEnter ? 'transition-opacity duration-100' : ''}`}
        title={title}
        style={{ ...barStyle(bar, { first, scale }), backgroundColor: color, opacity, zIndex }}
        onPointerEnter={onEnter && (() => onEnter(index))}
        onPointerLeave={onLeave}
      />
    );
  },
  // A bar of a new track may be an equal one: compared by its times.
  (a, b) =>
    a.bar.start === b.bar.start &&
    a.bar.end === b.bar.end &&
    a.first === b.first &&
    a.scale === b.scale &&
    a.color === b.color &&
    a.opacity === b.opacity &&
    a.zIndex === b.zIndex &&
    a.index === b.index &&
    a.title === b.title &&
    a.onEnter === b.onEnter &&
    a.onLeave === b.onLeave,
);
