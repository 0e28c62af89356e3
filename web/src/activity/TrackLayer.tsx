import { memo, type ReactNode, type Ref, useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { barStyle, keptSpan, type Track, type TrackFrame, trackLayout, trackSpan } from './layout';

/**
 * The frame of a track, from a ResizeObserver on it: the width is read when
 * the track is laid out anew, never by a drawing. None until the first
 * notice, and where ResizeObserver is missing.
 */
export function useTrackFrame(): [(el: HTMLDivElement | null) => (() => void) | void, TrackFrame | null] {
  const [frame, setFrame] = useState<TrackFrame | null>(null);
  const ref = useCallback((el: HTMLDivElement | null) => {
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver((entries) => {
      const width = entries[entries.length - 1].contentRect.width;
      const pixel = 1 / (window.devicePixelRatio || 1);
      setFrame((old) =>
        width > 0 ? (old && old.width === width && old.pixel === pixel ? old : { width, pixel }) : null,
      );
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return [ref, frame];
}

/**
 * The span the bars are laid out against: the one drawn last while it is
 * close enough to the span up to now (see keptSpan), so that a poll between
 * leaves every bar as it was. A new track is laid out as it is.
 */
export function useDrawnSpan(track: Track<unknown>, span: number, frame: TrackFrame | null): number {
  const last = useRef({ track, span });
  const drawn = keptSpan(last.current.track === track ? last.current.span : null, span, frame);
  useLayoutEffect(() => {
    last.current = { track, span: drawn };
  });
  return drawn;
}

/**
 * A track's layout up to now, for a TrackLayer given `trackRef`: the bars'
 * places, in plain percent of the span until the track has been measured and
 * on its device pixels from then on.
 */
export function useTrackLayout<T>(track: Track<T>) {
  const [trackRef, frame] = useTrackFrame();
  const span = useDrawnSpan(track, trackSpan(track, Date.now()), frame);
  const places = useMemo(() => trackLayout(track, span, frame), [track, span, frame]);
  return { trackRef, places };
}

/** A 24 px track that clips its bars. */
export function TrackLayer({ trackRef, children }: { trackRef?: Ref<HTMLDivElement>; children: ReactNode }) {
  return (
    <div
      ref={trackRef}
      className="relative isolate h-6 overflow-hidden rounded-full bg-(--bg-tertiary)"
      data-testid="timeline-track"
    >
      {children}
    </div>
  );
}

/** A colour drawn at `opacity`: the colour itself when opaque. */
function barColor(color: string, opacity: number): string {
  return opacity >= 1 ? color : `color-mix(in srgb, ${color} ${opacity * 100}%, transparent)`;
}

interface TrackBarProps {
  /** The bar's place and width in percent of its track. */
  left: number;
  width: number;
  color: string;
  opacity: number;
  /** Above every other bar of the track (the hovered one); otherwise a later bar lies above an earlier one. */
  raised?: boolean;
  /** What the hover callbacks are given: the bar's key among its track's bars. */
  name: string;
  title?: string;
  /** Hover callbacks; they should keep their identity between drawings. */
  onEnter?: (name: string) => void;
  onLeave?: () => void;
}

/**
 * One bar; drawn again only when its place, colour or stacking changes. Its
 * inputs are plain values, so that an equal bar of a new track compares equal.
 * The opacity is the alpha of its colour rather than a CSS opacity, which
 * looks the same on a plain box but would make every bar a stacking context
 * of its own; bars stack in the order they are given.
 */
export const TrackBar = memo(function TrackBar({
  left,
  width,
  color,
  opacity,
  raised = false,
  name,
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
        ...barStyle({ left, width }),
        backgroundColor: barColor(color, opacity),
        zIndex: raised ? 1 : undefined,
      }}
      onPointerEnter={onEnter && (() => onEnter(name))}
      onPointerLeave={onLeave}
    />
  );
});
