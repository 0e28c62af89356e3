import type { ReactNode } from 'react';
import { formatNumber } from '../format/numbers';

/** The frame every card shares. */
export function Card({ children, className = '' }: { children: ReactNode; className?: string }) {
  return (
    <div className={`rounded-xl border border-(--border) bg-(--bg-secondary) p-4 ${className}`}>{children}</div>
  );
}

/** "+12 / -3" in green and red, on one line. */
export function LineCounts({ added, deleted }: { added: number; deleted: number }) {
  return (
    <span className="whitespace-nowrap">
      <span className="text-[#4ade80]">+{formatNumber(added)}</span>
      {' / '}
      <span className="text-[#f87171]">-{formatNumber(deleted)}</span>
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
export const plural = (n: number, noun: string) => `${formatNumber(n)} ${noun}${n === 1 ? '' : 's'}`;
