// Letter shapes of the wordmark: a monoline geometric lower case, drawn as
// strokes of one width with round ends on the wordmark's 272-unit height.

export const LETTER_STROKE = 30;
const H = LETTER_STROKE / 2;
/** Centre lines: ascender top, x-height, baseline. Ink spans y = 28 .. 223. */
const ASCENDER = 28 + H;
const X_HEIGHT = 88 + H;
const BASELINE = 223 - H;
const BOWL_R = (BASELINE - X_HEIGHT) / 2;
const BOWL_CY = X_HEIGHT + BOWL_R;

const f = (n: number) => String(Math.round(n * 100) / 100);

interface Letter {
  /** Ink width including the stroke's round ends. */
  width: number;
  /** Path data with the ink's left edge at x. */
  path: (x: number) => string;
}

const rad = (deg: number) => (deg * Math.PI) / 180;
const onBowl = (cx: number, deg: number) =>
  `${f(cx + BOWL_R * Math.cos(rad(deg)))} ${f(BOWL_CY + BOWL_R * Math.sin(rad(deg)))}`;

const bowl = (cx: number) =>
  `M${f(cx - BOWL_R)} ${f(BOWL_CY)}A${f(BOWL_R)} ${f(BOWL_R)} 0 1 0 ${f(cx + BOWL_R)} ${f(BOWL_CY)}` +
  `A${f(BOWL_R)} ${f(BOWL_R)} 0 1 0 ${f(cx - BOWL_R)} ${f(BOWL_CY)}`;

const BOWL_WIDTH = 2 * (BOWL_R + H);

export const LETTERS: Record<string, Letter> = {
  f: {
    width: 110,
    path: (x) =>
      `M${f(x + 40)} ${f(BASELINE)}V88A38 45 0 0 1 ${f(x + 78)} ${f(ASCENDER)}H${f(x + 95)}` +
      `M${f(x + H)} ${f(X_HEIGHT)}H${f(x + 85)}`,
  },
  e: {
    width: BOWL_WIDTH,
    path: (x) => {
      const cx = x + H + BOWL_R;
      return (
        `M${f(cx - BOWL_R)} ${f(BOWL_CY)}H${f(cx + BOWL_R)}` +
        `A${f(BOWL_R)} ${f(BOWL_R)} 0 1 0 ${onBowl(cx, 40)}`
      );
    },
  },
  r: {
    width: 93,
    path: (x) =>
      `M${f(x + H)} ${f(X_HEIGHT)}V${f(BASELINE)}` +
      `M${f(x + H)} 160A45 ${f(160 - X_HEIGHT)} 0 0 1 ${f(x + 60)} ${f(X_HEIGHT)}H${f(x + 78)}`,
  },
  o: { width: BOWL_WIDTH, path: (x) => bowl(x + H + BOWL_R) },
  w: {
    width: 175,
    path: (x) =>
      `M${f(x + H)} ${f(X_HEIGHT)}L${f(x + 52)} ${f(BASELINE)}L${f(x + 87.5)} 118` +
      `L${f(x + 123)} ${f(BASELINE)}L${f(x + 160)} ${f(X_HEIGHT)}`,
  },
  a: {
    width: BOWL_WIDTH,
    path: (x) => {
      const cx = x + H + BOWL_R;
      return `${bowl(cx)}M${f(cx + BOWL_R)} ${f(X_HEIGHT)}V${f(BASELINE)}`;
    },
  },
  t: {
    width: 105,
    path: (x) =>
      `M${f(x + 40)} 58V170A38 38 0 0 0 ${f(x + 78)} ${f(BASELINE)}H${f(x + 90)}` +
      `M${f(x + H)} ${f(X_HEIGHT)}H${f(x + 88)}`,
  },
  c: {
    width: H + BOWL_R + BOWL_R * Math.cos(rad(45)) + H,
    path: (x) => {
      const cx = x + H + BOWL_R;
      return `M${onBowl(cx, -45)}A${f(BOWL_R)} ${f(BOWL_R)} 0 1 0 ${onBowl(cx, 45)}`;
    },
  },
  h: {
    width: 120,
    path: (x) =>
      `M${f(x + H)} ${f(ASCENDER)}V${f(BASELINE)}` +
      `M${f(x + H)} 155A45 ${f(155 - X_HEIGHT)} 0 0 1 ${f(x + 105)} 155V${f(BASELINE)}`,
  },
};

/**
 * Lays the words out between x = left and x = right with even spacing and
 * returns one path per word.
 */
export function setWords(words: readonly string[], left: number, right: number): string[] {
  const letters = words.map((w) => [...w].map((ch) => LETTERS[ch]));
  const all = letters.flat();
  const ink = all.reduce((s, l) => s + l.width, 0);
  const gap = (right - left - ink) / (all.length - 1);
  let x = left;
  return letters.map((word) =>
    word
      .map((letter) => {
        const d = letter.path(x);
        x += letter.width + gap;
        return d;
      })
      .join(''),
  );
}
