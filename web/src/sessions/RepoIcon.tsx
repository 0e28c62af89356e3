import { StackIcon } from '../ui/icons';

/** A repository's tile: a three-layer stack stroked in the repository's colour. */
export function RepoIcon({ color }: { color: string }) {
  return (
    <span
      className="flex size-8 shrink-0 items-center justify-center rounded-lg border border-[rgba(255,255,255,0.035)] bg-[rgba(33,39,52,0.78)]"
      data-testid="repo-icon"
    >
      <StackIcon size={15} stroke={color} />
    </span>
  );
}
