import { invoke } from '../bridge';
import { LogoMark } from '../brand/LogoMark';
import type { ActiveWindow, SidecarStatus } from '../data/types';
import { PauseIcon, PlayIcon } from '../ui/icons';
import { statusDotColor, statusText } from './status';

export function PopupHeader({ status, activeWindow }: { status: SidecarStatus | null; activeWindow: ActiveWindow | null }) {
  const paused = status?.paused === true;
  return (
    <div className="flex items-center justify-between gap-2 border-b border-(--border) px-4 py-2.5">
      <div className="flex min-w-0 items-center gap-2">
        <LogoMark size={16} className="shrink-0" />
        <span className="text-xs font-semibold text-(--accent)">Ferrowatch</span>
        <span
          className="size-1.5 shrink-0 rounded-full"
          data-testid="status-dot"
          style={{ backgroundColor: statusDotColor(status) }}
        />
        <span className="text-[10px] whitespace-nowrap text-(--text-secondary)">{statusText(status)}</span>
        {status?.error && (
          <span className="max-w-[180px] truncate text-[10px] text-(--error)" title={status.error}>
            {status.error}
          </span>
        )}
      </div>
      <div className="flex shrink-0 items-center gap-2">
        {status?.running === true && (
          <button
            type="button"
            title={paused ? 'Resume tracking' : 'Pause tracking'}
            aria-label={paused ? 'Resume tracking' : 'Pause tracking'}
            className="text-(--text-secondary) transition-colors hover:text-(--text-primary)"
            onClick={() => {
              // The next poll shows the new state.
              invoke(paused ? 'resume_tracking' : 'pause_tracking').catch(() => undefined);
            }}
          >
            {paused ? <PlayIcon size={12} /> : <PauseIcon size={12} />}
          </button>
        )}
        {activeWindow && (
          <span className="max-w-[120px] truncate text-[10px] text-(--text-secondary)">{activeWindow.app_name}</span>
        )}
      </div>
    </div>
  );
}
