/** A small pill beside a card's title: accented ("Recommended") or plain ("Optional"). */
export function TagBadge({ label, accent }: { label: string; accent: boolean }) {
  const colours = accent ? 'bg-(--accent)/15 text-(--accent)' : 'bg-white/5 text-(--text-tertiary)';
  return <span className={`rounded-full px-2 py-0.5 text-[10px] font-medium ${colours}`}>{label}</span>;
}
