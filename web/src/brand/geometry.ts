// Path data of the product's mark, computed once from its few construction
// values so the artwork can be read (and adjusted) as numbers.

type Point = readonly [number, number];

const fmt = (n: number) => String(Math.round(n * 100) / 100);
const pt = ([x, y]: Point) => `${fmt(x)} ${fmt(y)}`;

function toward(from: Point, to: Point, distance: number): Point {
  const dx = to[0] - from[0];
  const dy = to[1] - from[1];
  const length = Math.hypot(dx, dy);
  return [from[0] + (dx / length) * distance, from[1] + (dy / length) * distance];
}

/** A closed polygon whose corners are rounded with quadratic curves. */
function roundedPolygon(points: readonly Point[], radius: number): string {
  const n = points.length;
  let d = '';
  for (let i = 0; i < n; i++) {
    const prev = points[(i + n - 1) % n];
    const vertex = points[i];
    const next = points[(i + 1) % n];
    const a = toward(vertex, prev, radius);
    const b = toward(vertex, next, radius);
    d += `${i === 0 ? 'M' : 'L'}${pt(a)}Q${pt(vertex)} ${pt(b)}`;
  }
  return `${d}Z`;
}

/** The convex polygon moved inwards by `inset` along each edge's normal. */
function insetPolygon(points: readonly Point[], inset: number): Point[] {
  const n = points.length;
  const cx = points.reduce((s, p) => s + p[0], 0) / n;
  const cy = points.reduce((s, p) => s + p[1], 0) / n;
  const lines = points.map((p, i) => {
    const q = points[(i + 1) % n];
    const dx = q[0] - p[0];
    const dy = q[1] - p[1];
    const length = Math.hypot(dx, dy);
    let nx = -dy / length;
    let ny = dx / length;
    if ((cx - p[0]) * nx + (cy - p[1]) * ny < 0) {
      nx = -nx;
      ny = -ny;
    }
    return { x: p[0] + nx * inset, y: p[1] + ny * inset, dx, dy };
  });
  return lines.map((line, i) => {
    const prev = lines[(i + n - 1) % n];
    // Intersection of prev (p + t d) and line (q + s e).
    const det = prev.dx * line.dy - prev.dy * line.dx;
    const t = ((line.x - prev.x) * line.dy - (line.y - prev.y) * line.dx) / det;
    return [prev.x + t * prev.dx, prev.y + t * prev.dy] as Point;
  });
}

/** Outer hexagon of the mark: points left and right, flat top and bottom. */
const HEXAGON: Point[] = [
  [0, 136],
  [72, 0],
  [218, 0],
  [290, 136],
  [218, 272],
  [72, 272],
];

export const RING_THICKNESS = 28;

/** The ring: outer and inner outline, filled with the even-odd rule. */
export const RING_PATH =
  roundedPolygon(HEXAGON, 30) + roundedPolygon(insetPolygon(HEXAGON, RING_THICKNESS), 14);

export interface Bar {
  x: number;
  y: number;
  width: number;
  height: number;
  rx: number;
  transform: string;
}

/** A straight bar with round ends from `from` to `to`, as a rotated rectangle. */
function bar(from: Point, to: Point, thickness: number): Bar {
  const length = Math.hypot(to[0] - from[0], to[1] - from[1]);
  const angle = (Math.atan2(to[1] - from[1], to[0] - from[0]) * 180) / Math.PI;
  const cx = (from[0] + to[0]) / 2;
  const cy = (from[1] + to[1]) / 2;
  return {
    x: cx - (length + thickness) / 2,
    y: cy - thickness / 2,
    width: length + thickness,
    height: thickness,
    rx: thickness / 2,
    transform: `rotate(${fmt(angle)} ${fmt(cx)} ${fmt(cy)})`,
  };
}

/** The chevron's point, just right of the centre (145, 136). */
const CHEVRON_TIP: Point = [166, 136];
export const CHEVRON_UPPER = bar([106, 84], CHEVRON_TIP, 28);
export const CHEVRON_LOWER = bar(CHEVRON_TIP, [106, 188], 28);
export const DOT = { cx: 178, cy: 196, r: 18 };
