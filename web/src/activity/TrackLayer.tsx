import { memo, type ReactNode, type Ref, useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { barStyle, layerPercent, type Track, type TrackFrame, trackLayout, trackSpan } from './layout';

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
 * The span the bars are laid out against. On a day that ends now the span
 * grows with every poll, by far less than a pixel of the track; the span
 * drawn last is kept until the newest would move the track's end by a device
 * pixel, so that a poll between leaves every bar as it was. A new track, or
 * a span that shrank, is laid out as it is.
 */
export function useDrawnSpan(track: Track<unknown>, span: number, frame: TrackFrame | null): number {
  const last = useRef({ track, span });
  const kept = last.current;
  const drawn =
    frame && kept.track === track && span >= kept.span && ((span - kept.span) / span) * frame.width < frame.pixel
      ? kept.span
      : span;
  useLayoutEffect(() => {
    last.current = { track, span: drawn };
  });
  return drawn;
}

/**
 * A track's layout up to now, for a TrackLayer given `trackRef`: its frame,
 * the span drawn, the layer's width and the bars' places. Without a frame
 * the places do not depend on the span, and only the layer's width follows
 * it; with one, the span changes only once it has grown by a pixel.
 */
export function useTrackLayout<T>(track: Track<T>) {
  const [trackRef, frame] = useTrackFrame();
  const span = useDrawnSpan(track, trackSpan(track, Date.now()), frame);
  const { places, snapped } = useMemo(() => trackLayout(track, span, frame), [track, frame, frame && span]);
  return { trackRef, frame, span, layer: layerPercent(track, span, frame), places, snapped };
}

/**
 * A 24 px track holding its bars in a layer of their own, `layer` percent of
 * the track wide (see trackLayout). The narrowest bar is a share of the track
 * itself: the track is a size container, and 1cqw is 1 % of its width.
 */
export function TrackLayer({ layer, trackRef, children }: { layer: number; trackRef?: Ref<HTMLDivElement>; children: ReactNode }) {
  return (
    <div
      ref={trackRef}
      className="@container relative isolate h-6 overflow-hidden rounded-full bg-(--bg-tertiary)"
      data-testid="timeline-track"
    >
      <div className="absolute inset-y-0 left-0" style={{ width: `${layer}%` }}>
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
  /** The bar's place and width in percent of its layer. */
  left: number;
  width: number;
  /** Whether the place is on device pixels (see barStyle). */
  snapped: boolean;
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
  snapped,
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
        ...barStyle({ left, width }, snapped),
        backgroundColor: barColor(color, opacity),
        zIndex: raised ? 1 : undefined,
      }}
      onPointerEnter={onEnter && (() => onEnter(name))}
      onPointerLeave={onLeave}
    />
  );
});
