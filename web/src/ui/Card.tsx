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

/** A count and its noun, with "s" unless the count is 1. */
export const plural = (n: number, noun: string) => `${n} ${noun}${n === 1 ? '' : 's'}`;
