/** A right-pointing chevron that turns down while its row is expanded. */
export function Chevron({ expanded, small = false }: { expanded: boolean; small?: boolean }) {
  const size = small ? 10 : 12;
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      data-testid="chevron"
      className={`shrink-0 text-(--text-secondary)/80 transition-transform ${expanded ? 'rotate-90' : ''}`}
    >
      <path d="M9 6l6 6-6 6" />
    </svg>
  );
}
