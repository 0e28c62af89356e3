import type { WatchTargetConfig } from '../data/types';
import { toolDisplayName } from '../format/names';
import { toggleWatchTarget, watchTargetIds } from './config';

type Targets = Record<string, WatchTargetConfig>;

/** The watched tools, one row each; a click anywhere on a row flips it. */
export function WatchTargetList({ targets, onChange }: { targets: Targets; onChange: (targets: Targets) => void }) {
  return (
    <div className="flex flex-col gap-2">
      {watchTargetIds(targets).map((id) => (
        // The row is the checkbox's label, so a click on the name and a click
        // on the box itself each flip it once.
        <label
          key={id}
          className="flex cursor-pointer items-center justify-between gap-3 rounded-lg bg-(--bg-secondary) px-3 py-2 transition-colors hover:bg-(--bg-tertiary)"
        >
          <span className="min-w-0 text-xs font-medium wrap-anywhere">{toolDisplayName(id)}</span>
          <input
            type="checkbox"
            className="shrink-0 accent-(--accent)"
            checked={targets[id]?.enabled === true}
            onChange={() => onChange(toggleWatchTarget(targets, id))}
          />
        </label>
      ))}
    </div>
  );
}
