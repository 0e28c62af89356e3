/** "Connected" in emerald, else a muted "Not connected". */
export function ConnectionBadge({ connected }: { connected: boolean }) {
  const colours = connected ? 'bg-[#10b981]/15 text-[#34d399]' : 'bg-white/5 text-(--text-tertiary)';
  return (
    <span className={`rounded-full px-2 py-0.5 text-[10px] font-medium ${colours}`}>
      {connected ? 'Connected' : 'Not connected'}
    </span>
  );
}
