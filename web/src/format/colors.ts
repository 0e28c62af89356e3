// Palette colours picked by a string hash, so a name keeps its colour.

export const REPO_PALETTE = [
  '#b8956a', '#7ba68a', '#7a9cb5', '#b07aa5', '#c4866e', '#6eaab5', '#a5a06e', '#9682b5',
] as const;
export const REPO_FALLBACK_COLOR = '#6e6e73';

export const PROJECT_PALETTE = [
  '#D4A843', '#C49A3C', '#22c55e', '#06b6d4', '#ec4899', '#a78bfa', '#f59e0b', '#ef4444',
] as const;
export const PROJECT_FALLBACK_COLOR = '#8e8e93';

/** 31 * h + c over the UTF-16 code units, wrapped to a signed 32-bit integer. */
export function colorHash(text: string): number {
  let h = 0;
  for (let i = 0; i < text.length; i++) {
    h = (Math.imul(31, h) + text.charCodeAt(i)) | 0;
  }
  return h;
}

/** Palette index 0..7; |-2^31| is 2^31 as a double, so it cannot overflow. */
export function paletteIndex(text: string): number {
  return Math.abs(colorHash(text)) % 8;
}

export function repoColor(name: string | null | undefined): string {
  return name ? REPO_PALETTE[paletteIndex(name)] : REPO_FALLBACK_COLOR;
}

export function projectColor(name: string | null | undefined): string {
  return name ? PROJECT_PALETTE[paletteIndex(name)] : PROJECT_FALLBACK_COLOR;
}
