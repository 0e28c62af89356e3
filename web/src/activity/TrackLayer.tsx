import type { CSSProperties, ReactNode } from 'react';
import { type Bar, MIN_BAR_PERCENT, type Track, trackSpan } from './layout';

/**
 * A 24 px track holding its bars in a layer of their own. The bars are laid
 * out against the track's reach, which does not move with the clock; the span
 * (which grows with now) only sets the layer's width and the narrowest bar.
 * So the bars are drawn again only when they change, yet each drawing places
 * them where their share of the current span puts them.
 */
export function TrackLayer({ track, now, children }: { track: Track<unknown>; now: number; children: ReactNode }) {
  const span = trackSpan(track, now);
  const layer = {
    width: `${(track.reach / span) * 100}%`,
    '--min-bar': `${(MIN_BAR_PERCENT * span) / track.reach}%`,
  } as CSSProperties;
  return (
    <div className="relative h-6 overflow-hidden rounded-full bg-(--bg-tertiary)" data-testid="timeline-track">
      <div className="absolute inset-y-0 left-0" style={layer}>
        {children}
      </div>
    </div>
  );
}

/** A bar's place in its track's layer: (start - first) / span of the track, at least MIN_BAR_PERCENT wide. */
export function barStyle(bar: Bar<unknown>, track: Track<unknown>): CSSProperties {
  return {
    left: `${((bar.start - track.first) / track.reach) * 100}%`,
    width: `max(var(--min-bar), ${((bar.end - bar.start) / track.reach) * 100}%)`,
  };
}
