/** A repository's tile: a three-layer stack stroked in the repository's colour. */
export function RepoIcon({ color }: { color: string }) {
  return (
    <span
      className="flex size-8 shrink-0 items-center justify-center rounded-lg border border-[rgba(255,255,255,0.035)] bg-[rgba(33,39,52,0.78)]"
      data-testid="repo-icon"
    >
      <svg
        width={15}
        height={15}
        viewBox="0 0 24 24"
        fill="none"
        stroke={color}
        strokeWidth={2}
        strokeLinecap="round"
        strokeLinejoin="round"
        aria-hidden="true"
        focusable="false"
      >
        <path d="M12 2 2 7l10 5 10-5-10-5z" />
        <path d="m2 12 10 5 10-5" />
        <path d="m2 17 10 5 10-5" />
      </svg>
    </span>
  );
}
