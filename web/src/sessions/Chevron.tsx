import { ChevronRightIcon } from '../ui/icons';

/** A right-pointing chevron that turns down while its row is expanded. */
export function Chevron({ expanded, small = false }: { expanded: boolean; small?: boolean }) {
  return (
    <ChevronRightIcon
      size={small ? 10 : 12}
      data-testid="chevron"
      className={`shrink-0 text-(--text-secondary)/80 transition-transform ${expanded ? 'rotate-90' : ''}`}
    />
  );
}
