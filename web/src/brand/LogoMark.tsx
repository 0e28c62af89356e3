import { CHEVRON_LOWER, CHEVRON_UPPER, DOT, RING_PATH } from './geometry';

export const MARK_GOLD = '#D4A843';

/** The mark's shapes in its own 290 x 272 coordinates. */
export function LogoMarkShapes() {
  return (
    <g fill={MARK_GOLD}>
      <path d={RING_PATH} fillRule="evenodd" />
      <rect {...CHEVRON_LOWER} opacity={0.5} />
      <rect {...CHEVRON_UPPER} />
      <circle {...DOT} />
    </g>
  );
}

/** The product's mark in a square of `size` CSS pixels. */
export function LogoMark({ size = 16, className }: { size?: number; className?: string }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 290 272"
      preserveAspectRatio="xMidYMid meet"
      className={className}
      aria-hidden="true"
      focusable="false"
    >
      <LogoMarkShapes />
    </svg>
  );
}
