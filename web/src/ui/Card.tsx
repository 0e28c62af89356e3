import type { ReactNode } from 'react';

/** The frame every card shares. */
export function Card({ children, className = '' }: { children: ReactNode; className?: string }) {
  return (
    <div className={`rounded-xl border border-(--border) bg-(--bg-secondary) p-4 ${className}`}>{children}</div>
  );
}

/** "+12 / -3" in green and red. */
export function LineCounts({ added, deleted }: { added: number; deleted: number }) {
  return (
    <span>
      <span className="text-[#4ade80]">+{added}</span>
      {' / '}
      <span className="text-[#f87171]">-{deleted}</span>
    </span>
  );
}

/**
 * Classes of a secondary text that shares a line with a name cut with an
 * ellipsis: it shrinks (and is cut) before the name does, so that the name
 * keeps its place for as long as the line allows. It keeps room for a few
 * letters and the ellipsis rather than shrink to a stray sliver.
 */
export const GIVES_WAY_FIRST = 'min-w-[3.5em] shrink-[1000] truncate';

/** A count and its noun, with "s" unless the count is 1. */
export const plural = (n: number, noun: string) => `${n} ${noun}${n === 1 ? '' : 's'}`;
